#pragma once
// Player input: keys, virtual buttons, axes, mouse, touches and tilt.
//
// The host feeds input through the engine's InputSystem module between
// frames; game code reads it through the static `Input` functions. Whatever
// is fed before a frame is seen from that frame on, for the whole frame
// (fixed steps included), and edges last exactly one frame:
//
//   host: SetKey("space", true)      frame N: GetKeyDown true, GetKey true
//                                    frame N+1: GetKeyDown false, GetKey true
//   host: SetKey("space", false)     frame M: GetKeyUp true, GetKey false
//
// A press and release fed before the same frame give both edges in that
// frame with the key not held (a tap shorter than a frame is not lost).
//
// Axes: the host feeds each axis's raw value (a stick, on-screen controls,
// the mouse). GetAxisRaw returns it. GetAxis smooths "Horizontal" and
// "Vertical" like keyboard axes — moving toward the raw value at
// `sensitivity` units per second and back to zero at `gravity`, snapping
// through zero on a reversal — on unscaled time, so a paused game does not
// freeze the steering's return. Every other axis reads raw. "Mouse X",
// "Mouse Y" and "Mouse ScrollWheel" are per-frame deltas: a fed value lasts
// one frame and the axis reads 0 after it unless fed again. "Move X" and
// "Move Y" are built in too: an on-screen movement stick, held values.
//
// Names: key names are case-insensitive ("Z" and "z" are one key; mouse
// buttons are the keys "mouse 0" to "mouse 6"); axis and button names match
// exactly. Reading an axis or virtual button that is neither built in nor
// ever fed logs "Input Axis NAME is not setup." (or "Input Button ...") once
// and reads 0 / false.
//
// Touches: the fed list is the touch list from the next frame on. Until the
// host feeds a new list, each later frame ages it like a device does: ended
// and cancelled touches disappear, began and moved ones become stationary
// with no movement. Mouse and touches are independent: a host that wants a
// touch to also click feeds both.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"

namespace cm {

CM_ENUM(TouchPhase, int32_t, Began = 0, Moved, Stationary, Ended, Canceled)

struct Touch {
  int fingerId = 0;
  Vector2 position;       // pixels from the bottom-left corner
  Vector2 deltaPosition;  // pixels moved since the last frame
  TouchPhase phase = TouchPhase::Began;
};

struct AxisSettings {
  float sensitivity = 3;  // units per second toward the raw value (smoothed axes)
  float gravity = 3;      // units per second back to 0 when the raw value is 0
  bool snap = true;       // a reversal of direction jumps to 0 first
  bool smoothed = false;  // false: GetAxis reads the raw value
  bool perFrame = false;  // a delta: a fed value lasts one frame

  static AxisSettings Keyboard() { return {3, 3, true, true, false}; }
  static AxisSettings Delta() { return {1, 0, false, false, true}; }
};

// The input of one engine: what the host fed, and what this frame shows.
class InputState {
 public:
  InputState();

  // --- host side: queued and applied by the next BeginFrame ---------------
  void FeedKey(std::string_view name, bool down);
  void FeedButton(std::string_view name, bool down);
  void FeedAxis(std::string_view name, float value);
  void FeedMousePosition(Vector2 position);
  void FeedTouches(std::vector<Touch> touches);
  void FeedAcceleration(Vector3 acceleration);
  void SetAxisSettings(std::string_view name, AxisSettings settings);

  // Applies what was fed since the last frame and moves smoothed axes on by
  // `unscaledDeltaTime`. Edges applied here belong to `frame`.
  void BeginFrame(int64_t frame, float unscaledDeltaTime);
  int64_t frame() const { return frame_; }

  // --- game side ----------------------------------------------------------
  bool GetKey(std::string_view name) const;
  bool GetKeyDown(std::string_view name) const;
  bool GetKeyUp(std::string_view name) const;
  bool GetButton(std::string_view name) const;
  bool GetButtonDown(std::string_view name) const;
  bool GetButtonUp(std::string_view name) const;
  float GetAxis(std::string_view name) const;
  float GetAxisRaw(std::string_view name) const;
  bool anyKey() const;
  bool anyKeyDown() const;
  Vector3 mousePosition() const { return mousePosition_; }
  int touchCount() const { return int(touches_.size()); }
  Touch GetTouch(int index) const;  // out of range: logs an error, gives a default touch
  const std::vector<Touch>& touches() const { return touches_; }
  Vector3 acceleration() const { return acceleration_; }

  static std::string KeyName(std::string_view name);  // lower-cased key name
  static std::string MouseKeyName(int button);        // "mouse 0"

 private:
  struct Switch {
    bool held = false;
    int64_t downFrame = -1;  // frame of the last press
    int64_t upFrame = -1;    // frame of the last release
  };
  struct Axis {
    AxisSettings settings;
    float raw = 0;    // as fed
    float value = 0;  // what GetAxis reads
  };
  struct Pending {
    enum class Kind { Key, Button, Axis } kind;
    std::string name;
    bool down = false;
    float value = 0;
  };

  const Switch* button(std::string_view name) const;
  const Axis* axis(std::string_view name) const;
  void apply(Switch& s, bool down);

  std::map<std::string, Switch, std::less<>> keys_;
  std::map<std::string, Switch, std::less<>> buttons_;
  std::map<std::string, Axis, std::less<>> axes_;
  std::vector<Pending> pending_;
  std::vector<Touch> touches_;
  std::vector<Touch> pendingTouches_;
  bool touchesFed_ = false;
  Vector3 mousePosition_;
  Vector3 pendingMousePosition_;
  Vector3 acceleration_;  // zero until fed: no sensor
  Vector3 pendingAcceleration_;
  int64_t frame_ = 0;
  mutable std::set<std::string, std::less<>> reported_;  // names already logged as not set up
};

// The engine module that owns one engine's input. The host adds it
// (engine.AddModule(std::make_unique<InputSystem>(engine))) and feeds it;
// without it every query reads as "no input".
class InputSystem : public EngineModule {
 public:
  explicit InputSystem(Engine& engine) : engine_(engine) {}

  // The input of Engine::Current(), or null when the host added none.
  static InputSystem* Current();

  // --- host side ----------------------------------------------------------
  // Each feed that changes a key, button or axis publishes "input.key"
  // {"key", "down"}, "input.button" {"button", "down"} or "input.axis"
  // {"axis", "value"}; a feed that repeats the last state (keys and buttons
  // start up, axes at 0) publishes nothing.
  void SetKey(std::string_view name, bool down);
  void SetButton(std::string_view name, bool down);
  void SetAxis(std::string_view name, float value);
  void SetMouseButton(int button, bool down);  // 0 left, 1 right, 2 middle
  void SetMousePosition(Vector2 position);
  void SetTouches(std::vector<Touch> touches);
  void SetAcceleration(Vector3 acceleration);
  void SetAxisSettings(std::string_view name, AxisSettings settings);

  // The state as game code sees it in the current frame.
  const InputState& state();

  void PreUpdate() override { sync(); }

 private:
  // Applies fed input the first time the frame reads it (a fixed step
  // before PreUpdate included). Outside a frame the last frame's state shows.
  void sync();

  Engine& engine_;
  InputState state_;
  std::map<std::string, float, std::less<>> lastAxis_;  // last fed value per axis
  std::map<std::string, bool, std::less<>> lastKey_;
  std::map<std::string, bool, std::less<>> lastButton_;
};

// The game's view of input (of the current engine).
namespace Input {
bool GetKey(std::string_view name);
bool GetKeyDown(std::string_view name);
bool GetKeyUp(std::string_view name);
bool GetButton(std::string_view name);
bool GetButtonDown(std::string_view name);
bool GetButtonUp(std::string_view name);
float GetAxis(std::string_view name);
float GetAxisRaw(std::string_view name);
bool GetMouseButton(int button);
bool GetMouseButtonDown(int button);
bool GetMouseButtonUp(int button);
bool anyKey();
bool anyKeyDown();
Vector3 mousePosition();
int touchCount();
Touch GetTouch(int index);
Vector3 acceleration();  // in g; x right, y up the screen, z out of the screen
}  // namespace Input

}  // namespace cm
