/*
 * Sets the brake flag on every update for whichever bike the BikeCamera follows at that moment,
 * and clears it on disable; with no camera or bike, nothing happens.
 */
#include "vehicles/ApplyhandBrakes.h"

#include "platform/log.h"
#include "platform/rendering.h"

namespace cm {

void ApplyhandBrakes::Awake() {
  if (bike_cam) return;
  Camera* cam = Camera::main();
  bike_cam = cam ? cam->GetComponent<BikeCamera>() : nullptr;
  if (!bike_cam)
    log::Errorf("ApplyhandBrakes '{}': no BikeCamera on the main camera", gameObject()->Path());
}

void ApplyhandBrakes::Update() {
  BikeCamera* cam = bike_cam.get();
  if (BikeControl* bike = cam ? cam->bike() : nullptr) bike->brake = true;
}

void ApplyhandBrakes::OnDisable() {
  BikeCamera* cam = bike_cam.get();
  if (BikeControl* bike = cam ? cam->bike() : nullptr) bike->brake = false;
}

}  // namespace cm
