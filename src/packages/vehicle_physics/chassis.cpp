#include "packages/vehicle_physics/chassis.h"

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
    out.compression = s.rayStart - hit.distance;
  }
  return out;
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
    float accel =
        -Physics::gravity().y * share + w * w * meanCompression - 2 * s.damping * w * v.vertical;
    vertical += accel * dt;
    rb.setVelocity(flatForward * v.forward + right * v.side + Vector3::up() * vertical);
    rb.setAngularVelocity({0, yawRateDegrees * Mathf::Deg2Rad, 0});
  }
}

void KeepLevel(Rigidbody& rb) {
  rb.constraints = rb.constraints | RigidbodyConstraints::FreezeRotationX |
                   RigidbodyConstraints::FreezeRotationZ;
}

}  // namespace cm::chassis
