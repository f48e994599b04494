#pragma once
// The player's world effects: explosion, impact sparks and bullet decals.
// Each is a template object copied at the place of the event; the copy
// removes itself after `effectSeconds` (a DestroyEffect of the game may do
// the same sooner). Decals are parented to what they hit, so that an object
// that is destroyed can release them first.
#include "platform/engine.h"

namespace cm {

class WeaponEffects : public Component {
  CM_COMPONENT(WeaponEffects, Component)
 public:
  // --- scene data
  Ref<GameObject> explosionTemplate;  // shown by ExplosionEffect
  Ref<GameObject> impactTemplate;     // shown where a bullet hits
  Ref<GameObject> decalTemplate;      // left where a bullet hits a static surface
  float effectSeconds = 2;            // lifetime of a shown effect

  // --- run-time state
  int explosions = 0;  // explosions shown so far

  void ExplosionEffect(const Vector3& position);
  void ImpactEffect(const Vector3& position, const Vector3& normal, Transform* surface);

  static void Reflect(Reflector<WeaponEffects>& r) {
    r.CM_FIELD(explosionTemplate)
        .CM_FIELD(impactTemplate)
        .CM_FIELD(decalTemplate)
        .CM_FIELD(effectSeconds, "seconds")
        .property("explosions", [](const WeaponEffects& e) { return e.explosions; });
  }
};

// A bullet mark; stuck into what it hit.
class Decal : public Component {
  CM_COMPONENT(Decal, Component)
 public:
  static void Reflect(Reflector<Decal>&) {}
};

}  // namespace cm
