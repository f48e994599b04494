/*
 * Drives a motorbike as a level rigid body whose lean, wheelie and wheel spin are computed for
 * show. Update turns the player's axes into inputs; FixedUpdate casts both wheels, splits the
 * velocity into forward and side parts, changes them while grounded and hands them with a yaw rate
 * to chassis::Drive. BikeAnimation reads the results in LateUpdate to choose the rider's state and
 * pose the model. A crash sets a flag that cuts the drive until ResetTo clears it.
 */
#include "packages/motorbike/motorbike.h"

#include <cmath>

#include "packages/vehicle_physics/driver_input.h"
#include "packages/vehicle_physics/heading.h"
#include "platform/log.h"

namespace cm {

namespace {

void Publish(const char* kind, const GameObject& o) {
  if (Engine* e = Engine::Current()) e->events().Publish(kind, {{"object", o.Path()}});
}

}  // namespace

void BikeControl::Awake() {
  if (usePlayerInput) driver_input::DeclareAxes();
  body_ = GetComponent<Rigidbody>();
  if (!body_) {
    log::Errorf("BikeControl '{}': no Rigidbody on the bike; it cannot move", gameObject()->Path());
    return;
  }
  chassis::KeepLevel(*body_);
}

void BikeControl::ReadPlayerInput() {
  float wanted = driver_input::Steering();
  float dt = Time::deltaTime();
  switch (steerMode) {
    case BikeSteerMode::Buttons: {
      // A held button turns the bars toward full lock; letting go returns
      // them faster, as the on-screen arrows do on a phone.
      float target = wanted > 0.1f ? 1.0f : (wanted < -0.1f ? -1.0f : 0.0f);
      // Centre to full lock takes about 0.33 s at 3 per second, and the return 0.2 s at 5.
      // Steering from one lock straight to the other uses the slower rate.
      float rate = target == 0 ? 5.0f : 3.0f;
      steerAmount = chassis::Approach(steerAmount, target, rate * dt);
      break;
    }
    // The clamp keeps a frame longer than 0.15 s from overshooting; a 0.03 s frame closes a fifth
    // of the gap.
    case BikeSteerMode::Tilt:
      // The phone's tilt is noisy: a first-order lag of about 0.15 s.
      steerAmount += (wanted - steerAmount) * Mathf::Clamp01(dt / 0.15f);
      break;
    default:
      steerAmount = wanted;
      break;
  }
  accel = driver_input::Throttle();
  brake = driver_input::BrakeAmount() > 0.1f;
  shift = driver_input::NitroHeld();
}

void BikeControl::Update() {
  if (usePlayerInput && !crashed) ReadPlayerInput();
  if (crashed) crashSeconds += Time::deltaTime();
}

void BikeControl::FixedUpdate() {
  if (!body_) return;
  Transform& t = *transform();
  float dt = Time::deltaTime();
  float half = wheelBase * 0.5f;
  chassis::WheelHit front = chassis::CastWheel(t, {0, 0, half}, suspension_);
  chassis::WheelHit rear = chassis::CastWheel(t, {0, 0, -half}, suspension_);
  int touching = int(front.grounded) + int(rear.grounded);
  grounded = touching > 0;
  // Averages over the touching wheels only: the grounded flags multiply an airborne wheel to zero,
  // and the test avoids dividing by zero when both are in the air.
  float compression =
      touching ? (front.compression * front.grounded + rear.compression * rear.grounded) / touching
               : 0;

  Vector3 heading = FlatForward(t);
  chassis::PlanarVelocity v = chassis::Split(body_->velocity(), heading);
  bool drive = activeControl && !crashed;
  float throttle = drive ? Mathf::Clamp(accel, -1.0f, 1.0f) : 0;
  float boost = drive && shift ? boostSpeedFactor : 1.0f;
  float limit = maxForwardSpeed * boost;

  if (grounded) {
    if (brake || !drive) {
      // Losing control brakes the bike even with the brake released. A crashed bike slows far more
      // gently, at 3 m/s² instead of 16 with the default settings, so it slides.
      float decel = crashed ? sideGrip * 0.3f : brakeDeceleration;
      v.forward = chassis::Approach(v.forward, 0, decel * dt);
    }
    if (!brake && throttle > 0) {
      // Throttle against the rolling direction brakes to a standstill first; acceleration starts
      // on a later step.
      if (v.forward < 0) {
        v.forward = chassis::Approach(v.forward, 0, brakeDeceleration * throttle * dt);
      } else if (v.forward < limit) {
        v.forward = std::fmin(limit, v.forward + acceleration * boost * throttle * dt);
      }
    } else if (!brake && throttle < 0) {
      // Above 0.5 m/s negative throttle acts as a brake; below that it pulls on through zero into
      // reverse.
      if (v.forward > 0.5f) {
        v.forward = chassis::Approach(v.forward, 0, brakeDeceleration * -throttle * dt);
      } else {
        v.forward = chassis::Approach(v.forward, -maxReverseSpeed, acceleration * -throttle * dt);
      }
    } else if (!brake) {
      v.forward = chassis::Approach(v.forward, 0, coastDeceleration * dt);
    }
    // Eases off excess speed when the boost ends instead of cutting it: with throttle held, 32.4
    // down to 24 m/s at 16 m/s² takes about 0.53 s.
    if (v.forward > limit) v.forward = chassis::Approach(v.forward, limit, brakeDeceleration * dt);
    // Exponential decay gives the same result for any step length; grip 10 over 0.02 s leaves
    // about 82% of the slide.
    v.side *= std::exp(-(crashed ? sideGrip * 0.3f : sideGrip) * dt);
  }

  // Turning needs rolling: the rate grows over the first 3 m/s and fades
  // with speed, so that the bike is nimble in town and steady at speed.
  float steer = drive ? Mathf::Clamp(steerAmount, -1.0f, 1.0f) : 0;
  float rolling = Mathf::Clamp01(std::fabs(v.forward) / 3.0f);
  float fade = 1.0f / (1.0f + std::fabs(v.forward) / turnFadeSpeed);
  // Yaw flips in reverse, so the bike backs along the curve its bars point to. At full lock and 30
  // m/s the defaults give 75 * 1 * 0.5 = 37.5 deg/s.
  float yaw = steer * turnRate * rolling * fade * (v.forward < 0 ? -1.0f : 1.0f);
  chassis::Drive(*body_, heading, v, touching, 2, compression, yaw, suspension_, dt);

  speed = v.forward;
  ridingBackward = speed < -0.5f;
  float leanWanted = steer * maxLeanAngle * Mathf::Clamp01(std::fabs(speed) / 8.0f);
  lean += (leanWanted - lean) * Mathf::Clamp01(dt * 6);
  float wheelieWanted = throttle > 0.9f && speed < 6 && speed >= 0 ? wheelieAngle : 0;
  wheelie += (wheelieWanted - wheelie) * Mathf::Clamp01(dt * 4);
  // Distance over radius is the angle in radians: 7 m/s for 0.02 s on a 0.35 m wheel is 0.4 rad,
  // about 23 degrees. The remainder keeps the value small, and negative when rolling back.
  wheelSpin = std::fmod(wheelSpin + speed * dt / wheelRadius * Mathf::Rad2Deg, 360.0f);
}

void BikeControl::Crash() {
  // A repeated crash must not restart the timer or publish a second event.
  if (crashed) return;
  crashed = true;
  crashSeconds = 0;
  accel = 0;
  Publish("vehicle.crash", *gameObject());
}

void BikeControl::ResetTo(const Vector3& position, const Quaternion& rotation) {
  // Only the heading of the given rotation is kept. One that points straight up or down has no
  // flat direction, so world forward stands in.
  Vector3 flat = rotation * Vector3::forward();
  flat.y = 0;
  Quaternion upright =
      Quaternion::LookRotation(flat == Vector3::zero() ? Vector3::forward() : flat);
  transform()->setPosition(position);
  transform()->setRotation(upright);
  if (body_) {
    body_->setVelocity(Vector3::zero());
    body_->setAngularVelocity(Vector3::zero());
  }
  crashed = false;
  crashSeconds = 0;
  speed = 0;
  lean = 0;
  wheelie = 0;
  Publish("vehicle.reset", *gameObject());
}

void BikeControl::ResetToTransform(Transform* point) {
  if (!point) return ResetTo(transform()->position(), transform()->rotation());
  ResetTo(point->position(), point->rotation());
}

void BikeAnimation::Awake() {
  if (!bike) bike = GetComponentInParent<BikeControl>(true);
}

void BikeAnimation::LateUpdate() {
  BikeControl* b = bike.get();
  if (!b) return;
  // Order is priority: a crash hides a wheelie, and a wheelie hides a lean.
  if (b->crashed) {
    state = RiderState::Crashed;
  } else if (b->wheelie > 5) {
    state = RiderState::Wheelie;
  } else if (std::fabs(b->lean) > leanThreshold) {
    state = RiderState::Leaning;
  } else {
    state = std::fabs(b->speed) > 0.5f ? RiderState::Riding : RiderState::Idle;
  }
  // The model parts follow the bike's state.
  if (Transform* root = b->leanRoot.get()) root->setLocalEulerAngles({-b->wheelie, 0, -b->lean});
  float steerDegrees = b->steerAmount * 25;
  if (Transform* w = b->frontWheel.get()) w->setLocalEulerAngles({b->wheelSpin, steerDegrees, 0});
  if (Transform* w = b->rearWheel.get()) w->setLocalEulerAngles({b->wheelSpin, 0, 0});
}

void BikeAnimation::CrashBike() {
  if (BikeControl* b = bike.get()) b->Crash();
}

void BikeAnimation::DestroyEnemyBike() {
  BikeControl* b = bike.get();
  // Leaving here for a crashed bike keeps a second reset from being scheduled.
  if (!b || b->crashed) return;
  b->Crash();
  // The method is named by a string, so renaming ResetEnemyBike means changing it here too.
  Invoke("ResetEnemyBike", crashResetSeconds);
}

void BikeAnimation::ResetEnemyBike() {
  BikeControl* b = bike.get();
  if (!b) return;
  if (resetEnemyBike) {
    resetEnemyBike();
    // If the game's function left the bike crashed, it is stood up where it lies.
    if (b->crashed) b->ResetTo(b->transform()->position(), b->transform()->rotation());
    return;
  }
  b->ResetTo(b->transform()->position(), b->transform()->rotation());
}

void RegisterMotorbikeTypes() {
  Register<BikeControl>();
  Register<BikeAnimation>();
}

}  // namespace cm
