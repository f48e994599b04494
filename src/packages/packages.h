#pragma once
// Our ready-made packages, one folder each. A package includes platform/ and
// other packages, never the game; where it must report into the game it
// offers hooks that the game installs (FPSPlayer::hooks).
//   minimap/          the top-down map and its markers
//   onfoot/           the on-foot player: health, weapons, the on-foot group
//   motorbike/        bike control and the rider's animation state
//   vehicle_physics/  the raycast car, its audio, path-following wheels,
//                     the helicopter, the driver's input axes
//   car_ai/           the computer car driver on waypoints
//   spline_mover/     waypoint paths and the mover along them
//   vehicle_cameras/  the bike and car follow cameras
namespace cm {
// Registers every package's component types, in a fixed order.
void RegisterPackageTypes();
}  // namespace cm
