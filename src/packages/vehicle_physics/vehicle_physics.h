#pragma once
// The vehicle-physics package: a raycast-vehicle car (engine with gears,
// brakes, hand brake, steering, four-wheel suspension), its engine and skid
// audio, ground-following wheels for cars moved along paths, and the
// helicopter. The car's camera is VehicleCameraController (vehicle_cameras/).
//
// What the game reads and writes: the car's throttleInput, steerInput,
// brakeInput and handbrakeInput (the player's car buttons, the car-AI
// driver), its speed; the audio's four volumes (the sound controller).
#include <array>
#include <cstdint>
#include <vector>

#include "packages/vehicle_physics/chassis.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics.h"

namespace cm {

// A car on four raycast wheels. Needs a Rigidbody and a solid collider.
//   gear = 1 + the share of the top speed reached, in gearCount bands;
//   engineRPM runs from idleRPM to maxRPM within each band (0 in reverse
//   at a standstill). The hand brake locks the rear wheels: braking at
//   handbrakeDeceleration and the grip falling to handbrakeGrip, so that
//   the car slides and its tyres skid.
class VehicleController : public Component {
  CM_COMPONENT(VehicleController, Component)
 public:
  // --- settings
  float maxSpeed = 30;              // m/s
  float maxReverseSpeed = 6;        // m/s
  float acceleration = 6.5f;        // m/s² at full throttle in first gear
  float brakeDeceleration = 14;     // m/s² at full brake
  float handbrakeDeceleration = 7;  // m/s²
  float coastDeceleration = 1;      // m/s²
  float maxSteerAngle = 32;         // degrees of the front wheels at full lock
  float highSpeedSteerAngle = 10;   // degrees at full lock at top speed
  float wheelBase = 2.6f;           // m
  float track = 1.6f;               // m between left and right wheels
  float wheelRadius = 0.36f;        // m
  float sideGrip = 8;               // 1/s
  float handbrakeGrip = 1.5f;       // 1/s while the hand brake is on
  int32_t gearCount = 5;
  float idleRPM = 900;
  float maxRPM = 6500;
  bool usePlayerInput = false;              // read the driver axes (the player's car)
  std::vector<Ref<Transform>> wheelModels;  // front left, front right, rear left, rear right

  // --- run-time inputs
  float throttleInput = 0;   // -1 .. 1
  float steerInput = 0;      // -1 .. 1
  float brakeInput = 0;      // 0 .. 1
  float handbrakeInput = 0;  // 0 .. 1

  // --- run-time state
  float speed = 0;          // m/s along the heading, negative backward
  float sideSlip = 0;       // m/s sideways
  int32_t currentGear = 1;  // 0 reverse
  float engineRPM = 0;
  int32_t groundedWheels = 0;
  float wheelSpin = 0;   // degrees
  float steerAngle = 0;  // degrees of the front wheels now

  void Awake() override;
  void Update() override;
  void FixedUpdate() override;
  void LateUpdate() override;

  static void Reflect(Reflector<VehicleController>& r) {
    r.CM_FIELD(maxSpeed, "m/s")
        .CM_FIELD(maxReverseSpeed, "m/s")
        .CM_FIELD(acceleration, "m/s²")
        .CM_FIELD(brakeDeceleration, "m/s²")
        .CM_FIELD(handbrakeDeceleration, "m/s²")
        .CM_FIELD(coastDeceleration, "m/s²")
        .CM_FIELD(maxSteerAngle, "degrees")
        .CM_FIELD(highSpeedSteerAngle, "degrees")
        .CM_FIELD(wheelBase, "m")
        .CM_FIELD(track, "m")
        .CM_FIELD(wheelRadius, "m")
        .CM_FIELD(sideGrip, "1/s")
        .CM_FIELD(handbrakeGrip, "1/s")
        .CM_FIELD(gearCount)
        .CM_FIELD(idleRPM)
        .CM_FIELD(maxRPM)
        .CM_FIELD(usePlayerInput)
        .CM_FIELD(wheelModels)
        .CM_FIELD(throttleInput)
        .CM_FIELD(steerInput)
        .CM_FIELD(brakeInput)
        .CM_FIELD(handbrakeInput)
        .property(
            "speed", [](const VehicleController& c) { return c.speed; }, "m/s")
        .property(
            "sideSlip", [](const VehicleController& c) { return c.sideSlip; }, "m/s")
        .property("currentGear", [](const VehicleController& c) { return c.currentGear; })
        .property("engineRPM", [](const VehicleController& c) { return c.engineRPM; })
        .property("groundedWheels", [](const VehicleController& c) { return c.groundedWheels; });
  }

 private:
  Rigidbody* body_ = nullptr;
  chassis::Suspension suspension_;
};

// Engine and skid sound of a car (the VehicleController on the same object
// or a parent). Engine volume = min(engineMaxVolume, engineIdleVolume +
// |throttle| * engineThrottleVolumeBoost), pitch from the engine's RPM; skid
// volume = wheelSkidMaxVolume * the share of sideways sliding (full at 4
// m/s). The sound controller sets the four volumes.
class VehicleAudio : public Component {
  CM_COMPONENT(VehicleAudio, Component)
 public:
  // --- settings
  float engineIdleVolume = 0.35f;
  float engineThrottleVolumeBoost = 0.4f;
  float engineMaxVolume = 0.8f;
  float wheelSkidMaxVolume = 0.6f;
  float minPitch = 0.8f;
  float maxPitch = 1.8f;
  Ref<AudioSource> engineSource;
  Ref<AudioSource> skidSource;

  // --- run-time state
  float engineVolume = 0;
  float skidVolume = 0;

  void Awake() override;
  void LateUpdate() override;

  static void Reflect(Reflector<VehicleAudio>& r) {
    r.CM_FIELD(engineIdleVolume)
        .CM_FIELD(engineThrottleVolumeBoost)
        .CM_FIELD(engineMaxVolume)
        .CM_FIELD(wheelSkidMaxVolume)
        .CM_FIELD(minPitch)
        .CM_FIELD(maxPitch)
        .CM_FIELD(engineSource)
        .CM_FIELD(skidSource)
        .property("engineVolume", [](const VehicleAudio& a) { return a.engineVolume; })
        .property("skidVolume", [](const VehicleAudio& a) { return a.skidVolume; });
  }

 private:
  Ref<VehicleController> car_;
};

// Four wheels that follow the ground under a car moved by something else (a
// waypoint mover): every fixed step casts the four wheel rays, and the late
// update sets the body's height to the mean contact and turns the wheel
// models by the distance travelled.
class VehicleWheels : public Component {
  CM_COMPONENT(VehicleWheels, Component)
 public:
  // --- settings
  float wheelBase = 2.6f;  // m
  float track = 1.6f;      // m
  float wheelRadius = 0.36f;
  bool followGround = true;  // set the body's height from the wheels
  std::vector<Ref<Transform>> wheelModels;

  // --- run-time state
  int32_t groundedWheels = 0;
  float meanCompression = 0;
  float wheelSpin = 0;

  void FixedUpdate() override;
  void LateUpdate() override;

  static void Reflect(Reflector<VehicleWheels>& r) {
    r.CM_FIELD(wheelBase, "m")
        .CM_FIELD(track, "m")
        .CM_FIELD(wheelRadius, "m")
        .CM_FIELD(followGround)
        .CM_FIELD(wheelModels)
        .property("groundedWheels", [](const VehicleWheels& w) { return w.groundedWheels; });
  }

 private:
  chassis::Suspension suspension_;
  Vector3 lastPosition_;
  bool seen_ = false;
};

// The helicopter of the flying player mode. Needs a Rigidbody.
//   landed: on the ground with the rotor idling; lift > 0 takes off
//   flying: lift climbs or descends at up to climbSpeed; throttle pitches
//           the nose down and flies forward up to maxSpeed; steering yaws
//           and banks; letting go hovers (the speed dies out)
//   a descent that reaches the ground at under landingSpeed lands
class HeliController : public Component {
  CM_COMPONENT(HeliController, Component)
 public:
  // --- settings
  float maxSpeed = 28;      // m/s forward
  float acceleration = 6;   // m/s²
  float climbSpeed = 8;     // m/s up or down
  float yawRate = 60;       // deg/s at full steering
  float maxPitch = 15;      // degrees of nose-down at full throttle
  float maxRoll = 20;       // degrees of bank at full steering
  float landingSpeed = 3;   // m/s: a softer touch-down lands
  float rotorSpeed = 1200;  // deg/s of the blades when flying
  bool usePlayerInput = false;
  Ref<Transform> rotor;  // blades turned by the package
  Ref<Transform> tailRotor;
  Ref<Transform> bodyModel;  // tilted by pitch and roll

  // --- run-time inputs
  float liftInput = 0;     // -1 .. 1
  float forwardInput = 0;  // -1 .. 1
  float yawInput = 0;      // -1 .. 1

  // --- run-time state
  bool landed = true;
  float altitude = 0;      // m above the ground below (up to 200)
  float forwardSpeed = 0;  // m/s
  float rotorAngle = 0;    // degrees
  float pitch = 0;
  float roll = 0;

  void Awake() override;
  void Update() override;
  void FixedUpdate() override;
  void LateUpdate() override;

  static void Reflect(Reflector<HeliController>& r) {
    r.CM_FIELD(maxSpeed, "m/s")
        .CM_FIELD(acceleration, "m/s²")
        .CM_FIELD(climbSpeed, "m/s")
        .CM_FIELD(yawRate, "deg/s")
        .CM_FIELD(maxPitch, "degrees")
        .CM_FIELD(maxRoll, "degrees")
        .CM_FIELD(landingSpeed, "m/s")
        .CM_FIELD(rotorSpeed, "deg/s")
        .CM_FIELD(usePlayerInput)
        .CM_FIELD(rotor)
        .CM_FIELD(tailRotor)
        .CM_FIELD(bodyModel)
        .CM_FIELD(liftInput)
        .CM_FIELD(forwardInput)
        .CM_FIELD(yawInput)
        .property("landed", [](const HeliController& h) { return h.landed; })
        .property(
            "altitude", [](const HeliController& h) { return h.altitude; }, "m")
        .property(
            "forwardSpeed", [](const HeliController& h) { return h.forwardSpeed; }, "m/s");
  }

 private:
  Rigidbody* body_ = nullptr;
  float rotorRate_ = 0;
};

// Registers the vehicle-physics package's component types.
void RegisterVehiclePhysicsTypes();

}  // namespace cm
