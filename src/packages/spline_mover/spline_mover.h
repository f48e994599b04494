#pragma once
// The waypoint mover package: WaypointPath is a path whose children, in
// order, are its waypoints; WaypointMover moves its object along a path at
// a speed, turning it to face its way, with pause, resume and speed change.
//
//   start (moveOnStart): placed on waypoint startPoint (an index past the
//     last waypoint wraps around the path), heading for the next
//   each frame: travels speed * dt toward the current waypoint; reaching it
//     picks the next one by loopType:
//       Once      stops at the last waypoint (at the first again when
//                 closeLoop, then stops)
//       Loop      after the last comes the first (closeLoop) or a jump back
//                 to the first
//       PingPong  turns back at either end
//   Pause(0) holds until Resume(); Pause(s) resumes by itself after s
//   ChangeSpeed(v): the running movement is scaled by v / the speed the
//     mover was set up with (its speed at start), so it now moves at v
#include <cstdint>

#include "platform/engine.h"

namespace cm {

class WaypointPath : public Component {
  CM_COMPONENT(WaypointPath, Component)
 public:
  bool closed = true;  // the last waypoint joins the first

  int32_t count() const { return transform()->childCount(); }
  Transform* waypoint(int32_t i) const;  // index wraps around the path
  // Length of the path through its waypoints (and back to the first when
  // closed), in metres.
  float length() const;

  static void Reflect(Reflector<WaypointPath>& r) {
    r.CM_FIELD(closed).property("count", [](const WaypointPath& p) { return p.count(); });
  }
};

CM_ENUM(MoverLoopType, int32_t, Once = 0, Loop = 1, PingPong = 2)

class WaypointMover : public Component {
  CM_COMPONENT(WaypointMover, Component)
 public:
  // --- settings
  Ref<WaypointPath> path;
  bool moveOnStart = true;  // start on creation
  bool closeLoop = true;    // drive from the last waypoint back to the first
  MoverLoopType loopType = MoverLoopType::Loop;
  float speed = 5;         // m/s, the speed the mover is set up with
  int32_t startPoint = 0;  // waypoint it starts on
  float turnRate = 6;      // share of the heading gap closed per second

  // --- run-time state
  bool moving = false;
  bool paused = false;
  int32_t currentPoint = 0;  // waypoint driven to
  int32_t direction = 1;     // +1 along the path, -1 back (PingPong)
  float speedScale = 1;      // current speed / set-up speed
  float setupSpeed = 0;      // speed at start
  float distanceTravelled = 0;

  void Start() override;
  void Update() override;

  // Begins at startPoint (Start does this when moveOnStart is on).
  void StartMove();
  // Holds the object; 0 or less: until Resume.
  void Pause(float waitSeconds);
  void Resume();
  void ChangeSpeed(float newSpeed);
  float currentSpeed() const { return setupSpeed * speedScale; }

  static void Reflect(Reflector<WaypointMover>& r) {
    r.CM_FIELD(path)
        .CM_FIELD(moveOnStart)
        .CM_FIELD(closeLoop)
        .CM_FIELD(loopType)
        .CM_FIELD(speed, "m/s")
        .CM_FIELD(startPoint)
        .CM_FIELD(turnRate, "per second")
        .property("moving", [](const WaypointMover& m) { return m.moving; })
        .property("paused", [](const WaypointMover& m) { return m.paused; })
        .property("currentPoint", [](const WaypointMover& m) { return m.currentPoint; })
        .property(
            "currentSpeed", [](const WaypointMover& m) { return m.currentSpeed(); }, "m/s")
        .CM_METHOD(StartMove)
        .CM_METHOD(Pause)
        .CM_METHOD(Resume)
        .CM_METHOD(ChangeSpeed);
  }

 private:
  bool started_ = false;
  void Advance();
};

void RegisterSplineMoverTypes();

}  // namespace cm
