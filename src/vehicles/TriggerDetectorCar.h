#pragma once
// TriggerDetectorCar: next to a computer car's driver. A checkpoint volume
// entered hands the driver over to the waypoint after it: the driver's
// current waypoint becomes the checkpoint's sibling index + 1 and it
// re-targets (the first waypoint once that is past the end).
#include "platform/engine.h"

namespace cm {

class TriggerDetectorCar : public Component {
  CM_COMPONENT(TriggerDetectorCar, Component)
 public:
  void OnTriggerEnter(Collider* other) override;

  static void Reflect(Reflector<TriggerDetectorCar>&) {}
};

}  // namespace cm
