#pragma once
// TriggerDetector: an opponent's reactions to the volumes along its route,
// and its lap and progress counts.
//   enter "checkpoints": inside; unless crashed, the next waypoint is the one
//     after the checkpoint and position_counter = index + lap * (n - 1) + 1
//   enter "Finish": a lap; after total_laps the bike's control goes off
//   stay "brake": 2 s of braking (reverse -0.15 with the brake), then a
//     creep at 0.1 until the zone is left
//   stay "Nitro": boost on; leaving clears it
//   6 whole seconds inside checkpoint volumes (added up): a reset with the
//     progress count unchanged
//   a collision with "stick": the bike falls and comes back at the last
//     checkpoint
#include <cstdint>

#include "packages/motorbike/motorbike.h"
#include "platform/engine.h"
#include "vehicles/OpponentController.h"

namespace cm {

class TriggerDetector : public Component {
  CM_COMPONENT(TriggerDetector, Component)
 public:
  Ref<OpponentController> opponent_controller;
  Ref<BikeAnimation> bike_animation;
  Ref<BikeControl> bike_control;
  bool check = false;
  float timer = 0;          // seconds inside checkpoint volumes
  float trigger_timer = 0;  // seconds in the current brake zone
  int32_t position_counter = 0;
  int32_t lap = 0;
  int32_t total_laps = 0;
  static inline int32_t lap_counter_check = 0;  // opponents that finished every lap

  void Awake() override;
  void Update() override;
  void OnTriggerEnter(Collider* other) override;
  void OnTriggerStay(Collider* other) override;
  void OnTriggerExit(Collider* other) override;
  void OnCollisionEnter(const Collision& collision) override;
  void resetBike();

  static void Reflect(Reflector<TriggerDetector>& r) {
    r.CM_FIELD(opponent_controller)
        .CM_FIELD(bike_animation)
        .CM_FIELD(bike_control)
        .CM_FIELD(check)
        .CM_FIELD(timer, "seconds")
        .CM_FIELD(trigger_timer, "seconds")
        .CM_FIELD(position_counter)
        .CM_FIELD(lap)
        .CM_FIELD(total_laps)
        .staticField("lap_counter_check", &lap_counter_check)
        .CM_METHOD(resetBike);
  }
};

}  // namespace cm
