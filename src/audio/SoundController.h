#pragma once
// SoundController: music per screen and the effect sources.
// Declared here so that the scene model can refer to it; its fields and
// behaviour are not built yet (they come with the mission flow).
#include "core/GameElements.h"

namespace cm {

class SoundController : public GameElements {
  CM_COMPONENT(SoundController, GameElements)
};

}  // namespace cm
