#pragma once
// VehicleImpact: something the player's vehicle sets off by running into it
// (an explosive barrel by the road). When a body tagged "Player" hits this
// object's collider at `minimumSpeed` or faster, `onImpact` runs with the
// speed of the hit in m/s (for event-defined arguments); the scene binds it
// to what happens (the barrel's ApplyDamage).
//   solid collider: the speed is the collision's relative speed
//   trigger:        the speed is the other body's speed relative to this
//                   object's body (or to the ground when it has none); the
//                   vehicle drives through, as through a knocked-over prop
// With `once` (the default) it goes off at the first such hit only.
#include "platform/engine.h"
#include "platform/eventlist.h"

namespace cm {

class Collider;
struct Collision;
class Rigidbody;

class VehicleImpact : public Component {
  CM_COMPONENT(VehicleImpact, Component)
 public:
  float minimumSpeed = 3;  // m/s
  bool once = true;
  EventList onImpact;

  // --- run-time
  bool struck = false;  // it went off

  void OnCollisionEnter(const Collision& collision) override;
  void OnTriggerEnter(Collider* other) override;

  static void Reflect(Reflector<VehicleImpact>& r) {
    r.CM_FIELD(minimumSpeed, "m/s").CM_FIELD(once).CM_FIELD(onImpact).CM_FIELD(struck);
  }

 private:
  void Hit(GameObject& other, float speed);
};

}  // namespace cm
