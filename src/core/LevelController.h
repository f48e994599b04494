#pragma once
// LevelController: progression through the destinations of the level being
// played. Exactly one destination object is active at a time; completing it
// activates the next, and completing the last one wins the level.
#include "core/GameElements.h"

namespace cm {

class LevelView;

class LevelController : public GameElements {
  CM_COMPONENT(LevelController, GameElements)
 public:
  bool isControlSwitch = false;  // not used

  // ActivateTheSelectedLevel(), then NextPointerActivation().
  void Start() override;

  // Activates the level object at `selected_level` and deactivates the
  // others; the activated level's LevelView registers itself as the current
  // level.
  void ActivateTheSelectedLevel();
  // Activates the destination at `currentDestination` of the current level
  // and deactivates the others.
  void NextPointerActivation();
  // Completes the current destination and moves on; after the last one the
  // level is won. Called once per reached place, picked item, opened
  // destination door and killed enemy.
  void ActivateNextDestinationPoint();
  // No effect; kept because the opening effect calls it.
  void SetTheActiveLevelStartingPosition();

  static void Reflect(Reflector<LevelController>& r) {
    r.CM_FIELD(isControlSwitch)
        .CM_METHOD(ActivateTheSelectedLevel)
        .CM_METHOD(NextPointerActivation)
        .CM_METHOD(ActivateNextDestinationPoint)
        .CM_METHOD(SetTheActiveLevelStartingPosition);
  }

 private:
  LevelView* currentLevel() const;
};

}  // namespace cm
