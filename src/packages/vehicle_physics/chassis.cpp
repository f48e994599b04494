/*
 * Casts the wheel rays and turns their result into the body's velocity. A step takes the
 * compressions from CastWheel or CastWheels and the current speeds from Split; the caller adjusts
 * forward and side speed and hands them with the mean compression to Drive, which writes the
 * velocities back. Nothing is kept here between steps.
 */
#include "packages/vehicle_physics/chassis.h"

#include <algorithm>
#include <cmath>

namespace cm::chassis {

WheelHit CastWheel(const Transform& body, const Vector3& localContact, const Suspension& s) {
  WheelHit out;
  Vector3 up = body.up();
  Vector3 origin = body.TransformPoint(localContact) + up * s.rayStart;
  RaycastHit hit;
  if (Physics::Raycast(origin, -up, hit, s.rayStart + s.droop, Physics::DefaultRaycastLayers,
                       QueryTriggerInteraction::Ignore)) {
    out.grounded = true;
    // With rayStart 0.5, a hit at 0.4 gives 0.1, a body 0.1 m too low; a hit at 0.7 gives -0.2, a
    // wheel hanging below rest.
    out.compression = s.rayStart - hit.distance;
  }
  return out;
}

void CastWheels(const Transform& body, std::span<const Vector3> localContacts, const Suspension& s,
                std::span<WheelHit> out) {
  // Rays go out in groups of at most eight from a fixed array, so ten wheels take two queries. The
  // out span must be at least as long as localContacts.
  constexpr size_t kMost = 8;
  RayQuery rays[kMost];
  for (size_t start = 0; start < localContacts.size(); start += kMost) {
    const size_t n = std::min(kMost, localContacts.size() - start);
    for (size_t i = 0; i < n; ++i) {
      Vector3 up = body.up();
      rays[i].origin = body.TransformPoint(localContacts[start + i]) + up * s.rayStart;
      rays[i].direction = -up;
      rays[i].maxDistance = s.rayStart + s.droop;
    }
    Physics::RaycastBatch(std::span<RayQuery>(rays, n), Physics::DefaultRaycastLayers,
                          QueryTriggerInteraction::Ignore);
    for (size_t i = 0; i < n; ++i) {
      WheelHit& h = out[start + i];
      h = WheelHit{};
      if (!rays[i].found) continue;
      h.grounded = true;
      h.compression = s.rayStart - rays[i].hit.distance;
    }
  }
}

PlanarVelocity Split(const Vector3& velocity, const Vector3& flatForward) {
  Vector3 right = Vector3::Cross(Vector3::up(), flatForward);
  return {Vector3::Dot(velocity, flatForward), Vector3::Dot(velocity, right), velocity.y};
}

void Drive(Rigidbody& rb, const Vector3& flatForward, const PlanarVelocity& v, int grounded,
           int wheels, float meanCompression, float yawRateDegrees, const Suspension& s, float dt) {
  Vector3 right = Vector3::Cross(Vector3::up(), flatForward);
  float vertical = v.vertical;
  if (grounded > 0) {
    // The spring carries the body's weight in share of the wheels touching.
    float share = float(grounded) / float(wheels > 0 ? wheels : 1);
    float w = s.frequency;
    // At rest height with all wheels down, only the term against gravity remains. With frequency
    // 9, a compression of 0.1 adds 8.1 m/s² upward. With no wheel grounded this is skipped and the
    // body keeps its velocity.
    float accel =
        -Physics::gravity().y * share + w * w * meanCompression - 2 * s.damping * w * v.vertical;
    vertical += accel * dt;
    rb.setVelocity(flatForward * v.forward + right * v.side + Vector3::up() * vertical);
    rb.setAngularVelocity({0, yawRateDegrees * Mathf::Deg2Rad, 0});
  }
}

void KeepLevel(Rigidbody& rb) {
  // Adds to the constraints already set on the body instead of replacing them.
  rb.constraints = rb.constraints | RigidbodyConstraints::FreezeRotationX |
                   RigidbodyConstraints::FreezeRotationZ;
}

}  // namespace cm::chassis
