// Input: key edges over frames (fixed steps included), axis feeding and
// smoothing, unknown names, touches aging, and the trace of feeds.
#include <functional>
#include <memory>
#include <optional>

#include "engine_test_support.h"
#include "platform/input.h"

namespace cm::test {
namespace {

// The three answers Input gives about one key at one moment. They are compared as a whole, so one
// failed check shows which flag is wrong.
struct KeySeen {
  bool held = false, down = false, up = false;
  friend bool operator==(const KeySeen&, const KeySeen&) = default;
};

// Lets a failed EXPECT_EQ print the flags, as 0 or 1, instead of raw bytes. It must stay in the
// namespace of KeySeen, because argument-dependent lookup finds it there.
std::ostream& operator<<(std::ostream& os, const KeySeen& k) {
  return os << "{held " << k.held << ", down " << k.down << ", up " << k.up << "}";
}

// Reads one key in FixedUpdate and Update, as game code would.
class KeyProbe : public Component {
  CM_COMPONENT(KeyProbe, Component)
 public:
  // Static because AddComponent builds the probe without arguments; all probes therefore read the
  // same key.
  static inline std::string key = "space";
  // One entry per callback. The test clears both before each frame, so their sizes tell how many
  // times each callback ran in it.
  std::vector<KeySeen> fixed, update;
  void FixedUpdate() override { fixed.push_back(read()); }
  void Update() override { update.push_back(read()); }

 private:
  static KeySeen read() {
    return {Input::GetKey(key), Input::GetKeyDown(key), Input::GetKeyUp(key)};
  }
};

// Adds an input module to the fixture's engine and keeps its trace: each event whose kind starts
// with "input." is stored in fed as the kind, a space and the JSON data.
class InputTest : public EngineTest {
 protected:
  InputTest() {
    input = engine.AddModule(std::make_unique<InputSystem>(engine));
    engine.events().Subscribe([this](const EngineEvent& e) {
      // rfind from position 0 can match only at the very start, which makes this a prefix test.
      if (e.kind.rfind("input.", 0) == 0) fed.push_back(e.kind + " " + e.data.dump());
    });
  }
  // Not owned: the unique_ptr was moved into the engine, and this pointer is only for feeding.
  InputSystem* input = nullptr;
  std::vector<std::string> fed;
};

// The rows are consecutive frames of one engine, so their order matters: "held" feeds nothing and
// passes only because "press" left the key down. The tap row feeds down and up before one frame,
// and both edges must survive although held ends up false.
TEST_F(InputTest, KeyEdgesLastExactlyTheFrameAfterTheFeed) {
  KeyProbe* probe = engine.CreateGameObject("probe")->AddComponent<KeyProbe>();
  struct Frame {
    const char* name;
    std::vector<std::pair<const char*, bool>> feeds;  // fed before the frame
    KeySeen seen;
  };
  const std::vector<Frame> frames = {
      {"press", {{"space", true}}, {true, true, false}},
      {"held", {}, {true, false, false}},
      {"release", {{"space", false}}, {false, false, true}},
      {"idle", {}, {false, false, false}},
      {"tap within one frame", {{"space", true}, {"space", false}}, {false, true, true}},
      {"after the tap", {}, {false, false, false}},
      {"names ignore case", {{"SPACE", true}}, {true, true, false}},
      {"feeding the held state again is no new press", {{"Space", true}}, {true, false, false}},
      {"another key leaves this one alone", {{"z", true}}, {true, false, false}},
  };
  for (const Frame& f : frames) {
    for (auto [key, down] : f.feeds) input->SetKey(key, down);
    probe->fixed.clear();
    probe->update.clear();
    // A 1/60 s frame is shorter than the fixed step and could pass without a FixedUpdate, leaving
    // fixed empty.
    engine.Step(0.02);  // exactly one fixed step, which runs before PreUpdate
    // ASSERT rather than EXPECT, because the checks below index element 0.
    ASSERT_EQ(probe->update.size(), 1u) << f.name;
    ASSERT_EQ(probe->fixed.size(), 1u) << f.name;
    EXPECT_EQ(probe->update[0], f.seen) << f.name << " (update)";
    EXPECT_EQ(probe->fixed[0], f.seen) << f.name << " (fixed step)";
    // The host reading between frames sees the frame just run.
    EXPECT_EQ(Input::GetKeyDown("space"), f.seen.down) << f.name << " (between frames)";
  }
}

// Feeds are held back until the next frame starts, so game code never sees input change in the
// middle of one. After that, edges last one frame while buttons, position and acceleration keep
// their last fed value.
TEST_F(InputTest, FedInputShowsFromTheNextFrame) {
  input->SetMouseButton(0, true);
  input->SetMousePosition({120, 40});
  input->SetAcceleration({-0.5f, 0, -0.8f});
  EXPECT_FALSE(Input::GetMouseButton(0)) << "nothing changes before the frame";
  EXPECT_EQ(Input::mousePosition(), Vector3{});
  Frames(1);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetKey("mouse 0")) << "mouse buttons are keys too";
  EXPECT_TRUE(Input::anyKeyDown());
  EXPECT_EQ(Input::mousePosition(), (Vector3{120, 40, 0}));
  EXPECT_EQ(Input::acceleration(), (Vector3{-0.5f, 0, -0.8f}));
  Frames(1);
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::acceleration(), (Vector3{-0.5f, 0, -0.8f})) << "state stays until fed again";
}

TEST_F(InputTest, AxisFeeding) {
  const float dt = 1.0f / 60.0f;
  struct Frame {
    // Empty means nothing is fed before this frame, which shows whether the axis keeps its value
    // or drops it.
    std::optional<float> feed;  // fed before the frame
    float raw, smoothed;        // GetAxisRaw, GetAxis in the frame
  };
  using Setup = std::function<void(Engine&, InputSystem&)>;
  struct Case {
    const char* name;
    const char* axis;
    Setup setup;
    std::vector<Frame> frames;
  };
  // Makes a setup that brings the axis to rest at value: 30 frames are 0.5 s, and a full travel at
  // 3 per second takes only 1/3 s, or 20 frames. The inner lambda copies its captures because it
  // runs after holdAt has returned.
  auto holdAt = [dt](const char* axis, float value) -> Setup {
    return [=](Engine& e, InputSystem& in) {
      in.SetAxis(axis, value);
      for (int i = 0; i < 30; ++i) e.Step(dt);
    };
  };
  // At 60 Hz a step of 3 per second is 3 / 60 = 0.05. From rest the axis reads 0.05, then 0.1;
  // falling from 1 it reads 0.95. The reversal gives -0.05, not 0.95, because the old value is
  // dropped to zero before the step.
  const std::vector<Case> cases = {
      {"keyboard axis moves toward the fed value at 3 per second",
       "Horizontal",
       {},
       {{1.0f, 1, 3 * dt}, {{}, 1, 6 * dt}}},
      {"and falls back at 3 per second",
       "Vertical",
       holdAt("Vertical", 1),
       {{0.0f, 0, 1 - 3 * dt}}},
      {"a reversal snaps through zero",
       "Horizontal",
       holdAt("Horizontal", 1),
       {{-1.0f, -1, -3 * dt}}},
      {"an analog value is approached, not overshot",
       "Horizontal",
       holdAt("Horizontal", 1),
       {{0.5f, 0.5f, 1 - 3 * dt}}},
      {"smoothing runs on unscaled time",
       "Horizontal",
       [](Engine& e, InputSystem&) { e.SetTimeScale(0); },
       {{1.0f, 1, 3 * dt}}},
      {"mouse motion lasts one frame", "Mouse X", {}, {{2.5f, 2.5f, 2.5f}, {{}, 0, 0}}},
      {"a fed custom axis reads raw and stays",
       "Throttle",
       {},
       {{0.4f, 0.4f, 0.4f}, {{}, 0.4f, 0.4f}}},
  };
  for (const Case& c : cases) {
    Engine e;  // a fresh engine (and input) per case; current while it lives
    InputSystem* in = e.AddModule(std::make_unique<InputSystem>(e));
    // Rows with {} hold an empty std::function, which must not be called.
    if (c.setup) c.setup(e, *in);
    for (size_t i = 0; i < c.frames.size(); ++i) {
      const Frame& f = c.frames[i];
      if (f.feed) in->SetAxis(c.axis, *f.feed);
      e.Step(dt);
      // The raw value is compared within a few float steps, but the smoothed one may carry
      // rounding from 30 setup frames and gets a wider margin.
      EXPECT_FLOAT_EQ(Input::GetAxisRaw(c.axis), f.raw) << c.name << ", frame " << i;
      EXPECT_NEAR(Input::GetAxis(c.axis), f.smoothed, 1e-5f) << c.name << ", frame " << i;
    }
  }
  EXPECT_TRUE(logLines.empty()) << "every axis used here is known";
}

// No frame is stepped, so the trace is written at the feed itself and a repeat is judged against
// the last feed. Key names are traced in lower case, while axis and button names keep their
// spelling.
TEST_F(InputTest, FeedsAreTracedWhenTheyChangeSomething) {
  input->SetKey("Z", true);
  input->SetKey("z", true);  // same key, same state
  input->SetAxis("Horizontal", 1);
  input->SetAxis("Horizontal", 1);
  input->SetAxis("Horizontal", -1);
  input->SetButton("Fire1", true);
  input->SetMouseButton(1, false);  // already up
  EXPECT_EQ(fed, (std::vector<std::string>{
                     R"(input.key {"down":true,"key":"z"})",
                     R"(input.axis {"axis":"Horizontal","value":1.0})",
                     R"(input.axis {"axis":"Horizontal","value":-1.0})",
                     R"(input.button {"button":"Fire1","down":true})",
                 }));
}

TEST_F(InputTest, UnknownNamesAreReportedOnceAndReadAsNothing) {
  Frames(1);
  EXPECT_EQ(Input::GetAxis("Steer"), 0);
  EXPECT_EQ(Input::GetAxisRaw("Steer"), 0);
  EXPECT_FALSE(Input::GetButtonDown("Boost"));
  EXPECT_FALSE(Input::GetButton("Boost"));
  // Two reads of each name give one message each. Comparing the whole list also rules out any
  // other log line.
  EXPECT_EQ(logLines, (std::vector<std::string>{"Input Axis Steer is not setup.",
                                                "Input Button Boost is not setup."}));
  // Built-in names are known without being fed.
  EXPECT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0);
  EXPECT_FALSE(Input::GetButton("Fire1"));
  EXPECT_EQ(logLines.size(), 2u);
  // A name the host feeds becomes known at once and reads from the next frame.
  input->SetAxis("Steer", 0.5f);
  EXPECT_EQ(Input::GetAxis("Steer"), 0);
  Frames(1);
  // The full 0.5 at once: an axis the host introduced is not smoothed, or it would read 0.05 here.
  EXPECT_EQ(Input::GetAxis("Steer"), 0.5f);
  EXPECT_EQ(logLines.size(), 2u);
}

// A fed touch is reported as given for one frame. Without a new feed it then turns Stationary with
// no movement, or disappears if it had Ended.
TEST_F(InputTest, TouchesAgeUntilFedAgain) {
  input->SetTouches({Touch{7, {10, 20}, {0, 0}, TouchPhase::Began}});
  Frames(1);
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 7);
  input->SetTouches({Touch{7, {30, 20}, {20, 0}, TouchPhase::Moved}});
  Frames(1);
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vector2{20, 0}));
  Frames(1);
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary) << "a held finger stays, unmoved";
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vector2{0, 0}));
  EXPECT_EQ(Input::GetTouch(0).position, (Vector2{30, 20}));
  input->SetTouches({Touch{7, {30, 20}, {0, 0}, TouchPhase::Ended}});
  Frames(1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  Frames(1);
  EXPECT_EQ(Input::touchCount(), 0) << "an ended touch is gone the frame after";
  // Index 0 is out of range now, which gives a default touch and a log message rather than a
  // failure.
  Touch none = Input::GetTouch(0);
  EXPECT_EQ(none.fingerId, 0);
  EXPECT_TRUE(Logged("out of bounds"));
}

// Uses no fixture, since that would add nothing but its own engine; the console is therefore
// switched off and on again by hand.
TEST(InputWithoutModule, ReadsAsNoInput) {
  log::SetConsoleEnabled(false);
  Engine e;
  e.Step(0.02);
  EXPECT_FALSE(Input::GetKey("space"));
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0);
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_EQ(InputSystem::Current(), nullptr);
  log::SetConsoleEnabled(true);
}

}  // namespace
}  // namespace cm::test
