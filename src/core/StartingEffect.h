#pragma once
// StartingEffect: a chain of effect objects shown one after the other, each
// for its own time in game time, skippable effect by effect with the skip
// button. As an opening effect (`isStartingEffect`) the end of the chain
// hands the level to the player; as a closing effect it runs the final
// level-complete step.
//
// Timed sequence "StartEffect", one run per step of the chain:
//   1. currentEffect >= Effects.size(): the chain is over
//        opening: hide the last effect, ActivateControls after 1 s, hide the
//                 skip button, minimap on, first destination's marker and
//                 enemies, permanent level-start objects
//        closing: CompletelyLevelEnd(), forceLevelComplete, hide the skip
//                 button and the hint box; the last effect stays shown
//        then deactivate this object and end
//   2. hide effect currentEffect-1, show effect currentEffect, wait its time
//   3. currentEffect += 1, start the next run, wait 0.1 s, end
// StoppingEffect() (skip) stops the runs, advances and starts the next run.
#include <cstdint>
#include <vector>

#include "core/GameElements.h"

namespace cm {

class StartingEffect : public GameElements {
  CM_COMPONENT(StartingEffect, GameElements)
 public:
  // Wait from the end of the opening chain to the controls panel.
  static constexpr float kControlsDelay = 1.f;  // seconds
  // Tail of each run after it has started the next one.
  static constexpr float kRunTail = 0.1f;  // seconds

  // --- fields, in declared order ---------------------------------------------
  std::vector<Ref<GameObject>> Effects;  // effect objects, shown one at a time in order
  std::vector<float> timeToActive;       // seconds each effect is shown, one per effect
  bool isStartingEffect = false;         // true: opening effect; false: closing effect
  int32_t currentEffect = 0;             // run-time: index of the effect being shown

  // currentEffect = 0, starts "StartEffect", shows the skip button.
  void OnEnable() override;

  // Skip: moves on to the next effect at once.
  void StoppingEffect();
  // Shows panel 0, the gameplay controls; scheduled by name.
  void ActivateControls();
  // One step of the chain; started and stopped by this name.
  Routine StartEffect();

  static void Reflect(Reflector<StartingEffect>& r) {
    r.CM_FIELD(Effects)
        .CM_FIELD(timeToActive, "seconds")
        .CM_FIELD(isStartingEffect)
        .CM_FIELD(currentEffect)
        .CM_METHOD(StoppingEffect)
        .CM_METHOD(ActivateControls)
        .CM_METHOD(StartEffect);
  }

 private:
  void EndOpeningChain();
  void EndClosingChain();
};

}  // namespace cm
