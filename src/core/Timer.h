#pragma once
// Timer: the level countdown and medals.
// Declared here so that the scene model can refer to it; its fields and
// behaviour are not built yet (they come with the mission flow).
#include "core/GameElements.h"

namespace cm {

class Timer : public GameElements {
  CM_COMPONENT(Timer, GameElements)
};

}  // namespace cm
