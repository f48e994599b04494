#pragma once
// VehicleSelection: the vehicle garage. For now only its shared value, the
// vehicle index chosen in the garage, which the gameplay scene reads when it
// starts; the garage behaviour comes with the front end.
#include <cstdint>

#include "platform/engine.h"

namespace cm {

class VehicleSelection : public Component {
  CM_COMPONENT(VehicleSelection, Component)
 public:
  // --- shared across scenes
  static inline int32_t selectedVehicle = 0;  // garage vehicle index, 0 to 4

  static void Reflect(Reflector<VehicleSelection>& r) { r.CM_STATIC(selectedVehicle); }
};

}  // namespace cm
