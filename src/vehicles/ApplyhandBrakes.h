#pragma once
// ApplyhandBrakes: while enabled, holds the bike that the bike camera
// follows braked (its brake flag is set every frame); disabling it lets go.
#include "packages/vehicle_cameras/vehicle_cameras.h"
#include "platform/engine.h"

namespace cm {

class ApplyhandBrakes : public Component {
  CM_COMPONENT(ApplyhandBrakes, Component)
 public:
  Ref<BikeCamera> bike_cam;  // found on the main camera when created

  void Awake() override;
  void Update() override;
  void OnDisable() override;

  static void Reflect(Reflector<ApplyhandBrakes>& r) { r.CM_FIELD(bike_cam); }
};

}  // namespace cm
