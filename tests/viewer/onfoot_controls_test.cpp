// The on-foot mouse look, the on-screen stick and the HUD's on-foot
// controls: window pixels into the axes, keys and buttons the on-foot
// input reads.
#include <gtest/gtest.h>

#include <cmath>

#include "engine_test_support.h"
#include "platform/gameobject.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "viewer_onfoot.h"

namespace cm::viewer {
namespace {

TEST(OnFootControls, MouseMovementTurnsRightAndUpPositive) {
  struct Case {
    Vector2 delta;  // window pixels, y down
    Vector2 look;
  };
  const float k = kLookUnitsPerPixel;
  for (const Case& c :
       {Case{{0, 0}, {0, 0}}, Case{{10, 0}, {10 * k, 0}}, Case{{-4, 0}, {-4 * k, 0}},
        Case{{0, -20}, {0, 20 * k}}, Case{{0, 30}, {0, -30 * k}}, Case{{3, -7}, {3 * k, 7 * k}}}) {
    Vector2 look = MouseLook(c.delta);
    EXPECT_FLOAT_EQ(look.x, c.look.x) << c.delta.x << "," << c.delta.y;
    EXPECT_FLOAT_EQ(look.y, c.look.y) << c.delta.x << "," << c.delta.y;
  }
}

TEST(OnFootControls, StickDragWalksByDistanceFromItsMiddle) {
  const Rect stick{100, 400, 200, 500};  // window pixels: centre (150, 450), radius 50
  struct Case {
    const char* what;
    Vector2 point;
    Vector2 move;
  };
  const float d = 1 / std::sqrt(2.0f);
  for (const Case& c : {
           Case{"middle: standing", {150, 450}, {0, 0}},
           Case{"top edge: full forward", {150, 400}, {0, 1}},
           Case{"bottom edge: full back", {150, 500}, {0, -1}},
           Case{"halfway right", {175, 450}, {0.5f, 0}},
           Case{"left edge", {100, 450}, {-1, 0}},
           Case{"dragged far above: still full forward", {150, 100}, {0, 1}},
           Case{"corner: diagonal, no faster than straight", {200, 400}, {d, d}},
           Case{"far down-left: clamped to the rim", {0, 600}, {-d, -d}},
       }) {
    Vector2 move = StickMove(stick, c.point);
    EXPECT_NEAR(move.x, c.move.x, 1e-5f) << c.what;
    EXPECT_NEAR(move.y, c.move.y, 1e-5f) << c.what;
  }
  Vector2 none = StickMove(Rect{10, 10, 10, 10}, {12, 8});  // a stick of no size moves nothing
  EXPECT_EQ(none.x, 0);
  EXPECT_EQ(none.y, 0);
}

// The controls on a HUD: the on-foot stick walks only when the press began on
// it (not on the helicopter's stick of the same name), and a captured mouse
// turns the view by its relative movement and leaves the stick alone.
class OnFootHudTest : public test::EngineTest {
 protected:
  OnFootHudTest() {
    RegisterUiTypes();
    input = engine.AddModule(std::make_unique<InputSystem>(engine));
    GameObject* canvas = engine.CreateGameObject("Canvas");
    canvas->AddComponent<Canvas>();
    Stick("OnFootControls", canvas, {-300, -200});
    Stick("HeliControls", canvas, {300, -200});
  }
  void Stick(const char* group, GameObject* canvas, Vector2 at) {
    GameObject* g = engine.CreateGameObject(group, canvas->transform());
    GameObject* o = engine.CreateGameObject("Joystick", g->transform());
    o->transform()->setLocalPosition({at.x, at.y, 0});
    o->AddComponent<Image>()->size = {100, 100};
  }
  static SDL_Event Button(bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
  }
  static SDL_Event Motion(int x, int y, int dx, int dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    return e;
  }
  // Feeds what was gathered and plays a frame; the move and look axes then.
  Vector2 Move() {
    controls.Flush(*input, LayOut(engine, {800, 600}));
    Frames(1);
    return {Input::GetAxisRaw("Move X"), Input::GetAxisRaw("Move Y")};
  }
  InputSystem* input = nullptr;
  OnFootControls controls;
};

TEST_F(OnFootHudTest, TheStickWalksWhileHeldAndOnlyTheOnFootOne) {
  // The on-foot stick's middle is at window (100, 500), its radius 50.
  controls.Gather(Button(true, 100, 450), false);  // its top edge
  EXPECT_NEAR(Move().y, 1, 1e-4f);
  EXPECT_TRUE(controls.holdingStick());
  controls.Gather(Motion(300, 500, 200, 50), false);  // dragged far right: still held
  Vector2 right = Move();
  EXPECT_NEAR(right.x, 1, 1e-4f);
  EXPECT_NEAR(right.y, 0, 1e-4f);
  controls.Gather(Button(false, 300, 500), false);
  EXPECT_EQ(Move().x, 0);

  controls.Gather(Button(true, 700, 450), false);  // the helicopter's stick
  Vector2 heli = Move();
  EXPECT_EQ(heli.x, 0);
  EXPECT_EQ(heli.y, 0);
  EXPECT_FALSE(controls.holdingStick());
  controls.Gather(Button(false, 700, 450), false);

  // Captured: a press on the stick is a shot, not a walk; movement looks.
  controls.Gather(Button(true, 100, 450), true);
  controls.Gather(Motion(400, 300, 12, -5), true);
  controls.Gather(Motion(400, 300, 8, 0), true);
  EXPECT_EQ(Move().y, 0);
  // Read in the frame they were fed for: per-frame deltas.
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Mouse X"), 20 * kLookUnitsPerPixel);
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Mouse Y"), 5 * kLookUnitsPerPixel);
  EXPECT_EQ(Move().x, 0);
  EXPECT_EQ(Input::GetAxisRaw("Mouse X"), 0) << "a still mouse turns nothing";
  EXPECT_TRUE(logLines.empty()) << "every axis fed is known";
}

// The HUD's on-foot controls by name: held, each holds
// its key (Fire the game's mouse 0) until the button is let go; a press on
// a HUD button (a weapon) holds nothing and is no shot, one on the world is.
class OnFootHudControlsTest : public OnFootHudTest {
 protected:
  OnFootHudControlsTest() {
    GameObject* group = engine.Find("Canvas/OnFootControls");
    GameObject* shooting = engine.CreateGameObject("ShootingUI", group->transform());
    Control("Fire", shooting, {150, 100});
    Control("Reload", shooting, {250, 100})->AddComponent<Image>()->size = {80, 50};
    Control("Grenade", shooting, {150, 0});
    Control("Order", group, {-300, -40});
    GameObject* pistol = Control("Pistol", shooting, {20, 150});
    pistol->AddComponent<cm::Button>();
  }
  // An image of 60 x 40 at `at` (canvas units, y up), with a label on it
  // that takes no hits for Reload.
  GameObject* Control(const char* name, GameObject* parent, Vector2 at) {
    GameObject* o = engine.CreateGameObject(name, parent->transform());
    o->transform()->setLocalPosition({at.x, at.y, 0});
    if (std::string_view(name) != "Reload") {
      o->AddComponent<Image>()->size = {60, 40};
    } else {
      GameObject* label = engine.CreateGameObject("Label", o->transform());
      auto* text = label->AddComponent<Text>();
      text->size = {80, 50};
      text->text = "Reload";
    }
    return o;
  }
  static SDL_Event At(bool down, Vector2 canvas) {  // the 800 x 600 window
    return Button(down, int(canvas.x + 400), int(300 - canvas.y));
  }
};

TEST_F(OnFootHudControlsTest, EachControlHoldsItsKeyWhileHeld) {
  struct Case {
    const char* what;
    Vector2 at;            // canvas units
    const char* key;       // held for the game, or null
    bool mouse0;           // the game's fire button held by the control
    bool keepsLeftButton;  // the viewer must not hand the press on as mouse 0
  };
  for (const Case& c : {
           Case{"Fire: the fire button, held", {160, 95}, nullptr, true, false},
           Case{"Reload, on its label", {250, 100}, "r", false, true},
           Case{"Grenade", {150, 0}, "g", false, true},
           Case{"Order", {-300, -40}, "t", false, true},
           Case{"a weapon button: no key, no shot", {20, 150}, nullptr, false, true},
           Case{"the world: the viewer's mouse 0 fires", {0, -100}, nullptr, false, false},
       }) {
    SCOPED_TRACE(c.what);
    controls.Gather(At(true, c.at), false);
    Move();
    EXPECT_EQ(Input::GetMouseButton(0), c.mouse0);
    if (c.key) {
      EXPECT_TRUE(Input::GetKey(c.key));
    }
    EXPECT_EQ(controls.keepsLeftButton(), c.keepsLeftButton);
    EXPECT_FALSE(controls.holdingStick());
    Move();  // still held the next frame
    if (c.key) {
      EXPECT_TRUE(Input::GetKey(c.key));
    }
    EXPECT_EQ(Input::GetMouseButton(0), c.mouse0);
    controls.Gather(At(false, c.at), false);
    Move();
    EXPECT_FALSE(Input::GetMouseButton(0));
    for (const char* k : {"r", "g", "t"}) EXPECT_FALSE(Input::GetKey(k)) << k;
    EXPECT_FALSE(controls.keepsLeftButton());
  }
  // Let go of everything at once (an ad covers the game) while Grenade is held.
  controls.Gather(At(true, {150, 0}), false);
  Move();
  controls.ReleaseAll(*input);
  Frames(1);
  EXPECT_FALSE(Input::GetKey("g"));
}

}  // namespace
}  // namespace cm::viewer
