#pragma once
// DoorScript: a door that opens for characters walking through it ("Flesh")
// and that the player ("Player") may open with the open-door button only
// when the current level view holds the key named by the tag of the door's
// animator object. Locks only hold the player.
#include "core/GameElements.h"
#include "platform/animation.h"
#include "platform/physics.h"

namespace cm {

class DoorScript : public GameElements {
  CM_COMPONENT(DoorScript, GameElements)
 public:
  Ref<Animator> anim;  // bool parameter "OpenDoor"; its object's tag names the door

  void OnTriggerEnter(Collider* other) override;
  void OnTriggerExit(Collider* other) override;

  static void Reflect(Reflector<DoorScript>& r) { r.CM_FIELD(anim); }
};

}  // namespace cm
