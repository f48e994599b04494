#pragma once
// The on-foot player's mouse and on-screen controls in the viewer, into the
// axes the on-foot input reads ("Mouse X", "Mouse Y" for look, "Move X",
// "Move Y" for walking); keys and mouse buttons reach it through InputFeed.
//
//   mouse look  F2 turns it on and off: the pointer is captured (relative
//               mouse mode) and every movement turns the view; the left
//               button fires, the right one aims, and neither touches the HUD
//   on screen   the left button held on OnFootControls/Joystick walks by how
//               far from its middle the pointer is, also dragged outside it
//
// The vehicles' controls (DriverControls) read the same events on their
// own axes, so both work whichever slot is active.
#include <SDL2/SDL.h>

#include <optional>

#include "platform/input.h"
#include "viewer_layout.h"

namespace cm::viewer {

// Look units per pixel of mouse movement (the look turns a few degrees per unit).
inline constexpr float kLookUnitsPerPixel = 0.1f;

// The look axes for a mouse movement of `delta` window pixels (y down):
// right and up are positive.
Vector2 MouseLook(Vector2 delta);

// The move axes for the stick drawn in `rect` held at `point` (window
// pixels, y down): -1..1 each, right and up positive, never longer than 1.
Vector2 StickMove(const Rect& rect, Vector2 point);

class OnFootControls {
 public:
  // Gathers one SDL event; `lookMode` tells whether the mouse is captured.
  void Gather(const SDL_Event& event, bool lookMode);
  // Feeds the axes for the coming frame; `layout` tells what the pointer holds.
  void Flush(InputSystem& input, const UiLayout& layout);
  // Lets go of everything (an ad covers the game, mouse look changes).
  void ReleaseAll(InputSystem& input);
  // The left button holds the stick: it walks and must not also fire.
  bool holdingStick() const { return pointerDown_ && stick_.has_value(); }

 private:
  Vector2 look_;               // pixels moved since the last frame
  bool pointerDown_ = false;   // the left button, outside mouse look
  bool pressedNow_ = false;    // went down since the last frame: look for the stick
  Vector2 downAt_, pointer_;   // window pixels
  std::optional<Rect> stick_;  // the stick held, on screen
  bool fedMove_ = false;       // the stick fed Move X / Y last frame
};

}  // namespace cm::viewer
