/*
 * Measures a path made of child transforms and drives an object along it. StartMove puts the
 * object on its starting waypoint and lets Advance choose the next; Update then spends each
 * frame's distance toward currentPoint and calls Advance on arrival. Advance applies loopType and
 * can end the trip by clearing moving. Until StartMove has succeeded, Update does nothing.
 */
#include "packages/spline_mover/spline_mover.h"

#include <cmath>

#include "platform/log.h"

namespace cm {

Transform* WaypointPath::waypoint(int32_t i) const {
  int32_t n = count();
  if (n == 0) return nullptr;
  i %= n;
  // The remainder of a negative index is negative or zero in C++: with 4 waypoints, -1 stays -1
  // here and becomes 3.
  if (i < 0) i += n;
  return transform()->GetChild(i);
}

float WaypointPath::length() const {
  int32_t n = count();
  float total = 0;
  for (int32_t i = 0; i + 1 < n; ++i)
    total += (waypoint(i + 1)->position() - waypoint(i)->position()).magnitude();
  if (closed && n > 1) total += (waypoint(0)->position() - waypoint(n - 1)->position()).magnitude();
  return total;
}

void WaypointMover::Start() {
  if (moveOnStart) StartMove();
}

void WaypointMover::StartMove() {
  WaypointPath* p = path.get();
  if (!p || p->count() == 0) {
    log::Errorf("WaypointMover '{}': no path with waypoints to move along", gameObject()->Path());
    return;
  }
  int32_t n = p->count();
  // A start past the last waypoint wraps around the path.
  int32_t first = ((startPoint % n) + n) % n;
  Transform& t = *transform();
  t.setPosition(p->waypoint(first)->position());
  currentPoint = first;
  direction = 1;
  // Has to run before the heading is taken: it moves currentPoint on from the waypoint the object
  // stands on, which would give no direction.
  Advance();
  Vector3 to = p->waypoint(currentPoint)->position() - t.position();
  to.y = 0;
  if (to.magnitude() > 1e-4f) t.setRotation(Quaternion::LookRotation(to));
  setupSpeed = speed;
  speedScale = 1;
  moving = true;
  paused = false;
  started_ = true;
}

void WaypointMover::Advance() {
  WaypointPath* p = path.get();
  int32_t n = p ? p->count() : 0;
  if (n <= 1) {
    moving = n == 1 ? false : moving;
    return;
  }
  int32_t next = currentPoint + direction;
  switch (loopType) {
    case MoverLoopType::PingPong:
      if (next >= n || next < 0) {
        // At waypoint 3 of 0 to 3, next would be 4, so the direction becomes -1 and next becomes
        // 2.
        direction = -direction;
        next = currentPoint + direction;
      }
      break;
    case MoverLoopType::Loop:
      if (next >= n) next = 0;
      if (next == 0 && !closeLoop) {
        // An open loop jumps back to the first waypoint and goes on.
        transform()->setPosition(p->waypoint(0)->position());
        next = 1;
      }
      break;
    case MoverLoopType::Once:
      if (next >= n) {
        if (closeLoop && currentPoint == n - 1) {
          next = 0;
        } else {
          moving = false;
          return;
        }
      }
      break;
  }
  currentPoint = next;
}

void WaypointMover::Update() {
  if (!started_ || !moving || paused) return;
  WaypointPath* p = path.get();
  if (!p || p->count() == 0) return;
  Transform& t = *transform();
  float step = currentSpeed() * Time::deltaTime();
  Vector3 pos = t.position();
  // A fast mover may pass several waypoints in one frame.
  for (int guard = 0; guard < 8 && step > 0 && moving; ++guard) {
    Vector3 goal = p->waypoint(currentPoint)->position();
    Vector3 to = goal - pos;
    float d = to.magnitude();
    if (d > step) {
      pos = pos + to * (step / d);
      distanceTravelled += step;
      step = 0;
      break;
    }
    pos = goal;
    distanceTravelled += d;
    // What is left carries on toward the next waypoint: a step of 3 with the goal 1 away leaves 2.
    // Coincident waypoints use up nothing, so there only the limit on passes ends the loop.
    step -= d;
    // Back at the first waypoint, the single closed lap is complete. This is tested before
    // Advance, which would pick waypoint 1 and begin another lap.
    bool wasOnce =
        loopType == MoverLoopType::Once && currentPoint == 0 && closeLoop && distanceTravelled > 0;
    if (wasOnce) {
      moving = false;
      break;
    }
    Advance();
  }
  Vector3 heading = p->waypoint(currentPoint)->position() - pos;
  heading.y = 0;
  t.setPosition(pos);
  if (heading.magnitude() > 1e-3f) {
    Quaternion want = Quaternion::LookRotation(heading);
    t.setRotation(
        Quaternion::Slerp(t.rotation(), want, Mathf::Clamp01(turnRate * Time::deltaTime())));
  }
}

void WaypointMover::Pause(float waitSeconds) {
  paused = true;
  // Drops the timer of an earlier pause, which could otherwise end this one too soon.
  CancelInvoke("Resume");
  if (waitSeconds > 0) Invoke("Resume", waitSeconds);
}

void WaypointMover::Resume() { paused = false; }

void WaypointMover::ChangeSpeed(float newSpeed) {
  float base = started_ ? setupSpeed : speed;
  if (base == 0) {
    // Set up standing still: a scale has nothing to work on, take the new
    // speed as the set-up speed.
    setupSpeed = newSpeed;
    speedScale = 1;
    return;
  }
  if (!started_) setupSpeed = speed;
  // The scale is relative to the set-up speed, so repeated calls do not compound: set up at 5, a
  // change to 10 gives 2, and a later change to 5 gives 1.
  speedScale = newSpeed / base;
}

void RegisterSplineMoverTypes() {
  Register<WaypointPath>();
  Register<WaypointMover>();
}

}  // namespace cm
