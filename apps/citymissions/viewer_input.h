#pragma once
// Keyboard and mouse into the engine's InputSystem, by the names the engine
// uses: keys by their lower-case names ("a", "space", "left shift", "up",
// "f2", "[1]" for the keypad), the arrows and WASD as the "Horizontal" and
// "Vertical" axes, the usual virtual buttons (Jump: space, Submit: return,
// Cancel: escape, Fire1/2/3: left ctrl/alt/shift or the mouse buttons), the
// mouse as its position (pixels from the bottom left) and buttons, and the
// left button also as a single touch (finger 0).
//
// Events are gathered as they come and handed over once per game frame,
// right before it is stepped, so a touch that began and moved within one
// frame reads as began in that frame and moved in the next.
#include <SDL2/SDL.h>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/input.h"

namespace cm::viewer {

// The engine's name of an SDL key; empty for keys it has no name for.
std::string KeyName(SDL_Keycode key);

class InputFeed {
 public:
  // Gathers one SDL event; `windowHeight` flips y to the engine's bottom-left
  // origin. With `pointerIsTouch` off (the mouse is captured for looking) the
  // left button is only a mouse button, not a touch.
  void Gather(const SDL_Event& event, int windowHeight, bool pointerIsTouch = true);
  // Hands what was gathered to the input module (once per game frame).
  void Flush(InputSystem& input);
  // Lets go of every held key, button and the touch (an ad covers the game),
  // so nothing stays held while the game cannot see the keyboard.
  void ReleaseAll(InputSystem& input);

 private:
  bool pressed(const char* key) const { return pressed_.count(key) != 0; }

  std::set<std::string> pressed_;  // keys down now, as gathered
  std::vector<std::pair<std::string, bool>> keyEvents_;
  std::set<std::string> held_;  // keys down as far as the engine knows
  bool mouseDown_[3] = {false, false, false};
  std::vector<std::pair<int, bool>> mouseEvents_;
  std::optional<Vector2> mouse_;

  // The one touch: phases waiting to be fed, oldest first.
  struct TouchStep {
    TouchPhase phase;
    Vector2 position;
    Vector2 delta;
  };
  std::vector<TouchStep> touch_;
  bool touchDown_ = false;
  bool touchMoved_ = false;
  Vector2 touchPosition_;
  Vector2 touchDelta_;
};

}  // namespace cm::viewer
