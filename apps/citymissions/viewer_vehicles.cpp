/*
 * Events and frames are kept apart: Gather only records which keys, pointer and controller are in
 * play, and Flush, called once per frame, turns that state into five sums and passes the changed
 * ones to the input system. `fed_` holds the value last sent for each axis, and both Flush and
 * ReleaseAll depend on it to decide whether a call is needed.
 */
#include "viewer_vehicles.h"

#include <algorithm>
#include <utility>

#include "packages/vehicle_physics/driver_input.h"
#include "platform/gameobject.h"
#include "platform/ui.h"
#include "viewer_input.h"

namespace cm::viewer {

namespace {
// A raw value of 4915 gives just under 0.15 and becomes 0, while 4916 passes as about 0.15, since
// the range is not rescaled. The clamp is for -32768, which would divide to slightly below -1.
float Stick(Sint16 v) {
  float f = float(v) / 32767.0f;
  return std::fabs(f) < 0.15f ? 0.0f : std::clamp(f, -1.0f, 1.0f);  // a dead zone at rest
}
}  // namespace

DriverControls::DriverControls() {
  // The result is kept so that the destructor quits the subsystem only if this call started it;
  // SDL counts these starts.
  padSystem_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (!padSystem_) return;
  for (int i = 0; i < SDL_NumJoysticks() && !pad_; ++i) Open(i);
}

DriverControls::~DriverControls() {
  // The controller is closed first, while its subsystem is still running.
  if (pad_) SDL_GameControllerClose(pad_);
  if (padSystem_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void DriverControls::Open(int deviceIndex) {
  // One controller is used at a time: while one is open, further devices are ignored.
  if (pad_ || !SDL_IsGameController(deviceIndex)) return;
  pad_ = SDL_GameControllerOpen(deviceIndex);
}

void DriverControls::Gather(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      std::string name = KeyName(e.key.keysym.sym);
      if (name.empty()) break;
      // A set makes SDL's repeated key-down events harmless, and one key-up removes the name.
      if (e.type == SDL_KEYDOWN)
        keys_.insert(name);
      else
        keys_.erase(name);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT) {
        pointerDown_ = e.type == SDL_MOUSEBUTTONDOWN;
        // This stays true after a quick release, until Flush clears it, so a press between two
        // frames is still known to be new.
        pressBegan_ = pressBegan_ || pointerDown_;
        if (!pointerDown_) holding_ = false;
        pointer_ = {float(e.button.x), float(e.button.y)};
      }
      break;
    case SDL_MOUSEMOTION:
      pointer_ = {float(e.motion.x), float(e.motion.y)};
      break;
    case SDL_CONTROLLERDEVICEADDED:
      // For an added device `which` is a device index, but for a removed one it is an instance id,
      // hence the different lookup below.
      Open(e.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (pad_ && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_)) == e.cdevice.which) {
        SDL_GameControllerClose(pad_);
        pad_ = nullptr;
      }
      break;
    default:
      break;
  }
}

DriverControls::Axes DriverControls::OnScreen(const std::string& name, const std::string& parent,
                                              const Rect& rect, Vector2 point) {
  Axes a;
  // The offset is measured in half widths: in a rect 100 wide centred on x = 200, a pointer at 225
  // gives 0.5. An empty rect gives 0 instead of dividing by zero. `up` is flipped because window y
  // grows downwards.
  float across = rect.width() > 0 ? (point.x - rect.centre().x) / (rect.width() * 0.5f) : 0;
  float up = rect.height() > 0 ? (rect.centre().y - point.y) / (rect.height() * 0.5f) : 0;
  if (name == "Throttle") a.throttle = 1;
  if (name == "Brake") a.brake = 1;
  if (name == "SteerLeft") a.steering = -1;
  if (name == "SteerRight") a.steering = 1;
  if (name == "SteeringWheel") a.steering = std::clamp(across, -1.0f, 1.0f);
  if (name == "Lift") a.lift = 1;
  if (name == "Descend") a.lift = -1;
  if (name == "Joystick" && parent == "HeliControls") {
    a.steering = std::clamp(across, -1.0f, 1.0f);
    a.throttle = std::clamp(up, -1.0f, 1.0f);
  }
  return a;
}

bool DriverControls::Holds(const std::string& name, const std::string& parent) {
  return name == "SteeringWheel" || (name == "Joystick" && parent == "HeliControls");
}

void DriverControls::Flush(InputSystem& input, const UiLayout& layout) {
  // Two keys for one direction count once: W and up together give 1, and W with S cancels to 0.
  auto key = [this](const char* a, const char* b) { return float(held(a) || held(b)); };
  Axes sum;
  sum.throttle = key("w", "up") - key("s", "down");
  sum.steering = key("d", "right") - key("a", "left");
  sum.brake = key("space", "space");
  sum.nitro = key("left shift", "right shift");
  sum.lift = key("e", "e") - key("q", "q");
  if (pad_) {
    float stickX = Stick(SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX));
    // SDL reports a stick pushed up as negative, so the sign is turned to make that forward.
    float stickY = -Stick(SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_LEFTY));
    float right = Stick(SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    float left = Stick(SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    sum.steering += stickX;
    sum.throttle += right - left + stickY;
    sum.brake += float(SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_A));
    sum.nitro += float(SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_B));
    sum.lift += float(SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER)) -
                float(SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_LEFTSHOULDER));
  }
  // Without a grabbed control the hit test runs anew each frame, so a pointer sliding from
  // Throttle to Brake switches between them.
  if (pointerDown_ && !holding_) {
    if (const UiElement* hit = layout.TopmostAt(pointer_)) {
      GameObject* o = hit->graphic ? hit->graphic->gameObject() : nullptr;
      Transform* parent = o ? o->transform()->parent() : nullptr;
      if (o) {
        // The names and the window rect are copied, so a grabbed control keeps working from its
        // place at the press whatever the layout does later.
        Held under{o->name(), parent ? parent->gameObject()->name() : "",
                   layout.frames[size_t(hit->frame)].ToScreen(hit->rect)};
        if (pressBegan_ && Holds(under.name, under.parent)) {
          held_ = under;
          // Nothing is added here; the block after this one sees `holding_` and adds the grabbed
          // control in the same frame.
          holding_ = true;
        } else {
          Axes a = OnScreen(under.name, under.parent, under.rect, pointer_);
          sum.throttle += a.throttle;
          sum.steering += a.steering;
          sum.brake += a.brake;
          sum.lift += a.lift;
        }
      }
    }
  }
  // Cleared even when the press hit nothing, so a press begun elsewhere that slides onto the wheel
  // steers only while over it.
  pressBegan_ = false;
  if (pointerDown_ && holding_) {
    Axes a = OnScreen(held_.name, held_.parent, held_.rect, pointer_);
    sum.throttle += a.throttle;
    sum.steering += a.steering;
  }
  auto feed = [&input](const char* axis, float& fed, float value) {
    // Values arrive here clamped, so W plus a full right trigger (1 + 1) is still 1 and causes no
    // second call.
    if (value == fed) return;
    fed = value;
    input.SetAxis(axis, value);
  };
  feed(driver_input::kThrottle, fed_.throttle, std::clamp(sum.throttle, -1.0f, 1.0f));
  feed(driver_input::kSteering, fed_.steering, std::clamp(sum.steering, -1.0f, 1.0f));
  feed(driver_input::kBrake, fed_.brake, std::clamp(sum.brake, 0.0f, 1.0f));
  feed(driver_input::kNitro, fed_.nitro, std::clamp(sum.nitro, 0.0f, 1.0f));
  feed(driver_input::kLift, fed_.lift, std::clamp(sum.lift, -1.0f, 1.0f));
}

// The controller is not reset: a stick still pushed is fed again by the next Flush. A mouse button
// still down counts again only after a new press.
void DriverControls::ReleaseAll(InputSystem& input) {
  keys_.clear();
  pointerDown_ = false;
  pressBegan_ = false;
  holding_ = false;
  for (auto [axis, fed] :
       {std::pair{driver_input::kThrottle, &fed_.throttle},
        std::pair{driver_input::kSteering, &fed_.steering},
        std::pair{driver_input::kBrake, &fed_.brake}, std::pair{driver_input::kNitro, &fed_.nitro},
        std::pair{driver_input::kLift, &fed_.lift}}) {
    if (*fed != 0) input.SetAxis(axis, 0);
    *fed = 0;
  }
}

}  // namespace cm::viewer
