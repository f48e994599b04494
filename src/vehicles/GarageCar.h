#pragma once
// GarageCar: on the player's car, makes it the car chosen in the garage
// (the garage's shared selectedVehicle, 0 to 4): each time the car is
// enabled the body of that index is shown, the others hidden, and the car
// takes that index's top speed and acceleration. An index with no entry is
// an error and the first car is used.
#include <vector>

#include "platform/engine.h"

namespace cm {

class GarageCar : public Component {
  CM_COMPONENT(GarageCar, Component)
 public:
  std::vector<Ref<GameObject>> carModels;  // one body per garage vehicle index
  std::vector<float> topSpeeds;            // m/s, per index
  std::vector<float> accelerations;        // m/s², per index

  // --- run-time state
  int32_t shownModel = -1;

  void OnEnable() override;

  static void Reflect(Reflector<GarageCar>& r) {
    r.CM_FIELD(carModels)
        .CM_FIELD(topSpeeds, "m/s")
        .CM_FIELD(accelerations, "m/s²")
        .property("shownModel", [](const GarageCar& g) { return g.shownModel; });
  }
};

}  // namespace cm
