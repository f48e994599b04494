#pragma once
#include "platform/engine.h"

namespace cm {

// RectInsets: the edge offsets of a laid-out rectangle (the scrolling
// content of a strip), in pixels: `offsetMin` is the lower-left corner's
// offset from its anchors (x: the left edge), `offsetMax` the upper-right
// one (x: the right edge, negative when it lies left of its anchor). The
// viewer lays the strip out from them.
class RectInsets : public Component {
  CM_COMPONENT(RectInsets, Component)
 public:
  Vector2 offsetMin{0, 0};  // pixels: left, bottom
  Vector2 offsetMax{0, 0};  // pixels: right, top

  static void Reflect(Reflector<RectInsets>& r) {
    r.CM_FIELD(offsetMin, "pixels").CM_FIELD(offsetMax, "pixels");
  }
};

}  // namespace cm
