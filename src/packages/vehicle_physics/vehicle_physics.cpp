/*
 * Drives a car and a helicopter through their rigidbodies, rolls the wheels of cars that something
 * else moves, and works out engine and skid sound. `Update` copies the shared driver axes into
 * input fields, which another driver may write instead. `FixedUpdate` turns those inputs and the
 * ground rays into motion and state, and `LateUpdate` shows that state on models and audio
 * sources. Velocity is split along a level heading so that forward, sideways and vertical speed
 * can be changed separately. The steps are linked through fields, so a late update shows the
 * result of the last fixed step.
 */
#include "packages/vehicle_physics/vehicle_physics.h"

#include <cmath>

#include "packages/vehicle_physics/driver_input.h"
#include "packages/vehicle_physics/heading.h"
#include "platform/log.h"

namespace cm {

namespace {

Rigidbody* BodyOf(Component& c, const char* type) {
  Rigidbody* rb = c.GetComponent<Rigidbody>();
  if (!rb)
    log::Errorf("{} '{}': no Rigidbody on the vehicle; it cannot move", type,
                c.gameObject()->Path());
  return rb;
}

// Contact points of four wheels at rest, in the body's frame: front left,
// front right, rear left, rear right.
std::array<Vector3, 4> WheelPoints(float wheelBase, float track) {
  float l = wheelBase * 0.5f, w = track * 0.5f;
  return {Vector3{-w, 0, l}, Vector3{w, 0, l}, Vector3{-w, 0, -l}, Vector3{w, 0, -l}};
}

// The four wheels' ground rays: how many touch, and their mean compression.
struct Ground {
  int touching = 0;
  float meanCompression = 0;
};
Ground CastFourWheels(const Transform& t, float wheelBase, float track,
                      const chassis::Suspension& suspension) {
  Ground g;
  float compression = 0;
  const std::array<Vector3, 4> points = WheelPoints(wheelBase, track);
  std::array<chassis::WheelHit, 4> hits;
  chassis::CastWheels(t, points, suspension, hits);
  for (const chassis::WheelHit& h : hits) {
    // Wheels in the air are left out of the mean: compressions of 0.1 and 0.3 on two touching
    // wheels give 0.2, not 0.1. With no contact the mean stays 0 and nothing is divided.
    if (!h.grounded) continue;
    ++g.touching;
    compression += h.compression;
  }
  if (g.touching) g.meanCompression = compression / float(g.touching);
  return g;
}

}  // namespace

// ---------------------------------------------------------------------------
// VehicleController

void VehicleController::Awake() {
  if (usePlayerInput) driver_input::DeclareAxes();
  body_ = BodyOf(*this, "VehicleController");
  if (body_) chassis::KeepLevel(*body_);
}

void VehicleController::Update() {
  if (!usePlayerInput) return;
  throttleInput = driver_input::Throttle();
  steerInput = driver_input::Steering();
  brakeInput = driver_input::BrakeAmount();
  // The shared nitro axis works the hand brake here, so from the player it is fully on or off;
  // another driver may write values between.
  handbrakeInput = driver_input::NitroHeld() ? 1.0f : 0.0f;
}

void VehicleController::FixedUpdate() {
  if (!body_) return;
  Transform& t = *transform();
  float dt = Time::deltaTime();
  const Ground ground = CastFourWheels(t, wheelBase, track, suspension_);
  const int touching = ground.touching;
  const float compression = ground.meanCompression;
  groundedWheels = touching;

  Vector3 heading = FlatForward(t);
  chassis::PlanarVelocity v = chassis::Split(body_->velocity(), heading);
  float throttle = Mathf::Clamp(throttleInput, -1.0f, 1.0f);
  float brake = Mathf::Clamp01(brakeInput);
  float handbrake = Mathf::Clamp01(handbrakeInput);

  // Throttle, brakes and tyre grip need ground contact. With no wheel touching, the forward and
  // sideways speeds go on to `Drive` as they came from the split.
  if (touching) {
    // Each higher gear pulls less: acceleration falls to 40 % in top gear.
    float gearShare = maxSpeed > 0 ? Mathf::Clamp01(std::fabs(v.forward) / maxSpeed) : 0;
    float pull = acceleration * (1.0f - 0.6f * gearShare);
    if (throttle > 0) {
      // Throttle against the motion works as a brake until the car is slower than 0.5 m/s; then
      // the engine pulls it the other way.
      if (v.forward < -0.5f)
        v.forward = chassis::Approach(v.forward, 0, brakeDeceleration * throttle * dt);
      else
        v.forward = chassis::Approach(v.forward, maxSpeed, pull * throttle * dt);
    } else if (throttle < 0) {
      if (v.forward > 0.5f)
        v.forward = chassis::Approach(v.forward, 0, brakeDeceleration * -throttle * dt);
      else
        v.forward = chassis::Approach(v.forward, -maxReverseSpeed, pull * -throttle * dt);
    } else {
      v.forward = chassis::Approach(v.forward, 0, coastDeceleration * dt);
    }
    if (brake > 0) v.forward = chassis::Approach(v.forward, 0, brakeDeceleration * brake * dt);
    if (handbrake > 0)
      v.forward = chassis::Approach(v.forward, 0, handbrakeDeceleration * handbrake * dt);
    float grip = sideGrip + (handbrakeGrip - sideGrip) * handbrake;
    // Exponential decay takes the same share per second whatever the step length. At dt = 0.02 a
    // grip of 8 keeps 85 % of the slide per step, a grip of 1.5 keeps 97 %.
    v.side *= std::exp(-grip * dt);
  }

  // Steering lock narrows with speed; the yaw rate of a bicycle model.
  float speedShare = maxSpeed > 0 ? Mathf::Clamp01(std::fabs(v.forward) / maxSpeed) : 0;
  float lock = maxSteerAngle + (highSpeedSteerAngle - maxSteerAngle) * speedShare;
  steerAngle = Mathf::Clamp(steerInput, -1.0f, 1.0f) * lock;
  // 10 m/s with the wheels at 10 degrees and a base of 2.6 m gives about 39 degrees per second.
  // The speed keeps its sign, so steering turns the nose the other way in reverse.
  float yaw = wheelBase > 0
                  ? v.forward * std::tan(steerAngle * Mathf::Deg2Rad) / wheelBase * Mathf::Rad2Deg
                  : 0;
  // A sliding car (hand brake) turns more than its wheels say.
  yaw *= 1.0f + 0.5f * handbrake;
  chassis::Drive(*body_, heading, v, touching, 4, compression, yaw, suspension_, dt);

  speed = v.forward;
  sideSlip = v.side;
  if (speed < -0.5f) {
    currentGear = 0;
  } else {
    int gears = gearCount > 0 ? gearCount : 1;
    // Half the top speed in 5 gears is 2.5, cut to 2, so gear 3. The small amount taken off the
    // upper limit keeps full speed in gear 5 instead of 6.
    currentGear = 1 + int(Mathf::Clamp(speedShare * gears, 0.0f, float(gears) - 0.001f));
  }
  float band = std::fmod(speedShare * float(gearCount > 0 ? gearCount : 1), 1.0f);
  // At full speed the share times the gear count is a whole number with remainder 0, which would
  // drop the revs to idle; the band is set to its end instead.
  if (currentGear == int32_t(gearCount) && speedShare >= 0.999f) band = 1;
  engineRPM = idleRPM + (maxRPM - idleRPM) * std::fmax(band, std::fabs(throttle) * 0.15f);
  wheelSpin = std::fmod(wheelSpin + speed * dt / wheelRadius * Mathf::Rad2Deg, 360.0f);
}

void VehicleController::LateUpdate() {
  for (size_t i = 0; i < wheelModels.size() && i < 4; ++i) {
    Transform* w = wheelModels[i].get();
    if (!w) continue;
    w->setLocalEulerAngles({wheelSpin, i < 2 ? steerAngle : 0.0f, 0});
  }
}

// ---------------------------------------------------------------------------
// VehicleAudio

void VehicleAudio::Awake() { car_ = GetComponentInParent<VehicleController>(true); }

void VehicleAudio::LateUpdate() {
  VehicleController* car = car_.get();
  if (!car) return;
  engineVolume = std::fmin(engineMaxVolume, engineIdleVolume + std::fabs(car->throttleInput) *
                                                                   engineThrottleVolumeBoost);
  float slide = Mathf::Clamp01(std::fabs(car->sideSlip) / 4.0f);
  skidVolume = car->groundedWheels > 0 ? wheelSkidMaxVolume * slide : 0;
  // An empty or reversed RPM range gives the lowest pitch instead of a division by zero. With 900
  // to 6500, 3700 RPM is half the range and gives pitch 1.3.
  float rpmShare =
      car->maxRPM > car->idleRPM
          ? Mathf::Clamp01((car->engineRPM - car->idleRPM) / (car->maxRPM - car->idleRPM))
          : 0;
  if (AudioSource* s = engineSource.get()) {
    s->volume = engineVolume;
    s->pitch = minPitch + (maxPitch - minPitch) * rpmShare;
  }
  if (AudioSource* s = skidSource.get()) s->volume = skidVolume;
}

// ---------------------------------------------------------------------------
// VehicleWheels

void VehicleWheels::FixedUpdate() {
  const Ground ground = CastFourWheels(*transform(), wheelBase, track, suspension_);
  groundedWheels = ground.touching;
  meanCompression = ground.meanCompression;
}

void VehicleWheels::LateUpdate() {
  Transform& t = *transform();
  Vector3 p = t.position();
  // The correction is used once and then zeroed, because several frames may pass before the next
  // fixed step measures again, and each would add the same height.
  if (followGround && groundedWheels > 0 && std::fabs(meanCompression) > 1e-4f) {
    p.y += meanCompression;
    t.setPosition(p);
    meanCompression = 0;
  }
  // The first frame has no earlier position to measure from, so the wheels do not turn in it.
  if (seen_) {
    Vector3 moved = p - lastPosition_;
    // Height is dropped so that the ground correction does not roll the wheels. Moving backward
    // gives a negative distance and turns them back.
    moved.y = 0;
    float along = Vector3::Dot(moved, FlatForward(t));
    wheelSpin = std::fmod(wheelSpin + along / wheelRadius * Mathf::Rad2Deg, 360.0f);
  }
  lastPosition_ = p;
  seen_ = true;
  for (const Ref<Transform>& ref : wheelModels)
    if (Transform* w = ref.get()) w->setLocalEulerAngles({wheelSpin, 0, 0});
}

// ---------------------------------------------------------------------------
// HeliController

void HeliController::Awake() {
  if (usePlayerInput) driver_input::DeclareAxes();
  body_ = BodyOf(*this, "HeliController");
  if (body_)
    body_->constraints = body_->constraints | RigidbodyConstraints::FreezeRotationX |
                         RigidbodyConstraints::FreezeRotationZ;
}

void HeliController::Update() {
  if (!usePlayerInput) return;
  liftInput = driver_input::Lift();
  forwardInput = driver_input::Throttle();
  yawInput = driver_input::Steering();
}

void HeliController::FixedUpdate() {
  if (!body_) return;
  Transform& t = *transform();
  float dt = Time::deltaTime();
  RaycastHit hit;
  // The ray starts 0.5 m up so that it still meets ground level with the origin. The offset is
  // taken off again, and a miss counts as 200 m.
  Vector3 origin = t.position() + Vector3::up() * 0.5f;
  altitude = Physics::Raycast(origin, Vector3::down(), hit, 200.5f, Physics::DefaultRaycastLayers,
                              QueryTriggerInteraction::Ignore)
                 ? hit.distance - 0.5f
                 : 200;
  float lift = Mathf::Clamp(liftInput, -1.0f, 1.0f);
  Vector3 heading = FlatForward(t);
  chassis::PlanarVelocity v = chassis::Split(body_->velocity(), heading);

  // Landing needs 0.05 m or less, while leaving the ground by height alone needs more than 0.3 m;
  // the gap keeps `landed` from flickering.
  if (landed) {
    // Placed in the air (a level's start point): flying at once.
    if (lift > 0.1f || altitude > 0.3f) landed = false;
    // Standing: the ground holds it; nothing to drive.
    if (landed) {
      forwardSpeed = 0;
      body_->useGravity = true;
      return;
    }
  }
  // Without gravity, zero lift brings the vertical speed to 0 and the helicopter hovers.
  body_->useGravity = false;
  float vertical = chassis::Approach(v.vertical, lift * climbSpeed, climbSpeed * 2 * dt);
  if (altitude <= 0.05f && vertical <= 0) {
    // The test uses the speed from before this step's change. A faster contact has its descent
    // stopped but stays in flight for this step.
    if (-v.vertical <= landingSpeed) {
      landed = true;
      body_->useGravity = true;
    }
    vertical = 0;
  }
  float fwd = Mathf::Clamp(forwardInput, -1.0f, 1.0f);
  v.forward = chassis::Approach(v.forward, fwd * maxSpeed, acceleration * dt);
  v.side = chassis::Approach(v.side, 0, acceleration * dt);
  forwardSpeed = v.forward;
  Vector3 right = Vector3::Cross(Vector3::up(), heading);
  body_->setVelocity(heading * v.forward + right * v.side + Vector3::up() * vertical);
  body_->setAngularVelocity({0, Mathf::Clamp(yawInput, -1.0f, 1.0f) * yawRate * Mathf::Deg2Rad, 0});
  pitch = fwd * maxPitch;
  roll = Mathf::Clamp(yawInput, -1.0f, 1.0f) * maxRoll;
}

void HeliController::LateUpdate() {
  float dt = Time::deltaTime();
  // The blades spin up in 2 s after take-off and idle slowly on the ground.
  float wanted = landed ? rotorSpeed * 0.25f : rotorSpeed;
  rotorRate_ = chassis::Approach(rotorRate_, wanted, rotorSpeed * 0.5f * dt);
  rotorAngle = std::fmod(rotorAngle + rotorRate_ * dt, 360.0f);
  if (Transform* r = rotor.get()) r->setLocalEulerAngles({0, rotorAngle, 0});
  // When `rotorAngle` wraps at 360, twice the angle jumps by 720 degrees, which is two whole
  // turns, so the wrap cannot be seen.
  if (Transform* r = tailRotor.get()) r->setLocalEulerAngles({rotorAngle * 2, 0, 0});
  if (Transform* b = bodyModel.get()) b->setLocalEulerAngles({pitch, 0, -roll});
}

void RegisterVehiclePhysicsTypes() {
  Register<VehicleController>();
  Register<VehicleAudio>();
  Register<VehicleWheels>();
  Register<HeliController>();
}

}  // namespace cm
