// The vehicle camera's viewpoints cycled by the camera button, and the
// look-at prop that follows the active player, in the gameplay scene.
#include "core/PlayerController.h"
#include "core/game_scene_fixture.h"
#include "packages/packages.h"
#include "packages/vehicle_cameras/vehicle_cameras.h"
#include "vehicles/CameraController.h"
#include "vehicles/ExtraFeatures.h"
#include "vehicles/LookAtObject.h"
#include "vehicles/VehicleTypes.h"

namespace cm::test {
namespace {

class CameraAngleTest : public GameSceneTest {
 protected:
  CameraAngleTest() {
    RegisterPackageTypes();
    RegisterVehicleTypes();
    // Everything up to WakeScene is put together before the scene wakes, so the components find
    // their references and viewpoints in place.
    BeginScene({.playerController = true});
    AddPlayerSlots(0);
    camera = controllers->gameObject()->AddComponent<CameraController>();
    controllers->camera = camera;
    GameObject* cam = Child("Main Camera", root);
    follow = cam->AddComponent<VehicleCameraController>();
    playerController->MainCam = cam;
    // Slot 0 has three viewpoints, slot 1 two.
    for (int slot : {0, 1}) Viewpoints(slot, slot == 0 ? 3 : 2);
    WakeScene();
  }
  // The viewpoints are children of one "Angles" object in the order they are made, so a
  // viewpoint's sibling index is also its number.
  void Viewpoints(int slot, int count) {
    GameObject* player = playerController->players[size_t(slot)].Player.get();
    GameObject* angles = Child("Angles", player);
    for (int i = 0; i < count; ++i) Child("View" + std::to_string(i), angles);
    player->AddComponent<ExtraFeatures>()->CameraAngle = angles;
  }
  // Gives the number of the viewpoint that the camera follows, or -1 while it has no target.
  int ViewIndex() const {
    Transform* t = follow->target.get();
    return t ? t->GetSiblingIndex() : -1;
  }
  CameraController* camera = nullptr;
  VehicleCameraController* follow = nullptr;
};

TEST_F(CameraAngleTest, PressesCycleTheViewpointsAndOnlyTheChaseViewFollowsVelocity) {
  // The count goes up before it is used, so the first press shows view 1. With three viewpoints
  // the counts 1, 2, 3 and 4 give 1, 2, 0 and 1.
  const int wanted[] = {1, 2, 0, 1};
  for (int want : wanted) {
    camera->changeCameraAngle();
    EXPECT_EQ(ViewIndex(), want);
    EXPECT_EQ(follow->followVelocity, want == 0);
  }
  // The stored count is not wrapped: it holds the number of presses, and the remainder is taken
  // only to pick a view.
  EXPECT_EQ(general->camera_no, 4);
  EXPECT_TRUE(Logged("1"));
}

TEST_F(CameraAngleTest, TheCountRunsOnAcrossVehicles) {
  camera->changeCameraAngle();   // 1 on the bike
  camera->changeCameraAngle();   // 2
  general->selected_player = 1;  // the car: two viewpoints
  camera->changeCameraAngle();   // camera_no 3 -> 3 % 2 = 1
  EXPECT_EQ(ViewIndex(), 1);
  // Two steps up from the viewpoint, past "Angles", is the vehicle. This shows that the view
  // belongs to the car and not to the bike, which also has a view 1.
  EXPECT_EQ(follow->target->parent()->parent()->gameObject(),
            playerController->players[1].Player.get());
  camera->changeCameraAngle(0);
  EXPECT_EQ(ViewIndex(), 0);
  EXPECT_EQ(general->camera_no, 3) << "a direct choice does not count";
}

TEST_F(CameraAngleTest, AVehicleWithoutViewpointsIsAnErrorNotACrash) {
  general->selected_player = 2;
  camera->changeCameraAngle();
  EXPECT_TRUE(Logged("has no ExtraFeatures with CameraAngle viewpoints"));
  // The failed press must not count, or the next vehicle would start at a shifted view.
  EXPECT_EQ(general->camera_no, 0);
  // Switched off first, so that the check shows the call turning it back on.
  follow->setEnabled(false);
  camera->ActivateCameraController();
  EXPECT_TRUE(follow->enabled());
}

TEST_F(CameraAngleTest, TheLookAtPropTurnsToTheActivePlayerAfterEverySwitch) {
  GameObject* sign = Child("Sign", root, false);
  sign->transform()->setPosition({0, 0, 0});
  sign->AddComponent<LookAtObject>();
  sign->SetActive(true);
  sign->SetActive(false);
  sign->SetActive(true);  // subscribed twice: the same target either way
  GameObject* spot = Child("Spot", root);
  spot->transform()->setPosition({10, 0, 0});
  // Moves the player to the spot at x = 10. Seen from the sign at the origin that is straight
  // along +X, the direction compared below.
  playerController->ActivateSelectedPlayer(1, spot->transform());
  // The sign turns during a frame, not inside the switch itself.
  Frames(1);
  auto* look = sign->GetComponent<LookAtObject>();
  EXPECT_EQ(look->target.get(), playerController->players[1].Player->transform());
  EXPECT_NEAR(Vector3::Angle(sign->transform()->forward(), Vector3::right()), 0, 0.1f);
}

}  // namespace
}  // namespace cm::test
