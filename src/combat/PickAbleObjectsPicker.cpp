/*
 * Keeps the pick-up button and the general model's PickableItem in step with the item in reach,
 * setting both on entry and clearing both on exit.
 */
#include "combat/PickAbleObjectsPicker.h"

#include "core/Game.h"

namespace cm {

void PickAbleObjectsPicker::OnTriggerEnter(Collider* other) {
  if (!other || !other->CompareTag("PickObj")) return;
  Game* g = game();
  if (!g) return;
  GeneralModel& general = *g->model->general;
  if (GameObject* button = general.pickbtn.get()) button->SetActive(true);
  // The item is the parent of the collider's object; a collider without a parent records null.
  Transform* parent = other->transform()->parent();
  general.PickableItem = parent ? parent->gameObject() : nullptr;
}

void PickAbleObjectsPicker::OnTriggerExit(Collider* other) {
  if (!other || !other->CompareTag("PickObj")) return;
  Game* g = game();
  if (!g) return;
  GeneralModel& general = *g->model->general;
  if (GameObject* button = general.pickbtn.get()) button->SetActive(false);
  general.PickableItem = nullptr;
}

}  // namespace cm
