#include "core/StartingEffect.h"

#include <cstddef>

#include "core/DestinationInfo.h"
#include "core/Game.h"
#include "core/GeneralController.h"
#include "core/LevelController.h"
#include "core/LevelView.h"
#include "platform/log.h"

namespace cm {

namespace {

Game* SceneGame(const StartingEffect& effect) {
  Game* g = effect.game();
  if (!g) log::Errorf("StartingEffect on '{}': no Game in the scene", effect.gameObject()->Path());
  return g;
}

}  // namespace

void StartingEffect::OnEnable() {
  currentEffect = 0;
  StartCoroutine("StartEffect");
  if (Game* g = SceneGame(*this)) g->model->general->skipButton->SetActive(true);
}

// Stops the run showing the current effect (and the tail of the run before
// it) so that the next run replaces the effect at once. When the object is
// already inactive (the chain has ended) the new run cannot start.
void StartingEffect::StoppingEffect() {
  StopCoroutine("StartEffect");
  currentEffect += 1;
  StartCoroutine("StartEffect");
}

void StartingEffect::ActivateControls() {
  if (Game* g = SceneGame(*this))
    g->controller->general->activatingPanels(GeneralController::kControlsPanel);
}

// Each run shows one effect and, once its time is up, starts the run for the
// next one. Effect lists that do not match the chain (no entry to hide or no
// time for an effect) are reported and the run ends there.
Routine StartingEffect::StartEffect() {
  const auto count = int32_t(Effects.size());
  if (currentEffect >= count) {
    if (isStartingEffect) {
      EndOpeningChain();
    } else {
      EndClosingChain();
    }
    // Stops this run too; it is not resumed.
    gameObject()->SetActive(false);
    co_return;
  }
  if (currentEffect < 0 || size_t(currentEffect) >= timeToActive.size()) {
    log::Errorf("StartingEffect on '{}': timeToActive has no time for effect {}",
                gameObject()->Path(), currentEffect);
    co_return;
  }
  const int32_t shown = currentEffect;
  if (shown > 0) Effects[size_t(shown - 1)]->SetActive(false);
  Effects[size_t(shown)]->SetActive(true);
  co_await WaitForSeconds(timeToActive[size_t(shown)]);

  currentEffect += 1;
  StartCoroutine("StartEffect");
  co_await WaitForSeconds(kRunTail);
}

// Opening chain over: the level goes to the player.
//   1. the last effect hidden
//   2. controls panel 1 second later
//   3. skip button hidden
//   4. minimap shown, first destination's marker and enemies, permanent
//      level-start objects
void StartingEffect::EndOpeningChain() {
  if (currentEffect < 1 || size_t(currentEffect - 1) >= Effects.size()) {
    log::Errorf("StartingEffect on '{}': an opening effect needs at least one effect",
                gameObject()->Path());
  } else {
    Effects[size_t(currentEffect - 1)]->SetActive(false);
  }
  Invoke("ActivateControls", kControlsDelay);
  Game* g = SceneGame(*this);
  if (!g) return;
  GeneralModel& general = *g->model->general;
  general.skipButton->SetActive(false);
  g->controller->level->SetTheActiveLevelStartingPosition();
  general.MiniMapObject->SetActive(true);

  LevelView& level = *g->model->level->CurrentLevelInfo;
  Transform* destination = level.Destinations->GetChild(level.currentDestination);
  DestinationInfo* info = destination ? destination->GetComponent<DestinationInfo>() : nullptr;
  if (info) {
    info->CheckAvailablilty();
  } else {
    log::Errorf("StartingEffect on '{}': destination {} of the level has no DestinationInfo",
                gameObject()->Path(), level.currentDestination);
  }
  level.LevelStartPermanentActivation();
}

// Closing chain over: the final level-complete step (which runs only once,
// whether the chain or the level's scheduled call gets there first). The last
// effect stays on screen behind the final panel.
void StartingEffect::EndClosingChain() {
  Game* g = SceneGame(*this);
  if (!g) return;
  g->controller->general->CompletelyLevelEnd();
  GeneralModel& general = *g->model->general;
  general.forceLevelComplete = true;
  general.skipButton->SetActive(false);
  g->model->hints->HintBox->SetActive(false);
}

}  // namespace cm
