/*
 * Pauses and resumes a traffic car's WaypointMover as colliders enter and leave its sensor, and
 * publishes trace events about it. Entering pauses at once, while leaving only schedules
 * StartAgain. That call resumes the mover and arms isCheck, so that the next OnTriggerStay can
 * stop the car again if something still blocks it.
 */
#include "vehicles/SWTrafficCollisionHandler.h"

#include "platform/physics.h"

namespace cm {

namespace {
bool Blocks(const Collider& c) { return c.CompareTag("Player") || c.CompareTag("traffic"); }

void PublishTraffic(const char* kind, const GameObject& car) {
  if (Engine* e = Engine::Current()) e->events().Publish(kind, {{"object", car.Path()}});
}
}  // namespace

WaypointMover* SWTrafficCollisionHandler::Mover() const {
  WaypointMover* m = GetComponent<WaypointMover>();
  return m ? m : GetComponentInParent<WaypointMover>();
}

void SWTrafficCollisionHandler::Stop() {
  WaypointMover* m = Mover();
  if (!m) return;
  // Tested before Pause, so that a mover already paused does not report another stop.
  if (!m->paused) PublishTraffic("traffic.stop", *m->gameObject());
  m->Pause(0);
}

void SWTrafficCollisionHandler::OnTriggerEnter(Collider* other) {
  if (!other) return;
  if (Blocks(*other)) {
    Stop();
  } else if (other->CompareTag("speedChange")) {
    if (WaypointMover* m = Mover()) {
      float speed = float(Rand::Range(4, 15));
      m->ChangeSpeed(speed);
      if (Engine* e = Engine::Current())
        e->events().Publish("traffic.speed",
                            {{"object", m->gameObject()->Path()}, {"speed", speed}});
    }
  }
}

void SWTrafficCollisionHandler::OnTriggerExit(Collider* other) {
  if (other && Blocks(*other)) Invoke("StartAgain", 2.0f);
}

void SWTrafficCollisionHandler::OnTriggerStay(Collider* other) {
  if (!other || !isCheck) return;
  if (Blocks(*other)) Stop();
  isCheck = false;
}

// Invoke finds this method by the string in OnTriggerExit, so the two names must change together.
void SWTrafficCollisionHandler::StartAgain() {
  WaypointMover* m = Mover();
  if (m) {
    m->Resume();
    PublishTraffic("traffic.go", *m->gameObject());
  }
  isCheck = true;
}

}  // namespace cm
