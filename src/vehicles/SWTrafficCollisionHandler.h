#pragma once
// SWTrafficCollisionHandler: on a traffic car template, beside its sensor
// (a trigger volume ahead of the car).
//   "Player" or "traffic" enters the sensor -> the mover pauses (until resumed)
//   it leaves                               -> StartAgain 2 s later
//   StartAgain: resume, isCheck; the next stay of a "Player" or "traffic"
//     collider pauses again (isCheck is cleared by any stay)
//   "speedChange" enters                    -> a new speed of 4..14
#include "packages/spline_mover/spline_mover.h"
#include "platform/engine.h"

namespace cm {

class SWTrafficCollisionHandler : public Component {
  CM_COMPONENT(SWTrafficCollisionHandler, Component)
 public:
  bool isCheck = false;  // the car has just been released

  void OnTriggerEnter(Collider* other) override;
  void OnTriggerStay(Collider* other) override;
  void OnTriggerExit(Collider* other) override;
  void StartAgain();

  static void Reflect(Reflector<SWTrafficCollisionHandler>& r) {
    r.CM_FIELD(isCheck).CM_METHOD(StartAgain);
  }

 private:
  WaypointMover* Mover() const;
  void Stop();
};

}  // namespace cm
