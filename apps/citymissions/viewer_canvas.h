#pragma once
// Draws the laid-out canvases (viewer_layout.h) with ImGui's draw list:
// images as filled rectangles in their colour times their sprite's flat
// colour (a fill shrinks them along its direction), texts in the viewer's
// font at their size, style and alignment, and an outline round the
// interactable widget under the pointer.
#include "viewer_layout.h"

struct ImDrawList;
struct ImFont;

namespace cm::viewer {

struct CanvasFonts {
  ImFont* regular = nullptr;
  ImFont* bold = nullptr;
};

void DrawCanvases(ImDrawList* list, const UiLayout& layout, const CanvasFonts& fonts,
                  const Selectable* hovered);

}  // namespace cm::viewer
