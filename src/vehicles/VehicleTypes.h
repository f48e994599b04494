#pragma once
// The vehicles folder's component types: camera angles, bike and car
// helpers, opponent racers, route direction and checkpoints, traffic and
// scene props.
namespace cm {
void RegisterVehicleTypes();
}  // namespace cm
