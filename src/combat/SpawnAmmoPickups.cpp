/*
 * Places a copy of the start weapon's ammunition template at one of the spawner's children on each
 * successful call. Missing references, templates or spawn points are logged and leave spawnIndex
 * unchanged.
 */
#include "combat/SpawnAmmoPickups.h"

#include "core/LevelsUIManager.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace cm {

void SpawnAmmoPickups::SpawnPickup() {
  GameController* gc = gameControllerInstance.get();
  LevelsUIManager* ui = LevelsUIManager::instance.get();
  Button* start = ui ? ui->StartWeapon.get() : nullptr;
  if (!gc || !start) {
    log::Errorf("SpawnAmmoPickups '{}': no GameController or no start weapon",
                gameObject()->Path());
    return;
  }
  // The button's sibling position selects the template, so reordering the weapon buttons also
  // changes which ammunition appears.
  size_t i = size_t(start->transform()->GetSiblingIndex());
  if (i >= gc->ammoTemplates.size() || !gc->ammoTemplates[i]) {
    log::Errorf("SpawnAmmoPickups '{}': no ammunition template for weapon position {}",
                gameObject()->Path(), i);
    return;
  }
  GameObject* original = gc->ammoTemplates[i].get();
  if (original == gameObject()) return;
  // A spawner without spawn points has nowhere to place the pickup.
  int count = transform()->childCount();
  if (count == 0) {
    log::Errorf("SpawnAmmoPickups '{}': no spawn points (children)", gameObject()->Path());
    return;
  }
  // The index wraps at the child count: with two points, calls alternate 1, 0, 1.
  spawnIndex = (spawnIndex + 1) % count;
  Transform* point = transform()->GetChild(spawnIndex);
  GameObject* copy = Instantiate(original, point->position(), point->rotation());
  copy->SetActive(true);
}

}  // namespace cm
