#pragma once
// The object pool: copies of templates kept for reuse, by slot number.
// Slot n holds copies of templates[n]; slot 0 means "not pooled" and is
// never used. Spawn takes an idle copy (or makes one), places and wakes it;
// RecyclePooledObj switches a copy off and keeps it under the pool.
#include <cstdint>
#include <vector>

#include "platform/engine.h"

namespace cm {

class ObjectPool : public Component {
  CM_COMPONENT(ObjectPool, Component)
 public:
  std::vector<Ref<GameObject>> templates;  // by slot number; entry 0 unused

  // --- run-time state
  int32_t created = 0;   // copies made so far
  int32_t recycled = 0;  // copies handed back so far

  GameObject* Spawn(int32_t slot, const Vector3& position, const Quaternion& rotation);
  void RecyclePooledObj(int32_t slot, GameObject* object);
  int32_t IdleCount(int32_t slot) const;

  static void Reflect(Reflector<ObjectPool>& r) {
    r.CM_FIELD(templates)
        .property("created", [](const ObjectPool& p) { return p.created; })
        .property("recycled", [](const ObjectPool& p) { return p.recycled; });
  }

 private:
  std::vector<std::vector<Ref<GameObject>>> idle_;
};

}  // namespace cm
