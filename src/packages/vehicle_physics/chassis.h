#pragma once
// The ground model shared by the raycast vehicles of the packages (the
// motorbike, the car, the traffic cars): one ray per wheel down from its
// mount, a spring-damper holding the body at its ride height, and a tyre
// model that works on the body's velocity directly.
//
//   ray from mount (rayStart above the wheel's contact point at rest)
//     hit at d <= rayStart + droop  -> wheel grounded, compression = rayStart - d
//   vertical acceleration = g (carried) + w^2 * mean compression - 2 z w * vy
//   forward speed: engine, brakes and rolling resistance move it toward its
//     limits; sideways speed decays with the tyres' grip; yaw rate is set
//
// The chassis is kept level (the body's X and Z turns are frozen): pitch,
// roll and the bike's lean are shown by the model's parts, not simulated.
// Rays go out in FixedUpdate before anything moves a transform, so that the
// queries of one step share one transform sync.
#include <cstdint>
#include <span>

#include "platform/math.h"
#include "platform/physics.h"

namespace cm::chassis {

struct Suspension {
  float rayStart = 0.5f;  // m above the contact point at rest
  float droop = 0.35f;    // m the wheel may hang below rest and still touch
  float frequency = 9;    // rad/s of the spring
  float damping = 1;      // share of critical damping
};

struct WheelHit {
  bool grounded = false;
  float compression = 0;  // m, positive when the body sits lower than rest
};

// Casts the ray of a wheel whose contact point at rest is `localContact`
// in `body`'s frame. Triggers are ignored.
WheelHit CastWheel(const Transform& body, const Vector3& localContact, const Suspension& s);
// The same for several wheels at once (one physics query for them all);
// out[i] is what CastWheel gives for localContacts[i].
void CastWheels(const Transform& body, std::span<const Vector3> localContacts, const Suspension& s,
                std::span<WheelHit> out);

// Splits a world velocity into forward, sideways and vertical parts along a
// flat heading.
struct PlanarVelocity {
  float forward = 0;
  float side = 0;
  float vertical = 0;
};
PlanarVelocity Split(const Vector3& velocity, const Vector3& flatForward);

// Moves `current` toward `target` by at most `maxDelta`.
inline float Approach(float current, float target, float maxDelta) {
  if (current < target) return current + maxDelta < target ? current + maxDelta : target;
  return current - maxDelta > target ? current - maxDelta : target;
}

// Applies one step of the ground model to `rb`: the new forward and side
// speeds and yaw rate (degrees per second, positive turns right) when at
// least one wheel is grounded, the spring-damper on the vertical speed.
void Drive(Rigidbody& rb, const Vector3& flatForward, const PlanarVelocity& v, int grounded,
           int wheels, float meanCompression, float yawRateDegrees, const Suspension& s, float dt);

// Keeps a chassis level: its body may only turn about the vertical axis.
void KeepLevel(Rigidbody& rb);

}  // namespace cm::chassis
