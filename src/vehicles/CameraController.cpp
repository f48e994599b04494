/*
 * Both changeCameraAngle overloads first resolve the viewpoint holder of the vehicle in the
 * selected player slot and the follow camera on the main camera. Each lookup logs an error and
 * yields null when a link in its chain is missing, and the caller then returns without changing
 * anything. A viewpoint takes effect by being written as the follow camera's target. The running
 * choice is kept in the general model's camera_no, not in this component.
 */
#include "vehicles/CameraController.h"

#include "core/Game.h"
#include "core/PlayerController.h"
#include "packages/vehicle_cameras/vehicle_cameras.h"
#include "platform/log.h"
#include "vehicles/ExtraFeatures.h"

namespace cm {

GameObject* CameraController::CurrentAngles() const {
  Game* root = game();
  GeneralModel* general = root && root->model ? root->model->general.get() : nullptr;
  PlayerController* players = root && root->controller ? root->controller->player.get() : nullptr;
  if (!general || !players) {
    log::Errorf("CameraController '{}': no general model or player controller in the scene",
                gameObject()->Path());
    return nullptr;
  }
  int32_t slot = general->selected_player;
  if (slot < 0 || slot >= int32_t(players->players.size())) {
    log::Errorf("CameraController '{}': selected_player {} is no player slot", gameObject()->Path(),
                slot);
    return nullptr;
  }
  GameObject* vehicle = players->players[size_t(slot)].Player.get();
  ExtraFeatures* features = vehicle ? vehicle->GetComponent<ExtraFeatures>() : nullptr;
  GameObject* angles = features ? features->CameraAngle.get() : nullptr;
  // A holder without children counts as missing, so callers may take a remainder by childCount
  // without dividing by zero.
  if (!angles || angles->transform()->childCount() == 0) {
    log::Errorf(
        "CameraController '{}': the player of slot {} has no ExtraFeatures with "
        "CameraAngle viewpoints",
        gameObject()->Path(), slot);
    return nullptr;
  }
  return angles;
}

VehicleCameraController* CameraController::FollowCamera() const {
  Game* root = game();
  PlayerController* players = root && root->controller ? root->controller->player.get() : nullptr;
  GameObject* cam = players ? players->MainCam.get() : nullptr;
  VehicleCameraController* follow = cam ? cam->GetComponent<VehicleCameraController>() : nullptr;
  if (!follow)
    log::Errorf("CameraController '{}': no VehicleCameraController on the main camera",
                gameObject()->Path());
  return follow;
}

void CameraController::changeCameraAngle() {
  Game* root = game();
  GeneralModel* general = root && root->model ? root->model->general.get() : nullptr;
  GameObject* angles = CurrentAngles();
  VehicleCameraController* follow = FollowCamera();
  if (!general || !angles || !follow) return;
  // Advanced only after every lookup has succeeded, so a failed press skips no viewpoint. The
  // counter itself is not wrapped, only the index: with 3 viewpoints, camera_no going from 2 to 3
  // gives index 0.
  general->camera_no += 1;
  int32_t index = general->camera_no % angles->transform()->childCount();
  log::Info(std::to_string(index));
  follow->followVelocity = index == 0;
  follow->target = angles->transform()->GetChild(index);
}

// Leaves camera_no and followVelocity as they were, so the next cycling call counts on from the
// earlier camera_no and not from val. An index out of range is refused, not wrapped.
void CameraController::changeCameraAngle(int32_t val) {
  GameObject* angles = CurrentAngles();
  VehicleCameraController* follow = FollowCamera();
  if (!angles || !follow) return;
  if (val < 0 || val >= angles->transform()->childCount()) {
    log::Errorf("CameraController '{}': no viewpoint {} under '{}'", gameObject()->Path(), val,
                angles->Path());
    return;
  }
  follow->target = angles->transform()->GetChild(val);
}

void CameraController::ActivateCameraController() {
  if (VehicleCameraController* follow = FollowCamera()) follow->setEnabled(true);
}

}  // namespace cm
