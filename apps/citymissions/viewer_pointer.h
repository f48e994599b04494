#pragma once
// What the mouse does to the game's widgets: hover, press, click and drag,
// through the widgets' own pointer calls, so a click in the window does
// exactly what the runner's `press`, `slide` and `toggle` do.
//
//   move   the selectable under the pointer gets OnPointerEnter, the one it
//          left OnPointerExit (their highlight look); a held slider follows
//   down   on a slider: the drag starts and the value jumps to the pointer;
//          on another selectable: it shows pressed
//   up     over the selectable that went down: Button::Press or
//          Toggle::ClickFromPointer; a refused press changes nothing and
//          only its reason is kept (the overlay shows it)
//
// Handles are kept as Refs: a handler may destroy the widget it ran from.
#include <string>

#include "platform/ui.h"
#include "viewer_layout.h"

namespace cm::viewer {

class PointerRouter {
 public:
  void Move(const UiLayout& layout, Vector2 screenPoint);
  void Down(const UiLayout& layout, Vector2 screenPoint);
  void Up(const UiLayout& layout, Vector2 screenPoint);
  // Lets go of everything (the pointer left the window, an ad covers it).
  void Release();

  Selectable* hovered() const { return hovered_.get(); }
  bool dragging() const { return dragging_.get() != nullptr; }
  // The reason the last refused click gave, empty when none was refused.
  const std::string& lastRefusal() const { return lastRefusal_; }

 private:
  void dragTo(const UiLayout& layout, Vector2 screenPoint);

  Ref<Selectable> hovered_;
  Ref<Selectable> pressed_;
  Ref<Slider> dragging_;
  std::string lastRefusal_;
};

}  // namespace cm::viewer
