#pragma once
// Small damageable props of the on-foot world.
//
// BreakableObject: loses hit points; at 0 it shows `brokenTemplate` in its
// place (if any) and is removed.
// FallingFruit: the first hit lets it fall (its body stops being kinematic).
// MineExplosion: goes off when damaged or when a character ("Player" or
// "Flesh") steps into its trigger: `explosionObj` (a blast that explodes on
// enable) is switched on at the mine's place and the mine is removed.
// ArrowObject: an arrow stuck in something; `falling` once released.
// GrenadeObject: a thrown grenade's fuse. Light() starts it; after
// `fuseSeconds` of game time the grenade takes `fuseDamage` as a blast
// (its explosive goes off). Switching the object off puts the fuse out, so
// a grenade handed back to the pool waits for its next throw.
#include "platform/engine.h"

namespace cm {

class BreakableObject : public Component {
  CM_COMPONENT(BreakableObject, Component)
 public:
  float hitPoints = 30;
  Ref<GameObject> brokenTemplate;
  bool broken = false;

  void ApplyDamage(float damage);

  static void Reflect(Reflector<BreakableObject>& r) {
    r.CM_FIELD(hitPoints)
        .CM_FIELD(brokenTemplate)
        .property("broken", [](const BreakableObject& b) { return b.broken; })
        .CM_METHOD(ApplyDamage);
  }
};

class FallingFruit : public Component {
  CM_COMPONENT(FallingFruit, Component)
 public:
  bool fallen = false;

  void ApplyDamage(float damage);

  static void Reflect(Reflector<FallingFruit>& r) {
    r.property("fallen", [](const FallingFruit& f) { return f.fallen; }).CM_METHOD(ApplyDamage);
  }
};

class MineExplosion : public Component {
  CM_COMPONENT(MineExplosion, Component)
 public:
  Ref<GameObject> explosionObj;  // switched on at the mine's place
  bool exploded = false;

  void ApplyDamage(float damage);
  void OnTriggerEnter(Collider* other) override;
  void Explode();

  static void Reflect(Reflector<MineExplosion>& r) {
    r.CM_FIELD(explosionObj)
        .property("exploded", [](const MineExplosion& m) { return m.exploded; })
        .CM_METHOD(ApplyDamage)
        .CM_METHOD(Explode);
  }
};

class ArrowObject : public Component {
  CM_COMPONENT(ArrowObject, Component)
 public:
  bool falling = false;
  static void Reflect(Reflector<ArrowObject>& r) {
    r.property("falling", [](const ArrowObject& a) { return a.falling; });
  }
};

class GrenadeObject : public Component {
  CM_COMPONENT(GrenadeObject, Component)
 public:
  float fuseSeconds = 3;
  float fuseDamage = 1000;
  bool lit = false;  // the fuse burns

  void Light();
  void OnDisable() override { lit = false; }

  static void Reflect(Reflector<GrenadeObject>& r) {
    r.CM_FIELD(fuseSeconds, "seconds")
        .CM_FIELD(fuseDamage)
        .property("lit", [](const GrenadeObject& g) { return g.lit; })
        .CM_METHOD(Light);
  }

 private:
  Routine Fuse();
};

}  // namespace cm
