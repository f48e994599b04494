/*
 * Works out the speed of a hit from a solid collision or a trigger entry, and passes it to Hit,
 * which checks the tag, the speed and the once flag before running onImpact.
 */
#include "vehicles/VehicleImpact.h"

#include "platform/log.h"
#include "platform/physics.h"

namespace cm {

void VehicleImpact::OnCollisionEnter(const Collision& collision) {
  if (collision.gameObject) Hit(*collision.gameObject, collision.relativeVelocity.magnitude());
}

void VehicleImpact::OnTriggerEnter(Collider* other) {
  if (!other) return;
  Rigidbody* body = other->attachedRigidbody();
  if (!body) return;
  Vector3 own = Vector3::zero();
  if (Rigidbody* mine = GetComponent<Rigidbody>()) own = mine->velocity();
  Hit(*body->gameObject(), (body->velocity() - own).magnitude());
}

void VehicleImpact::Hit(GameObject& other, float speed) {
  if ((once && struck) || !other.CompareTag("Player") || speed < minimumSpeed) return;
  // Set before onImpact runs, so that with once on, a hit caused by the event itself is already
  // ignored.
  struck = true;
  log::Infof("impact: '{}' hit '{}' at {:.1f} m/s", other.Path(), gameObject()->Path(), speed);
  onImpact.Invoke(speed);
}

}  // namespace cm
