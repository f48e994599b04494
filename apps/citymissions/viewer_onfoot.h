#pragma once
// The on-foot player's mouse and on-screen controls in the viewer, into the
// axes the on-foot input reads ("Mouse X", "Mouse Y" for look, "Move X",
// "Move Y" for walking); keys and mouse buttons reach it through InputFeed.
//
//   mouse look  F2 turns it on and off: the pointer is captured (relative
//               mouse mode) and every movement turns the view; the left
//               button fires, the right one aims, and neither touches the HUD
//   on screen   the left button held on OnFootControls/Joystick walks by how
//               far from its middle the pointer is, also dragged outside it;
//               held on one of the HUD's on-foot controls (kHudControls) it
//               holds that control's key or button for the game
//   left button a press on the world (no HUD element) fires, as the game's
//               mouse 0; a press on any HUD element other than Fire does
//               not: picking up, opening a door or taking a weapon from the
//               buttons fires no shot
//
// The vehicles' controls (DriverControls) read the same events on their
// own axes, so both work whichever slot is active.
#include <SDL2/SDL.h>

#include <optional>
#include <string_view>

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

// The on-foot HUD controls the pointer holds, by object name (each a child,
// or a child's child, of OnFootControls): what the game's on-foot input
// reads while the control is held.
struct HudControl {
  std::string_view name;  // the control's object
  std::string_view key;   // the key held, or "mouse 0" for the fire button
};
inline constexpr HudControl kHudControls[] = {
    {"Fire", "mouse 0"},  // held: fires (automatic weapons keep firing)
    {"Reload", "r"},      // reloads the weapon in hand
    {"Grenade", "g"},     // an off-hand grenade throw
    {"Order", "t"},       // the followers go where the player looks
};

// The HUD control whose element (or the label on it) is `object`, or null.
const HudControl* HudControlOf(const GameObject* object);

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
  // The left button is not the game's mouse 0 now: it holds the stick or a
  // HUD element other than Fire.
  bool keepsLeftButton() const { return pointerDown_ && onHud_ && !firing_; }
  // The HUD control the left button holds, or null.
  const HudControl* holding() const { return pointerDown_ ? control_ : nullptr; }

 private:
  Vector2 look_;                         // pixels moved since the last frame
  bool pointerDown_ = false;             // the left button, outside mouse look
  bool pressedNow_ = false;              // went down since the last frame: look for the stick
  Vector2 downAt_, pointer_;             // window pixels
  std::optional<Rect> stick_;            // the stick held, on screen
  bool fedMove_ = false;                 // the stick fed Move X / Y last frame
  bool onHud_ = false;                   // the press began on a HUD element
  bool firing_ = false;                  // ... on Fire
  const HudControl* control_ = nullptr;  // ... on this control
  const HudControl* fed_ = nullptr;      // the control whose key the game holds now
  void Let(InputSystem& input);          // lets go of the control fed
};

}  // namespace cm::viewer
