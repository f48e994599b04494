// The on-foot camera rig: following the player in first person, standing
// still while paused, entering third person on a toggle press with its
// zoom kept within limits, the landing dip and its gun dip, ClampAngle.
#include <memory>

#include "core/fps_rig.h"
#include "engine_test_support.h"
#include "packages/onfoot/onfoot.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "vehicles/CameraControl.h"

namespace cm::test {
namespace {

class CameraControlTest : public EngineTest {
 protected:
  CameraControlTest() {
    RegisterOnFootTypes();
    // The instance is static and would carry over from one test to the next, so it is reset both
    // before the setup and in the destructor.
    GameController::instance.reset();
    engine.AddModule(std::make_unique<PhysicsWorld>(engine));
    input = engine.AddModule(std::make_unique<InputSystem>(engine));
    player = engine.CreateGameObject("Player");
    // Kept inactive while the components are added, so that they wake together and find one
    // another.
    player->SetActive(false);
    player->transform()->setPosition({3, 0, 4});
    auto* body = player->AddComponent<Rigidbody>();
    // A kinematic body is not moved by gravity or collisions, so the player stays where a test
    // puts it.
    body->isKinematic = true;
    keys = player->AddComponent<InputControl>();
    // The tests write the key fields by hand, and reading devices would overwrite them.
    keys->readDevices = false;
    walker = player->AddComponent<FPSWalker>();
    aim = player->AddComponent<Ironsights>();
    fps = player->AddComponent<FPSPlayer>();
    player->SetActive(true);
    rig = MakeFpsRig(engine, player);
    auto* look = rig->transform()->parent()->gameObject()->AddComponent<SmoothMouseLook>();
    look->input = keys;
    rig->LookComponent = look;  // added after the rig woke
    // The player stands at height 0, so this puts the expected eye height at 1.6 in the
    // first-person test.
    rig->dampOriginY = 1.6f;
  }
  ~CameraControlTest() override { GameController::instance.reset(); }

  InputSystem* input = nullptr;
  GameObject* player = nullptr;
  InputControl* keys = nullptr;
  FPSWalker* walker = nullptr;
  Ironsights* aim = nullptr;
  FPSPlayer* fps = nullptr;
  CameraControl* rig = nullptr;
};

TEST_F(CameraControlTest, FirstPersonFollowsTheHeadAndStandsStillWhilePaused) {
  // The camera approaches its place gradually, so it gets time to settle before its position is
  // recorded.
  Frames(120);
  Vector3 eye = rig->transform()->position();
  EXPECT_LT(Vector3::Distance(eye, {3, 1.6f, 4}), 0.01f);
  // Moves the player while the camera stands still, so that a rig that ignores the pause would
  // visibly leave the recorded position.
  player->transform()->setPosition({3, 0, 9});
  engine.SetTimeScale(0);
  Frames(30);
  EXPECT_LT(Vector3::Distance(rig->transform()->position(), eye), 1e-4f) << "paused";
  engine.SetTimeScale(1);
  Frames(120);
  EXPECT_LT(Vector3::Distance(rig->transform()->position(), {3, 1.6f, 9}), 0.01f);
}

TEST_F(CameraControlTest, ATogglePressEntersThirdPersonAndTheZoomStaysWithinItsLimits) {
  Frames(70);
  keys->toggleCameraPress = keys->toggleCameraHold = true;
  Frames(1);
  // With device reading off nothing else releases the key, and a press left set could toggle the
  // view again on the next frame.
  keys->toggleCameraPress = keys->toggleCameraHold = false;
  EXPECT_TRUE(rig->thirdPersonActive);
  Frames(1);
  EXPECT_TRUE(rig->tpState);
  EXPECT_FLOAT_EQ(rig->zoomDistance, rig->maxZoom * 0.5f);
  // Negative scroll runs first and positive last, and positive scroll brings the camera closer.
  // The final distance is therefore the minimum exactly.
  for (float scroll : {-10.0f, 10.0f}) {
    for (int i = 0; i < 20; ++i) {
      input->SetAxis("Mouse ScrollWheel", scroll);
      Frames(1);
    }
    EXPECT_GE(rig->zoomDistance, rig->minZoom);
    EXPECT_LE(rig->zoomDistance, rig->maxZoom);
  }
  EXPECT_FLOAT_EQ(rig->zoomDistance, rig->minZoom);
}

TEST_F(CameraControlTest, TheGunDipsHalfAsFarThroughTheSights) {
  for (bool zoomed : {false, true}) {
    SCOPED_TRACE(zoomed);
    Frames(60);              // on the ground, no dip running
    // The rig is already on the ground, so clearing this flag makes it see a new touchdown on the
    // next frame and start another dip.
    rig->landState = false;  // touch down again: a new dip
    keys->zoomHold = zoomed;
    // Stops partway through the dip, while the value is still below zero. At zero the ratio check
    // would pass with either divisor.
    Frames(6);
    ASSERT_LT(rig->landValue, 0);
    // 192 is twice 96, so the same dip moves the gun half as far: a value of -9.6 gives -0.1 from
    // the hip and -0.05 through the sights.
    EXPECT_FLOAT_EQ(rig->gunDown, rig->landValue / (zoomed ? 192.0f : 96.0f));
    Frames(30);
    EXPECT_FLOAT_EQ(rig->landValue, 0) << "the dip lasts landTime";
  }
}

TEST_F(CameraControlTest, ClampAngleKeepsTheSignOfTheRemainder) {
  struct Case {
    float angle, min, max, result;
  };
  // Whole turns are removed before clamping and the sign is kept: 725 becomes 5, and -370 becomes
  // -10 rather than 350. The sign matters for -30, which clamps to -25; as 330 it would end up at
  // 85.
  const Case cases[] = {{370, -360, 360, 10},
                        {-370, -360, 360, -10},
                        {100, -25, 85, 85},
                        {-30, -25, 85, -25},
                        {725, -25, 85, 5}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(CameraControl::ClampAngle(c.angle, c.min, c.max), c.result) << c.angle;
}

}  // namespace
}  // namespace cm::test
