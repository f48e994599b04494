// Widgets: the slider's set-value rule, when a press is refused, persistent
// calls through a button, sprite-swap looks per state, image fill clamping,
// toggles and their groups, and what loading and instantiate do to widgets.
#include <functional>
#include <memory>

#include "engine_test_support.h"
#include "platform/ui.h"

namespace cm::test {
namespace {

// A persistent-call target that counts its calls.
class UiTestTarget : public Component {
  CM_COMPONENT(UiTestTarget, Component)
 public:
  // Raised only by Bump, so its value is the number of calls that reached this component. It
  // starts at zero for each new target.
  int bumps = 0;
  void Bump() { ++bumps; }
  // The persistent-call test names its method by the string "Bump", so the method is described
  // here as well as the counter.
  static void Reflect(Reflector<UiTestTarget>& r) { r.CM_FIELD(bumps).CM_METHOD(Bump); }
};

// Reads values the way the scene loader does, without references or assets.
class PlainReader : public ValueReader {
 public:
  // One entry for each value that a field's read function reports as unfit. ReadField expects the
  // list to stay empty.
  std::vector<std::string> problems;
  // Records the complaint instead of failing here, so that ReadField can report the failure
  // together with the field name.
  void Problem(std::string_view expected, const Json& found) override {
    problems.push_back(std::string(expected) + " / " + found.dump());
  }
  // The three path methods do nothing, because ReadField reads a single field and already knows
  // which one it is.
  void PushMember(std::string_view) override {}
  void PushIndex(size_t) override {}
  void Pop() override {}
  // Reports success with a null object whatever the JSON holds. A field that is read through this
  // reader can therefore never end up pointing at something in the scene.
  bool ResolveReference(const Json&, const TypeInfo*, Object*& out) override {
    out = nullptr;
    return true;
  }
  bool ResolveAsset(const Json&, AssetKind, const Asset*& out) override {
    out = nullptr;
    return true;
  }
};

// Writes one described field of a component from JSON, as a scene file would.
void ReadField(Component* c, std::string_view field, const Json& value) {
  const TypeInfo* declaring = nullptr;
  // The field may be declared by a base type of the component, so the lookup also returns the
  // declaring type. The read function gets the pointer cast to that type, not to the component's
  // own.
  const FieldInfo* f = c->GetType().FindField(field, &declaring);
  ASSERT_NE(f, nullptr) << field;
  PlainReader reader;
  EXPECT_TRUE(f->read(declaring->cast(c), value, reader)) << field;
  EXPECT_TRUE(reader.problems.empty()) << field;
}

// The tests compare sprites by address; the name only tells them apart.
Sprite MakeSprite(std::string name) {
  Sprite s;
  s.name = std::move(name);
  return s;
}

class UiTest : public EngineTest {
 public:  // the case tables' lambdas take the fixture
  // Log events are dropped so that tests can compare the remaining events with an exact list. A
  // stray log line would otherwise break those comparisons.
  UiTest() {
    RegisterUiTypes();
    engine.events().Subscribe([this](const EngineEvent& e) {
      if (e.kind != "log") events.push_back(e);
    });
  }

  // Canvas/Panel/<name> with an Image that the widget uses as its target.
  template <typename W>
  W* MakeWidget(const char* name = "OK") {
    // Canvas and panel are built on the first call and shared by later widgets of the same test.
    // Setting canvas to null makes the next call build a new pair.
    if (!canvas) {
      canvas = engine.CreateGameObject("Canvas");
      canvas->AddComponent<Canvas>();
      panel = engine.CreateGameObject("Panel", canvas->transform());
    }
    GameObject* o = engine.CreateGameObject(name, panel->transform());
    Image* image = o->AddComponent<Image>();
    W* w = o->AddComponent<W>();
    // The target is assigned after the widget has been added. A test that then changes the look
    // through plain fields calls RefreshState itself.
    w->targetGraphic = image;
    return w;
  }

  // Reduces the recorded events to their kinds, in publishing order, for comparison with a whole
  // expected list.
  std::vector<std::string> EventKinds() const {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e.kind);
    return out;
  }

  // Null until MakeWidget has run. The pointer does not own the object: it goes through
  // engine.DestroyImmediate.
  GameObject* canvas = nullptr;
  GameObject* panel = nullptr;
  // Events other than log lines, oldest first, since the fixture was built or the test last
  // cleared the list.
  std::vector<EngineEvent> events;
};

// ---------------------------------------------------------------------------
// Slider

TEST_F(UiTest, SliderSetValueRule) {
  struct Case {
    const char* name;
    float min, max;
    bool whole;
    // Must already be legal for the row's range and rounding, because the loop asserts that the
    // slider takes it unchanged.
    float start;
    bool active;
    bool notify;
    float set;
    float expected;
    // The values that listeners should receive, in order. An empty list means that no notification
    // may arrive.
    std::vector<float> notified;
  };
  // Halves round to the even neighbour: 0.5 gives 0, while 1.5 and 2.5 both give 2. Clamping comes
  // first: 9 with a maximum of 2.5 becomes 2.5 and then 2, whereas rounding first would leave 2.5.
  // The comparison with the old value comes last, so 2.4 on a slider at 2 rounds to 2 and stays
  // silent.
  const std::vector<Case> cases = {
      {"in range", 0, 1, false, 0, true, true, 0.25f, 0.25f, {0.25f}},
      {"clamped to max", 0, 1, false, 0.5f, true, true, 2, 1, {1}},
      {"clamped to min", 0, 1, false, 0.5f, true, true, -3, 0, {0}},
      {"whole 0.5 rounds to 0", 0, 10, true, 3, true, true, 0.5f, 0, {0}},
      {"whole 1.5 rounds to 2", 0, 10, true, 0, true, true, 1.5f, 2, {2}},
      {"whole 2.5 rounds to 2", 0, 10, true, 0, true, true, 2.5f, 2, {2}},
      {"whole 3.5 rounds to 4", 0, 10, true, 0, true, true, 3.5f, 4, {4}},
      {"whole -2.5 rounds to -2", -5, 5, true, 0, true, true, -2.5f, -2, {-2}},
      {"whole rounds after clamping", 0, 2.5f, true, 0, true, true, 9, 2, {2}},
      {"equal value: no event", 0, 1, false, 0.5f, true, true, 0.5f, 0.5f, {}},
      {"equal after clamping: no event", 0, 1, false, 1, true, true, 7, 1, {}},
      {"equal after rounding: no event", 0, 10, true, 2, true, true, 2.4f, 2, {}},
      {"inactive slider still notifies", 0, 1, false, 0, false, true, 0.75f, 0.75f, {0.75f}},
      {"without notify: value set, no event", 0, 1, false, 0, true, false, 0.75f, 0.75f, {}},
      {"without notify still clamps", 0, 1, false, 0, true, false, 5, 1, {}},
  };
  for (const Case& c : cases) {
    Slider* s = MakeWidget<Slider>(c.name);
    // Rounding and range are set before the start value, since even the silent setter constrains.
    // With the default maximum of 1, a start of 3 would be cut to 1.
    s->setWholeNumbers(c.whole);
    s->setMinValue(c.min);
    s->setMaxValue(c.max);
    s->SetValueWithoutNotify(c.start);
    ASSERT_EQ(s->value(), c.start) << c.name;
    std::vector<float> notified;
    // Added after the setup, so that only the call under test can fill the list.
    s->onValueChanged.AddListener([&](float v) { notified.push_back(v); });
    if (!c.active) s->gameObject()->SetActive(false);
    if (c.notify)
      s->setValue(c.set);
    else
      s->SetValueWithoutNotify(c.set);
    EXPECT_EQ(s->value(), c.expected) << c.name;
    EXPECT_EQ(notified, c.notified) << c.name;
  }
}

TEST_F(UiTest, SliderRangeChangeReclampsAndNotifies) {
  Slider* s = MakeWidget<Slider>();
  s->setMaxValue(10);
  // The maximum has to be raised first, or 8 would be clamped to the default maximum of 1.
  s->SetValueWithoutNotify(8);
  std::vector<float> notified;
  s->onValueChanged.AddListener([&](float v) { notified.push_back(v); });
  // 8 no longer fits, so it is clamped to 5 and listeners hear about it. Widening to 20 afterwards
  // neither restores 8 nor notifies, which leaves one entry in the list.
  s->setMaxValue(5);
  EXPECT_EQ(s->value(), 5);
  s->setMaxValue(20);  // widening keeps the value
  EXPECT_EQ(s->value(), 5);
  EXPECT_EQ(notified, (std::vector<float>{5}));
}

TEST_F(UiTest, LoadedSliderValueIsConstrainedWithoutNotifying) {
  // Fields are read in file order with the object not yet awake; the value
  // may come before the range that makes it valid.
  engine.BeginBatch();
  GameObject* o = engine.CreateGameObject("Volume");
  Slider* s = o->AddComponent<Slider>();
  std::vector<float> notified;
  s->onValueChanged.AddListener([&](float v) { notified.push_back(v); });
  // 7 lies outside the default range at this moment and must be stored as it is. Clamping during
  // the read would turn it into 1, and the later maximum of 10 could not bring it back.
  ReadField(s, "value", 7);
  ReadField(s, "maxValue", 10);
  ReadField(s, "wholeNumbers", true);
  // Ending the batch wakes the object, and the value is constrained then, against the complete
  // range: 7 fits into 0 to 10 and is whole.
  engine.EndBatch();
  EXPECT_EQ(s->value(), 7);

  engine.BeginBatch();
  GameObject* o2 = engine.CreateGameObject("Music");
  Slider* s2 = o2->AddComponent<Slider>();
  s2->onValueChanged.AddListener([&](float v) { notified.push_back(v); });
  // No range follows this time, so 2.5 meets the default maximum of 1 when the batch ends. Both
  // sliders report to the same list, which has to stay empty.
  ReadField(s2, "value", 2.5);
  engine.EndBatch();
  EXPECT_EQ(s2->value(), 1) << "clamped to the default range when enabled";
  EXPECT_TRUE(notified.empty()) << "loading is not a user action";
}

TEST_F(UiTest, DraggingASliderIsGatedAndTraced) {
  Slider* s = MakeWidget<Slider>("Sound");
  // The trace subscriber and the handler write to one list, so its order shows which of them ran
  // first.
  std::vector<std::string> order;
  engine.events().Subscribe([&](const EngineEvent& e) {
    if (e.kind == "slider.moved") order.push_back("event " + e.data["value"].dump());
  });
  s->onValueChanged.AddListener([&](float v) { order.push_back("handler " + std::to_string(v)); });

  std::string why;
  s->setInteractable(false);
  // A refused drag returns false, fills in the reason with the widget's path and leaves the value
  // alone. It also publishes nothing, or the order list checked below would have extra entries.
  EXPECT_FALSE(s->SetValueFromPointer(0.5f, &why));
  EXPECT_EQ(why, "slider 'Canvas/Panel/Sound' is not interactable");
  EXPECT_EQ(s->value(), 0);

  s->setInteractable(true);
  EXPECT_TRUE(s->SetValueFromPointer(3, &why));
  EXPECT_EQ(s->value(), 1);
  // The event carries the value after clamping, 1 rather than the 3 that was passed in, and comes
  // before the handler. The texts differ because JSON prints the float as 1.0 and std::to_string
  // prints six decimals.
  EXPECT_EQ(order, (std::vector<std::string>{"event 1.0", "handler 1.000000"}));
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().data["path"], "Canvas/Panel/Sound");
}

// ---------------------------------------------------------------------------
// Button

TEST_F(UiTest, ButtonPressRules) {
  struct Case {
    const char* name;
    // Runs after the widget is built and before the press. It gets the fixture as well, because
    // some rows change the panel or the canvas above the button.
    std::function<void(UiTest&, Button*)> setup;
    bool pressed;
    std::string reason;
  };
  // The reason separates a button that is itself inactive from one below an inactive ancestor,
  // which it names. The group rows follow the search upwards from the button: an enabled group
  // that forbids refuses the press, and one that ignores its parents ends the search after its own
  // flag has counted.
  const std::vector<Case> cases = {
      {"all fine", [](UiTest&, Button*) {}, true, ""},
      {"inactive object", [](UiTest&, Button* b) { b->gameObject()->SetActive(false); }, false,
       "button 'Canvas/Panel/OK' is inactive"},
      {"inactive parent", [](UiTest& t, Button*) { t.panel->SetActive(false); }, false,
       "button 'Canvas/Panel/OK' is inactive: its ancestor 'Canvas/Panel' is inactive"},
      {"disabled component", [](UiTest&, Button* b) { b->setEnabled(false); }, false,
       "button 'Canvas/Panel/OK' is inactive (component disabled)"},
      {"not interactable", [](UiTest&, Button* b) { b->setInteractable(false); }, false,
       "button 'Canvas/Panel/OK' is not interactable"},
      {"group on the canvas not interactable",
       [](UiTest& t, Button*) { t.canvas->AddComponent<CanvasGroup>()->setInteractable(false); },
       false, "button 'Canvas/Panel/OK' is not interactable"},
      {"group on the button's own object not interactable",
       [](UiTest&, Button* b) {
         b->gameObject()->AddComponent<CanvasGroup>()->setInteractable(false);
       },
       false, "button 'Canvas/Panel/OK' is not interactable"},
      {"inner group ignores the outer group that forbids",
       [](UiTest& t, Button*) {
         // The panel's group allows interaction and ends the search, so the canvas group that
         // forbids is not consulted.
         t.canvas->AddComponent<CanvasGroup>()->setInteractable(false);
         t.panel->AddComponent<CanvasGroup>()->setIgnoreParentGroups(true);
       },
       true, ""},
      {"a group that ignores its parents still forbids itself",
       [](UiTest& t, Button*) {
         CanvasGroup* g = t.panel->AddComponent<CanvasGroup>();
         g->setIgnoreParentGroups(true);
         g->setInteractable(false);
       },
       false, "button 'Canvas/Panel/OK' is not interactable"},
      {"an outer group still counts above a plain inner group",
       [](UiTest& t, Button*) {
         // A group with default settings neither forbids nor ends the search, so the refusal on
         // the canvas still reaches the button.
         t.canvas->AddComponent<CanvasGroup>()->setInteractable(false);
         t.panel->AddComponent<CanvasGroup>();
       },
       false, "button 'Canvas/Panel/OK' is not interactable"},
      {"a disabled group has no say",
       [](UiTest& t, Button*) {
         CanvasGroup* g = t.canvas->AddComponent<CanvasGroup>();
         g->setInteractable(false);
         g->setEnabled(false);
       },
       true, ""},
  };
  for (const Case& c : cases) {
    // Rows deactivate the panel or add groups to the shared parents. Reusing the hierarchy would
    // carry those changes into the next row.
    canvas = nullptr;  // a fresh hierarchy per case
    Button* b = MakeWidget<Button>();
    int clicks = 0;
    b->onClick.AddListener([&](float) { ++clicks; });
    c.setup(*this, b);
    // Cleared after the setup, so that the checks below see only what the press publishes.
    events.clear();
    // A marker text, which shows that an accepted press does not write to the reason at all.
    std::string why = "untouched";
    EXPECT_EQ(b->Press(&why), c.pressed) << c.name;
    EXPECT_EQ(clicks, c.pressed ? 1 : 0) << c.name;
    // Being inactive and being not interactable are separate: an inactive or disabled button still
    // answers true here. Only the rows whose reason mentions "interactable" expect false.
    EXPECT_EQ(b->IsInteractable(), c.pressed || c.reason.find("interactable") == std::string::npos)
        << c.name;
    if (c.pressed) {
      EXPECT_EQ(why, "untouched") << c.name;
      EXPECT_EQ(EventKinds(), (std::vector<std::string>{"button.pressed"})) << c.name;
    } else {
      EXPECT_EQ(why, c.reason) << c.name;
      EXPECT_TRUE(events.empty()) << c.name << ": a refused press publishes nothing";
    }
    engine.DestroyImmediate(canvas);
  }
}

TEST_F(UiTest, PressTracesBeforeHandlersAndSurvivesAFailingHandler) {
  Button* b = MakeWidget<Button>("Resume");
  std::vector<std::string> order;
  engine.events().Subscribe([&](const EngineEvent& e) {
    if (e.kind == "button.pressed") order.push_back("event " + e.data["path"].get<std::string>());
  });
  b->onClick.AddListener([&](float) {
    order.push_back("first");
    // The exception must end up in the log instead of leaving Press, and the press still counts as
    // done.
    throw MissingReference("MissingReferenceException: gone");
  });
  b->onClick.AddListener([&](float) { order.push_back("second"); });
  bool pressed = false;
  EXPECT_NO_THROW(pressed = b->Press());
  EXPECT_TRUE(pressed);
  // At least two entries, not exactly two: whether the second handler runs after the first has
  // thrown is left open.
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(order[0], "event Canvas/Panel/Resume");
  EXPECT_EQ(order[1], "first");
  EXPECT_TRUE(Logged("MissingReferenceException: gone"));
}

TEST_F(UiTest, PersistentCallsRunOnInactiveAndDisabledTargets) {
  GameObject* inactive = engine.CreateGameObject("Hidden");
  auto* onInactive = inactive->AddComponent<UiTestTarget>();
  inactive->SetActive(false);
  GameObject* holder = engine.CreateGameObject("Holder");
  auto* disabled = holder->AddComponent<UiTestTarget>();
  disabled->setEnabled(false);
  GameObject* doomed = engine.CreateGameObject("Doomed");
  doomed->AddComponent<UiTestTarget>();  // destroyed below: its call is skipped

  Button* b = MakeWidget<Button>();
  // A call holds the object's id and the names of the component and method rather than pointers,
  // so it can outlive its target. Void mode fits Bump, which takes no argument.
  auto call = [](GameObject* target) {
    PersistentCall c;
    c.target = target->id();
    c.component = "UiTestTarget";
    c.method = "Bump";
    c.mode = PersistentCall::Mode::Void;
    return c;
  };
  b->onClick.persistent = {call(inactive), call(holder), call(doomed)};
  // Destroyed only after its call is in the list, so that the press meets an id with no object
  // behind it. The press must still succeed and the two other calls must run.
  engine.DestroyImmediate(doomed);

  EXPECT_TRUE(b->Press());
  EXPECT_EQ(onInactive->bumps, 1) << "an inactive target object does not stop the call";
  EXPECT_EQ(disabled->bumps, 1) << "a disabled target component does not stop the call";
}

// ---------------------------------------------------------------------------
// Looks

TEST_F(UiTest, SpriteSwapWritesTheOverrideSpritePerState) {
  Sprite base = MakeSprite("base"), hi = MakeSprite("hi"), down = MakeSprite("down"),
         off = MakeSprite("off");
  Button* b = MakeWidget<Button>();
  Image* image = b->targetGraphic.get();
  image->sprite = &base;
  b->transition = SelectableTransition::SpriteSwap;
  b->spriteState.highlightedSprite = &hi;
  b->spriteState.pressedSprite = &down;
  b->spriteState.disabledSprite = &off;  // no selected sprite: the base shows
  // The transition and the sprites are plain fields written directly, so the look is recomputed
  // here before the first step checks it.
  b->RefreshState();

  const Sprite* seenInHandler = nullptr;
  // Reads the override during the click, since by the time Press returns the button is back to its
  // normal look.
  b->onClick.AddListener([&](float) { seenInHandler = image->overrideSprite; });

  struct Step {
    const char* name;
    std::function<void()> act;
    const Sprite* overrideSprite;
    SelectionState state;
  };
  // The steps share one button, and each starts from the state the one before it left, so their
  // order matters. In the last three the state and the image part ways: on an inactive object the
  // state becomes Disabled while the override stays null, and only activation writes the disabled
  // sprite.
  const std::vector<Step> steps = {
      {"normal shows no override", [] {}, nullptr, SelectionState::Normal},
      {"pointer enters", [&] { b->OnPointerEnter(); }, &hi, SelectionState::Highlighted},
      {"pointer down", [&] { b->OnPointerDown(); }, &down, SelectionState::Pressed},
      {"pointer up, still inside", [&] { b->OnPointerUp(); }, &hi, SelectionState::Highlighted},
      {"pointer leaves", [&] { b->OnPointerExit(); }, nullptr, SelectionState::Normal},
      {"selected without a sprite", [&] { b->Select(); }, nullptr, SelectionState::Selected},
      {"deselected", [&] { b->Deselect(); }, nullptr, SelectionState::Normal},
      {"press comes back to normal", [&] { b->Press(); }, nullptr, SelectionState::Normal},
      {"not interactable", [&] { b->setInteractable(false); }, &off, SelectionState::Disabled},
      {"interactable again", [&] { b->setInteractable(true); }, nullptr, SelectionState::Normal},
      {"group forbids", [&] { canvas->AddComponent<CanvasGroup>()->setInteractable(false); }, &off,
       SelectionState::Disabled},
      {"group allows", [&] { canvas->GetComponent<CanvasGroup>()->setInteractable(true); }, nullptr,
       SelectionState::Normal},
      {"deactivated clears the look", [&] { b->gameObject()->SetActive(false); }, nullptr,
       SelectionState::Normal},
      {"transitions are skipped while inactive", [&] { b->setInteractable(false); }, nullptr,
       SelectionState::Disabled},
      {"activation applies the current state", [&] { b->gameObject()->SetActive(true); }, &off,
       SelectionState::Disabled},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(image->overrideSprite, s.overrideSprite) << s.name;
    // Without an override the image falls back to its base sprite, which is why clearing the
    // override is enough to return to the normal look.
    EXPECT_EQ(image->activeSprite(), s.overrideSprite ? s.overrideSprite : &base) << s.name;
    EXPECT_EQ(b->currentSelectionState(), s.state) << s.name;
    EXPECT_EQ(image->sprite, &base) << s.name << ": the base sprite is never changed";
  }
  EXPECT_EQ(seenInHandler, &down) << "onClick runs while the button shows its pressed look";
}

TEST_F(UiTest, ColorTintTintsTheTargetAndKeepsItsColour) {
  Button* b = MakeWidget<Button>();
  Image* image = b->targetGraphic.get();
  image->color = Color::red();
  b->colors.pressedColor = Color{0.5f, 0.5f, 0.5f, 1};
  b->colors.colorMultiplier = 2;
  b->OnPointerDown();
  // Each channel is multiplied by 2: 0.5 becomes 1, and alpha goes from 1 to 2 without being
  // clamped. The tint is kept apart from the image's own colour, which stays red.
  EXPECT_EQ(image->transitionTint, (Color{1, 1, 1, 2}));
  EXPECT_EQ(image->color, Color::red());
  b->setEnabled(false);
  EXPECT_EQ(image->transitionTint, Color::white()) << "a disabled widget drops its tint";
}

TEST_F(UiTest, ImageFillAmountIsClamped) {
  Image* image = engine.CreateGameObject("Bar")->AddComponent<Image>();
  EXPECT_EQ(image->fillAmount(), 1) << "default";
  struct Case {
    float in, out;
  };
  for (const Case& c : std::vector<Case>{{-0.5f, 0}, {0, 0}, {0.25f, 0.25f}, {1, 1}, {1.5f, 1}}) {
    image->setFillAmount(c.in);
    EXPECT_EQ(image->fillAmount(), c.out) << "set " << c.in;
  }
  // Reads past the setter, as a scene file would, to show that stored data cannot leave the range
  // of 0 to 1 either.
  ReadField(image, "fillAmount", 3);
  EXPECT_EQ(image->fillAmount(), 1) << "data goes through the same clamp";
  ReadField(image, "fillAmount", -2);
  EXPECT_EQ(image->fillAmount(), 0);
}

TEST_F(UiTest, SliderDrivesItsFillImage) {
  Slider* s = MakeWidget<Slider>();
  Image* fill = engine.CreateGameObject("Fill", s->transform())->AddComponent<Image>();
  s->fillImage = fill;
  s->setMinValue(10);
  s->setMaxValue(20);
  // 12.5 is a quarter of the way from 10 to 20, so both the normalized value and the fill are
  // (12.5 - 10) / (20 - 10) = 0.25.
  s->setValue(12.5f);
  EXPECT_FLOAT_EQ(s->normalizedValue(), 0.25f);
  EXPECT_FLOAT_EQ(fill->fillAmount(), 0.25f);
}

// ---------------------------------------------------------------------------
// Toggles

TEST_F(UiTest, ToggleClickFlipsAndNotifiesOneOrZero) {
  Toggle* t = MakeWidget<Toggle>("Music");
  Image* mark = engine.CreateGameObject("Check", t->transform())->AddComponent<Image>();
  t->graphic = mark;
  std::vector<float> notified;
  t->onValueChanged.AddListener([&](float v) { notified.push_back(v); });

  EXPECT_TRUE(t->ClickFromPointer());
  EXPECT_TRUE(t->isOn());
  EXPECT_EQ(mark->transitionTint.a, 1);
  EXPECT_TRUE(t->ClickFromPointer());
  EXPECT_FALSE(t->isOn());
  EXPECT_EQ(mark->transitionTint.a, 0);
  // Changes the state without a handler call or an event, so both lists checked next hold just the
  // two clicks.
  t->SetIsOnWithoutNotify(true);
  EXPECT_EQ(notified, (std::vector<float>{1, 0}));
  // Fatal on a mismatch, because the lines below index into the list.
  ASSERT_EQ(EventKinds(), (std::vector<std::string>{"toggle.changed", "toggle.changed"}));
  EXPECT_EQ(events[0].data["isOn"], true);
  EXPECT_EQ(events[1].data["isOn"], false);

  t->setInteractable(false);
  std::string why;
  EXPECT_FALSE(t->ClickFromPointer(&why));
  EXPECT_EQ(why, "toggle 'Canvas/Panel/Music' is not interactable");
}

TEST_F(UiTest, ToggleGroupKeepsOneOn) {
  ToggleGroup* group = engine.CreateGameObject("Steering")->AddComponent<ToggleGroup>();
  std::vector<Toggle*> toggles;
  std::vector<std::string> notified;
  for (const char* name : {"Wheel", "Buttons", "Tilt"}) {
    Toggle* t = MakeWidget<Toggle>(name);
    t->setGroup(group);
    // The name is captured by value because the loop variable changes on each pass, while the list
    // is shared by all three toggles.
    t->onValueChanged.AddListener([&notified, name](float v) {
      notified.push_back(std::string(name) + "=" + std::to_string(int(v)));
    });
    toggles.push_back(t);
  }
  toggles[0]->setIsOn(true);
  // Turning Tilt on switches Wheel off first, so "Wheel=0" comes before "Tilt=1" in the list.
  toggles[2]->setIsOn(true);
  EXPECT_FALSE(toggles[0]->isOn());
  EXPECT_TRUE(toggles[2]->isOn());
  EXPECT_EQ(group->ActiveToggles(), (std::vector<Toggle*>{toggles[2]}));
  // The last one on cannot be switched off; the attempt still notifies "on".
  toggles[2]->setIsOn(false);
  EXPECT_TRUE(toggles[2]->isOn());
  EXPECT_EQ(notified, (std::vector<std::string>{"Wheel=1", "Wheel=0", "Tilt=1", "Tilt=1"}));

  // With this flag the group accepts having none on, so the same call that was refused above now
  // succeeds.
  group->allowSwitchOff = true;
  toggles[2]->setIsOn(false);
  EXPECT_FALSE(group->AnyTogglesOn());
}

// ---------------------------------------------------------------------------
// Copies

TEST_F(UiTest, InstantiateCopiesWidgetStateAndPointsAtTheCopy) {
  Slider* s = MakeWidget<Slider>("Volume");
  s->setMaxValue(10);
  s->setWholeNumbers(true);
  s->SetValueWithoutNotify(4);
  s->setInteractable(false);
  // A fill other than the default of 1, so that the check at the end can tell a copied image from
  // a new one.
  s->targetGraphic->setFillAmount(0.3f);

  GameObject* copy = engine.Instantiate(s->gameObject(), panel->transform());
  auto* c = copy->GetComponent<Slider>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->maxValue(), 10);
  EXPECT_TRUE(c->wholeNumbers());
  EXPECT_EQ(c->value(), 4);
  EXPECT_FALSE(c->interactable());
  // A reference to something inside the copied object is redirected to its counterpart in the
  // copy. Otherwise the copied slider would tint the original's image.
  EXPECT_EQ(c->targetGraphic.get(), copy->GetComponent<Image>());
  EXPECT_FLOAT_EQ(copy->GetComponent<Image>()->fillAmount(), 0.3f);
}

}  // namespace
}  // namespace cm::test
