#pragma once
// The driver's controls as engine input axes, shared by every player
// vehicle (bike, car, helicopter). Hosts write them: the runner's `throttle`,
// `steer`, `brake` and `nitro` commands, the viewer's keys, game controller
// and on-screen controls. A vehicle reads them only while its
// `usePlayerInput` is on, so computer-driven vehicles of the same kind stay
// under their own driver.
#include "platform/input.h"

namespace cm::driver_input {

inline constexpr const char* kThrottle = "Throttle";  // -1 (reverse) .. 1 (full)
inline constexpr const char* kSteering = "Steering";  // -1 (left) .. 1 (right)
inline constexpr const char* kBrake = "Brake";        // 0 .. 1
inline constexpr const char* kNitro = "Nitro";        // 0 or 1: boost held
inline constexpr const char* kLift = "Lift";          // helicopter: -1 down .. 1 up

// Declares the axes (raw, unsmoothed) so that reading them before a host
// first feeds them is no error; a player vehicle calls it when it wakes.
inline void DeclareAxes() {
  InputSystem* input = InputSystem::Current();
  if (!input) return;
  for (const char* name : {kThrottle, kSteering, kBrake, kNitro, kLift})
    input->SetAxisSettings(name, AxisSettings{});
}

inline float Throttle() { return Mathf::Clamp(Input::GetAxisRaw(kThrottle), -1.0f, 1.0f); }
inline float Steering() { return Mathf::Clamp(Input::GetAxisRaw(kSteering), -1.0f, 1.0f); }
inline float BrakeAmount() { return Mathf::Clamp01(Input::GetAxisRaw(kBrake)); }
inline bool NitroHeld() { return Input::GetAxisRaw(kNitro) > 0.5f; }
inline float Lift() { return Mathf::Clamp(Input::GetAxisRaw(kLift), -1.0f, 1.0f); }

}  // namespace cm::driver_input
