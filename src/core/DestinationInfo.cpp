#include "core/DestinationInfo.h"

#include "core/Game.h"
#include "core/GeneralController.h"
#include "core/LevelView.h"
#include "core/LevelsUIManager.h"
#include "core/PlayerController.h"
#include "core/SavedKeys.h"
#include "packages/minimap/minimap.h"
#include "platform/log.h"
#include "platform/numtext.h"
#include "platform/store.h"

namespace cm {

namespace {

void SetAllActive(const std::vector<Ref<GameObject>>& objects, bool active) {
  for (const Ref<GameObject>& o : objects) {
    if (GameObject* object = o.get()) object->SetActive(active);
  }
}

// Player slot for each SelectPlayer value: the motorbike slot also stands in
// for "no player chosen".
int PlayerSlot(SelectPlayer player) {
  switch (player) {
    case SelectPlayer::Empty:
      return 0;
    case SelectPlayer::Bike:
      return 0;
    case SelectPlayer::Car:
      return 1;
    case SelectPlayer::FPS:
      return 2;
    case SelectPlayer::HeliCopter:
      return 3;
  }
  return -1;
}

// The on-foot package's weapon number for each SelectWeapon value.
int PackageWeapon(SelectWeapon weapon) {
  switch (weapon) {
    case SelectWeapon::NoWeapon:
      return 0;
    case SelectWeapon::Gun:
      return 2;
    case SelectWeapon::ShotGun:
      return 3;
    case SelectWeapon::AK_47:
      return 5;
    case SelectWeapon::Knife:
      return 1;
  }
  return -1;
}

// The scene root; a scene without one is broken scene data, reported once
// per call instead of crashing the step.
Game* SceneGame(const DestinationInfo& d) {
  Game* g = d.game();
  if (!g) log::Errorf("DestinationInfo on '{}': no Game in the scene", d.gameObject()->Path());
  return g;
}

int SavedCash() {
  SavedStore* store = Engine::Current()->store();
  return store ? store->GetInt(keys::Cash) : 0;
}

}  // namespace

LevelView* DestinationInfo::currentLevel() const {
  Game* g = SceneGame(*this);
  if (!g) return nullptr;
  LevelView* level = g->model->level->CurrentLevelInfo.get();
  if (!level) log::Errorf("DestinationInfo on '{}': no current level", gameObject()->Path());
  return level;
}

void DestinationInfo::ShowCashDisplay() {
  const LevelView* level = currentLevel();
  if (!level) return;
  GeneralModel& general = *game()->model->general;  // currentLevel() found the Game
  general.GamePlayCash->text = ToText(level->EarnedCash);
  general.GamePlayTotalCash->text = ToText(SavedCash());
}

// Start actions, in order. The marker and enemies of the first destination
// wait for the opening effects, which call CheckAvailablilty when they end.
void DestinationInfo::OnEnable() {
  LevelView* level = currentLevel();
  if (!level) return;
  ShowCashDisplay();

  level->isdoorOpenDestination = isDestinationDoorOpen;
  level->isroom1doorOpenDestination = isDestinationRoom1Open;
  level->isroom2doorOpenDestination = isDestinationRoom2Open;
  level->isroom3doorOpenDestination = isDestinationRoom3Open;

  // The keys hold only while this destination is current.
  level->isOpenPermissionMainDoor = mainDoorPermission;
  level->isOpenPermissionRoom1 = roomDoor1Permission;
  level->isOpenPermissionRoom2 = roomDoor2Permission;
  level->isOpenPermissionRoom3 = roomDoor3Permission;

  game()->model->general->ScreenObjText->text = ObjText;  // currentLevel() found the Game

  if (level->currentDestination != 0) {
    ActivateNextPointerMap();
    ActivateNewEnemies();
  }
  if (isObjectsInStart) Invoke("ForceSkip", delayTime);
  if (isSelectPlayer) CheckPlayerActivation();
  // From the third destination on the enemies are placed once more after
  // the player switch, so that a switch cannot leave them out of place.
  if (level->currentDestination > 1) {
    ActivateNextPointerMap();
    ActivateNewEnemies();
  }
}

void DestinationInfo::CheckAvailablilty() {
  ActivateNextPointerMap();
  ActivateNewEnemies();
}

void DestinationInfo::ActivateNextPointerMap() {
  if (auto* marker = GetComponent<MinimapMarker>()) marker->setEnabled(true);
}

void DestinationInfo::ActivateNewEnemies() {
  if (!isEnemiesThere) return;
  for (const EnemiesToActivate& entry : Enemies) {
    Transform& enemy = *entry.Enemy->transform();
    enemy.setPosition(entry.EnemyPosition->position());
    enemy.setRotation(entry.EnemyPosition->rotation());
    entry.Enemy->SetActive(true);
  }
}

void DestinationInfo::CheckPlayerActivation() {
  int slot = PlayerSlot(selectedPlayer);
  if (slot < 0) {
    log::Errorf("DestinationInfo on '{}': selectedPlayer {} has no player slot",
                gameObject()->Path(), int(selectedPlayer));
    return;
  }
  Game* g = SceneGame(*this);
  if (!g) return;
  if (selectedPlayer == SelectPlayer::FPS) CheckWeaponActivation();
  g->controller->player->ActivateSelectedPlayer(slot, NewPlayerPosition.get());
}

void DestinationInfo::CheckWeaponActivation() {
  Game* g = SceneGame(*this);
  if (!g) return;
  PlayerController& player = *g->controller->player;
  player.ShootingUI->SetActive(true);
  int weapon = PackageWeapon(selectedWeapon);
  if (weapon < 0) {
    log::Errorf("DestinationInfo on '{}': selectedWeapon {} has no package weapon",
                gameObject()->Path(), int(selectedWeapon));
    return;
  }
  LevelsUIManager::instance->SelectWeapon(weapon);
  if (selectedWeapon == SelectWeapon::NoWeapon) player.ShootingUI->SetActive(false);
}

void DestinationInfo::ForceSkip() {
  if (isCompletedSkip) return;
  SetAllActive(Activation, true);
  SetAllActive(Deactivation, false);
  isCompletedSkip = true;
}

void DestinationInfo::ActivateObject() { SetAllActive(Activation, true); }

void DestinationInfo::DeActivateObject() { SetAllActive(Deactivation, false); }

// Completion actions, in order. Every delayed step below is a call by name,
// so it still runs after the move to the next destination has switched this
// object off.
void DestinationInfo::DestinationComplete() {
  Game* g = SceneGame(*this);
  if (!g) return;
  // 1. Hint box.
  if (isDisplayBox) {
    g->model->hints->hintText->text = MessageToDisplay;
    if (isBoxDelay)
      Invoke("DisplayBox", HintBoxDelayTime);
    else
      DisplayBox();
  }
  // 2. Objects on and off (already done at start with isObjectsInStart).
  if (!isObjectsInStart) {
    if (!Activation.empty()) {
      if (isActivationDeactivationDelay)
        Invoke("ActivateObject", delayTime);
      else
        ActivateObject();
    }
    if (!Deactivation.empty()) {
      if (isActivationDeactivationDelay)
        Invoke("DeActivateObject", delayTime);
      else
        DeActivateObject();
    }
  }
  // 3. Fade.
  if (isFadeOutEffect) {
    Invoke("FadeInOutFalse", FadeInOutTime);
    Animator& fade = *g->model->level->FadeInAndOut;
    fade.gameObject()->SetActive(true);
    fade.SetBool("isAgain", false);
  }
  // 4. Cash award.
  if (LevelView* level = currentLevel()) {
    level->EarnedCash += Cash;
    if (Cash > 0 && isDisplayCashBox) {
      g->model->hints->CashBoxText->text = ToText(Cash);
      if (isCashBoxDelay)
        Invoke("DisplayCashBox", CashBoxDelayTime);
      else
        DisplayCashBox();
    }
    ShowCashDisplay();
  }
  // 5. Temporary objects on, with the panel that has no gameplay controls.
  if (isTempActivation) {
    SetAllActive(TempActivationObjects, true);
    g->controller->general->activatingPanels(6);
  }
  // 6. Temporary objects off, whatever isTempActivation says.
  SetAllActive(TempDeActivationObjects, false);
}

void DestinationInfo::DisplayBox() {
  Game* g = SceneGame(*this);
  if (!g) return;
  g->model->hints->HintBox->SetActive(true);
  Invoke("WaitForHintShow", HintBoxDisplayTime);
}

void DestinationInfo::WaitForHintShow() {
  if (Game* g = SceneGame(*this)) g->model->hints->HintBox->SetActive(false);
}

void DestinationInfo::hideTheObjectivePanelForcely() {
  if (Game* g = SceneGame(*this)) g->model->hints->HintBox->SetActive(false);
}

void DestinationInfo::DisplayCashBox() {
  Game* g = SceneGame(*this);
  if (!g) return;
  g->model->hints->CashBox->SetActive(true);
  Invoke("WaitForCashBoxShow", CashBoxDisplayTime);
}

void DestinationInfo::WaitForCashBoxShow() {
  if (Game* g = SceneGame(*this)) g->model->hints->CashBox->SetActive(false);
}

void DestinationInfo::FadeInOutFalse() {
  Game* g = SceneGame(*this);
  if (!g) return;
  Animator& fade = *g->model->level->FadeInAndOut;
  fade.gameObject()->SetActive(false);
  fade.SetBool("isAgain", false);
}

void DestinationInfo::ChangePlayer() {}

}  // namespace cm
