/*
 * Turns pointer positions into calls on the widgets, looking up the target in the layout passed
 * with each event. Down first updates the hover, then starts either a slider drag or a press, and
 * Up ends the drag if there is one, else the press. Slider values change through dragTo alone, on
 * the first press and on every later move.
 */
#include "viewer_pointer.h"

#include "platform/ui.h"

namespace cm::viewer {

void PointerRouter::Move(const UiLayout& layout, Vector2 screenPoint) {
  Selectable* target = layout.SelectableAt(screenPoint);
  Selectable* previous = hovered_.get();
  if (target != previous) {
    if (previous) previous->OnPointerExit();
    hovered_ = target;
    if (target) target->OnPointerEnter();
  }
  if (dragging_) dragTo(layout, screenPoint);
}

void PointerRouter::Down(const UiLayout& layout, Vector2 screenPoint) {
  Move(layout, screenPoint);
  Selectable* target = layout.SelectableAt(screenPoint);
  if (!target) return;
  if (auto* slider = dynamic_cast<Slider*>(target)) {
    dragging_ = slider;
    dragTo(layout, screenPoint);
    // The jump to the pointer may have been refused, which drops the drag, so the slider shows
    // pressed only if it is still held.
    if (dragging_) dragging_->OnPointerDown();
    return;
  }
  pressed_ = target;
  target->OnPointerDown();
}

void PointerRouter::Up(const UiLayout& layout, Vector2 screenPoint) {
  if (Slider* slider = dragging_.get()) {
    dragging_.reset();
    slider->OnPointerUp();
    return;
  }
  Selectable* pressed = pressed_.get();
  pressed_.reset();
  if (!pressed) return;
  pressed->OnPointerUp();
  if (layout.SelectableAt(screenPoint) != pressed) return;  // let go elsewhere: no click
  std::string why;
  bool done = true;
  if (auto* button = dynamic_cast<Button*>(pressed))
    done = button->Press(&why);
  else if (auto* toggle = dynamic_cast<Toggle*>(pressed))
    done = toggle->ClickFromPointer(&why);
  if (!done) lastRefusal_ = why;
}

void PointerRouter::Release() {
  if (Slider* s = dragging_.get()) s->OnPointerUp();
  if (Selectable* p = pressed_.get()) p->OnPointerUp();
  if (Selectable* h = hovered_.get()) h->OnPointerExit();
  dragging_.reset();
  pressed_.reset();
  hovered_.reset();
}

void PointerRouter::dragTo(const UiLayout& layout, Vector2 screenPoint) {
  Slider* slider = dragging_.get();
  Rect track;
  const CanvasFrame* frame = nullptr;
  if (!slider || !layout.RectOf(slider, track, frame)) return;
  float v = SliderValueAt(*slider, track, frame->ToCanvas(screenPoint));
  // Rounded before the comparison: on a whole-number slider at 3, a pointer at 3.4 gives 3 and
  // nothing is sent.
  if (slider->wholeNumbers()) v = Mathf::Round(v);
  if (v == slider->value()) return;  // a drag that lands where it is moves nothing
  std::string why;
  if (!slider->SetValueFromPointer(v, &why)) {
    lastRefusal_ = why;
    // A refusal ends the drag, so further moves do not ask again.
    dragging_.reset();
  }
}

}  // namespace cm::viewer
