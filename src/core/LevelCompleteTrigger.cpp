/*
 * Turns the player's arrival in a volume into one step of level progress, handed to
 * LevelController, which decides whether another destination follows or the level is won.
 */
#include "core/LevelCompleteTrigger.h"

#include "core/Game.h"
#include "platform/log.h"
#include "platform/physics.h"

namespace cm {

void LevelCompleteTrigger::OnTriggerEnter(Collider* other) {
  // Other colliders leave the trigger armed.
  if (!other || !other->gameObject()->CompareTag("Player")) return;
  Game* root = game();
  if (LevelController* level = root && root->controller ? root->controller->level.get() : nullptr) {
    level->ActivateNextDestinationPoint();
  } else {
    log::Errorf(
        "LevelCompleteTrigger '{}': no controller.level in the scene; destination not completed",
        gameObject()->Path());
  }
  // Counts once: the trigger switches itself off.
  gameObject()->SetActive(false);
}

}  // namespace cm
