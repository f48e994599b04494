/*
 * Fills two static hooks of the on-foot player, so that it can ask for the level index and report
 * its death. Both search for the scene's Game when they are called, not when they are installed.
 */
#include "core/FPSDeathReport.h"

#include "core/Game.h"
#include "packages/onfoot/onfoot.h"
#include "platform/log.h"

namespace cm {

namespace {
// The scene's general model, the way every gameplay component reaches it.
GeneralModel* FindGeneralModel() {
  Game* root = FindObjectOfType<Game>();
  if (!root || !root->model) return nullptr;
  return root->model->general.get();
}
}  // namespace

void InstallFPSPlayerHooks() {
  FPSPlayer::hooks.levelIndex = []() -> int32_t {
    GeneralModel* general = FindGeneralModel();
    return general ? general->selected_level : -1;
  };
  // Both the model and the controller must be found before anything changes; otherwise the death
  // is only logged.
  FPSPlayer::hooks.onDeath = [](FPSPlayer& player) {
    Game* root = FindObjectOfType<Game>();
    GeneralModel* general = FindGeneralModel();
    GeneralController* controller =
        root && root->controller ? root->controller->general.get() : nullptr;
    if (!general || !controller) {
      log::Errorf("FPSPlayer '{}' died outside a gameplay scene; no game over",
                  player.gameObject()->Path());
      return;
    }
    // Set before GameOver(), so that the flag is already true when the outcome runs.
    general->isFPSDeath = true;
    controller->GameOver();
  };
}

}  // namespace cm
