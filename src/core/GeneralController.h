#pragma once
// GeneralController: the in-game screens, buttons and the level outcome.
// Declared here so that the scene model can refer to it; its fields and
// behaviour are not built yet (they come with the mission flow).
#include "core/GameElements.h"

namespace cm {

class GeneralController : public GameElements {
  CM_COMPONENT(GeneralController, GameElements)
};

}  // namespace cm
