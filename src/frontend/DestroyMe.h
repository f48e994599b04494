#pragma once
// DestroyMe: removes its object a set time after each enable, hiding the
// large banner first (the loading overlay and the banner leave together).
// Enabled twice before the time is up, it has two removals scheduled; the
// first one removes it. An overlay that goes before its time (its scene
// unloaded by the player moving on) hides the banner as it goes, so that
// the banner is not left over the next screen.
#include "platform/engine.h"

namespace cm {

class DestroyMe : public Component {
  CM_COMPONENT(DestroyMe, Component)
 public:
  float Time = 4;  // seconds of game time from each enable to the removal

  static void Reflect(Reflector<DestroyMe>& r) {
    r.CM_FIELD(Time, "seconds").CM_METHOD(destroyThis);
  }

  void OnEnable() override {
    removalPending_ = true;
    Invoke("destroyThis", Time);
  }
  void OnDestroy() override;

  // Sets the life time and, when already running, restarts it from now (a
  // copy made active wakes with the template's time before its owner can
  // set the new one).
  void SetLifeTime(float seconds);

  void destroyThis();

 private:
  bool removalPending_ = false;  // enabled, and its removal has not run yet
};

}  // namespace cm
