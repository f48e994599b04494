#pragma once
// Where the game's widgets are on the window, and what the pointer is over.
// No drawing here (viewer_canvas.cpp draws what this lays out), so the
// placement and hit rules can be checked without a display.
//
// Canvas space: pixels of the canvas's reference resolution, around its
// centre, +y up. A canvas is scaled uniformly to fit the window (the smaller
// of the two ratios) and centred, so nothing authored inside the reference
// area falls off a window of another shape. A widget's rectangle is its
// graphic's `size` (times its scale relative to the canvas) centred on its
// transform's position relative to the canvas object.
//
// A graphic that has no canvas above it at all (a screen instantiated under
// a plain object) is drawn as if on a default 800 x 600 canvas at the world
// origin with sorting order 0.
//
// Draw order: canvases by sortingOrder (ties in the order found), inside a
// canvas depth first in hierarchy order, so a child is over its parent and a
// later sibling over an earlier one. Hits go the other way: the topmost
// graphic that takes pointer hits (raycastTarget, not below a canvas group
// that stops hits) decides, and the click goes to the first selectable on
// that object or above it. A panel that covers a button therefore swallows
// clicks meant for it, and a button's label passes its clicks to the button.
#include <string>
#include <vector>

#include "platform/math.h"

namespace cm {
class Engine;
class GameObject;
class Canvas;
class Graphic;
class Selectable;
class Slider;
}  // namespace cm

namespace cm::viewer {

// An axis-aligned rectangle (canvas space: y up; screen space: y down).
struct Rect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  static Rect Centred(Vector2 centre, Vector2 size) {
    return {centre.x - size.x * 0.5f, centre.y - size.y * 0.5f, centre.x + size.x * 0.5f,
            centre.y + size.y * 0.5f};
  }
  bool Contains(Vector2 p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
  float width() const { return x1 - x0; }
  float height() const { return y1 - y0; }
  Vector2 centre() const { return {(x0 + x1) * 0.5f, (y0 + y1) * 0.5f}; }
};

// One canvas placed on the window.
struct CanvasFrame {
  Canvas* canvas = nullptr;  // null for graphics outside every canvas
  float scale = 1;           // window pixels per canvas pixel
  Vector2 screenCentre;      // window pixels (top-left origin) of the canvas's centre

  Vector2 ToScreen(Vector2 canvasPoint) const {
    return {screenCentre.x + canvasPoint.x * scale, screenCentre.y - canvasPoint.y * scale};
  }
  Vector2 ToCanvas(Vector2 screenPoint) const {
    return {(screenPoint.x - screenCentre.x) / scale, (screenCentre.y - screenPoint.y) / scale};
  }
  // A canvas-space rectangle in window pixels (y down).
  Rect ToScreen(const Rect& r) const {
    Vector2 a = ToScreen(Vector2{r.x0, r.y1});
    Vector2 b = ToScreen(Vector2{r.x1, r.y0});
    return {a.x, a.y, b.x, b.y};
  }
};

// Places a canvas of `referenceResolution` on a window of `windowSize`.
CanvasFrame FitCanvas(Vector2 referenceResolution, Vector2 windowSize);

// One graphic to draw, in draw order.
struct UiElement {
  Graphic* graphic = nullptr;
  int frame = 0;    // index into UiLayout::frames
  Rect rect;        // canvas space
  float alpha = 1;  // product of the canvas groups above it
  bool takesHits = false;
  // Share shown of an image that fills (Filled images, slider fills), and
  // the direction it fills in; 1 for everything else.
  float fill = 1;
  bool fillVertical = false;
  bool fillFromEnd = false;  // from the right (or top) instead of the left (or bottom)
  // Texts: the width their lines wrap at (canvas pixels; 0: one line). A
  // text wraps at its rectangle's width; one whose size was never set (the
  // default 100 x 100) is a label: it stays on one line unless it is wider
  // than the image it sits in, and then wraps at that image's width.
  float wrapWidth = 0;
  // The track of a slider that has neither a fill nor a handle image: the
  // viewer marks its value itself (0..1 along the direction), else -1.
  float valueMark = -1;
};

struct UiLayout {
  std::vector<CanvasFrame> frames;
  std::vector<UiElement> elements;  // draw order: bottom first

  // The element under a window point that takes the hit (topmost first);
  // null when none does.
  const UiElement* TopmostAt(Vector2 screenPoint) const;
  // The selectable that a click at a window point goes to: the first
  // selectable on the hit object or its ancestors. Null when nothing takes
  // the hit or the hit object belongs to no selectable.
  Selectable* SelectableAt(Vector2 screenPoint) const;
  // The canvas rectangle and frame of a selectable's own graphic (its
  // object's graphic, else its target graphic); false when it has none laid
  // out.
  bool RectOf(const Selectable* selectable, Rect& rect, const CanvasFrame*& frame) const;
};

// Lays out every active canvas of the engine for a window of `windowSize`.
UiLayout LayOut(Engine& engine, Vector2 windowSize);

// A text's string as shown: rich-text tags (<b>, <i>, <color=...>,
// <size=...> and their closing forms) removed when the text supports them.
std::string ShownText(const std::string& text, bool richText);

// The value a slider takes when dragged to `canvasPoint` over its track
// `track` (canvas space), by its direction and range (not yet rounded).
float SliderValueAt(const Slider& slider, const Rect& track, Vector2 canvasPoint);

}  // namespace cm::viewer
