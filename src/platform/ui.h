#pragma once
// User-interface widgets, headless first: each widget keeps the state a
// screen would show (texts, sprites, fill amounts, tints, slider values,
// check marks) and the desktop viewer draws it later. Layout is the object's
// Transform plus a `size` on each graphic; there is no separate rect layout.
//
// What a pointer does is offered as calls with a status: Button::Press,
// Slider::SetValueFromPointer and Toggle::ClickFromPointer refuse (returning
// false and a reason) exactly when a real click or drag would have no effect,
// and otherwise publish a trace event before running the widget's handlers.
//
// Setting a value from code is not gated: a slider set from code clamps,
// rounds and notifies even while its object is inactive, because game code
// relies on the value-changed handlers running when it moves a slider.
#include <string>
#include <vector>

#include "platform/assets.h"
#include "platform/engine.h"
#include "platform/eventlist.h"

namespace cm {

// ---------------------------------------------------------------------------
// A float kept inside [0, 1]. Its codec clamps what data gives, so a scene
// file or the runner's `set` cannot bypass the clamp that the setter applies.
struct UnitFloat {
  float value = 1;
};

template <>
struct Codec<UnitFloat> : NoRemap<UnitFloat> {
  static std::string TypeName() { return "float"; }
  static Json Write(const UnitFloat& v) { return Codec<float>::Write(v.value); }
  static bool Read(const Json& j, UnitFloat& v, ValueReader& r) {
    float f = 0;
    if (!Codec<float>::Read(j, f, r)) return false;
    v.value = Mathf::Clamp01(f);
    return true;
  }
};

// ---------------------------------------------------------------------------
// Canvas: marks the root of a screen's widgets.

CM_ENUM(CanvasRenderMode, int32_t, ScreenSpaceOverlay = 0, ScreenSpaceCamera, WorldSpace)

class Canvas : public Component {
  CM_COMPONENT(Canvas, Component)
 public:
  CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
  int sortingOrder = 0;                   // higher canvases draw on top
  float planeDistance = 100;              // metres in front of the camera (camera mode)
  Vector2 referenceResolution{800, 600};  // pixels the layout was authored for; the viewer scales

  static void Reflect(Reflector<Canvas>& r) {
    r.CM_FIELD(renderMode)
        .CM_FIELD(sortingOrder)
        .CM_FIELD(planeDistance, "metres")
        .CM_FIELD(referenceResolution, "pixels");
  }
};

// ---------------------------------------------------------------------------
// CanvasGroup: an interaction group over every selectable below it.
// A selectable is interactable only if every enabled group on its own object
// and on its ancestors allows it; the walk stops after the first object whose
// group ignores parent groups. Disabled groups have no say.

class CanvasGroup : public Component {
  CM_COMPONENT(CanvasGroup, Component)
 public:
  float alpha() const { return alpha_.value; }
  void setAlpha(float a) { alpha_.value = Mathf::Clamp01(a); }
  bool interactable() const { return interactable_; }
  void setInteractable(bool on);
  bool blocksRaycasts() const { return blocksRaycasts_; }
  void setBlocksRaycasts(bool on) { blocksRaycasts_ = on; }
  bool ignoreParentGroups() const { return ignoreParentGroups_; }
  void setIgnoreParentGroups(bool on);

  void OnEnable() override { refreshSelectables(); }
  void OnDisable() override { refreshSelectables(); }

  static void Reflect(Reflector<CanvasGroup>& r) {
    r.field("alpha", &Self::alpha_, "0..1")
        .field("interactable", &Self::interactable_)
        .field("blocksRaycasts", &Self::blocksRaycasts_)
        .field("ignoreParentGroups", &Self::ignoreParentGroups_);
  }

 private:
  // Every selectable below shows its new disabled or enabled look at once.
  void refreshSelectables();

  UnitFloat alpha_;  // opacity multiplier of everything below
  bool interactable_ = true;
  bool blocksRaycasts_ = true;  // pointer hits stop here (viewer)
  bool ignoreParentGroups_ = false;
};

// ---------------------------------------------------------------------------
// Graphic: what text widgets and images share.

class Graphic : public Component {
  CM_ABSTRACT_COMPONENT(Graphic, Component)
 public:
  // --- authored
  Color color = Color::white();
  bool raycastTarget = true;  // takes pointer hits (viewer)
  Vector2 size{100, 100};     // pixels, centred on the transform's position

  // --- run time
  // Tint laid over `color` by selectable transitions and toggle check marks;
  // the widget's own colour is never changed by them.
  Color transitionTint = Color::white();

  Color displayedColor() const { return color * transitionTint; }

  static void Reflect(Reflector<Graphic>& r) {
    r.CM_FIELD(color).CM_FIELD(raycastTarget).CM_FIELD(size, "pixels");
  }
};

// ---------------------------------------------------------------------------
// Text: a plain string; numbers reach it already formatted (numtext.h).

CM_ENUM(TextAnchor, int32_t, UpperLeft = 0, UpperCenter, UpperRight, MiddleLeft, MiddleCenter,
        MiddleRight, LowerLeft, LowerCenter, LowerRight)
CM_ENUM(FontStyle, int32_t, Normal = 0, Bold, Italic, BoldAndItalic)

class Text : public Graphic {
  CM_COMPONENT(Text, Graphic)
 public:
  std::string text;
  const Font* font = nullptr;  // none: the viewer's default font
  int fontSize = 14;           // pixels
  FontStyle fontStyle = FontStyle::Normal;
  TextAnchor alignment = TextAnchor::UpperLeft;
  float lineSpacing = 1;        // multiple of the font's line height
  bool supportRichText = true;  // <color=...> and <b> tags are markup, not text

  // A new text widget is dark grey, not white.
  Text() { color = Color{0.19607843f, 0.19607843f, 0.19607843f, 1}; }

  static void Reflect(Reflector<Text>& r) {
    r.CM_FIELD(text)
        .CM_FIELD(font)
        .CM_FIELD(fontSize, "pixels")
        .CM_FIELD(fontStyle)
        .CM_FIELD(alignment)
        .CM_FIELD(lineSpacing)
        .CM_FIELD(supportRichText);
  }
};

// ---------------------------------------------------------------------------
// Image: a sprite (or a flat colour when there is none).

CM_ENUM(ImageType, int32_t, Simple = 0, Sliced, Tiled, Filled)
CM_ENUM(FillMethod, int32_t, Horizontal = 0, Vertical, Radial90, Radial180, Radial360)

class Image : public Graphic {
  CM_COMPONENT(Image, Graphic)
 public:
  // --- authored
  const Sprite* sprite = nullptr;
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  int fillOrigin = 0;  // which edge or corner the fill starts from
  bool fillClockwise = true;

  // --- run time
  // Shown instead of `sprite` while set. Sprite-swap transitions write this,
  // never `sprite`, so the authored look comes back when it is cleared.
  const Sprite* overrideSprite = nullptr;

  // The sprite on screen: the override when set, else the base sprite.
  const Sprite* activeSprite() const { return overrideSprite ? overrideSprite : sprite; }

  // Share of a Filled image that is drawn; kept in [0, 1].
  float fillAmount() const { return fillAmount_.value; }
  void setFillAmount(float amount) { fillAmount_.value = Mathf::Clamp01(amount); }

  static void Reflect(Reflector<Image>& r) {
    r.CM_FIELD(sprite)
        .CM_FIELD(type)
        .CM_FIELD(fillMethod)
        .field("fillAmount", &Self::fillAmount_, "0..1")
        .CM_FIELD(fillOrigin)
        .CM_FIELD(fillClockwise)
        .property("overrideSprite", [](const Image& i) { return i.overrideSprite; })
        .property("activeSprite", [](const Image& i) { return i.activeSprite(); });
  }

 private:
  UnitFloat fillAmount_;
};

// ---------------------------------------------------------------------------
// Selectable: the interactive base of buttons, sliders and toggles.

CM_ENUM(SelectableTransition, int32_t, None = 0, ColorTint, SpriteSwap)
CM_ENUM(SelectionState, int32_t, Normal = 0, Highlighted, Pressed, Selected, Disabled)

// Sprites a sprite-swap transition shows per state; a missing one leaves the
// image's base sprite showing.
struct SpriteState {
  CM_RECORD(SpriteState)
  const Sprite* highlightedSprite = nullptr;
  const Sprite* pressedSprite = nullptr;
  const Sprite* selectedSprite = nullptr;
  const Sprite* disabledSprite = nullptr;

  static void Reflect(Reflector<SpriteState>& r) {
    r.CM_FIELD(highlightedSprite)
        .CM_FIELD(pressedSprite)
        .CM_FIELD(selectedSprite)
        .CM_FIELD(disabledSprite);
  }
};

// Tints a colour-tint transition lays over the target graphic per state.
struct ColorBlock {
  CM_RECORD(ColorBlock)
  Color normalColor = Color::white();
  Color highlightedColor{0.9607843f, 0.9607843f, 0.9607843f, 1};  // 245/255
  Color pressedColor{0.78431374f, 0.78431374f, 0.78431374f, 1};   // 200/255
  Color selectedColor{0.9607843f, 0.9607843f, 0.9607843f, 1};
  Color disabledColor{0.78431374f, 0.78431374f, 0.78431374f, 0.5019608f};
  float colorMultiplier = 1;  // scales every state colour
  float fadeDuration = 0.1f;  // seconds; headless applies tints at once

  static void Reflect(Reflector<ColorBlock>& r) {
    r.CM_FIELD(normalColor)
        .CM_FIELD(highlightedColor)
        .CM_FIELD(pressedColor)
        .CM_FIELD(selectedColor)
        .CM_FIELD(disabledColor)
        .CM_FIELD(colorMultiplier)
        .CM_FIELD(fadeDuration, "seconds");
  }
};

class Selectable : public Component {
  CM_COMPONENT(Selectable, Component)
 public:
  // --- authored (interactable is below, behind its setter)
  SelectableTransition transition = SelectableTransition::ColorTint;
  Ref<Image> targetGraphic;  // the image the transition acts on
  ColorBlock colors;
  SpriteState spriteState;

  bool interactable() const { return interactable_; }
  // Takes effect at once: the widget shows its disabled or normal look.
  void setInteractable(bool on);

  // Own flag and every enclosing interaction group (see CanvasGroup).
  bool IsInteractable() const;

  // The state the widget shows, from its flags:
  //
  //   not interactable ---------------------------> Disabled
  //   pointer held down on it --------------------> Pressed
  //   selected (keyboard / last pressed) ----------> Selected
  //   pointer over it ----------------------------> Highlighted
  //   otherwise ----------------------------------> Normal
  SelectionState currentSelectionState() const;

  // Pointer and selection input from the host (the viewer's mouse). Headless
  // runs usually only press, which passes through Pressed and comes back.
  void OnPointerEnter();
  void OnPointerExit();
  void OnPointerDown();
  void OnPointerUp();
  void Select();
  void Deselect();
  bool isPointerInside() const { return pointerInside_; }
  bool isPointerDown() const { return pointerDown_; }
  bool hasSelection() const { return selected_; }

  // Shows the state the flags give now (after a group or flag changed).
  void RefreshState() { applyState(currentSelectionState()); }

  void OnEnable() override;
  void OnDisable() override;

  static void Reflect(Reflector<Selectable>& r) {
    r.field("interactable", &Self::interactable_)
        .CM_FIELD(transition)
        .CM_FIELD(targetGraphic)
        .CM_FIELD(colors)
        .CM_FIELD(spriteState)
        .property("state", [](const Selectable& s) { return s.currentSelectionState(); })
        .CM_METHOD(Select);
  }

 protected:
  // The gate every pointer action goes through: the widget must be active,
  // enabled and interactable. `kind` names it in the reason ("button").
  bool CheckPointerUsable(const char* kind, std::string* whyNot) const;
  // Runs an event list so that a failing handler is reported, not thrown.
  void InvokeEvent(const EventList& list, float value, const char* what);
  // Pointer down, `action`, pointer up: the press look around a click.
  template <typename F>
  void WithPointerDown(F action);

 private:
  // Writes the look of `state` into the target graphic; skipped while the
  // object is inactive (the look is applied again when it is enabled).
  void applyState(SelectionState state);
  // The look of a widget that is switched off: no override, no tint.
  void clearLook();

  bool interactable_ = true;
  bool pointerInside_ = false;
  bool pointerDown_ = false;
  bool selected_ = false;
};

template <typename F>
void Selectable::WithPointerDown(F action) {
  Ref<Selectable> self(this);
  pointerDown_ = true;
  RefreshState();
  action();
  // A handler may have destroyed or deactivated the widget.
  if (!self) return;
  pointerDown_ = false;
  RefreshState();
}

// ---------------------------------------------------------------------------
// Button

class Button : public Selectable {
  CM_COMPONENT(Button, Selectable)
 public:
  EventList onClick;

  // What a pointer click does. Refused (false, with a reason such as
  // "button 'Canvas/Pause/Resume' is not interactable") when the button is
  // inactive, disabled or not interactable. Otherwise publishes
  // "button.pressed" {"path"}, then runs onClick, and returns true.
  bool Press(std::string* whyNot = nullptr);

  static void Reflect(Reflector<Button>& r) { r.CM_FIELD(onClick); }
};

// ---------------------------------------------------------------------------
// Slider

CM_ENUM(SliderDirection, int32_t, LeftToRight = 0, RightToLeft, BottomToTop, TopToBottom)

class Slider : public Selectable {
  CM_COMPONENT(Slider, Selectable)
 public:
  // --- authored (range and value are below, behind their setters)
  SliderDirection direction = SliderDirection::LeftToRight;
  Ref<Image> fillImage;      // its fill amount follows normalizedValue (viewer)
  Ref<Image> handleImage;    // drawn at normalizedValue along the track (viewer)
  EventList onValueChanged;  // gets the new value

  float minValue() const { return minValue_; }
  float maxValue() const { return maxValue_; }
  bool wholeNumbers() const { return wholeNumbers_; }
  // Changing the range or the rounding re-applies it to the value and
  // notifies when the value changes.
  void setMinValue(float v);
  void setMaxValue(float v);
  void setWholeNumbers(bool on);

  float value() const;
  // Clamps to the range, rounds half to even with whole numbers, and when
  // the result differs from the current value stores it and runs
  // onValueChanged with it. No active check: an inactive slider notifies too.
  void setValue(float v) { set(v, true); }
  void SetValueWithoutNotify(float v) { set(v, false); }
  float normalizedValue() const;
  void setNormalizedValue(float t);

  // What dragging the handle to `v` does: refused like Button::Press;
  // otherwise publishes "slider.moved" {"path", "value"} (the value the
  // drag lands on) and sets the value with notification.
  bool SetValueFromPointer(float v, std::string* whyNot = nullptr);

  void OnEnable() override;

  // The stored value is read from data as is: loading is not a user action
  // and runs no handlers; range and rounding are applied without notifying
  // when the slider is enabled, after every field of the file is in.
  static void Reflect(Reflector<Slider>& r) {
    r.CM_FIELD(direction)
        .field("minValue", &Self::minValue_)
        .field("maxValue", &Self::maxValue_)
        .field("wholeNumbers", &Self::wholeNumbers_)
        .field("value", &Self::value_, "set without notification when loaded")
        .CM_FIELD(fillImage)
        .CM_FIELD(handleImage)
        .CM_FIELD(onValueChanged)
        .property("normalizedValue", [](const Slider& s) { return s.normalizedValue(); })
        .CM_METHOD(SetValueWithoutNotify);
  }

 private:
  void set(float v, bool notify);
  float constrain(float v) const;
  void updateVisuals();

  float minValue_ = 0;
  float maxValue_ = 1;
  bool wholeNumbers_ = false;
  float value_ = 0;
};

// ---------------------------------------------------------------------------
// Toggle and ToggleGroup

class Toggle;

// At most one toggle of the group is on; with allowSwitchOff false, exactly
// one once any is on.
class ToggleGroup : public Component {
  CM_COMPONENT(ToggleGroup, Component)
 public:
  bool allowSwitchOff = false;

  // Turns every other member off (notifying them when `sendCallback`).
  void NotifyToggleOn(Toggle* toggle, bool sendCallback = true);
  bool AnyTogglesOn() const;
  std::vector<Toggle*> ActiveToggles() const;
  void SetAllTogglesOff(bool sendCallback = true);

  // Membership is kept by the toggles themselves while they are enabled.
  void RegisterToggle(Toggle* toggle);
  void UnregisterToggle(Toggle* toggle);

  static void Reflect(Reflector<ToggleGroup>& r) { r.CM_FIELD(allowSwitchOff); }

 private:
  std::vector<Ref<Toggle>> toggles_;  // enabled members, in registration order
};

CM_ENUM(ToggleTransition, int32_t, None = 0, Fade)

class Toggle : public Selectable {
  CM_COMPONENT(Toggle, Selectable)
 public:
  // --- authored (isOn and group are below, behind their setters)
  ToggleTransition toggleTransition = ToggleTransition::Fade;
  Ref<Graphic> graphic;      // the check mark: shown while on
  EventList onValueChanged;  // gets 1 when on, 0 when off

  bool isOn() const { return isOn_; }
  void setIsOn(bool on) { set(on, true); }
  void SetIsOnWithoutNotify(bool on) { set(on, false); }
  ToggleGroup* group() const { return group_.get(); }
  void setGroup(ToggleGroup* group);

  // What a pointer click does: refused like Button::Press; otherwise
  // publishes "toggle.changed" {"path", "isOn"} (the value asked for) and
  // flips isOn with notification.
  bool ClickFromPointer(std::string* whyNot = nullptr);

  void OnEnable() override;
  void OnDisable() override;

  // Like a slider's value, isOn is read from data without notification.
  static void Reflect(Reflector<Toggle>& r) {
    r.CM_FIELD(toggleTransition)
        .CM_FIELD(graphic)
        .field("isOn", &Self::isOn_, "set without notification when loaded")
        .field("group", &Self::group_)
        .CM_FIELD(onValueChanged)
        .CM_METHOD(SetIsOnWithoutNotify);
  }

 private:
  friend class ToggleGroup;
  void set(bool on, bool notify);
  void showCheckMark();

  bool isOn_ = false;
  Ref<ToggleGroup> group_;
};

// Registers every widget type with the reflection registry (scene files
// name them); the host calls it once before loading content.
void RegisterUiTypes();

}  // namespace cm
