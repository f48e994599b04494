#pragma once
// LevelController: progression through the destinations of the level.
// Declared here so that the scene model can refer to it; its fields and
// behaviour are not built yet (they come with the mission flow).
#include "core/GameElements.h"

namespace cm {

class LevelController : public GameElements {
  CM_COMPONENT(LevelController, GameElements)
};

}  // namespace cm
