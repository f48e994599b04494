/*
 * Switches play between the player slots, turning one slot's objects on and the others' off.
 * ActivateSelectedPlayer checks the number, records it in the general model, then calls
 * ActivatePlayer to place and activate the player and SetCameras to choose the camera. That order
 * matters, because SetCameras corrects the MainCam state ActivatePlayer leaves. On foot, the
 * object that is placed and followed can differ from the slot object that is activated.
 */
#include "core/PlayerController.h"

#include "core/Game.h"
#include "packages/minimap/minimap.h"
#include "packages/onfoot/onfoot.h"
#include "packages/vehicle_cameras/vehicle_cameras.h"
#include "platform/log.h"

namespace cm {

namespace {
void SetActiveIfSet(const Ref<GameObject>& object, bool active) {
  if (GameObject* o = object.get()) o->SetActive(active);
}
}  // namespace

// Needs a valid slot index, which the loop in ActivatePlayer gives it. The result is null when the
// slot has no player object.
GameObject* PlayerController::ObjectToPlace(int32_t slot) const {
  GameObject* player = players[size_t(slot)].Player.get();
  if (slot != kOnFootSlot || !player) return player;
  // The on-foot rig is not a child of the slot's object: the group's first
  // thing is the on-foot player itself.
  auto* group = player->GetComponent<FPSThings>();
  if (group && !group->FpsAllThings.empty()) {
    if (GameObject* first = group->FpsAllThings.front().get()) return first;
  }
  log::Errorf(
      "PlayerController '{}': the on-foot slot's player '{}' has no FPSThings with a "
      "first thing; placing the slot's player itself",
      gameObject()->Path(), player->Path());
  return player;
}

void PlayerController::ActivatePlayer(int32_t player, Transform* currentPosition) {
  // Slots are handled in order: for player 2, slots 0 and 1 go off before slot 2 comes on, and
  // slot 3 goes off after it.
  for (int32_t i = 0; i < int32_t(players.size()); ++i) {
    const AllPlayers slot = players[size_t(i)];  // a copy: handlers run below may edit the list
    if (i != player) {
      SetActiveIfSet(slot.Player, false);
      SetActiveIfSet(slot.Controls, false);
      continue;
    }
    GameObject* placed = ObjectToPlace(i);
    currentActivePlayer = placed;
    Game* root = game();
    if (root && root->model && root->model->general) {
      if (Minimap* map = root->model->general->minimap.get())
        map->target = placed ? placed->transform() : nullptr;
    }
    if (placed && currentPosition) {
      placed->transform()->setPosition(currentPosition->position());
      placed->transform()->setRotation(currentPosition->rotation());
    } else if (!currentPosition) {
      log::Errorf(
          "PlayerController '{}': no position given for slot {}; the player stays where it is",
          gameObject()->Path(), i);
    }
    SetActiveIfSet(MainCam, player != kOnFootSlot);
    LookAtTargetSetting.Invoke();
    // Activation comes last, so a player that was off comes on already placed and after the
    // handlers have run. On foot this is the slot's group object, not the first thing that was
    // moved above.
    SetActiveIfSet(slot.Player, true);
    SetActiveIfSet(slot.Controls, true);
  }
}

void PlayerController::SetCameras(int32_t slot) {
  BikeCamera* bikeCamera = nullptr;
  VehicleCameraController* vehicleCamera = nullptr;
  if (GameObject* cam = MainCam.get()) {
    bikeCamera = cam->GetComponent<BikeCamera>();
    vehicleCamera = cam->GetComponent<VehicleCameraController>();
  }
  if (bikeCamera) bikeCamera->setEnabled(slot == kBikeSlot);
  if (vehicleCamera) vehicleCamera->setEnabled(slot == kCarSlot);
  SetActiveIfSet(FollowTargetCam, slot == kHeliCopterSlot);
  // ActivatePlayer has just switched MainCam on, since slot 3 is not the on-foot slot, so this has
  // to run after it.
  if (slot == kHeliCopterSlot) SetActiveIfSet(MainCam, false);
}

void PlayerController::ActivateSelectedPlayer(int32_t playerNumber, Transform* NewPosition) {
  // A number that is no slot would deactivate every player and leave
  // selected_player pointing past the slots, which the level's end indexes.
  if (playerNumber < 0 || playerNumber >= int32_t(players.size())) {
    log::Errorf(
        "PlayerController '{}': no player slot {} (there are {}); the player is not switched",
        gameObject()->Path(), playerNumber, players.size());
    return;
  }
  Game* root = game();
  if (root && root->model && root->model->general) {
    // Recorded before the switch, so handlers that run during it can already read the new slot.
    // Without a general model the switch still goes ahead.
    root->model->general->selected_player = playerNumber;
  } else {
    log::Errorf(
        "PlayerController '{}': no Game with a general model in the scene; selected_player "
        "is not recorded",
        gameObject()->Path());
  }
  ActivatePlayer(playerNumber, NewPosition);
  SetCameras(playerNumber);
}

}  // namespace cm
