/*
 * Hands out copies of templates and takes them back, keeping the idle ones in one stack per slot.
 * An object moves from Spawn to its user and back through RecyclePooledObj, which must be given
 * the same slot number, since the object itself carries no record of it.
 */
#include "packages/onfoot/ObjectPool.h"

#include "platform/log.h"

namespace cm {

GameObject* ObjectPool::Spawn(int32_t slot, const Vector3& position, const Quaternion& rotation) {
  // With three templates the valid slots are 1 and 2.
  if (slot <= 0 || size_t(slot) >= templates.size() || !templates[size_t(slot)]) {
    log::Errorf("ObjectPool '{}': no template in slot {}", gameObject()->Path(), slot);
    return nullptr;
  }
  if (idle_.size() < templates.size()) idle_.resize(templates.size());
  auto& idle = idle_[size_t(slot)];
  // The copy handed back last is reused first. Entries whose object was destroyed while idle are
  // dropped on the way, and a new copy is made when none is left.
  while (!idle.empty()) {
    GameObject* o = idle.back().get();
    idle.pop_back();
    if (!o) continue;
    o->transform()->SetParent(nullptr, true);
    o->transform()->setPosition(position);
    o->transform()->setRotation(rotation);
    // Switched on last, so that the copy wakes already detached from the pool and in its new
    // place.
    o->SetActive(true);
    return o;
  }
  GameObject* copy = Instantiate(templates[size_t(slot)].get(), position, rotation);
  copy->SetActive(true);
  ++created;
  return copy;
}

void ObjectPool::RecyclePooledObj(int32_t slot, GameObject* object) {
  if (!object) return;
  if (slot <= 0 || size_t(slot) >= templates.size()) {
    log::Errorf("ObjectPool '{}': no slot {} for '{}'; destroyed instead", gameObject()->Path(),
                slot, object->Path());
    Destroy(object);
    return;
  }
  // The stacks grow to match `templates` on first use, so templates may be added at run time.
  if (idle_.size() < templates.size()) idle_.resize(templates.size());
  object->SetActive(false);
  object->transform()->SetParent(transform(), true);
  idle_[size_t(slot)].emplace_back(object);
  ++recycled;
}

int32_t ObjectPool::IdleCount(int32_t slot) const {
  // Checked against the stacks, not the templates: before the first Spawn or recycling there are
  // none, and the count is 0.
  if (slot <= 0 || size_t(slot) >= idle_.size()) return 0;
  return int32_t(idle_[size_t(slot)].size());
}

}  // namespace cm
