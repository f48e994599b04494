/*
 * A component with one reference, to Levels, which is reflected under the name level.
 */
#pragma once
// The view aggregate.
#include "core/GameElements.h"
#include "core/Levels.h"

namespace cm {

class View : public GameElements {
  CM_COMPONENT(View, GameElements)
 public:
  Ref<Levels> level;

  static void Reflect(Reflector<View>& r) { r.CM_FIELD(level); }
};

}  // namespace cm
