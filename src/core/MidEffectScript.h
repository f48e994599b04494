#pragma once
// MidEffectScript: hides the gameplay controls (panel 6) while an effect
// plays in the middle of a level, and brings them back (panel 0) after
// `waitTime`, deactivating its own object.
#include "core/GameElements.h"

namespace cm {

class MidEffectScript : public GameElements {
  CM_COMPONENT(MidEffectScript, GameElements)
 public:
  float waitTime = 0;  // seconds the controls stay hidden

  void OnEnable() override;
  // Controls back, own object off; scheduled by name.
  void startAgain();

  static void Reflect(Reflector<MidEffectScript>& r) {
    r.CM_FIELD(waitTime, "seconds").CM_METHOD(startAgain);
  }
};

}  // namespace cm
