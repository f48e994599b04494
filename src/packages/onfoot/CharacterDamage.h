#pragma once
// The enemies' health. Each hit:
//   1. a dead character takes nothing;
//   2. hit points go down by the damage and the health bar shows what is
//      left, cut to a whole number;
//   3. hooks.onHit tells the game (the enemy's reaction to its attacker);
//   4. below 1 hit point the character dies once: `dead` is set,
//      hooks.onDeath tells the game, the navigation agent and the colliders
//      stop, and the object is removed after `removeSeconds` (long enough
//      to show the fall).
// Body parts (LocationDamage) forward their hits here with their factor.
#include <functional>

#include "packages/onfoot/Damage.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace cm {

class CharacterDamage : public Component {
  CM_COMPONENT(CharacterDamage, Component)
 public:
  struct GameHooks {
    std::function<void(CharacterDamage&, const DamageInfo&)> onHit;
    std::function<void(CharacterDamage&)> onDeath;
  };
  static inline GameHooks hooks;

  // --- scene data
  float hitPoints = 100;
  Ref<Slider> healthBar;    // energy bar over the enemy, optional
  float removeSeconds = 3;  // seconds from death to removal

  // --- run-time state
  float initialHitPoints = 100;  // hit points when the component started
  bool dead = false;
  float deathTime = 0;  // when it died
  float lastDamage = 0;
  Ref<Transform> lastAttacker;

  void Awake() override { initialHitPoints = hitPoints; }
  void ApplyDamage(const DamageInfo& hit);
  void ApplyDamageAmount(float damage) {
    DamageInfo hit;
    hit.damage = damage;
    ApplyDamage(hit);
  }

  static void Reflect(Reflector<CharacterDamage>& r) {
    r.CM_FIELD(hitPoints)
        .CM_FIELD(healthBar)
        .CM_FIELD(removeSeconds, "seconds")
        .property("initialHitPoints", [](const CharacterDamage& d) { return d.initialHitPoints; })
        .property("dead", [](const CharacterDamage& d) { return d.dead; })
        .method("ApplyDamage", &CharacterDamage::ApplyDamageAmount);
  }
};

// A body part: multiplies the damage of a hit on it (head, limbs) and hands
// it to the character's damage component above it.
class LocationDamage : public Component {
  CM_COMPONENT(LocationDamage, Component)
 public:
  float damageMultiplier = 1;      // head 2.5, torso 1, limbs 0.6 in the shipped enemies
  Ref<CharacterDamage> character;  // none: the nearest one above

  void ApplyDamage(const DamageInfo& hit);

  static void Reflect(Reflector<LocationDamage>& r) {
    r.CM_FIELD(damageMultiplier).CM_FIELD(character);
  }
};

}  // namespace cm
