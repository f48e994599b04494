#pragma once
// Checkpoint: a stand-alone trigger. Whatever enters it writes "Activate" to
// the log and raises CheckpointActivated.
#include "platform/engine.h"
#include "platform/eventlist.h"

namespace cm {

class Checkpoint : public Component {
  CM_COMPONENT(Checkpoint, Component)
 public:
  EventList CheckpointActivated;

  void OnTriggerEnter(Collider* other) override;

  static void Reflect(Reflector<Checkpoint>& r) { r.CM_FIELD(CheckpointActivated); }
};

}  // namespace cm
