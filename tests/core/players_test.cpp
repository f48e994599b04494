// Player modes: switching slots leaves exactly one player and its controls
// active, places the new player (in the on-foot slot, the first thing of
// its group), points the minimap and the cameras at it, records the slot,
// and refuses numbers that are no slot. The on-foot player reads the level
// and reports its death into the level flow.
#include <memory>
#include <string>
#include <vector>

#include "core/FPSDeathReport.h"
#include "core/Game.h"
#include "core/GeneralController.h"
#include "core/PlayerController.h"
#include "core/PlayerTypes.h"
#include "core/Timer.h"
#include "game_scene_fixture.h"
#include "packages/minimap/minimap.h"
#include "packages/onfoot/onfoot.h"
#include "packages/packages.h"
#include "packages/vehicle_cameras/vehicle_cameras.h"
#include "platform/store.h"

namespace cm::test {
namespace {

// Indexed by slot number, so the order has to follow the numbering the cases use, with 2 as the
// on-foot slot.
const char* const kSlotNames[] = {"Bike", "Car", "OnFoot", "HeliCopter"};

// A gameplay scene cut down to what switching touches. Every slot starts
// active, and so does the on-foot rig, until the first switch.
class PlayersTest : public GameSceneTest {
 protected:
  // Builds and wires all the objects first, then wakes the scene and runs one frame. Each test
  // therefore begins in a running scene where no switch has been made yet.
  PlayersTest() {
    RegisterPackageTypes();
    RegisterUiTypes();
    RegisterPlayerTypes();
    BeginScene({.playerController = true});

    map = Child("MinimapCamera", root)->AddComponent<Minimap>();
    general->minimap = map;

    mainCam = Child("MainCam", root);
    // Both vehicle cameras sit on the one MainCam object. Which of them is on shows in the
    // component's enabled flag, while the object's active flag says whether either can run at all.
    bikeCamera = mainCam->AddComponent<BikeCamera>();
    carCamera = mainCam->AddComponent<VehicleCameraController>();
    heliCam = Child("HeliCam", root);
    playerController->MainCam = mainCam;
    playerController->FollowTargetCam = heliCam;

    AddPlayerSlots(kEverySlot, /*withControls=*/true);
    // The on-foot rig stands apart from the slot's object; the slot's group
    // switches it.
    onFootPlayer = Child("FPSController", root);
    onFootCamera = Child("FPSCamera", root);
    group = Slot(2).Player->AddComponent<FPSThings>();
    // The order matters: the first entry is the one a switch places and makes the current player,
    // so the rig's camera must stay behind the player.
    group->FpsAllThings = {onFootPlayer, onFootCamera};

    spawn = engine.CreateGameObject("Spawn")->transform();
    // Both the position and the turn differ from the identity, so a switch that skipped either one
    // would show in the comparisons.
    spawn->setPosition({12, 0.5f, -3});
    spawn->setRotation(Quaternion::Euler(0, 135, 0));

    // Adds one entry per notification, so the size of lookAtTargets counts the switches that got
    // this far. The flag is overwritten each time and tells only about the latest one, measured
    // against spawn even if the switch was given another transform.
    playerController->LookAtTargetSetting.AddListener([this](float) {
      GameObject* active = playerController->currentActivePlayer.get();
      lookAtTargets.push_back(active);
      // Handlers see the player already placed.
      placedWhenNotified = active && active->transform()->position() == spawn->position();
    });
    WakeScene();
    Frames(1);
  }
  // The hooks are static and would outlive the fixture, so they are cleared to keep one test's
  // hooks from reaching the next.
  ~PlayersTest() override { FPSPlayer::hooks = {}; }

  const AllPlayers& Slot(int i) const { return playerController->players[size_t(i)]; }

  // Which slots have their player and their controls active.
  std::vector<int> ActiveSlots() const {
    // A slot is listed by its player's state, and a disagreement with its controls is reported as
    // a failure without stopping the loop. For slot 2 this reads the slot's own object, not the
    // rig, so tests check the rig separately.
    std::vector<int> out;
    for (int i = 0; i < 4; ++i) {
      bool player = Slot(i).Player->activeSelf();
      bool controls = Slot(i).Controls->activeSelf();
      EXPECT_EQ(player, controls) << "slot " << i;
      if (player) out.push_back(i);
    }
    return out;
  }

  Minimap* map = nullptr;
  GameObject* mainCam = nullptr;
  BikeCamera* bikeCamera = nullptr;
  VehicleCameraController* carCamera = nullptr;
  GameObject* heliCam = nullptr;
  GameObject* onFootPlayer = nullptr;
  GameObject* onFootCamera = nullptr;
  FPSThings* group = nullptr;
  Transform* spawn = nullptr;
  std::vector<GameObject*> lookAtTargets;
  bool placedWhenNotified = false;
};

TEST_F(PlayersTest, EachSlotGetsItsPlayerControlsAndCameras) {
  struct Case {
    // The slot activated just before the one under test. It differs from the target in each row,
    // so the cameras and players have to change: in the last row slot 3 has turned MainCam off,
    // and slot 0 must bring it back.
    int from;
    int slot;
    bool bikeCameraOn;
    bool carCameraOn;
    bool heliCamActive;
    bool mainCamActive;
  };
  const Case cases[] = {
      {1, 0, true, false, false, true},    // motorbike
      {0, 1, false, true, false, true},    // car
      {1, 2, false, false, false, false},  // on foot
      {2, 3, false, false, true, false},   // helicopter
      {3, 0, true, false, false, true},    // back from the helicopter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("to ") + kSlotNames[c.slot]);
    playerController->ActivateSelectedPlayer(c.from, spawn);
    playerController->ActivateSelectedPlayer(c.slot, spawn);

    EXPECT_EQ(ActiveSlots(), std::vector<int>{c.slot});
    EXPECT_EQ(general->selected_player, c.slot);
    EXPECT_EQ(bikeCamera->enabled(), c.bikeCameraOn);
    EXPECT_EQ(carCamera->enabled(), c.carCameraOn);
    EXPECT_EQ(heliCam->activeSelf(), c.heliCamActive);
    EXPECT_EQ(mainCam->activeSelf(), c.mainCamActive);

    // On foot, the object that is placed and followed is the rig's player from the group; in the
    // other slots it is the slot's own Player.
    GameObject* placed = c.slot == 2 ? onFootPlayer : Slot(c.slot).Player.get();
    EXPECT_EQ(playerController->currentActivePlayer.get(), placed);
    EXPECT_EQ(map->target.get(), placed->transform());
    EXPECT_EQ(placed->transform()->position(), spawn->position());
    // Turns are compared by angle because rounding, or a quaternion with all its signs flipped,
    // can describe the same turn with different components.
    EXPECT_LT(Quaternion::Angle(placed->transform()->rotation(), spawn->rotation()), 0.01f);
  }
  // Ten valid switches, two per row, must leave the log empty; a refused number or a missing
  // position would have added a line.
  EXPECT_TRUE(logLines.empty());
}

TEST_F(PlayersTest, FromTheCarToOnFootSwitchesTheWholeGroup) {
  playerController->ActivateSelectedPlayer(1, spawn);
  // The rig starts active, so it has to be seen off here for the later checks to prove that the
  // on-foot switch turned it on.
  EXPECT_FALSE(onFootPlayer->activeSelf());
  EXPECT_FALSE(onFootCamera->activeSelf());
  Transform* elsewhere = engine.CreateGameObject("Roof")->transform();
  elsewhere->setPosition({-40, 20, 8});
  elsewhere->setRotation(Quaternion::Euler(0, -90, 0));
  Vector3 slotObjectWas = Slot(2).Player->transform()->position();

  playerController->ActivateSelectedPlayer(2, elsewhere);

  EXPECT_FALSE(Slot(1).Player->activeSelf());
  EXPECT_FALSE(Slot(1).Controls->activeSelf());
  EXPECT_TRUE(onFootPlayer->activeSelf());
  EXPECT_TRUE(onFootCamera->activeSelf());
  EXPECT_TRUE(Slot(2).Controls->activeSelf());
  EXPECT_EQ(onFootPlayer->transform()->position(), (Vector3{-40, 20, 8}));
  EXPECT_LT(Quaternion::Angle(onFootPlayer->transform()->rotation(), elsewhere->rotation()), 0.01f);
  EXPECT_EQ(Slot(2).Player->transform()->position(), slotObjectWas);  // only the rig is placed
  EXPECT_FALSE(mainCam->activeSelf());
  EXPECT_EQ(map->target.get(), onFootPlayer->transform());

  // Leaving the on-foot slot switches the group off again.
  playerController->ActivateSelectedPlayer(0, spawn);
  EXPECT_FALSE(onFootPlayer->activeSelf());
  EXPECT_FALSE(onFootCamera->activeSelf());
}

TEST_F(PlayersTest, SwitchingToTheActiveSlotPlacesAgainAndNotifiesAgain) {
  playerController->ActivateSelectedPlayer(1, spawn);
  EXPECT_TRUE(placedWhenNotified);
  // Without this move the player would already stand at spawn, and a second call that returned
  // early for the same slot would go unnoticed.
  Slot(1).Player->transform()->setPosition({300, 0, 300});  // driven away
  playerController->ActivateSelectedPlayer(1, spawn);
  EXPECT_EQ(Slot(1).Player->transform()->position(), spawn->position());
  // Asserted rather than expected, because the next line reads index 1 and would run past the end
  // of a shorter list.
  ASSERT_EQ(lookAtTargets.size(), 2u);
  EXPECT_EQ(lookAtTargets[1], Slot(1).Player.get());
  EXPECT_TRUE(placedWhenNotified);
  EXPECT_EQ(ActiveSlots(), std::vector<int>{1});
}

TEST_F(PlayersTest, ANumberThatIsNoSlotChangesNothing) {
  playerController->ActivateSelectedPlayer(1, spawn);
  // 4 is the first number past the last slot, 0 to 3 being valid, and -1 is the first below it.
  for (int number : {4, -1, 17}) {
    SCOPED_TRACE(number);
    logLines.clear();
    playerController->ActivateSelectedPlayer(number, spawn);
    EXPECT_TRUE(Logged("no player slot " + std::to_string(number)));
    EXPECT_EQ(general->selected_player, 1);
    EXPECT_EQ(ActiveSlots(), std::vector<int>{1});
    EXPECT_TRUE(carCamera->enabled());
    EXPECT_TRUE(mainCam->activeSelf());
    // The single entry comes from the switch to slot 1 before the loop, so a refused number must
    // not notify the listeners either.
    EXPECT_EQ(lookAtTargets.size(), 1u);
  }
}

TEST_F(PlayersTest, AnOnFootSlotWithoutItsGroupPlacesTheSlotsOwnPlayer) {
  Destroy(group);
  // Lets the removal take effect before the switch looks for the group.
  Frames(1);
  playerController->ActivateSelectedPlayer(2, spawn);
  EXPECT_TRUE(Logged("has no FPSThings"));
  EXPECT_EQ(playerController->currentActivePlayer.get(), Slot(2).Player.get());
  EXPECT_EQ(Slot(2).Player->transform()->position(), spawn->position());
  EXPECT_EQ(ActiveSlots(), std::vector<int>{2});
}

TEST_F(PlayersTest, MissingPositionKeepsThePlayerWhereItIsButStillSwitches) {
  // A recognisable position, so that a reset to the origin would not pass for staying put.
  Slot(0).Player->transform()->setPosition({1, 2, 3});
  playerController->ActivateSelectedPlayer(0, nullptr);
  EXPECT_TRUE(Logged("no position given for slot 0"));
  EXPECT_EQ(Slot(0).Player->transform()->position(), (Vector3{1, 2, 3}));
  EXPECT_EQ(ActiveSlots(), std::vector<int>{0});
  EXPECT_TRUE(bikeCamera->enabled());
}

// --- the on-foot player in the level flow ---------------------------------------

TEST_F(PlayersTest, TheOnFootPlayerStartsStrongerOnTheLastLevel) {
  for (int level : {8, 9}) {
    SCOPED_TRACE(level);
    general->selected_level = level;
    // A new player is made for each level after selected_level is set, because the hit points are
    // settled as the component starts up. Level 8 keeps the default and level 9, the last of the
    // ten, gives 160.
    auto* player = engine.CreateGameObject("FPSController")->AddComponent<FPSPlayer>();
    Frames(1);
    EXPECT_FLOAT_EQ(player->hitPoints, level == 9 ? 160.f : FPSPlayer::kDefaultHitPoints);
  }
}

TEST_F(PlayersTest, DyingOnFootEndsTheLevelForTheOnFootSlot) {
  // The level flow's side: the general controller with what losing uses.
  auto* level = engine.CreateGameObject("LevelModel")->AddComponent<LevelModel>();
  game->model->level = level;
  general->timer = engine.CreateGameObject("Timer")->AddComponent<Timer>();
  GameObject* deathEffect = engine.CreateGameObject("FPSDeathEffect");
  deathEffect->SetActive(false);
  general->FPSDeathEffect = deathEffect;
  game->controller->general =
      engine.CreateGameObject("GeneralController")->AddComponent<GeneralController>();
  Frames(1);

  // The component joins the rig's player, the object the switch places at spawn, which is why the
  // death effect is later expected there.
  auto* player = onFootPlayer->AddComponent<FPSPlayer>();
  playerController->ActivateSelectedPlayer(2, spawn);
  Frames(1);
  // The two hits bracket the moment of death: 99 leaves the player alive, and 5 more, 104 in all,
  // uses up the starting hit points.
  player->ApplyDamage(99);
  EXPECT_FALSE(general->isFPSDeath);
  EXPECT_FALSE(general->isGameOver);

  player->ApplyDamage(5);
  EXPECT_TRUE(general->isFPSDeath);
  EXPECT_TRUE(general->isGameOver);
  EXPECT_TRUE(deathEffect->activeSelf());
  EXPECT_EQ(deathEffect->transform()->position(), spawn->position());
  // The slot recorded by the switch is the one the lost level takes away.
  EXPECT_FALSE(Slot(2).Player->activeSelf());
  // The rig is not a child of the slot's object, so it goes off only if taking the slot away also
  // switches the group.
  EXPECT_FALSE(onFootPlayer->activeSelf());
}

TEST_F(PlayersTest, DyingOutsideAGameplaySceneIsOnlyLogged) {
  Destroy(FindObjectOfType<Game>()->gameObject());
  Frames(1);
  auto* player = engine.CreateGameObject("FPSController")->AddComponent<FPSPlayer>();
  Frames(1);
  EXPECT_FLOAT_EQ(player->hitPoints, FPSPlayer::kDefaultHitPoints);  // no level to read
  player->ApplyDamage(500);
  // The player still dies when there is no level flow to tell; only the report is replaced by a
  // log line.
  EXPECT_TRUE(player->dead);
  EXPECT_TRUE(Logged("died outside a gameplay scene"));
}

}  // namespace
}  // namespace cm::test
