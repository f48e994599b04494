#pragma once
// Marks the parent of all level objects: child i is level index i, and each
// child carries a LevelView.
#include "core/GameElements.h"

namespace cm {

class Levels : public GameElements {
  CM_COMPONENT(Levels, GameElements)
};

}  // namespace cm
