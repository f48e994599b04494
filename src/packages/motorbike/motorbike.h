#pragma once
// The motorbike package: bike control on the physics world and the rider's
// animation state. The bike's follow camera (BikeCamera, in
// vehicle_cameras/) reads the saved steering mode and hands it to the bike it
// follows, and puts a crashed player bike back at its reset point.
//
// What the game reads and writes (all public run-time fields):
//   accel, steerAmount, brake, shift     the bike's inputs (opponents' driver,
//                                        the hand brake, the player's axes)
//   crashed, activeControl               crash state; control off = no drive
//   ridingBackward, speed                read by the route direction checks
//   maxForwardSpeed                      the settings' forward speed limit
// Reports: a crash and a reset each publish an engine event
// ("vehicle.crash", "vehicle.reset") that the trace shows.
#include <cstdint>
#include <functional>

#include "packages/vehicle_physics/chassis.h"
#include "platform/engine.h"
#include "platform/physics.h"

namespace cm {

// How the player's steering input becomes the bike's steer amount (the saved
// "Steer" value): the steering wheel gives it directly, buttons ramp toward
// full lock, tilt is smoothed like a phone's accelerometer.
CM_ENUM(BikeSteerMode, int32_t, SteeringWheel = 0, Buttons = 1, Tilt = 2)

// The bike. Needs a Rigidbody on its object (kept level: lean and wheelie
// are shown by `leanRoot`, not simulated) and a solid collider.
//
//   state        inputs honoured                     leaves by
//   riding       accel, steerAmount, brake, shift    Crash() -> crashed
//   crashed      none, the bike slides to a stop     ResetTo() -> riding
//   no control   (activeControl off) brakes only     activeControl on
class BikeControl : public Component {
  CM_COMPONENT(BikeControl, Component)
 public:
  // --- settings
  float maxForwardSpeed = 24;      // m/s, the forward speed limit
  float maxReverseSpeed = 4;       // m/s
  float acceleration = 7;          // m/s² at full throttle
  float brakeDeceleration = 16;    // m/s² at full brake
  float coastDeceleration = 1.2f;  // m/s² rolling resistance without throttle
  float boostSpeedFactor = 1.35f;  // speed limit and acceleration while shift is on
  float turnRate = 75;             // deg/s at full lock and low speed
  float turnFadeSpeed = 30;        // m/s at which the turn rate has halved
  float sideGrip = 10;             // 1/s: how fast sideways sliding dies out
  float wheelBase = 1.4f;          // m between the wheels' contact points
  float wheelRadius = 0.35f;       // m, for the wheels' spin
  float maxLeanAngle = 35;         // degrees at full lock and speed
  float wheelieAngle = 18;         // degrees the front lifts at full throttle from low speed
  bool usePlayerInput = false;     // read the driver axes (the player's bike)
  Ref<Transform> frontWheel;       // model parts turned by the package
  Ref<Transform> rearWheel;
  Ref<Transform> leanRoot;  // body part tilted by lean and wheelie

  // --- run-time inputs
  float accel = 0;        // -1 reverse .. 1 full throttle
  float steerAmount = 0;  // -1 left .. 1 right
  bool brake = false;     // held braked
  bool shift = false;     // boost (nitro)
  bool activeControl = true;
  BikeSteerMode steerMode = BikeSteerMode::SteeringWheel;  // set by the follow camera

  // --- run-time state
  bool crashed = false;
  bool ridingBackward = false;  // moving backward faster than 0.5 m/s
  bool grounded = false;
  float speed = 0;         // m/s along the bike's heading, negative backward
  float lean = 0;          // degrees, positive to the right
  float wheelie = 0;       // degrees
  float wheelSpin = 0;     // degrees turned by the wheels so far
  float crashSeconds = 0;  // since the crash

  void Awake() override;
  void Update() override;
  void FixedUpdate() override;

  // Wrecks the ride: no more drive until ResetTo.
  void Crash();
  // Puts the bike upright at the pose, standing, riding again.
  void ResetTo(const Vector3& position, const Quaternion& rotation);
  void ResetToTransform(Transform* point);
  void ResetInPlace() { ResetToTransform(nullptr); }

  static void Reflect(Reflector<BikeControl>& r) {
    r.CM_FIELD(maxForwardSpeed, "m/s")
        .CM_FIELD(maxReverseSpeed, "m/s")
        .CM_FIELD(acceleration, "m/s²")
        .CM_FIELD(brakeDeceleration, "m/s²")
        .CM_FIELD(coastDeceleration, "m/s²")
        .CM_FIELD(boostSpeedFactor)
        .CM_FIELD(turnRate, "deg/s")
        .CM_FIELD(turnFadeSpeed, "m/s")
        .CM_FIELD(sideGrip, "1/s")
        .CM_FIELD(wheelBase, "m")
        .CM_FIELD(wheelRadius, "m")
        .CM_FIELD(maxLeanAngle, "degrees")
        .CM_FIELD(wheelieAngle, "degrees")
        .CM_FIELD(usePlayerInput)
        .CM_FIELD(frontWheel)
        .CM_FIELD(rearWheel)
        .CM_FIELD(leanRoot)
        .CM_FIELD(accel)
        .CM_FIELD(steerAmount)
        .CM_FIELD(brake)
        .CM_FIELD(shift)
        .CM_FIELD(activeControl)
        .CM_FIELD(steerMode)
        .property("crashed", [](const BikeControl& b) { return b.crashed; })
        .property("ridingBackward", [](const BikeControl& b) { return b.ridingBackward; })
        .property("grounded", [](const BikeControl& b) { return b.grounded; })
        .property(
            "speed", [](const BikeControl& b) { return b.speed; }, "m/s")
        .property(
            "lean", [](const BikeControl& b) { return b.lean; }, "degrees")
        .property(
            "wheelie", [](const BikeControl& b) { return b.wheelie; }, "degrees")
        .CM_METHOD(Crash)
        .CM_METHOD(ResetInPlace);
  }

 private:
  void ReadPlayerInput();
  Rigidbody* body_ = nullptr;
  chassis::Suspension suspension_;
};

CM_ENUM(RiderState, int32_t, Idle = 0, Riding = 1, Leaning = 2, Wheelie = 3, Crashed = 4)

// The rider's animation state on a child of the bike: it follows the bike
// (idle, riding, leaning into turns, wheelie, crashed) and offers the crash
// and reset operations the game calls.
//   CrashBike()        the player's bike falls (the camera puts it back)
//   DestroyEnemyBike() an opponent's bike falls; ResetEnemyBike() follows
//                      after crashResetSeconds
//   ResetEnemyBike()   runs hooks.resetEnemyBike (the game puts the
//                      opponent back on its route) or stands the bike up
//                      where it lies
class BikeAnimation : public Component {
  CM_COMPONENT(BikeAnimation, Component)
 public:
  // --- settings
  float crashResetSeconds = 2.5f;  // from an enemy bike's crash to its reset
  float leanThreshold = 8;         // degrees of lean shown as leaning

  // --- run-time state
  Ref<BikeControl> bike;  // found on the parents when created
  RiderState state = RiderState::Idle;

  // What the game plugs in; empty functions are skipped.
  std::function<void()> resetEnemyBike;

  void Awake() override;
  void LateUpdate() override;

  void CrashBike();
  void DestroyEnemyBike();
  void ResetEnemyBike();

  static void Reflect(Reflector<BikeAnimation>& r) {
    r.CM_FIELD(crashResetSeconds, "seconds")
        .CM_FIELD(leanThreshold, "degrees")
        .property("bike", [](const BikeAnimation& a) { return a.bike; })
        .property("state", [](const BikeAnimation& a) { return a.state; })
        .CM_METHOD(CrashBike)
        .CM_METHOD(DestroyEnemyBike)
        .CM_METHOD(ResetEnemyBike);
  }
};

// Registers the motorbike package's component types.
void RegisterMotorbikeTypes();

}  // namespace cm
