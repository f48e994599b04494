/*
 * Turns trigger contacts into calls and state on the game object graph. Each handler filters by
 * tag first and does nothing when no game is found. The picker shares its item through the general
 * model, while the other two call the sound and general controllers directly.
 */
#include "combat/ZoneTriggers.h"

#include "core/Game.h"
#include "platform/log.h"

namespace cm {

void PickAbleObjectsPicker::OnTriggerEnter(Collider* other) {
  if (!other || !other->CompareTag("PickObj")) return;
  Game* g = game();
  if (!g) return;
  GeneralModel& general = *g->model->general;
  if (GameObject* button = general.pickbtn.get()) button->SetActive(true);
  // The tagged collider sits below the item it belongs to, so the parent is recorded.
  Transform* parent = other->transform()->parent();
  general.PickableItem = parent ? parent->gameObject() : nullptr;
}

void PickAbleObjectsPicker::OnTriggerExit(Collider* other) {
  if (!other || !other->CompareTag("PickObj")) return;
  Game* g = game();
  if (!g) return;
  GeneralModel& general = *g->model->general;
  if (GameObject* button = general.pickbtn.get()) button->SetActive(false);
  // Cleared together with the button, so the model does not keep an item that is out of reach.
  general.PickableItem = nullptr;
}

void DangerousArea::OnTriggerEnter(Collider* other) {
  if (!other || !other->CompareTag("Player")) return;
  if (Game* g = game()) g->controller->sound->OtherSource2();
}

void DangerousArea::OnTriggerExit(Collider* other) {
  if (!other || !other->CompareTag("Player")) return;
  if (Game* g = game()) g->controller->sound->OtherSource2Stop();
}

void RedZoneDetector::OnTriggerEnter(Collider* other) {
  if (!other || !other->CompareTag("redzone")) return;
  log::Infof("RedZoneDetector '{}' entered red zone '{}'", gameObject()->Path(),
             other->gameObject()->Path());
  if (Game* g = game()) g->controller->general->GameOver();
}

}  // namespace cm
