#pragma once
// One hit of the on-foot world, and where it goes: the package's damage
// components first (body part, character, player, breakable prop, fruit,
// mine), then whatever the game installed for its own damageable objects
// (explosives).
#include <functional>

#include "platform/engine.h"
#include "platform/math.h"

namespace cm {

struct DamageInfo {
  float damage = 0;
  Vector3 direction;         // unit direction of the hit (zero for blasts)
  Vector3 attackerPosition;  // where the hit came from
  Ref<Transform> attacker;   // who dealt it (none for some blasts)
  bool byPlayer = false;     // dealt by the on-foot player
  bool isExplosion = false;  // dealt by a blast
  bool isMelee = false;      // a knife or other close hit
  float bodyForce = 0;       // push given to the body on death
};

struct DamageHooks {
  // The game's damageable objects: returns true when `target` took the hit.
  std::function<bool(GameObject& target, const DamageInfo& hit)> applyToGameObject;
};
inline DamageHooks damageHooks;

// Deals `hit` to the first damageable component of `target` (or its
// parents, for body parts); false when nothing there takes damage.
bool ApplyHit(GameObject* target, const DamageInfo& hit);

}  // namespace cm
