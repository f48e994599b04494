#pragma once
// MyCarController: the on-screen car buttons' bindings. Each writes its
// whole-number argument, as a float, into the car's input.
#include <cstdint>

#include "packages/vehicle_physics/vehicle_physics.h"
#include "platform/engine.h"

namespace cm {

class MyCarController : public Component {
  CM_COMPONENT(MyCarController, Component)
 public:
  Ref<VehicleController> vc;  // the player's car

  void Throttle(int32_t val) {
    if (VehicleController* c = Car()) c->throttleInput = float(val);
  }
  void Steer(int32_t val) {
    if (VehicleController* c = Car()) c->steerInput = float(val);
  }
  void HandBrake(int32_t val) {
    if (VehicleController* c = Car()) c->handbrakeInput = float(val);
  }

  static void Reflect(Reflector<MyCarController>& r) {
    r.CM_FIELD(vc).CM_METHOD(Throttle).CM_METHOD(Steer).CM_METHOD(HandBrake);
  }

 private:
  VehicleController* Car() const;
};

}  // namespace cm
