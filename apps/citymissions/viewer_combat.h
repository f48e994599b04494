#pragma once
// Drawing of the on-foot fight: the enemies' low-poly bodies (built from
// cubes in content) are posed by their state — legs swing while they walk
// or run, the gun comes up while they aim, the body falls over when they
// die. The pose is a drawing-time transform only; the game never sees it.
#include "platform/math.h"

namespace cm {
class Renderer;
}

namespace cm::viewer {

// The world-space transform to apply before drawing `renderer` at game time
// `now` (identity for everything that is not part of an enemy).
Matrix4x4 CombatPose(const Renderer& renderer, float now);

}  // namespace cm::viewer
