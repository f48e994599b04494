#pragma once
// HintController: the hint box and the cash box.
// Declared here so that the scene model can refer to it; its fields and
// behaviour are not built yet (they come with the mission flow).
#include "core/GameElements.h"

namespace cm {

class HintController : public GameElements {
  CM_COMPONENT(HintController, GameElements)
};

}  // namespace cm
