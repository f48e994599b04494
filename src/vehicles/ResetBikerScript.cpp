/*
 * Hands the transform of a checkpoint the bike enters to the main camera's BikeCamera, replacing
 * the one before. With no main camera, or no BikeCamera on it, an error is logged and nothing is
 * stored.
 */
#include "vehicles/ResetBikerScript.h"

#include "packages/vehicle_cameras/vehicle_cameras.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/rendering.h"

namespace cm {

namespace {
BikeCamera* MainBikeCamera() {
  Camera* cam = Camera::main();
  return cam ? cam->GetComponent<BikeCamera>() : nullptr;
}
}  // namespace

void ResetBikerScript::OnTriggerEnter(Collider* other) {
  if (!other || !other->CompareTag("checkpoints")) return;
  BikeCamera* bikeCam = MainBikeCamera();
  if (!bikeCam) {
    log::Errorf("ResetBikerScript '{}': no BikeCamera on the main camera; reset point not kept",
                gameObject()->Path());
    return;
  }
  bikeCam->playerResetPoint = other->transform();
}

}  // namespace cm
