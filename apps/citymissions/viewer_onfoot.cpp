#include "viewer_onfoot.h"

#include <cmath>

#include "platform/gameobject.h"
#include "platform/ui.h"

namespace cm::viewer {

Vector2 MouseLook(Vector2 delta) {
  return {delta.x * kLookUnitsPerPixel, -delta.y * kLookUnitsPerPixel};
}

Vector2 StickMove(const Rect& rect, Vector2 point) {
  if (rect.width() <= 0 || rect.height() <= 0) return {};
  Vector2 v{(point.x - rect.centre().x) / (rect.width() * 0.5f),
            (rect.centre().y - point.y) / (rect.height() * 0.5f)};
  const float length = std::sqrt(v.x * v.x + v.y * v.y);
  if (length > 1) v = {v.x / length, v.y / length};
  return v;
}

const HudControl* HudControlOf(const GameObject* object) {
  // The control's own image, or a label on it.
  for (int up = 0; object && up < 2; ++up) {
    for (const HudControl& c : kHudControls) {
      if (object->name() != c.name) continue;
      // Only the on-foot HUD's: somewhere below OnFootControls.
      for (Transform* t = object->transform()->parent(); t; t = t->parent())
        if (t->gameObject()->name() == "OnFootControls") return &c;
    }
    Transform* parent = object->transform()->parent();
    object = parent ? parent->gameObject() : nullptr;
  }
  return nullptr;
}

void OnFootControls::Gather(const SDL_Event& e, bool lookMode) {
  switch (e.type) {
    case SDL_MOUSEMOTION:
      if (lookMode) {
        look_ = look_ + Vector2{float(e.motion.xrel), float(e.motion.yrel)};
      } else {
        pointer_ = {float(e.motion.x), float(e.motion.y)};
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button != SDL_BUTTON_LEFT || lookMode) break;
      pointerDown_ = true;
      pressedNow_ = true;
      downAt_ = pointer_ = {float(e.button.x), float(e.button.y)};
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button != SDL_BUTTON_LEFT) break;
      pointerDown_ = false;
      pressedNow_ = false;
      stick_.reset();
      onHud_ = firing_ = false;
      control_ = nullptr;
      break;
    default:
      break;
  }
}

void OnFootControls::Flush(InputSystem& input, const UiLayout& layout) {
  const Vector2 look = MouseLook(look_);
  look_ = {};
  if (look.x != 0) input.SetAxis("Mouse X", look.x);
  if (look.y != 0) input.SetAxis("Mouse Y", look.y);

  // The stick is taken only where the press began, then held wherever the
  // pointer goes until it is let go.
  if (pressedNow_) {
    pressedNow_ = false;
    if (const UiElement* hit = layout.TopmostAt(downAt_)) {
      onHud_ = true;
      GameObject* o = hit->graphic ? hit->graphic->gameObject() : nullptr;
      Transform* parent = o ? o->transform()->parent() : nullptr;
      if (o && o->name() == "Joystick" && parent &&
          parent->gameObject()->name() == "OnFootControls")
        stick_ = layout.frames[size_t(hit->frame)].ToScreen(hit->rect);
      control_ = HudControlOf(o);
      firing_ = control_ && control_->key == "mouse 0";
    }
  }
  // Fed while the stick is held and once more when it is let go, so a
  // script played in the window walks with its own `axis "Move Y" 1`.
  const bool stickHeld = pointerDown_ && stick_;
  if (stickHeld || fedMove_) {
    const Vector2 move = stickHeld ? StickMove(*stick_, pointer_) : Vector2{};
    input.SetAxis("Move X", move.x);
    input.SetAxis("Move Y", move.y);
    fedMove_ = stickHeld;
  }

  // The control held: its key held for the game until the button is let go.
  const HudControl* held = holding();
  if (held != fed_) Let(input);
  if (held) {
    if (held->key == "mouse 0")
      input.SetMouseButton(0, true);
    else
      input.SetKey(held->key, true);
    fed_ = held;
  }
}

void OnFootControls::Let(InputSystem& input) {
  if (!fed_) return;
  if (fed_->key == "mouse 0")
    input.SetMouseButton(0, false);
  else
    input.SetKey(fed_->key, false);
  fed_ = nullptr;
}

void OnFootControls::ReleaseAll(InputSystem& input) {
  look_ = {};
  pointerDown_ = false;
  pressedNow_ = false;
  stick_.reset();
  onHud_ = firing_ = false;
  control_ = nullptr;
  Let(input);
  if (!fedMove_) return;
  fedMove_ = false;
  input.SetAxis("Move X", 0);
  input.SetAxis("Move Y", 0);
}

}  // namespace cm::viewer
