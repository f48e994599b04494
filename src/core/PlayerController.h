#pragma once
// PlayerController: the four player slots and switching between them.
// Declared here so that the scene model can refer to it; its fields and
// behaviour are not built yet (they come with the mission flow).
#include "core/GameElements.h"

namespace cm {

class PlayerController : public GameElements {
  CM_COMPONENT(PlayerController, GameElements)
};

}  // namespace cm
