/*
 * Collects SDL keyboard and mouse events between game frames and replays them into the engine's
 * InputSystem. Gather queues key and button changes in order, keeps the latest mouse position and
 * turns the left button into touch steps. Flush sends the queues, derives axes and virtual buttons
 * from what is held now, and feeds at most one touch step. pressed_ follows events as gathered,
 * while held_ follows what the engine was told, which is what ReleaseAll has to undo.
 */
#include "viewer_input.h"

namespace cm::viewer {

// The range tests rely on SDL numbering these keys consecutively: SDLK_F2 gives "f2" and SDLK_KP_3
// gives "[3]". Keypad zero follows nine in SDL, so it has its own case below. Flush looks keys up
// by these strings, so a renamed key must change there too.
std::string KeyName(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return std::string(1, char('a' + (key - SDLK_a)));
  if (key >= SDLK_0 && key <= SDLK_9) return std::string(1, char('0' + (key - SDLK_0)));
  if (key >= SDLK_F1 && key <= SDLK_F12) return "f" + std::to_string(1 + (key - SDLK_F1));
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
    return "[" + std::to_string(1 + (key - SDLK_KP_1)) + "]";
  switch (key) {
    case SDLK_SPACE:
      return "space";
    case SDLK_RETURN:
      return "return";
    case SDLK_KP_ENTER:
      return "enter";
    case SDLK_ESCAPE:
      return "escape";
    case SDLK_BACKSPACE:
      return "backspace";
    case SDLK_TAB:
      return "tab";
    case SDLK_DELETE:
      return "delete";
    case SDLK_INSERT:
      return "insert";
    case SDLK_HOME:
      return "home";
    case SDLK_END:
      return "end";
    case SDLK_PAGEUP:
      return "page up";
    case SDLK_PAGEDOWN:
      return "page down";
    case SDLK_UP:
      return "up";
    case SDLK_DOWN:
      return "down";
    case SDLK_LEFT:
      return "left";
    case SDLK_RIGHT:
      return "right";
    case SDLK_LSHIFT:
      return "left shift";
    case SDLK_RSHIFT:
      return "right shift";
    case SDLK_LCTRL:
      return "left ctrl";
    case SDLK_RCTRL:
      return "right ctrl";
    case SDLK_LALT:
      return "left alt";
    case SDLK_RALT:
      return "right alt";
    case SDLK_KP_0:
      return "[0]";
    case SDLK_KP_PERIOD:
      return "[.]";
    case SDLK_KP_PLUS:
      return "[+]";
    case SDLK_KP_MINUS:
      return "[-]";
    case SDLK_KP_MULTIPLY:
      return "[*]";
    case SDLK_KP_DIVIDE:
      return "[/]";
    case SDLK_MINUS:
      return "-";
    case SDLK_EQUALS:
      return "=";
    case SDLK_LEFTBRACKET:
      return "[";
    case SDLK_RIGHTBRACKET:
      return "]";
    case SDLK_SEMICOLON:
      return ";";
    case SDLK_QUOTE:
      return "'";
    case SDLK_COMMA:
      return ",";
    case SDLK_PERIOD:
      return ".";
    case SDLK_SLASH:
      return "/";
    case SDLK_BACKSLASH:
      return "\\";
    case SDLK_BACKQUOTE:
      return "`";
    default:
      return {};
  }
}

void InputFeed::Gather(const SDL_Event& event, int windowHeight, bool pointerIsTouch) {
  // SDL counts y from the top: in a window 600 high, y = 150 becomes 450.
  auto flip = [windowHeight](int x, int y) { return Vector2{float(x), float(windowHeight - y)}; };
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Auto-repeat would otherwise reach the engine as further presses of a key already down.
      if (event.key.repeat) return;
      std::string name = KeyName(event.key.keysym.sym);
      if (name.empty()) return;
      const bool down = event.type == SDL_KEYDOWN;
      if (down)
        pressed_.insert(name);
      else
        pressed_.erase(name);
      // The queue keeps both halves of a press and release within one frame, although pressed_
      // ends up without the key. The name is moved last because the set needed it first.
      keyEvents_.emplace_back(std::move(name), down);
      break;
    }
    case SDL_MOUSEMOTION: {
      Vector2 p = flip(event.motion.x, event.motion.y);
      mouse_ = p;
      // Motion adds up until Flush takes it: moves of (2, 0) and (3, 1) become one delta of (5,
      // 1).
      if (touchDown_) {
        touchDelta_ = touchDelta_ + (p - touchPosition_);
        touchPosition_ = p;
        touchMoved_ = true;
      }
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const int b = event.button.button == SDL_BUTTON_LEFT     ? 0
                    : event.button.button == SDL_BUTTON_RIGHT  ? 1
                    : event.button.button == SDL_BUTTON_MIDDLE ? 2
                                                               : -1;
      if (b < 0) return;
      const bool down = event.type == SDL_MOUSEBUTTONDOWN;
      const Vector2 p = flip(event.button.x, event.button.y);
      mouse_ = p;
      mouseDown_[b] = down;
      mouseEvents_.emplace_back(b, down);
      if (b != 0) return;
      // pointerIsTouch matters only at the press. A touch already begun still ends properly if the
      // flag goes off before the release.
      if (down && !touchDown_ && pointerIsTouch) {
        touch_.push_back({TouchPhase::Began, p, {}});
        touchDown_ = true;
        touchMoved_ = false;
        touchPosition_ = p;
        touchDelta_ = {};
      } else if (!down && touchDown_) {
        // The final delta includes motion not yet fed as a Moved step, so none of the drag is
        // lost.
        touch_.push_back({TouchPhase::Ended, p, touchDelta_ + (p - touchPosition_)});
        touchDown_ = false;
        touchMoved_ = false;
        touchDelta_ = {};
      }
      break;
    }
    default:
      break;
  }
}

void InputFeed::Flush(InputSystem& input) {
  // Sent before the buttons, so that the engine knows the pointer's place when a click arrives.
  if (mouse_) input.SetMousePosition(*mouse_);
  mouse_.reset();
  for (const auto& [name, down] : keyEvents_) {
    input.SetKey(name, down);
    if (down)
      held_.insert(name);
    else
      held_.erase(name);
  }
  keyEvents_.clear();
  for (const auto& [button, down] : mouseEvents_) input.SetMouseButton(button, down);
  mouseEvents_.clear();

  // Axes and virtual buttons follow the keys held now; the module publishes
  // only what changed.
  auto either = [this](const char* a, const char* b) { return pressed(a) || pressed(b); };
  // Opposite keys cancel: "d" and "left" held together give 1 - 1 = 0.
  input.SetAxis("Horizontal", float(either("right", "d")) - float(either("left", "a")));
  input.SetAxis("Vertical", float(either("up", "w")) - float(either("down", "s")));
  input.SetButton("Jump", pressed("space"));
  input.SetButton("Submit", either("return", "enter"));
  input.SetButton("Cancel", pressed("escape"));
  input.SetButton("Fire1", pressed("left ctrl") || mouseDown_[0]);
  input.SetButton("Fire2", pressed("left alt") || mouseDown_[1]);
  input.SetButton("Fire3", pressed("left shift") || mouseDown_[2]);

  // Movement waits until the queue is empty, so Began goes out first and the motion meanwhile
  // stays in touchDelta_.
  if (touchDown_ && touchMoved_ && touch_.empty()) {
    touch_.push_back({TouchPhase::Moved, touchPosition_, touchDelta_});
    touchMoved_ = false;
    touchDelta_ = {};
  }
  if (!touch_.empty()) {
    // One step per call keeps phases apart: a quick tap is Began in this frame and Ended in the
    // next.
    const TouchStep step = touch_.front();
    touch_.erase(touch_.begin());
    Touch t;
    t.fingerId = 0;
    t.position = step.position;
    t.deltaPosition = step.delta;
    t.phase = step.phase;
    input.SetTouches({t});
  }
}

void InputFeed::ReleaseAll(InputSystem& input) {
  // Walks held_, not pressed_, because queued presses the engine never saw are simply dropped. A
  // key still physically down counts again only after a fresh press, since Gather ignores repeats.
  for (const std::string& name : held_) input.SetKey(name, false);
  held_.clear();
  pressed_.clear();
  keyEvents_.clear();
  for (int b = 0; b < 3; ++b) {
    if (mouseDown_[b]) input.SetMouseButton(b, false);
    mouseDown_[b] = false;
  }
  mouseEvents_.clear();
  for (const char* axis : {"Horizontal", "Vertical"}) input.SetAxis(axis, 0);
  for (const char* button : {"Jump", "Submit", "Cancel", "Fire1", "Fire2", "Fire3"})
    input.SetButton(button, false);
  // Waiting steps count as well: the discarded queue may hold the Ended step of a touch the engine
  // still believes is down.
  if (touchDown_ || !touch_.empty()) {
    Touch t;
    t.position = touchPosition_;
    t.phase = TouchPhase::Ended;
    input.SetTouches({t});
  }
  touch_.clear();
  touchDown_ = false;
  touchMoved_ = false;
  touchDelta_ = {};
}

}  // namespace cm::viewer
