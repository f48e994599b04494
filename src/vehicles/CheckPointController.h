#pragma once
// CheckPointController: on a racer. Crashes the player's bike on its first
// collision with an "obstacles" object and reports the racer's progress.
#include <cstdint>

#include "platform/engine.h"

namespace cm {

class CheckPointController : public Component {
  CM_COMPONENT(CheckPointController, Component)
 public:
  int32_t current_check_point = 0;
  int32_t total_check_point = 0;
  bool check = false;  // already crashed on an obstacle

  void Awake() override { check = false; }
  void OnCollisionEnter(const Collision& collision) override;
  // From the player's DirectionController or an opponent's controller and
  // detector; returns total_check_point.
  int32_t getCounter();

  static void Reflect(Reflector<CheckPointController>& r) {
    r.CM_FIELD(current_check_point)
        .CM_FIELD(total_check_point)
        .CM_FIELD(check)
        .method("getCounter", &CheckPointController::CountNow);
  }

 private:
  void CountNow() { getCounter(); }
};

}  // namespace cm
