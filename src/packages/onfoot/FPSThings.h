#pragma once
// The on-foot group: objects that are switched with the on-foot player.
#include <vector>

#include "platform/engine.h"

namespace cm {

// The on-foot group: a list of objects that follow this component's enabled
// state (the on-foot player's own objects, which need not be its children).
// The first entry is the on-foot player's own object. Shutting the
// application down does not toggle them.
class FPSThings : public Component {
  CM_COMPONENT(FPSThings, Component)
 public:
  // --- scene data
  std::vector<Ref<GameObject>> FpsAllThings;  // empty entries are skipped

  // --- run-time state
  bool quitting = false;  // the application is shutting down

  void OnEnable() override { ActivateThings(true); }
  void OnDisable() override {
    if (!quitting) ActivateThings(false);
  }
  void OnApplicationQuit() override { quitting = true; }

  void ActivateThings(bool val);

  static void Reflect(Reflector<FPSThings>& r) {
    r.CM_FIELD(FpsAllThings)
        .property("quitting", [](const FPSThings& t) { return t.quitting; })
        .CM_METHOD(ActivateThings);
  }
};

}  // namespace cm
