#pragma once
// BikeFeatures: scene references of a grappling-rope set-up on a bike; no
// behaviour of its own.
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/rendering.h"

namespace cm {

class BikeFeatures : public Component {
  CM_COMPONENT(BikeFeatures, Component)
 public:
  Ref<GameObject> GrapCamera;
  Ref<Animator> GapplerAnim;
  Ref<GameObject> Rope;
  Ref<Collider> GrapplerTrigger;
  Ref<SkinnedMeshRenderer> playerSkin;

  static void Reflect(Reflector<BikeFeatures>& r) {
    r.CM_FIELD(GrapCamera)
        .CM_FIELD(GapplerAnim)
        .CM_FIELD(Rope)
        .CM_FIELD(GrapplerTrigger)
        .CM_FIELD(playerSkin);
  }
};

}  // namespace cm
