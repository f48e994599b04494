#pragma once
// CameraController: the vehicle camera angles.
// Declared here so that the scene model can refer to it; its fields and
// behaviour are not built yet (they come with the mission flow).
#include "core/GameElements.h"

namespace cm {

class CameraController : public GameElements {
  CM_COMPONENT(CameraController, GameElements)
};

}  // namespace cm
