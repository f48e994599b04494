/*
 * Swaps the controls panel out when the object is enabled and back after waitTime; each run ends
 * by deactivating the object, so enabling it again starts a new one.
 */
#include "core/MidEffectScript.h"

#include "core/Game.h"
#include "core/GeneralController.h"
#include "platform/log.h"

namespace cm {

namespace {

GeneralController* SceneGeneral(const MidEffectScript& effect) {
  Game* g = effect.game();
  if (!g) {
    log::Errorf("MidEffectScript on '{}': no Game in the scene", effect.gameObject()->Path());
    return nullptr;
  }
  return &*g->controller->general;
}

}  // namespace

void MidEffectScript::OnEnable() {
  if (GeneralController* general = SceneGeneral(*this))
    general->activatingPanels(GeneralController::kNoControlsPanel);
  // Scheduled even when no Game was found, so that the object still switches itself off.
  Invoke("startAgain", waitTime);
}

void MidEffectScript::startAgain() {
  if (GeneralController* general = SceneGeneral(*this))
    general->activatingPanels(GeneralController::kControlsPanel);
  gameObject()->SetActive(false);
}

}  // namespace cm
