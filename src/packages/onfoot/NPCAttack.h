#pragma once
// The enemy's weapon: one shot per Fire. The enemy sets `aimOrigin` and
// `aimPoint` before firing. The shot:
//   1. a ray from aimOrigin towards aimPoint, turned by up to
//      `inaccuracyDegrees` at random, of length `range`, on `hitMask`;
//   2. what it hits first takes `damage` (ApplyHit);
//   3. the muzzle flash shows for `flashSeconds` and the fire sound plays.
#include "platform/audio.h"
#include "platform/engine.h"

namespace cm {

class NPCAttack : public Component {
  CM_COMPONENT(NPCAttack, Component)
 public:
  // --- scene data
  float damage = 10;
  float range = 60;             // metres
  float inaccuracyDegrees = 2;  // cone of the shot
  int hitMask = (1 << 0) | (1 << 10) | (1 << 11) | (1 << 13) | (1 << 20);
  Ref<GameObject> muzzleFlash;
  float flashSeconds = 0.08f;
  const AudioClip* fireSound = nullptr;
  Ref<AudioSource> audioSource;  // none: the first on this object, when any

  // --- run-time state
  Vector3 aimOrigin, aimPoint;
  int32_t shots = 0;
  int32_t hits = 0;
  float lastShotTime = -16;

  void Fire();

  static void Reflect(Reflector<NPCAttack>& r) {
    r.CM_FIELD(damage)
        .CM_FIELD(range, "metres")
        .CM_FIELD(inaccuracyDegrees, "degrees")
        .CM_FIELD(hitMask, "layer mask")
        .CM_FIELD(muzzleFlash)
        .CM_FIELD(flashSeconds, "seconds")
        .CM_FIELD(fireSound)
        .CM_FIELD(audioSource)
        .property("shots", [](const NPCAttack& a) { return a.shots; })
        .property("hits", [](const NPCAttack& a) { return a.hits; })
        .CM_METHOD(Fire);
  }

 private:
  Routine Flash();
};

}  // namespace cm
