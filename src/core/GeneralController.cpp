// GeneralController, first half: scene start, panels, the buttons of the
// gameplay screens, pick-up, doors, the skip button and the rate-us dialogue.
// The level outcome is in GeneralController_Outcome.cpp.
#include "core/GeneralController.h"

#include "audio/SoundController.h"
#include "core/AdCalls.h"
#include "core/Game.h"
#include "core/SavedKeys.h"
#include "core/StartingEffect.h"
#include "frontend/LevelSelection.h"
#include "frontend/VehicleSelection.h"
#include "packages/minimap/minimap.h"
#include "platform/app.h"
#include "platform/log.h"
#include "platform/scene_manager.h"
#include "platform/store.h"

namespace cm {

namespace {

// Scene names the gameplay screens load.
constexpr std::string_view kLoadingScene = "Loading";
constexpr std::string_view kGamePlayScene = "GamePlay";
constexpr std::string_view kMainMenuScene = "MainMenu";

void SetTimeScale(float scale) { Engine::Current()->SetTimeScale(scale); }

// Shows or hides a scene object the screens address; a missing one is
// reported with the field that should hold it.
void SetShown(GameObject* object, bool shown, std::string_view field) {
  // A missing object costs only a warning, so the caller's remaining steps still run.
  if (!object) {
    log::Warnf("GeneralController: {} is not set; nothing to {}", field, shown ? "show" : "hide");
    return;
  }
  object->SetActive(shown);
}

}  // namespace

// --- the scene's models and services -------------------------------------------

GeneralModel* GeneralController::General() const {
  // Each link from Game to the general model is tested, and a break is logged here, so callers
  // only need to check for null and return.
  Game* root = game();
  GeneralModel* general = root && root->model ? root->model->general.get() : nullptr;
  if (!general) log::Error("GeneralController: no Game with model.general in the scene");
  return general;
}

LevelModel* GeneralController::Level() const {
  Game* root = game();
  LevelModel* level = root && root->model ? root->model->level.get() : nullptr;
  if (!level) log::Error("GeneralController: no Game with model.level in the scene");
  return level;
}

// Level() reports a missing model and this method reports a model without an active level, so the
// log tells the two failures apart.
LevelView* GeneralController::CurrentLevel() const {
  LevelModel* level = Level();
  if (!level) return nullptr;
  LevelView* view = level->CurrentLevelInfo.get();
  if (!view)
    log::Error("GeneralController: LevelModel.CurrentLevelInfo is not set (no level is active)");
  return view;
}

// Missing sound is a warning rather than an error: callers skip the sound step and carry on.
SoundController* GeneralController::Sound() const {
  Game* root = game();
  SoundController* sound = root && root->controller ? root->controller->sound.get() : nullptr;
  if (!sound) log::Warn("GeneralController: no controller.sound in the scene; sound step skipped");
  return sound;
}

SavedStore* GeneralController::Store() const {
  SavedStore* store = Engine::Current()->store();
  if (!store) log::Error("GeneralController: no saved store; progress is not saved");
  return store;
}

// Every request calls FlipIsAdmobAd() once and passes its result on as the choice for this
// advertisement.
void GeneralController::RequestInterstitial() {
  AdCalls::ShowInterstitialMediation(AdCalls::FlipIsAdmobAd());
}

void GeneralController::LoadScene(const std::string& name) {
  SceneManager* scenes = SceneManager::Current();
  if (!scenes) {
    log::Errorf("GeneralController: no scene manager; cannot load \"{}\"", name);
    return;
  }
  scenes->LoadScene(name);
}

// --- lifecycle -------------------------------------------------------------------

void GeneralController::Awake() { AdCalls::LoadAds(); }

// Copies the static menu choices into this scene's model. This has to happen before Start(), which
// reads selected_level to pick the objective text.
void GeneralController::OnEnable() {
  GeneralModel* general = General();
  if (!general) return;
  general->selected_level = LevelSelection::levelSelected;
  general->selected_player = VehicleSelection::selectedVehicle;
}

void GeneralController::Start() {
  GeneralModel* general = General();
  if (!general) return;
  activatingPanels(kObjectivePanel);
  int32_t level = general->selected_level;
  // The negative test comes first because the cast to size_t would turn -1 into a huge index. With
  // 10 objectives, levels 0 to 9 pass and 10 is logged; in either case the rest of Start() still
  // runs.
  if (level < 0 || size_t(level) >= general->objectives.size()) {
    log::Errorf(
        "GeneralController: GeneralModel.objectives has no entry for level index {} ({} entries)",
        level, general->objectives.size());
  } else if (general->objText) {
    general->objText->text = general->objectives[size_t(level)];
  } else {
    log::Warn("GeneralController: GeneralModel.objText is not set; objective not shown");
  }
  if (SavedStore* store = Store()) store->SetInt(keys::FirstCycle, 1);
  if (SoundController* sound = Sound()) sound->ObjectiveMenu();
  // The level stands still (timer, physics, delays, animations) until "Ok".
  SetTimeScale(0);
}

// --- screens and controls ----------------------------------------------------------

void GeneralController::activatingPanels(int32_t val) {
  // Shows the panel whose index equals val and hides the others in one pass. With val 6, panel 6
  // goes on and the rest go off; a val outside the list, such as -1, hides them all. Empty entries
  // are skipped but keep their index.
  GeneralModel* general = General();
  if (!general) return;
  for (size_t i = 0; i < general->panels.size(); ++i) {
    if (GameObject* panel = general->panels[i].get()) panel->SetActive(int64_t(i) == val);
  }
}

void GeneralController::StartTheGame() { activatingPanels(kNoControlsPanel); }

// Buttons are told apart by the exact, case-sensitive text they pass in, so renaming one here
// means changing the scene data as well.
void GeneralController::btnEvents(const std::string& name) {
  if (name == "Pause") {
    // The scale stays at 0 until a branch such as "Resume", "Restart" or "Home" sets it back to 1.
    SetTimeScale(0);
    activatingPanels(kPausePanel);
    if (SoundController* sound = Sound()) sound->PauseMenu();
    RequestInterstitial();
  } else if (name == "Ok") {
    // Undoes the zero time scale that Start() left behind, so the level's clock begins here.
    SetTimeScale(1);
    StartTheGame();
    if (GeneralModel* general = General())
      SetShown(general->MiniMapObject, false, "GeneralModel.MiniMapObject");
    if (SoundController* sound = Sound()) sound->GamePlay();
  } else if (name == "Resume") {
    // Unlike "Ok", this returns to the panel with controls, and it leaves the minimap object as it
    // was.
    SetTimeScale(1);
    activatingPanels(kControlsPanel);
    if (SoundController* sound = Sound()) sound->GamePlay();
  } else if (name == "Next") {
    // The time scale is left alone: "Next" sits on the level-complete panel,
    // where the game runs.
    LevelSelection::levelSelected += 1;
    // The raised index is static and so outlives this scene: 3 becomes 4, and OnEnable() copies 4
    // into the model when the gameplay scene next starts.
    LoadScene(std::string(kLoadingScene));
  } else if (name == "Restart") {
    // The scale belongs to the engine, so it is reset before loading; a restart from the pause
    // panel would otherwise begin at 0. The static level index is untouched, so the same level is
    // played again.
    SetTimeScale(1);
    LoadScene(std::string(kGamePlayScene));
  } else if (name == "Home") {
    SetTimeScale(1);
    RequestInterstitial();
    LoadScene(std::string(kMainMenuScene));
  } else if (name == "RateUs") {
    AdCalls::RateUs();
    // LikeItDialogue() reads this key and stops raising the dialogue once it is not 0.
    if (SavedStore* store = Store()) store->SetInt(keys::RateUs, 1);
  } else if (name == "Game1" || name == "Game2" || name == "Game3") {
    // The promotion buttons carry no target address.
    Application::OpenURL("");
  } else if (name == "Dismiss") {
    // Nothing is saved here, so the dialogue can be raised again later.
    if (GeneralModel* general = General())
      SetShown(general->RateUsDialogue, false, "GeneralModel.RateUsDialogue");
  } else if (name == "LikeIt") {
    if (SavedStore* store = Store()) store->SetInt(keys::RateUs, 1);
    if (GeneralModel* general = General())
      SetShown(general->RateUsDialogue, false, "GeneralModel.RateUsDialogue");
    AdCalls::RateUs();
  }
  // "Tilt", "Steering", "Buttons" and every other name: nothing. The steering
  // mode is chosen in the main menu and read by the motorbike package only.
}

// Completes a pick-up destination: hides the item, removes the current minimap marker, advances
// the level, then hides the button. A missing marker or controller is logged without stopping the
// later steps.
void GeneralController::PickItem() {
  GeneralModel* general = General();
  if (!general) return;
  SetShown(general->PickableItem, false, "GeneralModel.PickableItem");
  // The marker sits on the current destination's object; it must be found
  // before the destination moves on.
  if (LevelView* view = CurrentLevel()) {
    Transform* destinations = view->Destinations.get();
    // The destination index doubles as the child index under Destinations, so the order of those
    // children in the scene must match the order of play.
    Transform* current = destinations ? destinations->GetChild(view->currentDestination) : nullptr;
    MinimapMarker* marker =
        current ? current->gameObject()->GetComponent<MinimapMarker>() : nullptr;
    if (marker) {
      // Removing the marker deletes its icon from the map.
      Destroy(marker);
    } else {
      log::Warnf("GeneralController: destination {} of the current level carries no MinimapMarker",
                 view->currentDestination);
    }
  }
  Game* root = game();
  if (LevelController* level = root && root->controller ? root->controller->level.get() : nullptr) {
    level->ActivateNextDestinationPoint();
  } else {
    log::Error("GeneralController: no controller.level in the scene; destination not completed");
  }
  SetShown(general->pickbtn, false, "GeneralModel.pickbtn");
}

// Opens the door held in DoorAnim and hides the button, whether or not the door matters to the
// level. Only afterwards is it decided whether opening it completes the current destination, using
// the flags that DestinationInfo::OnEnable() published.
void GeneralController::OpenIt() {
  GeneralModel* general = General();
  if (!general) return;
  Animator* door = general->DoorAnim.get();
  if (!door) return;  // no door within reach
  door->SetBool("OpenDoor", true);
  SetShown(general->OpenButton ? general->OpenButton->gameObject() : nullptr, false,
           "GeneralModel.OpenButton");
  LevelView* view = CurrentLevel();
  if (!view) return;
  // The first flag that is set decides whether this door is the destination.
  bool isDestination = false;
  if (view->isdoorOpenDestination) {
    isDestination = true;
  } else if (view->isroom1doorOpenDestination) {
    // If the room 1 and room 2 flags are both set, a door tagged roomdoor2 gives false here,
    // because the later branches are not reached.
    isDestination = door->gameObject()->CompareTag("roomdoor1");
  } else if (view->isroom2doorOpenDestination) {
    isDestination = door->gameObject()->CompareTag("roomdoor2");
  } else if (view->isroom3doorOpenDestination) {
    isDestination = door->gameObject()->CompareTag("roomdoor3");
  }
  // An ordinary door ends here: it has opened, but the level does not advance.
  if (!isDestination) return;
  Game* root = game();
  if (LevelController* level = root && root->controller ? root->controller->level.get() : nullptr) {
    level->ActivateNextDestinationPoint();
  } else {
    log::Error("GeneralController: no controller.level in the scene; destination not completed");
  }
}

// One skip button serves both effects: isLevelComplete selects the ending holder when true and the
// starting holder when false.
void GeneralController::StopEffect() {
  GeneralModel* general = General();
  LevelView* view = general ? CurrentLevel() : nullptr;
  if (!view) return;
  bool closing = general->isLevelComplete;
  GameObject* holder = closing ? view->EndingEffects.get() : view->StartingEffects.get();
  StartingEffect* effect = holder ? holder->GetComponent<StartingEffect>() : nullptr;
  if (!effect) {
    log::Warnf("GeneralController: the level's {} carries no StartingEffect; nothing to skip",
               closing ? "EndingEffects" : "StartingEffects");
    return;
  }
  effect->StoppingEffect();
}

void GeneralController::CloseThisPanel(GameObject* panel) {
  SetShown(panel, false, "the panel to close");
}

// Raises the rating dialogue on two particular level indexes and hides it on the others.
void GeneralController::LikeItDialogue() {
  GeneralModel* general = General();
  if (!general) return;
  int32_t level = general->selected_level;
  if (level == kRateUsLevelA || level == kRateUsLevelB) {
    // A missing store counts as not yet rated, so the dialogue is still shown.
    SavedStore* store = Store();
    // Once rated, the dialogue is left as it is.
    if (store && store->GetInt(keys::RateUs) != 0) return;
    SetShown(general->RateUsDialogue, true, "GeneralModel.RateUsDialogue");
  } else {
    SetShown(general->RateUsDialogue, false, "GeneralModel.RateUsDialogue");
  }
}

void GeneralController::ActivateGamePlayPanel() {}
void GeneralController::ActivateVehicle() {}
void GeneralController::SteerControlsSet(int32_t /*val*/) {}

}  // namespace cm
