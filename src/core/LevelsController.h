#pragma once
// LevelsController: the task-chain level system.
// Declared here so that the scene model can refer to it; its fields and
// behaviour are not built yet (they come with the mission flow).
#include "platform/engine.h"

namespace cm {

class LevelsController : public Component {
  CM_COMPONENT(LevelsController, Component)
};

}  // namespace cm
