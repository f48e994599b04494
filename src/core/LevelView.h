#pragma once
// LevelView: the settings and running state of one level.
// Declared here so that the scene model can refer to it; its fields and
// behaviour are not built yet (they come with the mission flow).
#include "core/GameElements.h"

namespace cm {

class LevelView : public GameElements {
  CM_COMPONENT(LevelView, GameElements)
};

}  // namespace cm
