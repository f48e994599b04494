/*
 * Implements the run-time behaviour of the widgets: who may be used, which look is shown, and when
 * value handlers run. Flag changes on a Selectable or a CanvasGroup end in RefreshState, which
 * derives one state from the flags and the enclosing groups and writes it into the target image's
 * run-time fields. Pointer calls first pass CheckPointerUsable, then publish a trace event and run
 * the handlers between a simulated pointer down and up. Slider and Toggle send every code or
 * pointer change through their own set(), which stores the value before notifying. Toggles and
 * their ToggleGroup call each other, so a toggle must be registered and already on before the
 * group turns the others off.
 */
#include "platform/ui.h"

#include <algorithm>

#include "platform/log.h"

namespace cm {

namespace {

// Without a current engine the event is dropped and the widget action still goes ahead.
void PublishEvent(const char* kind, Json data) {
  if (Engine* e = Engine::Current()) e->events().Publish(kind, std::move(data));
}

}  // namespace

// ---------------------------------------------------------------------------
// CanvasGroup

void CanvasGroup::setInteractable(bool on) {
  if (interactable_ == on) return;
  interactable_ = on;
  refreshSelectables();
}

void CanvasGroup::setIgnoreParentGroups(bool on) {
  if (ignoreParentGroups_ == on) return;
  ignoreParentGroups_ = on;
  refreshSelectables();
}

// Nothing is cached: each selectable walks its own ancestors again, so nested groups and
// ignoreParentGroups combine correctly whichever group changed.
void CanvasGroup::refreshSelectables() {
  for (Selectable* s : gameObject()->GetComponentsInChildren<Selectable>(true)) s->RefreshState();
}

// ---------------------------------------------------------------------------
// Selectable

void Selectable::setInteractable(bool on) {
  if (interactable_ == on) return;
  interactable_ = on;
  // A widget that cannot be used any more also loses its selection.
  if (!on) selected_ = false;
  RefreshState();
}

bool Selectable::IsInteractable() const {
  if (!interactable_) return false;
  for (Transform* t = transform(); t; t = t->parent()) {
    // The stop takes effect only after every group on this object has been asked. If one group
    // here ignores its parents and a second one here is not interactable, the answer is still
    // false.
    bool stop = false;
    for (CanvasGroup* g : t->gameObject()->GetComponents<CanvasGroup>()) {
      if (!g->enabled()) continue;
      if (!g->interactable()) return false;
      if (g->ignoreParentGroups()) stop = true;
    }
    if (stop) break;
  }
  return true;
}

// The order of the tests is the priority. A widget that is both selected and under the pointer
// shows Selected, and one disabled while held down shows Disabled at once although pointerDown_
// stays set.
SelectionState Selectable::currentSelectionState() const {
  if (!IsInteractable()) return SelectionState::Disabled;
  if (pointerDown_) return SelectionState::Pressed;
  if (selected_) return SelectionState::Selected;
  if (pointerInside_) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

void Selectable::OnPointerEnter() {
  pointerInside_ = true;
  RefreshState();
}

// pointerDown_ is left alone, so a widget pressed and then dragged off keeps its Pressed look
// until OnPointerUp.
void Selectable::OnPointerExit() {
  pointerInside_ = false;
  RefreshState();
}

void Selectable::OnPointerDown() {
  pointerDown_ = true;
  RefreshState();
}

void Selectable::OnPointerUp() {
  pointerDown_ = false;
  RefreshState();
}

void Selectable::Select() {
  selected_ = true;
  RefreshState();
}

void Selectable::Deselect() {
  selected_ = false;
  RefreshState();
}

void Selectable::OnEnable() {
  // A widget comes back without a held pointer; its look follows its flags.
  pointerDown_ = false;
  RefreshState();
}

void Selectable::OnDisable() {
  pointerInside_ = false;
  pointerDown_ = false;
  selected_ = false;
  // RefreshState would not do here: applyState skips inactive objects, and on an active one it
  // would leave the Normal look instead of none.
  clearLook();
}

void Selectable::applyState(SelectionState state) {
  if (!gameObject()->activeInHierarchy()) return;
  Image* target = targetGraphic.get();
  if (!target) return;
  switch (transition) {
    case SelectableTransition::None:
      break;
    case SelectableTransition::ColorTint: {
      Color c = colors.normalColor;
      switch (state) {
        case SelectionState::Normal:
          c = colors.normalColor;
          break;
        case SelectionState::Highlighted:
          c = colors.highlightedColor;
          break;
        case SelectionState::Pressed:
          c = colors.pressedColor;
          break;
        case SelectionState::Selected:
          c = colors.selectedColor;
          break;
        case SelectionState::Disabled:
          c = colors.disabledColor;
          break;
      }
      // Only the run-time tint is written. With the default pressed colour (about 0.784) and a
      // multiplier of 1, a white image displays as about 0.784 grey, and its authored colour
      // survives.
      target->transitionTint = c * colors.colorMultiplier;
      break;
    }
    case SelectableTransition::SpriteSwap: {
      const Sprite* s = nullptr;  // Normal: no override, the base sprite shows
      switch (state) {
        case SelectionState::Normal:
          break;
        case SelectionState::Highlighted:
          s = spriteState.highlightedSprite;
          break;
        case SelectionState::Pressed:
          s = spriteState.pressedSprite;
          break;
        case SelectionState::Selected:
          s = spriteState.selectedSprite;
          break;
        case SelectionState::Disabled:
          s = spriteState.disabledSprite;
          break;
      }
      // A state without a sprite writes null, which also removes the previous state's override.
      target->overrideSprite = s;
      break;
    }
  }
}

void Selectable::clearLook() {
  Image* target = targetGraphic.get();
  if (!target) return;
  switch (transition) {
    case SelectableTransition::None:
      break;
    case SelectableTransition::ColorTint:
      target->transitionTint = Color::white();
      break;
    case SelectableTransition::SpriteSwap:
      target->overrideSprite = nullptr;
      break;
  }
}

bool Selectable::CheckPointerUsable(const char* kind, std::string* whyNot) const {
  std::string reason;
  if (!gameObject()->activeInHierarchy()) {
    reason = fmt::format("{} '{}' is inactive", kind, gameObject()->Path());
    // Its own flag is on: name the ancestor that switches it off, the
    // one a script or a screen has to activate.
    if (gameObject()->activeSelf()) {
      // The walk goes upwards and stops at the nearest switched-off ancestor. If both A and A/B
      // are off above A/B/C, the reason names A/B.
      for (Transform* up = transform()->parent(); up; up = up->parent()) {
        if (!up->gameObject()->activeSelf()) {
          reason += fmt::format(": its ancestor '{}' is inactive", up->gameObject()->Path());
          break;
        }
      }
    }
  } else if (!isActiveAndEnabled()) {
    // The object is known to be active in this branch, so the component's own enabled flag is the
    // cause.
    reason = fmt::format("{} '{}' is inactive (component disabled)", kind, gameObject()->Path());
  } else if (!IsInteractable()) {
    reason = fmt::format("{} '{}' is not interactable", kind, gameObject()->Path());
  } else {
    return true;
  }
  if (whyNot) *whyNot = std::move(reason);
  return false;
}

// Catching here lets the caller finish: after a failing handler WithPointerDown still releases the
// pointer, and the widget does not stay Pressed.
void Selectable::InvokeEvent(const EventList& list, float value, const char* what) {
  try {
    list.Invoke(value);
  } catch (const std::exception& e) {
    if (Engine* eng = Engine::Current()) eng->ReportException(this, what, e);
  }
}

// ---------------------------------------------------------------------------
// Button

bool Button::Press(std::string* whyNot) {
  if (!CheckPointerUsable("button", whyNot)) return false;
  WithPointerDown([this] {
    // Published before onClick runs, so the trace lists the press ahead of whatever its handlers
    // publish.
    PublishEvent("button.pressed", {{"path", gameObject()->Path()}});
    InvokeEvent(onClick, 0, "onClick");
  });
  return true;
}

// ---------------------------------------------------------------------------
// Slider

float Slider::constrain(float v) const {
  // With a range of 0 to 10 and whole numbers, 12.7 becomes 10 and 3.4 becomes 3.
  float nv = Mathf::Clamp(v, minValue_, maxValue_);
  if (wholeNumbers_) nv = Mathf::Round(nv);
  return nv;
}

void Slider::set(float v, bool notify) {
  float nv = constrain(v);
  // The comparison uses the constrained value: a slider at its maximum of 10 that is set to 12
  // stays silent. It also ends the recursion when a handler sets the same value again.
  if (value_ == nv) return;
  value_ = nv;
  updateVisuals();
  if (notify) InvokeEvent(onValueChanged, nv, "onValueChanged");
}

// Loading writes value_ directly, so it may hold a fraction until OnEnable constrains it; rounding
// on read hides that.
float Slider::value() const { return wholeNumbers_ ? Mathf::Round(value_) : value_; }

void Slider::setMinValue(float v) {
  if (minValue_ == v) return;
  minValue_ = v;
  set(value_, true);
  // set() returns early when the value still fits, yet its place in the range has moved: 5 in
  // 0..10 fills 0.5, but in 4..10 only about 0.17.
  updateVisuals();
}

void Slider::setMaxValue(float v) {
  if (maxValue_ == v) return;
  maxValue_ = v;
  set(value_, true);
  updateVisuals();
}

void Slider::setWholeNumbers(bool on) {
  if (wholeNumbers_ == on) return;
  // Stored first because constrain() reads it. Turning it on moves 3.7 to 4 and notifies; turning
  // it off leaves 4, as the fraction is gone.
  wholeNumbers_ = on;
  set(value_, true);
  updateVisuals();
}

float Slider::normalizedValue() const {
  // An empty range has no width to divide by, so it counts as position 0.
  if (Mathf::Approximately(minValue_, maxValue_)) return 0;
  return Mathf::InverseLerp(minValue_, maxValue_, value());
}

// The result may not read back as given: in 0..4 with whole numbers, 0.3 gives 1.2, is stored as 1
// and reads as 0.25.
void Slider::setNormalizedValue(float t) { setValue(Mathf::Lerp(minValue_, maxValue_, t)); }

bool Slider::SetValueFromPointer(float v, std::string* whyNot) {
  if (!CheckPointerUsable("slider", whyNot)) return false;
  WithPointerDown([this, v] {
    // Sent even when the drag lands on the current value, in which case onValueChanged does not
    // run.
    PublishEvent("slider.moved",
                 {{"path", gameObject()->Path()}, {"value", Codec<float>::Write(constrain(v))}});
    setValue(v);
  });
  return true;
}

void Slider::OnEnable() {
  Selectable::OnEnable();
  set(value_, false);
  // A loaded value already in range makes set() return early, so the fill image needs this call to
  // match it.
  updateVisuals();
}

void Slider::updateVisuals() {
  if (Image* fill = fillImage.get()) fill->setFillAmount(normalizedValue());
}

// ---------------------------------------------------------------------------
// ToggleGroup

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool sendCallback) {
  auto members = toggles_;  // turning members off may change membership
  for (const Ref<Toggle>& ref : members) {
    Toggle* t = ref.get();
    // The given toggle must already be on and registered: each other member asks AnyTogglesOn()
    // before going off, and would switch itself back on if it found none.
    if (!t || t == toggle) continue;
    if (sendCallback)
      t->setIsOn(false);
    else
      t->SetIsOnWithoutNotify(false);
  }
}

bool ToggleGroup::AnyTogglesOn() const {
  for (const Ref<Toggle>& ref : toggles_)
    if (Toggle* t = ref.get(); t && t->isOn()) return true;
  return false;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out;
  for (const Ref<Toggle>& ref : toggles_)
    if (Toggle* t = ref.get(); t && t->isOn()) out.push_back(t);
  return out;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
  bool oldAllow = allowSwitchOff;
  allowSwitchOff = true;  // otherwise the last toggle would refuse to go off
  auto members = toggles_;
  for (const Ref<Toggle>& ref : members) {
    Toggle* t = ref.get();
    if (!t) continue;
    if (sendCallback)
      t->setIsOn(false);
    else
      t->SetIsOnWithoutNotify(false);
  }
  // Restored only after the loop, because each member's set() reads the flag while it goes off.
  allowSwitchOff = oldAllow;
}

void ToggleGroup::RegisterToggle(Toggle* toggle) {
  // A second registration keeps the single entry in its old position, so callers need not check
  // membership.
  for (const Ref<Toggle>& ref : toggles_)
    if (ref.get() == toggle) return;
  toggles_.emplace_back(toggle);
}

void ToggleGroup::UnregisterToggle(Toggle* toggle) {
  // References to destroyed toggles are swept out here as well; the other methods merely skip
  // them.
  std::erase_if(toggles_, [toggle](const Ref<Toggle>& ref) {
    Toggle* t = ref.get();
    return !t || t == toggle;
  });
}

// ---------------------------------------------------------------------------
// Toggle

void Toggle::set(bool on, bool notify) {
  if (isOn_ == on) return;
  // Written before the group is asked, since AnyTogglesOn() reads this toggle's flag too.
  // Switching off the only member that is on thus finds none on, and the flag is put back to true.
  isOn_ = on;
  ToggleGroup* g = group_.get();
  // The group rule needs both sides active and enabled; otherwise the flag simply takes the
  // requested value.
  if (g && g->isActiveAndEnabled() && isActiveAndEnabled()) {
    // The group keeps one toggle on: turning this one on turns the others
    // off; turning the last one off is undone (and still notifies, with 1).
    if (isOn_ || (!g->AnyTogglesOn() && !g->allowSwitchOff)) {
      isOn_ = true;
      // The others go off before this toggle's own handler runs: with A on, turning B on calls A's
      // handler with 0, then B's with 1.
      g->NotifyToggleOn(this, notify);
    }
  }
  showCheckMark();
  if (notify) InvokeEvent(onValueChanged, isOn_ ? 1.0f : 0.0f, "onValueChanged");
}

void Toggle::setGroup(ToggleGroup* newGroup) {
  if (ToggleGroup* old = group_.get()) old->UnregisterToggle(this);
  group_ = newGroup;
  // A disabled toggle only remembers its group; OnEnable registers it later.
  if (newGroup && isActiveAndEnabled()) {
    newGroup->RegisterToggle(this);
    if (isOn_) newGroup->NotifyToggleOn(this);
  }
}

bool Toggle::ClickFromPointer(std::string* whyNot) {
  if (!CheckPointerUsable("toggle", whyNot)) return false;
  WithPointerDown([this] {
    bool wanted = !isOn_;
    PublishEvent("toggle.changed", {{"path", gameObject()->Path()}, {"isOn", wanted}});
    setIsOn(wanted);
  });
  return true;
}

void Toggle::OnEnable() {
  Selectable::OnEnable();
  if (ToggleGroup* g = group_.get()) {
    g->RegisterToggle(this);
    // An enabled member that is on turns the others off, notifying them:
    // with two members on in the data, the one enabled last wins.
    if (isOn_ && g->isActiveAndEnabled()) g->NotifyToggleOn(this);
  }
  showCheckMark();
}

void Toggle::OnDisable() {
  // isOn_ is kept while disabled, so a toggle that was on claims the group again when it is
  // re-enabled, even if another was chosen meanwhile.
  if (ToggleGroup* g = group_.get()) g->UnregisterToggle(this);
  Selectable::OnDisable();
}

void Toggle::showCheckMark() {
  // Only the alpha changes, leaving the red, green and blue of any state tint on the same graphic
  // intact.
  if (Graphic* mark = graphic.get()) mark->transitionTint.a = isOn_ ? 1.0f : 0.0f;
}

// ---------------------------------------------------------------------------

void RegisterUiTypes() {
  // A new widget or record type needs its own line here before scene files can name it.
  Register<SpriteState>();
  Register<ColorBlock>();
  Register<Canvas>();
  Register<CanvasGroup>();
  Register<Graphic>();
  Register<Text>();
  Register<Image>();
  Register<Selectable>();
  Register<Button>();
  Register<Slider>();
  Register<ToggleGroup>();
  Register<Toggle>();
}

}  // namespace cm
