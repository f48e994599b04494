#pragma once
// PlayerController: the four player slots (motorbike, car, on foot,
// helicopter) and switching between them. Exactly one slot's player and
// on-screen controls are active at a time. A switch places the new player,
// points the minimap and the vehicle cameras at it and records the slot in
// GeneralModel.selected_player.
//
// Driving, walking, shooting and flying belong to the platform packages
// (packages/onfoot/onfoot.h, packages/vehicle_cameras/vehicle_cameras.h); this component only
// activates, places and wires them.
#include <cstdint>
#include <vector>

#include "core/GameElements.h"
#include "platform/eventlist.h"

namespace cm {

// The player a destination switches to. `Empty` and `Bike` both mean the
// motorbike slot.
CM_ENUM(SelectPlayer, int32_t, Empty = 0, Bike = 1, Car = 2, FPS = 3, HeliCopter = 4)

// The on-foot weapon a destination chooses; destinations map these to the
// package's weapon numbers.
CM_ENUM(SelectWeapon, int32_t, NoWeapon = 0, Gun = 1, ShotGun = 2, AK_47 = 3, Knife = 4)

// One player slot: the player object and its on-screen controls.
struct AllPlayers {
  CM_RECORD(AllPlayers)

  Ref<GameObject> Player;    // the player of the slot
  Ref<GameObject> Controls;  // the slot's on-screen controls

  static void Reflect(Reflector<AllPlayers>& r) { r.CM_FIELD(Player).CM_FIELD(Controls); }
};

class PlayerController : public GameElements {
  CM_COMPONENT(PlayerController, GameElements)
 public:
  // Slot indexes into `players`.
  static constexpr int32_t kBikeSlot = 0;
  static constexpr int32_t kCarSlot = 1;
  static constexpr int32_t kOnFootSlot = 2;
  static constexpr int32_t kHeliCopterSlot = 3;

  // --- scene data, in declared order -----------------------------------------
  Ref<GameObject> MainCam;  // main vehicle camera: carries BikeCamera and VehicleCameraController
  Ref<GameObject> FollowTargetCam;  // the camera that follows the helicopter
  Ref<GameObject> ShootingUI;       // on-foot shooting controls (destinations show and hide them)
  std::vector<AllPlayers> players;  // the four slots, in slot order
  // Handlers run after every switch, once currentActivePlayer is set; the
  // look-at props add their own listener each time they are enabled.
  EventList LookAtTargetSetting;

  // --- run-time state ----------------------------------------------------------
  Ref<GameObject> currentActivePlayer;  // the object that now represents the player

  // Switches to slot `playerNumber`, places the player at `NewPosition`,
  // records the slot in selected_player and sets the cameras:
  //
  //   slot          BikeCamera  VehicleCameraController  FollowTargetCam  MainCam
  //   0 motorbike   enabled     disabled                 inactive         active
  //   1 car         disabled    enabled                  inactive         active
  //   2 on foot     disabled    disabled                 inactive         inactive
  //   3 helicopter  disabled    disabled                 active           inactive
  //
  // A number that is not a slot of `players` is refused with an error and
  // changes nothing.
  void ActivateSelectedPlayer(int32_t playerNumber, Transform* NewPosition);
  // The slot switch itself: places the slot's player (in the on-foot slot,
  // the first thing of its FPSThings group) at `currentPosition`, makes it
  // the minimap's follow target, sets MainCam active unless on foot, runs
  // LookAtTargetSetting, then activates the slot's player and controls and
  // deactivates every other slot's.
  void ActivatePlayer(int32_t player, Transform* currentPosition);

  static void Reflect(Reflector<PlayerController>& r) {
    r.CM_FIELD(MainCam)
        .CM_FIELD(FollowTargetCam)
        .CM_FIELD(ShootingUI)
        .CM_FIELD(players)
        .CM_FIELD(LookAtTargetSetting)
        .property("currentActivePlayer",
                  [](const PlayerController& c) { return c.currentActivePlayer; });
  }

 private:
  // The object that stands for the player of `slot` (see ActivatePlayer).
  GameObject* ObjectToPlace(int32_t slot) const;
  void SetCameras(int32_t slot);
};

}  // namespace cm
