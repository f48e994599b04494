// The helicopter's on-screen controls on the game's own HUD, as the viewer
// lays it out and a held pointer presses them: the helicopter level is
// started, the pointer is held on Lift, Descend and the stick, and the
// helicopter must take off, climb, fly forward and turn. And the viewer's
// controls leave alone the axes a script played in the window sets.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine_test_support.h"
#include "frontend/LevelSelection.h"
#include "game_types.h"
#include "packages/vehicle_physics/driver_input.h"
#include "packages/vehicle_physics/vehicle_physics.h"
#include "platform/host.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/scene_manager.h"
#include "platform/ui.h"
#include "viewer_layout.h"
#include "viewer_onfoot.h"
#include "viewer_vehicles.h"

namespace cm::viewer {
namespace {

const Vector2 kWindow{800, 600};
constexpr int kHeliLevel = 6;

class HeliHud : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterGame(); }

  void SetUp() override {
    log::SetConsoleEnabled(false);
    HostOptions options;
    options.contentDir = CM_SOURCE_DIR "/content";
    options.freshStore = true;
    host_ = std::make_unique<Host>(options);
    ASSERT_TRUE(host_->ok());
    LevelSelection::levelSelected = kHeliLevel;
    std::vector<Diagnostic> problems;
    ASSERT_TRUE(host_->sceneManager().LoadSceneNow("GamePlay", &problems));
    host_->Step();
    ASSERT_TRUE(Object("Canvas/Objective/Ok")->GetComponent<cm::Button>()->Press());
    for (int i = 0; i < 60 * 10 && !Object("Canvas/Controls")->activeInHierarchy(); ++i)
      host_->Step();
    ASSERT_TRUE(Object("Canvas/Controls/HeliControls")->activeInHierarchy());
    input_ = host_->engine().GetModule<InputSystem>();
    ASSERT_NE(input_, nullptr);
    heli_ = Object("Players/Helicopter")->GetComponent<HeliController>();
    ASSERT_NE(heli_, nullptr);
  }
  void TearDown() override {
    host_.reset();
    log::SetConsoleEnabled(true);
  }

  GameObject* Object(const std::string& path) const {
    for (GameObject* o : host_->engine().AllObjects())
      if (o->Path() == path) return o;
    return nullptr;
  }
  // The window rectangle of a HUD picture, as laid out on the window; the
  // picture must be the topmost there (nothing drawn over it takes the hit).
  Rect OnWindow(const std::string& path) const {
    UiLayout layout = LayOut(host_->engine(), kWindow);
    for (const UiElement& e : layout.elements) {
      if (!e.graphic || e.graphic->gameObject()->Path() != path) continue;
      Rect r = layout.frames[size_t(e.frame)].ToScreen(e.rect);
      const UiElement* top = layout.TopmostAt(r.centre());
      EXPECT_EQ(top, &e) << path << " is covered at its middle";
      return r;
    }
    ADD_FAILURE() << path << " is not laid out";
    return {};
  }
  static SDL_Event Press(bool down, Vector2 at) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = int(at.x);
    e.button.y = int(at.y);
    return e;
  }
  static SDL_Event Motion(Vector2 at) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = int(at.x);
    e.motion.y = int(at.y);
    return e;
  }
  // Plays `frames` frames with the controls fed before each, as the viewer does.
  void Play(int frames) {
    for (int i = 0; i < frames; ++i) {
      controls_.Flush(*input_, LayOut(host_->engine(), kWindow));
      host_->Step();
    }
  }
  float Yaw() const { return heli_->transform()->eulerAngles().y; }

  std::unique_ptr<Host> host_;
  InputSystem* input_ = nullptr;
  HeliController* heli_ = nullptr;
  DriverControls controls_;
};

TEST_F(HeliHud, HeldControlsFlyTheHelicopter) {
  ASSERT_TRUE(heli_->landed);
  const Rect lift = OnWindow("Canvas/Controls/HeliControls/Lift");
  const Rect descend = OnWindow("Canvas/Controls/HeliControls/Descend");
  const Rect stick = OnWindow("Canvas/Controls/HeliControls/Joystick");

  // Lift held: it takes off and climbs; let go, it hovers.
  controls_.Gather(Press(true, lift.centre()));
  Play(60);
  EXPECT_EQ(Input::GetAxisRaw(driver_input::kLift), 1);
  EXPECT_FALSE(heli_->landed);
  const float climbed = heli_->altitude;
  EXPECT_GT(climbed, 3);
  controls_.Gather(Press(false, lift.centre()));
  Play(60);
  EXPECT_EQ(Input::GetAxisRaw(driver_input::kLift), 0);
  EXPECT_NEAR(heli_->altitude, climbed, 3);

  // The stick's top edge: full forward, no turn.
  const float yaw = Yaw();
  controls_.Gather(Press(true, {stick.centre().x, stick.y0 + 1}));
  Play(60);
  EXPECT_NEAR(Input::GetAxisRaw(driver_input::kThrottle), 1, 0.05f);
  EXPECT_NEAR(Input::GetAxisRaw(driver_input::kSteering), 0, 0.05f);
  EXPECT_GT(heli_->forwardSpeed, 3);
  EXPECT_NEAR(Yaw(), yaw, 0.5f);
  // Slid off to the right of the stick while held: still the stick, now
  // turning right at full lock, no longer forward.
  controls_.Gather(Motion({stick.x1 + 80, stick.centre().y}));
  Play(30);
  EXPECT_NEAR(Input::GetAxisRaw(driver_input::kSteering), 1, 0.05f);
  EXPECT_NEAR(Input::GetAxisRaw(driver_input::kThrottle), 0, 0.05f);
  EXPECT_GT(std::fmod(Yaw() - yaw + 360.0f, 360.0f), 20);
  controls_.Gather(Press(false, {stick.x1 + 80, stick.centre().y}));
  Play(1);
  EXPECT_EQ(Input::GetAxisRaw(driver_input::kSteering), 0);

  // The follow camera went along: behind the tail and above, turned with it.
  Transform* camera = Object("Players/Helicopter/HeliCamera")->transform();
  ASSERT_TRUE(camera->gameObject()->activeInHierarchy());
  const Vector3 offset = camera->position() - heli_->transform()->position();
  EXPECT_NEAR(offset.y, 6, 0.01f);
  EXPECT_LT(Vector3::Dot(offset, heli_->transform()->forward()), -15);
  EXPECT_NEAR(camera->eulerAngles().y, Yaw(), 0.01f);

  // Descend held: down again.
  const float before = heli_->altitude;
  controls_.Gather(Press(true, descend.centre()));
  Play(30);
  EXPECT_EQ(Input::GetAxisRaw(driver_input::kLift), -1);
  EXPECT_LT(heli_->altitude, before - 1);
}

// A press that begins beside the controls and slides onto the stick steers
// by it only while over it; a press on the empty screen does nothing.
TEST_F(HeliHud, OnlyAPressThatBeganOnTheStickStaysWithIt) {
  const Rect stick = OnWindow("Canvas/Controls/HeliControls/Joystick");
  controls_.Gather(Press(true, {400, 300}));
  Play(1);
  EXPECT_EQ(Input::GetAxisRaw(driver_input::kThrottle), 0);
  controls_.Gather(Motion({stick.centre().x, stick.y0 + 1}));
  Play(1);
  EXPECT_NEAR(Input::GetAxisRaw(driver_input::kThrottle), 1, 0.05f);
  controls_.Gather(Motion({stick.centre().x, stick.y0 - 60}));
  Play(1);
  EXPECT_EQ(Input::GetAxisRaw(driver_input::kThrottle), 0);
}

// A script played in the window sets the driver's and the walker's axes
// itself; the viewer's controls feed an axis only when a person changes it,
// and letting go (or an ad covering the game) returns only the axes they
// fed to rest.
class ScriptedAxes : public test::EngineTest {
 protected:
  ScriptedAxes() { input = engine.AddModule(std::make_unique<InputSystem>(engine)); }
  static SDL_Event Key(bool down, SDL_Keycode key) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    return e;
  }
  void Flush() {
    UiLayout layout = LayOut(engine, kWindow);
    driver.Flush(*input, layout);
    walker.Flush(*input, layout);
    Frames(1);
  }
  InputSystem* input = nullptr;
  DriverControls driver;
  OnFootControls walker;
};

TEST_F(ScriptedAxes, StandUntilAPersonTouchesTheirControl) {
  input->SetAxis(driver_input::kThrottle, 1);  // throttle 1
  input->SetAxis(driver_input::kLift, -0.5f);  // lift -0.5
  input->SetAxis("Move Y", 1);                 // axis "Move Y" 1
  Flush();
  Flush();
  EXPECT_EQ(Input::GetAxisRaw(driver_input::kThrottle), 1);
  EXPECT_EQ(Input::GetAxisRaw(driver_input::kLift), -0.5f);
  EXPECT_EQ(Input::GetAxisRaw("Move Y"), 1);

  // S held reverses; let go, the throttle is the person's: at rest.
  driver.Gather(Key(true, SDLK_s));
  Flush();
  EXPECT_EQ(Input::GetAxisRaw(driver_input::kThrottle), -1);
  driver.Gather(Key(false, SDLK_s));
  Flush();
  EXPECT_EQ(Input::GetAxisRaw(driver_input::kThrottle), 0);
  EXPECT_EQ(Input::GetAxisRaw(driver_input::kLift), -0.5f);

  // An ad covers the game: what the viewer fed goes to rest, the rest stays.
  driver.Gather(Key(true, SDLK_d));
  Flush();
  EXPECT_EQ(Input::GetAxisRaw(driver_input::kSteering), 1);
  driver.ReleaseAll(*input);
  walker.ReleaseAll(*input);
  Frames(1);
  EXPECT_EQ(Input::GetAxisRaw(driver_input::kSteering), 0);
  EXPECT_EQ(Input::GetAxisRaw(driver_input::kLift), -0.5f);
  EXPECT_EQ(Input::GetAxisRaw("Move Y"), 1);
}

}  // namespace
}  // namespace cm::viewer
