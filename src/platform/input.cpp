#include "platform/input.h"

#include <cctype>

#include "platform/log.h"

namespace cm {

// ---------------------------------------------------------------------------
// InputState

InputState::InputState() {
  axes_["Horizontal"].settings = AxisSettings::Keyboard();
  axes_["Vertical"].settings = AxisSettings::Keyboard();
  axes_["Mouse X"].settings = AxisSettings::Delta();
  axes_["Mouse Y"].settings = AxisSettings::Delta();
  axes_["Mouse ScrollWheel"].settings = AxisSettings::Delta();
  // The on-screen movement stick of touch hosts, -1..1, read raw.
  axes_["Move X"];
  axes_["Move Y"];
  for (const char* b : {"Fire1", "Fire2", "Fire3", "Jump", "Submit", "Cancel"}) buttons_[b];
}

std::string InputState::KeyName(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string InputState::MouseKeyName(int button) { return "mouse " + std::to_string(button); }

void InputState::FeedKey(std::string_view name, bool down) {
  pending_.push_back({Pending::Kind::Key, KeyName(name), down, 0});
}

void InputState::FeedButton(std::string_view name, bool down) {
  buttons_.try_emplace(std::string(name));  // known from now on
  pending_.push_back({Pending::Kind::Button, std::string(name), down, 0});
}

void InputState::FeedAxis(std::string_view name, float value) {
  axes_.try_emplace(std::string(name));  // known from now on, raw unless set up otherwise
  pending_.push_back({Pending::Kind::Axis, std::string(name), false, value});
}

void InputState::FeedMousePosition(Vector2 position) {
  pendingMousePosition_ = Vector3{position.x, position.y, 0};
}

void InputState::FeedTouches(std::vector<Touch> touches) {
  pendingTouches_ = std::move(touches);
  touchesFed_ = true;
}

void InputState::FeedAcceleration(Vector3 acceleration) { pendingAcceleration_ = acceleration; }

void InputState::SetAxisSettings(std::string_view name, AxisSettings settings) {
  auto it = axes_.try_emplace(std::string(name)).first;
  it->second.settings = settings;
}

void InputState::apply(Switch& s, bool down) {
  if (s.held == down) return;
  s.held = down;
  (down ? s.downFrame : s.upFrame) = frame_;
}

void InputState::BeginFrame(int64_t frame, float unscaledDeltaTime) {
  frame_ = frame;
  for (auto& [name, a] : axes_)
    if (a.settings.perFrame) a.raw = 0;
  for (const Pending& p : pending_) {
    switch (p.kind) {
      case Pending::Kind::Key:
        apply(keys_[p.name], p.down);
        break;
      case Pending::Kind::Button:
        apply(buttons_[p.name], p.down);
        break;
      case Pending::Kind::Axis:
        axes_[p.name].raw = p.value;
        break;
    }
  }
  pending_.clear();
  mousePosition_ = pendingMousePosition_;
  acceleration_ = pendingAcceleration_;
  if (touchesFed_) {
    touches_ = std::move(pendingTouches_);
    pendingTouches_.clear();
    touchesFed_ = false;
  } else {
    std::erase_if(touches_, [](const Touch& t) {
      return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (Touch& t : touches_) {
      t.phase = TouchPhase::Stationary;
      t.deltaPosition = Vector2{};
    }
  }
  for (auto& [name, a] : axes_) {
    const AxisSettings& s = a.settings;
    if (!s.smoothed) {
      a.value = a.raw;
      continue;
    }
    if (s.snap && a.raw != 0 && a.value != 0 && (a.raw > 0) != (a.value > 0)) a.value = 0;
    float speed = a.raw != 0 ? s.sensitivity : s.gravity;
    a.value = Mathf::MoveTowards(a.value, a.raw, speed * unscaledDeltaTime);
  }
}

bool InputState::GetKey(std::string_view name) const {
  auto it = keys_.find(KeyName(name));
  return it != keys_.end() && it->second.held;
}

bool InputState::GetKeyDown(std::string_view name) const {
  auto it = keys_.find(KeyName(name));
  return it != keys_.end() && it->second.downFrame == frame_;
}

bool InputState::GetKeyUp(std::string_view name) const {
  auto it = keys_.find(KeyName(name));
  return it != keys_.end() && it->second.upFrame == frame_;
}

const InputState::Switch* InputState::button(std::string_view name) const {
  auto it = buttons_.find(name);
  if (it != buttons_.end()) return &it->second;
  if (reported_.insert(std::string("button:").append(name)).second)
    log::Errorf("Input Button {} is not setup.", name);
  return nullptr;
}

bool InputState::GetButton(std::string_view name) const {
  const Switch* s = button(name);
  return s && s->held;
}

bool InputState::GetButtonDown(std::string_view name) const {
  const Switch* s = button(name);
  return s && s->downFrame == frame_;
}

bool InputState::GetButtonUp(std::string_view name) const {
  const Switch* s = button(name);
  return s && s->upFrame == frame_;
}

const InputState::Axis* InputState::axis(std::string_view name) const {
  auto it = axes_.find(name);
  if (it != axes_.end()) return &it->second;
  if (reported_.insert(std::string("axis:").append(name)).second)
    log::Errorf("Input Axis {} is not setup.", name);
  return nullptr;
}

float InputState::GetAxis(std::string_view name) const {
  const Axis* a = axis(name);
  return a ? a->value : 0.0f;
}

float InputState::GetAxisRaw(std::string_view name) const {
  const Axis* a = axis(name);
  return a ? a->raw : 0.0f;
}

bool InputState::anyKey() const {
  for (const auto& [name, s] : keys_)
    if (s.held) return true;
  for (const auto& [name, s] : buttons_)
    if (s.held) return true;
  return false;
}

bool InputState::anyKeyDown() const {
  for (const auto& [name, s] : keys_)
    if (s.downFrame == frame_) return true;
  for (const auto& [name, s] : buttons_)
    if (s.downFrame == frame_) return true;
  return false;
}

Touch InputState::GetTouch(int index) const {
  if (index < 0 || index >= int(touches_.size())) {
    log::Errorf("Input.GetTouch: index {} is out of bounds ({} touches)", index, touches_.size());
    return {};
  }
  return touches_[size_t(index)];
}

// ---------------------------------------------------------------------------
// InputSystem

InputSystem* InputSystem::Current() {
  Engine* e = Engine::Current();
  return e ? e->GetModule<InputSystem>() : nullptr;
}

void InputSystem::sync() {
  int64_t frame = engine_.time().frameCount;
  if (engine_.inFrame() && state_.frame() != frame)
    state_.BeginFrame(frame, engine_.time().unscaledDeltaTime);
}

const InputState& InputSystem::state() {
  sync();
  return state_;
}

void InputSystem::SetKey(std::string_view name, bool down) {
  std::string key = InputState::KeyName(name);
  state_.FeedKey(key, down);
  bool& last = lastKey_[key];  // keys start up
  if (last != down) {
    last = down;
    engine_.events().Publish("input.key", {{"key", key}, {"down", down}});
  }
}

void InputSystem::SetButton(std::string_view name, bool down) {
  state_.FeedButton(name, down);
  auto it = lastButton_.try_emplace(std::string(name), false).first;  // buttons start up
  if (it->second != down) {
    it->second = down;
    engine_.events().Publish("input.button", {{"button", std::string(name)}, {"down", down}});
  }
}

void InputSystem::SetAxis(std::string_view name, float value) {
  state_.FeedAxis(name, value);
  auto it = lastAxis_.try_emplace(std::string(name), 0.0f).first;  // axes start at rest
  // NaN never equals itself, so a NaN feed is always reported.
  if (!(it->second == value)) {
    it->second = value;
    engine_.events().Publish("input.axis",
                             {{"axis", std::string(name)}, {"value", Codec<float>::Write(value)}});
  }
}

void InputSystem::SetMouseButton(int button, bool down) {
  if (button < 0 || button > 6) {
    log::Errorf("SetMouseButton: there is no mouse button {}", button);
    return;
  }
  SetKey(InputState::MouseKeyName(button), down);
}

void InputSystem::SetMousePosition(Vector2 position) { state_.FeedMousePosition(position); }

void InputSystem::SetTouches(std::vector<Touch> touches) { state_.FeedTouches(std::move(touches)); }

void InputSystem::SetAcceleration(Vector3 acceleration) { state_.FeedAcceleration(acceleration); }

void InputSystem::SetAxisSettings(std::string_view name, AxisSettings settings) {
  state_.SetAxisSettings(name, settings);
}

// ---------------------------------------------------------------------------
// Input

namespace Input {
namespace {
const InputState* State() {
  InputSystem* s = InputSystem::Current();
  return s ? &s->state() : nullptr;
}
}  // namespace

bool GetKey(std::string_view name) {
  const InputState* s = State();
  return s && s->GetKey(name);
}
bool GetKeyDown(std::string_view name) {
  const InputState* s = State();
  return s && s->GetKeyDown(name);
}
bool GetKeyUp(std::string_view name) {
  const InputState* s = State();
  return s && s->GetKeyUp(name);
}
bool GetButton(std::string_view name) {
  const InputState* s = State();
  return s && s->GetButton(name);
}
bool GetButtonDown(std::string_view name) {
  const InputState* s = State();
  return s && s->GetButtonDown(name);
}
bool GetButtonUp(std::string_view name) {
  const InputState* s = State();
  return s && s->GetButtonUp(name);
}
float GetAxis(std::string_view name) {
  const InputState* s = State();
  return s ? s->GetAxis(name) : 0.0f;
}
float GetAxisRaw(std::string_view name) {
  const InputState* s = State();
  return s ? s->GetAxisRaw(name) : 0.0f;
}
bool GetMouseButton(int button) { return GetKey(InputState::MouseKeyName(button)); }
bool GetMouseButtonDown(int button) { return GetKeyDown(InputState::MouseKeyName(button)); }
bool GetMouseButtonUp(int button) { return GetKeyUp(InputState::MouseKeyName(button)); }
bool anyKey() {
  const InputState* s = State();
  return s && s->anyKey();
}
bool anyKeyDown() {
  const InputState* s = State();
  return s && s->anyKeyDown();
}
Vector3 mousePosition() {
  const InputState* s = State();
  return s ? s->mousePosition() : Vector3{};
}
int touchCount() {
  const InputState* s = State();
  return s ? s->touchCount() : 0;
}
Touch GetTouch(int index) {
  const InputState* s = State();
  if (!s) {
    log::Errorf("Input.GetTouch: index {} is out of bounds (0 touches)", index);
    return {};
  }
  return s->GetTouch(index);
}
Vector3 acceleration() {
  const InputState* s = State();
  return s ? s->acceleration() : Vector3{};
}
}  // namespace Input

}  // namespace cm
