#pragma once
// LevelSelection: the level-selection screen. For now only its shared value,
// the level index chosen for play, which the gameplay scene reads when it
// starts and "Next" advances; the menu behaviour comes with the front end.
#include <cstdint>

#include "platform/engine.h"

namespace cm {

class LevelSelection : public Component {
  CM_COMPONENT(LevelSelection, Component)
 public:
  // --- shared across scenes
  static inline int32_t levelSelected = 0;  // level index chosen for play, from 0

  static void Reflect(Reflector<LevelSelection>& r) { r.CM_STATIC(levelSelected); }
};

}  // namespace cm
