/*
 * Pushes once on enabling and schedules a second push through the same helper.
 */
#include "vehicles/InitialBoostUp.h"

#include "platform/log.h"
#include "platform/physics.h"

namespace cm {

void InitialBoostUp::Push() {
  Rigidbody* rb = GetComponent<Rigidbody>();
  if (!rb) {
    log::Errorf("InitialBoostUp '{}': no Rigidbody to push", gameObject()->Path());
    return;
  }
  // The forward axis is read at each push, so the second follows the heading of that moment.
  rb->AddForce(transform()->forward() * kBoostForce, ForceMode::Force);
}

void InitialBoostUp::OnEnable() {
  Push();
  Invoke("OneMoreBoost", 1.0f);
}

void InitialBoostUp::OneMoreBoost() { Push(); }

}  // namespace cm
