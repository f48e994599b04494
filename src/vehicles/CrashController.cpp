/*
 * Crash publishes the wreck event at once and leaves the rest to a coroutine, so its caller
 * carries on before any part breaks away or burns.
 */
#include "vehicles/CrashController.h"

#include "platform/log.h"

namespace cm {

void CrashController::Crash() {
  if (Engine* e = Engine::Current())
    e->events().Publish("vehicle.wreck", {{"object", gameObject()->Path()}});
  StartCoroutine(waitGameOver());
}

Routine CrashController::waitGameOver() {
  co_await WaitForSeconds(0.05f);
  if (Transform* part = body.get()) part->SetParent(nullptr, true);
  if (GameObject* holder = fire.get()) {
    // A copy of the list: an effect switched on may reorder the children.
    std::vector<Transform*> effects = holder->transform()->children();
    for (Transform* effect : effects) effect->gameObject()->SetActive(true);
  } else {
    log::Errorf("CrashController '{}': no fire holder set; the wreck does not burn",
                gameObject()->Path());
  }
  co_await WaitForSeconds(1.0f);
  // A body detached above is no longer a child of this object, so it outlives the removal.
  if (shouldDestroyObject) Destroy(gameObject());
}

}  // namespace cm
