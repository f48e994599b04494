#pragma once
// ExplosiveObject: everything that blows up. Grenade mode (isGrenade) waits
// for damage; rocket mode blows up damageDelay seconds after it is enabled.
//
//   Armed ──hit points ≤ 0──▶ Triggered ──damageDelay──▶ Exploded ──sound over──▶ gone
//     ▲                       (detonated)               (hidden, blast)          │
//     └──────────── pooled: reset and handed back to the object pool ◀───────────┘
//
// The blast damages by the victim's layer: 0 props (breakable, fruit,
// another explosive, mine), 11 the on-foot player (only once startTime has
// passed), 13 characters (character damage, then location damage), and
// crashes vehicles on 10 and 13; every body in reach is pushed.
#include <cstdint>
#include <functional>

#include "packages/onfoot/onfoot.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics.h"

namespace cm {

class ExplosiveObject : public Component {
  CM_COMPONENT(ExplosiveObject, Component)
 public:
  // --- scene data and tuning
  float hitPoints = 100;
  float initialHitPoints = 100;
  float explosionDamage = 200;
  float damageDelay = 0.2f;  // seconds
  float blastForce = 15;     // per kilogram of the victim
  float radius = 7;          // metres
  int blastMask = ~0;        // layers searched for victims
  bool isGrenade = true;
  Ref<GameObject> smokeEmitter;
  int32_t objectPoolIndex = 0;  // 0: destroyed after the blast; else the pool slot
  bool hasTargetHit = false;

  // --- run-time state
  float explosionDamageAmt = 0;
  float startTime = 0;
  Ref<WeaponEffects> weaponEffects;
  Ref<Transform> myTransform;
  Ref<AudioSource> aSource;
  bool detonated = false;
  bool audioPlayed = false;
  Ref<Collider> hitCollider;
  Ref<Rigidbody> hitRigidbody;
  bool isInitialized = false;

  void Start() override;
  void OnEnable() override;
  void ApplyDamage(float damage);
  Routine ResetRocket();
  Routine Detonate();
  Routine DetectDestroyed();
  void ResetExplosiveObject();

  static void Reflect(Reflector<ExplosiveObject>& r) {
    r.CM_FIELD(hitPoints)
        .CM_FIELD(explosionDamage)
        .CM_FIELD(damageDelay, "seconds")
        .CM_FIELD(blastForce, "per kg")
        .CM_FIELD(radius, "metres")
        .CM_FIELD(blastMask, "layer mask")
        .CM_FIELD(isGrenade)
        .CM_FIELD(smokeEmitter)
        .CM_FIELD(objectPoolIndex, "0: not pooled")
        .CM_FIELD(hasTargetHit)
        .property("detonated", [](const ExplosiveObject& e) { return e.detonated; })
        .property("initialHitPoints", [](const ExplosiveObject& e) { return e.initialHitPoints; })
        .CM_METHOD(ApplyDamage);
  }

 private:
  void Blast();
  void SetMeshVisible(bool visible);
};

}  // namespace cm
