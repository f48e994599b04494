/*
 * Applies the garage's shared choice to the body models and to the driving values. The model list
 * alone decides whether the choice is valid; the two value lists are checked separately.
 */
#include "vehicles/GarageCar.h"

#include "frontend/VehicleSelection.h"
#include "packages/vehicle_physics/vehicle_physics.h"
#include "platform/log.h"

namespace cm {

void GarageCar::OnEnable() {
  int32_t chosen = VehicleSelection::selectedVehicle;
  if (chosen < 0 || chosen >= int32_t(carModels.size())) {
    log::Errorf(
        "GarageCar '{}': no car model for the garage's vehicle {} ({} models); the first "
        "car is used",
        gameObject()->Path(), chosen, carModels.size());
    // Changes only the local copy; the shared selection keeps its value.
    chosen = 0;
  }
  for (size_t i = 0; i < carModels.size(); ++i)
    if (GameObject* model = carModels[i].get()) model->SetActive(int32_t(i) == chosen);
  shownModel = carModels.empty() ? -1 : chosen;
  if (VehicleController* car = GetComponent<VehicleController>()) {
    // When a list is too short for the index, the car keeps its own value.
    if (size_t(chosen) < topSpeeds.size()) car->maxSpeed = topSpeeds[size_t(chosen)];
    if (size_t(chosen) < accelerations.size()) car->acceleration = accelerations[size_t(chosen)];
  }
}

}  // namespace cm
