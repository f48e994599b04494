/*
 * Reports the player's entry into a volume as a loss to GeneralController, which ignores it once
 * the level is won or lost.
 */
#include "core/LevelFailTrigger.h"

#include "core/Game.h"
#include "platform/log.h"
#include "platform/physics.h"

namespace cm {

void LevelFailTrigger::OnTriggerEnter(Collider* other) {
  if (!other || !other->gameObject()->CompareTag("Player")) return;
  Game* root = game();
  if (GeneralController* general =
          root && root->controller ? root->controller->general.get() : nullptr) {
    general->GameOver();
  } else {
    log::Errorf("LevelFailTrigger '{}': no controller.general in the scene; no game over",
                gameObject()->Path());
  }
  // Reached even when no controller was found.
  gameObject()->SetActive(false);
}

}  // namespace cm
