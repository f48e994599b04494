#pragma once
// The driver's controls in the viewer: the keyboard, a game controller
// where SDL sees one, and the on-screen vehicle controls under a held
// pointer, all into the engine's driver axes (Throttle, Steering, Brake,
// Nitro, Lift; packages/vehicle_physics/driver_input.h), which the active
// player vehicle reads.
//
//   keys        W / up: throttle, S / down: reverse, A D / left right: steer,
//               space: brake, left shift: nitro (the car's hand brake),
//               E / Q: the helicopter up / down
//   controller  left stick: steer (and, for the helicopter, forward), right
//               trigger: throttle, left trigger: reverse, A: brake, B: nitro,
//               shoulders: up / down
//   on screen   the held image of the slot's controls: Throttle, Brake,
//               SteerLeft, SteerRight, the SteeringWheel (steering by how far
//               from its middle it is held), Lift, Descend and the Joystick;
//               a press that began on the wheel or the helicopter's stick
//               keeps steering by it until let go, also when the pointer
//               slides off it (a thumb on a phone does the same)
//
// Each source adds in; the sums are clamped to the axes' ranges. An axis is
// fed only when the sum changes, so what a script played in the window sets
// (`throttle 1`) stands until a person touches that control.
#include <SDL2/SDL.h>

#include <set>
#include <string>

#include "platform/input.h"
#include "viewer_layout.h"

namespace cm::viewer {

class DriverControls {
 public:
  DriverControls();
  ~DriverControls();
  DriverControls(const DriverControls&) = delete;
  DriverControls& operator=(const DriverControls&) = delete;

  // Gathers one SDL event (keys, the pointer, controller devices).
  void Gather(const SDL_Event& event);
  // Feeds the axes for the coming frame; `layout` tells what the pointer holds.
  void Flush(InputSystem& input, const UiLayout& layout);
  // Lets go of everything (an ad covers the game): the axes it fed return to 0.
  void ReleaseAll(InputSystem& input);

  struct Axes {
    float throttle = 0, steering = 0, brake = 0, nitro = 0, lift = 0;
  };
  // What an on-screen control named `name` under `parent` gives when held at
  // `point` inside `rect` (window pixels); zero for anything else.
  static Axes OnScreen(const std::string& name, const std::string& parent, const Rect& rect,
                       Vector2 point);
  // Whether a press that begins on that control stays with it while held.
  static bool Holds(const std::string& name, const std::string& parent);

 private:
  bool held(const char* key) const { return keys_.count(key) != 0; }
  void Open(int deviceIndex);

  std::set<std::string> keys_;
  bool pointerDown_ = false;
  bool pressBegan_ = false;  // went down since the last flush
  Vector2 pointer_;
  // The stick or wheel a press began on (window pixels), while it is held.
  struct Held {
    std::string name, parent;
    Rect rect;
  };
  bool holding_ = false;
  Held held_;
  Axes fed_;  // what was fed last
  SDL_GameController* pad_ = nullptr;
  bool padSystem_ = false;
};

}  // namespace cm::viewer
