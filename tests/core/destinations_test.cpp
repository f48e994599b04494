// Destinations: the start actions when a destination becomes current and
// the completion actions, with their delays in game time.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/DestinationInfo.h"
#include "core/Game.h"
#include "core/GameController.h"
#include "core/LevelTypes.h"
#include "core/LevelView.h"
#include "core/LevelsUIManager.h"
#include "core/PlayerController.h"
#include "core/SavedKeys.h"
#include "fps_rig.h"
#include "game_scene_fixture.h"
#include "packages/minimap/minimap.h"
#include "packages/onfoot/onfoot.h"
#include "platform/animation.h"
#include "platform/store.h"
#include "platform/ui.h"

namespace cm {
namespace {

// A gameplay scene with one current level of four destinations, the four
// player slots (slot 2 is the on-foot player with its weapons), the weapon
// interface, the hint and cash boxes, the fade and the eight panels. Each
// test configures a destination, then makes it current with Enter().
class DestinationTest : public test::GameSceneTest {
 protected:
  // The order here matters. The fade controller and the animation system are made before the
  // Animator that uses them, and the whole scene is wired before WakeScene() starts its scripts.
  // The one frame after that lets the scripts settle before a test touches its destination.
  DestinationTest() {
    RegisterLevelTypes();
    BuildFade();

    BeginScene({.levelModel = true, .hintModel = true, .screens = true, .playerController = true});
    general->GamePlayCash = Label("Cash", root);
    general->GamePlayTotalCash = Label("TotalCash", root);
    general->ScreenObjText = Label("Objective", root);
    AddPanels();
    hints->HintBox = Child("HintBox", root, false);
    hints->hintText = Label("HintText", hints->HintBox.get());
    hints->CashBox = Child("CashBox", root, false);
    hints->CashBoxText = Label("CashText", hints->CashBox.get());
    GameObject* fadeObject = Child("Fade", root, false);
    fade = fadeObject->AddComponent<Animator>();
    fade->controller = fadeController.get();
    levelModel->FadeInAndOut = fade;
    general->minimap = Child("Map", root)->AddComponent<Minimap>();

    level = AddLevel("Level0", true);
    // All four points are created inactive, so their start actions do not run while the scene
    // wakes. They run only when Enter() activates a point, which gives a test time to fill in its
    // fields first.
    for (int d = 0; d < 4; ++d)
      points.push_back(AddPoint(level, false)->AddComponent<DestinationInfo>());
    BuildPlayers();

    GameObject* weaponUI = Child("WeaponUI", root);
    weapons = weaponUI->AddComponent<LevelsUIManager>();
    weapons->weaponParent = Child("Buttons", weaponUI)->transform();
    Child("Weapon0", weapons->weaponParent->gameObject())->AddComponent<Button>();

    WakeScene();
    Frames(1);
    engine.SetTimeScale(1);  // the objective panel's "Ok": game time runs
  }

  // Makes a loose object whose transform serves as a target place. The yaw turns it about the
  // vertical axis only, so tests can compare both position and heading.
  Transform* Place(const Vector3& at, float yawDegrees) {
    Transform* t = Loose("Place", true)->transform();
    t->setPosition(at);
    t->setRotation(Quaternion::Euler({0, yawDegrees, 0}));
    return t;
  }

  // Parses a minimal controller with one state and the parameter isAgain, which is given as true
  // here and which TheFadeRunsForItsTime later expects to read as false. A parse problem becomes a
  // test failure instead of passing silently.
  void BuildFade() {
    auto problem = [](std::string field, std::string message) {
      ADD_FAILURE() << field << ": " << message;
    };
    // The fixture keeps ownership of the controller. The Animator receives just the raw pointer,
    // so the controller has to stay alive as long as the scene runs frames.
    fadeController = ParseAnimatorController(
        "Fade", Json::parse(R"({"parameters": {"isAgain": true}, "states": [{"name": "Idle"}]})"),
        problem);
    engine.AddModule(std::make_unique<AnimationSystem>(engine));
  }

  // Builds the slots first, because the on-foot group is attached to the player object of slot 2
  // afterwards. The on-foot player itself is a separate inactive object under the root, and slot 2
  // reaches it through FpsAllThings.
  void BuildPlayers() {
    playerController->MainCam = Child("MainCam", root);
    playerController->FollowTargetCam = Child("FollowCam", root, false);
    playerController->ShootingUI = Child("ShootingUI", root, false);
    AddPlayerSlots(0, /*withControls=*/true);
    // Slot 2: the on-foot group, whose first thing is the on-foot player.
    GameObject* onFoot = Child("OnFootPlayer", root, false);
    auto* fps = onFoot->AddComponent<FPSPlayer>();
    GameObject* arms = Child("Arms", onFoot);
    manager = arms->AddComponent<WeaponManager>();
    // The position in weaponOrder is the package weapon number. Six entries are needed because the
    // highest number used by the weapon cases is 5, for AK_47.
    for (int i = 0; i <= 5; ++i)
      manager->weaponOrder.push_back(Child("W" + std::to_string(i), arms, false));
    fps->weaponManager = manager;
    playerController->players[2].Player->AddComponent<FPSThings>()->FpsAllThings = {onFoot};
    test::MakeFpsRig(engine, onFoot);
  }

  // Makes destination `index` the current one, as the level progression does.
  DestinationInfo& Enter(int index) {
    // The index is set before the activation because the start actions run inside SetActive(true),
    // and the tests read their results straight after Enter() without running a frame. Enter()
    // does not deactivate the previous point. A test that uses the same point again deactivates it
    // first, so that entering is a real activation.
    level->currentDestination = index;
    points[size_t(index)]->gameObject()->SetActive(true);
    return *points[size_t(index)];
  }
  // Positions are compared with a tolerance of a thousandth of a unit, which absorbs float
  // rounding but still tells apart all the places used in these tests.
  bool Near(const Vector3& a, const Vector3& b) const { return Vector3::Distance(a, b) < 1e-3f; }

  std::unique_ptr<AnimatorController> fadeController;
  Animator* fade = nullptr;
  LevelView* level = nullptr;
  std::vector<DestinationInfo*> points;
  WeaponManager* manager = nullptr;
  LevelsUIManager* weapons = nullptr;
};

// --- start actions -------------------------------------------------------------

TEST_F(DestinationTest, StartPublishesCashObjectiveAndTheDoorsOfThisDestinationOnly) {
  // The earned cash has to be set before Enter(), since the text is written when the destination
  // starts. The value 12.5 also shows that the fraction is kept in the label.
  level->EarnedCash = 12.5f;
  DestinationInfo& first = *points[0];
  first.ObjText = "Reach the harbour";
  first.mainDoorPermission = true;
  first.roomDoor2Permission = true;
  first.isDestinationRoom1Open = true;
  first.isDestinationRoom3Open = true;
  Enter(0);
  EXPECT_EQ(general->GamePlayCash->text, "12.5");
  EXPECT_EQ(general->GamePlayTotalCash->text, "0") << "no saved cash yet";
  EXPECT_EQ(general->ScreenObjText->text, "Reach the harbour");
  // The four flags are compared as one list in the order main door, room 1, room 2, room 3. That
  // way the doors without permission are checked as well: main and room 2 were granted, so the
  // list is true, false, true, false.
  EXPECT_EQ((std::vector<bool>{level->isOpenPermissionMainDoor, level->isOpenPermissionRoom1,
                               level->isOpenPermissionRoom2, level->isOpenPermissionRoom3}),
            (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(
      (std::vector<bool>{level->isdoorOpenDestination, level->isroom1doorOpenDestination,
                         level->isroom2doorOpenDestination, level->isroom3doorOpenDestination}),
      (std::vector<bool>{false, true, false, true}));

  // The next destination's keys and doors replace them.
  store->SetInt(keys::Cash, 300);
  // The first destination had main and room 2 permission and rooms 1 and 3 open. Only room 1
  // permission and the main door are set here, so a flag left over from the first destination
  // would show up as an unexpected true below.
  DestinationInfo& second = *points[1];
  second.roomDoor1Permission = true;
  second.isDestinationDoorOpen = true;
  second.ObjText = "Open the gate";
  Enter(1);
  EXPECT_EQ(general->GamePlayTotalCash->text, "300");
  EXPECT_EQ(general->ScreenObjText->text, "Open the gate");
  EXPECT_EQ((std::vector<bool>{level->isOpenPermissionMainDoor, level->isOpenPermissionRoom1,
                               level->isOpenPermissionRoom2, level->isOpenPermissionRoom3}),
            (std::vector<bool>{false, true, false, false}));
  EXPECT_EQ(
      (std::vector<bool>{level->isdoorOpenDestination, level->isroom1doorOpenDestination,
                         level->isroom2doorOpenDestination, level->isroom3doorOpenDestination}),
      (std::vector<bool>{true, false, false, false}));
}

// When the marker shows and the enemies are placed, relative to the player
// switch. A handler of the switch moves the enemy away, so a placement after
// the switch is visible as the enemy standing at its place again.
struct PlacementTimingCase {
  // The index decides the timing. The column placedBeforeSwitch also tells whether the enemy is
  // active and the marker enabled once Enter() returns, so one column drives three of the checks.
  int index;
  bool placedBeforeSwitch;
  bool placedAfterSwitch;
};

class DestinationPlacementTiming : public DestinationTest,
                                   public ::testing::WithParamInterface<PlacementTimingCase> {};

// For index 1 the enemy stands at (5, 0, 7) when the switch happens, the handler moves it to (99,
// 0, 99), and nothing brings it back. For indexes 2 and 3 a second placement returns it. For index
// 0 the enemy is still inactive at the switch and stays away until CheckAvailablilty() is called.
TEST_P(DestinationPlacementTiming, MarkerAndEnemiesFollowTheDestinationIndex) {
  const PlacementTimingCase& c = GetParam();
  const Vector3 away{99, 0, 99};
  GameObject* enemy = Loose("Enemy", false);
  Transform* place = Place({5, 0, 7}, 45);
  DestinationInfo& d = *points[size_t(c.index)];
  auto* marker = d.gameObject()->AddComponent<MinimapMarker>();
  // The marker starts disabled so that finding it enabled later proves the destination turned it
  // on.
  marker->setEnabled(false);
  d.isEnemiesThere = true;
  d.Enemies = {EnemiesToActivate{enemy, place}};
  // The player switch must really take place, because the handler below is called from it. Without
  // a selected player and a new position, the test could not tell a placement before the switch
  // from one after it.
  d.isSelectPlayer = true;
  d.selectedPlayer = SelectPlayer::Car;
  d.NewPlayerPosition = Place({0, 0, 0}, 0);
  bool placedAtSwitch = false;
  // The handler first records whether the enemy is active and in place, then moves it. Reversing
  // the two steps would make placedAtSwitch false in every case.
  playerController->LookAtTargetSetting.AddListener([&](float) {
    placedAtSwitch = enemy->activeSelf() && Near(enemy->transform()->position(), place->position());
    enemy->transform()->setPosition(away);
  });

  Enter(c.index);

  EXPECT_EQ(placedAtSwitch, c.placedBeforeSwitch);
  EXPECT_EQ(Near(enemy->transform()->position(), place->position()), c.placedAfterSwitch);
  EXPECT_EQ(enemy->activeSelf(), c.placedBeforeSwitch);
  EXPECT_EQ(marker->enabled(), c.placedBeforeSwitch);
  if (c.placedAfterSwitch) {
    EXPECT_TRUE(Quaternion::Angle(enemy->transform()->rotation(), place->rotation()) < 0.01f);
  }

  // The opening effects hand over to the first destination when they end.
  d.CheckAvailablilty();
  // These checks hold for all four indexes. For index 0 the call does the first placement, for
  // index 1 it brings the enemy back from where the handler put it, and for 2 and 3 it leaves the
  // result as it was.
  EXPECT_TRUE(enemy->activeSelf());
  EXPECT_TRUE(Near(enemy->transform()->position(), place->position()));
  EXPECT_TRUE(marker->enabled());
  EXPECT_TRUE(marker->iconObject) << "the marker put its icon on the map";
}

INSTANTIATE_TEST_SUITE_P(
    Indexes, DestinationPlacementTiming,
    ::testing::Values(PlacementTimingCase{0, false, false}, PlacementTimingCase{1, true, false},
                      PlacementTimingCase{2, true, true}, PlacementTimingCase{3, true, true}),
    [](const auto& info) { return "index" + std::to_string(info.param.index); });

// The enemy list is filled but its flag is left off. The enemy has to stay inactive at the origin,
// which shows that the flag and not the list decides.
TEST_F(DestinationTest, EnemiesStayWhereTheyAreWithoutIsEnemiesThere) {
  GameObject* enemy = Loose("Enemy", false);
  DestinationInfo& d = *points[1];
  d.Enemies = {EnemiesToActivate{enemy, Place({5, 0, 7}, 0)}};
  Enter(1);
  EXPECT_FALSE(enemy->activeSelf());
  EXPECT_TRUE(Near(enemy->transform()->position(), {0, 0, 0}));
}

struct PlayerCase {
  SelectPlayer selected;
  int slot;
};

// The cases are ordered so that each one changes the slot: 1, 0, 3, 2, 0. A switch that did
// nothing would leave the slot of the previous case and fail.
TEST_F(DestinationTest, ThePlayerStepSwitchesToTheSlotOfTheSelectedPlayer) {
  const PlayerCase cases[] = {
      {SelectPlayer::Car, 1},
      {SelectPlayer::Empty, 0},  // no player chosen: the motorbike
                                 // slot, like Bike
      {SelectPlayer::HeliCopter, 3},
      {SelectPlayer::FPS, 2},
      {SelectPlayer::Bike, 0},
  };
  Transform* at = Place({3, 1, 4}, 90);
  for (size_t i = 0; i < std::size(cases); ++i) {
    DestinationInfo& d = *points[i % points.size()];
    // There are five cases but four points, so the last case uses point 0 again. Deactivating it
    // first makes the following Enter() run its start actions a second time.
    d.gameObject()->SetActive(false);
    d.isSelectPlayer = true;
    d.selectedPlayer = cases[i].selected;
    d.NewPlayerPosition = at;
    Enter(int(i % points.size()));
    SCOPED_TRACE(EnumName(cases[i].selected));
    EXPECT_EQ(general->selected_player, cases[i].slot);
    // Checks all four slots, so that the player of the previous case is also seen to be switched
    // off.
    for (int slot = 0; slot < 4; ++slot)
      EXPECT_EQ(playerController->players[size_t(slot)].Player->activeSelf(), slot == cases[i].slot)
          << slot;
  }
}

// The number is the position in the manager's weaponOrder, not the order of the enum cases in the
// table. NoWeapon maps to entry 0 and is the one case that hides the shooting interface.
struct WeaponCase {
  SelectWeapon selected;
  int packageWeapon;
  bool shootingUI;
};

// From the second case on, the on-foot player is already the current one. The test therefore also
// shows that entering another destination with the same player still applies its weapon.
TEST_F(DestinationTest, TheOnFootPlayerGetsThePackageWeaponOfTheSelectedWeapon) {
  const WeaponCase cases[] = {
      {SelectWeapon::Gun, 2, true},       {SelectWeapon::ShotGun, 3, true},
      {SelectWeapon::AK_47, 5, true},     {SelectWeapon::Knife, 1, true},
      {SelectWeapon::NoWeapon, 0, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    DestinationInfo& d = *points[i % points.size()];
    d.gameObject()->SetActive(false);
    d.isSelectPlayer = true;
    d.selectedPlayer = SelectPlayer::FPS;
    d.selectedWeapon = cases[i].selected;
    d.NewPlayerPosition = Place({0, 0, 0}, 0);
    Enter(int(i % points.size()));
    SCOPED_TRACE(EnumName(cases[i].selected));
    // The interface and the manager's firstWeapon take the new number at once. The manager's
    // currentWeapon is checked only after its switch time has passed, with 0.1 s to spare.
    EXPECT_EQ(weapons->weaponNo, cases[i].packageWeapon);
    EXPECT_EQ(manager->firstWeapon, cases[i].packageWeapon);
    EXPECT_EQ(playerController->ShootingUI->activeSelf(), cases[i].shootingUI);
    RunFor(manager->switchTime + 0.1);
    EXPECT_EQ(manager->currentWeapon, cases[i].packageWeapon);
  }
}

TEST_F(DestinationTest, AWeaponIsChosenOnlyWhenSwitchingToOnFoot) {
  DestinationInfo& d = *points[1];
  d.isSelectPlayer = true;
  d.selectedPlayer = SelectPlayer::Car;
  d.selectedWeapon = SelectWeapon::AK_47;
  d.NewPlayerPosition = Place({0, 0, 0}, 0);
  // The value 1 is a mark that differs from the 5 which AK_47 would give, so any weapon choice
  // made for the car would be noticed.
  weapons->weaponNo = 1;
  Enter(1);
  EXPECT_EQ(weapons->weaponNo, 1);
  EXPECT_FALSE(playerController->ShootingUI->activeSelf());
}

// The null entries stand first in one list and last in the other. Both lists must be worked
// through past an empty entry, so the object after the null in Activation still has to be switched
// on.
TEST_F(DestinationTest, ObjectsInStartSwitchAfterTheDelayOnceAndNotAtCompletion) {
  GameObject* on = Loose("On", false);
  GameObject* off = Loose("Off", true);
  DestinationInfo& d = *points[1];
  d.isObjectsInStart = true;
  d.delayTime = 3;
  d.Activation = {nullptr, on};
  d.Deactivation = {off, nullptr};
  Enter(1);
  // With a delay of 3 s the objects are checked at 2.9 s, before anything may change, and again at
  // 3.1 s, after both switches.
  RunFor(2.9);
  EXPECT_FALSE(on->activeSelf());
  EXPECT_TRUE(off->activeSelf());
  RunFor(0.2);
  EXPECT_TRUE(on->activeSelf());
  EXPECT_FALSE(off->activeSelf());
  EXPECT_TRUE(d.isCompletedSkip);

  // Completion leaves them alone, and a second start does not switch again.
  on->SetActive(false);
  // Both objects are put back to their opposite states, so a repeated switch would be visible. The
  // 3.5 s run below is longer than the 3 s delay and would catch a late one.
  off->SetActive(true);
  d.DestinationComplete();
  d.gameObject()->SetActive(false);
  Enter(1);
  RunFor(3.5);
  EXPECT_FALSE(on->activeSelf());
  EXPECT_TRUE(off->activeSelf());
}

// --- completion actions ----------------------------------------------------------

struct SwitchCase {
  // A switchAt of 0 means the result is expected right after completion, without running any time.
  // In the delayed cases it equals the delayTime of 2 s that the test sets.
  const char* what;
  bool delayed;
  bool withActivation;
  double switchAt;  // seconds after completion
};

class DestinationSwitching : public DestinationTest,
                             public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(DestinationSwitching, ObjectsSwitchAtOnceOrAfterTheDelay) {
  const SwitchCase& c = GetParam();
  GameObject* on = Loose("On", false);
  GameObject* off = Loose("Off", true);
  // The destination is entered first and configured afterwards. This works for completion
  // settings, which are read when DestinationComplete() is called, while start settings have to be
  // in place before Enter().
  DestinationInfo& d = Enter(1);
  d.isActivationDeactivationDelay = c.delayed;
  d.delayTime = 2;
  if (c.withActivation) d.Activation = {on, nullptr};
  d.Deactivation = {nullptr, off};

  d.DestinationComplete();
  d.gameObject()->SetActive(false);  // the move to the next destination

  // Delayed calls are looked up by method name and must still be pending after the object went
  // inactive. With an empty Activation list no activation call is scheduled, but the deactivation
  // call is.
  EXPECT_EQ(d.IsInvoking("ActivateObject"), c.delayed && c.withActivation);
  EXPECT_EQ(d.IsInvoking("DeActivateObject"), c.delayed);
  if (c.switchAt > 0) {
    // The delayed cases are checked at 1.9 s and at 2.1 s, either side of the 2 s delay.
    RunFor(c.switchAt - 0.1);
    EXPECT_FALSE(on->activeSelf());
    EXPECT_TRUE(off->activeSelf());
    RunFor(0.2);
  }
  // Without an Activation list the object has to stay off, so the expected value follows the case.
  EXPECT_EQ(on->activeSelf(), c.withActivation);
  EXPECT_FALSE(off->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Cases, DestinationSwitching,
                         ::testing::Values(SwitchCase{"at_once", false, true, 0},
                                           SwitchCase{"delayed", true, true, 2},
                                           SwitchCase{"delayed_deactivation_only", true, false, 2}),
                         [](const auto& info) { return std::string(info.param.what); });

struct HintCase {
  const char* what;
  bool delayed;
  // The difference between the two times is the display time, 2 s in both cases. A delay moves the
  // showing and the hiding together and does not shorten the display.
  double showAt, hideAt;  // seconds after completion
};

class DestinationHintBox : public DestinationTest,
                           public ::testing::WithParamInterface<HintCase> {};

TEST_P(DestinationHintBox, ShowsTheMessageForItsDisplayTimeAfterTheDestinationIsGone) {
  const HintCase& c = GetParam();
  DestinationInfo& d = Enter(1);
  d.isDisplayBox = true;
  d.MessageToDisplay = "Well done";
  d.isBoxDelay = c.delayed;
  d.HintBoxDelayTime = 1;

  d.DestinationComplete();
  d.gameObject()->SetActive(false);
  EXPECT_EQ(hints->hintText->text, "Well done") << "the text is set at once";
  if (c.showAt > 0) {
    RunFor(c.showAt - 0.1);
    EXPECT_FALSE(hints->HintBox->activeSelf());
    RunFor(0.2);
  }
  EXPECT_TRUE(hints->HintBox->activeSelf());
  // At this point the delayed case is at 1.1 s, so the box is checked at 2.9 s and then at 3.1 s
  // around its end at 3 s. The undelayed case is checked at 1.8 s and at 2 s.
  RunFor(c.hideAt - c.showAt - 0.2);
  EXPECT_TRUE(hints->HintBox->activeSelf());
  RunFor(0.2);
  EXPECT_FALSE(hints->HintBox->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Cases, DestinationHintBox,
                         ::testing::Values(HintCase{"at_once", false, 0, 2},
                                           HintCase{"delayed", true, 1, 3}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(DestinationTest, HintDelaysStandStillWhilePausedAndTheBoxCanBeHiddenForcibly) {
  DestinationInfo& d = Enter(1);
  d.isDisplayBox = true;
  d.isBoxDelay = true;
  d.HintBoxDelayTime = 1;
  d.DestinationComplete();
  // Five seconds with game time stopped are far more than the 1 s delay, yet the box must stay
  // hidden. After the restart the full delay still has to pass, hence the 1.1 s.
  engine.SetTimeScale(0);
  RunFor(5);
  EXPECT_FALSE(hints->HintBox->activeSelf());
  engine.SetTimeScale(1);
  RunFor(1.1);
  EXPECT_TRUE(hints->HintBox->activeSelf());
  // The box has been visible for about 0.1 s of its display time here, so its own timer cannot be
  // what hides it.
  d.hideTheObjectivePanelForcely();
  EXPECT_FALSE(hints->HintBox->activeSelf());
}

// The flag controls the text as well as the box: without it even the message is not written to the
// label.
TEST_F(DestinationTest, NoHintBoxWithoutIsDisplayBox) {
  DestinationInfo& d = Enter(1);
  d.MessageToDisplay = "unused";
  d.DestinationComplete();
  RunFor(0.1);
  EXPECT_FALSE(hints->HintBox->activeSelf());
  EXPECT_EQ(hints->hintText->text, "");
}

struct CashCase {
  const char* what;
  // An award of 0 shows no box even when the box is switched on, which is why the expected box
  // text, and not the box flag, decides whether the test looks for one.
  float cash;
  bool box, boxDelay;
  const char* earnedText;  // GamePlayCash after completion, from 12.5 earned
  const char* boxText;     // "" when no box shows
};

class DestinationCashAward : public DestinationTest,
                             public ::testing::WithParamInterface<CashCase> {};

TEST_P(DestinationCashAward, AddsTheAwardAndShowsItInTheCashBox) {
  const CashCase& c = GetParam();
  level->EarnedCash = 12.5f;
  store->SetInt(keys::Cash, 40);
  DestinationInfo& d = Enter(1);
  d.Cash = c.cash;
  d.isDisplayCashBox = c.box;
  d.isCashBoxDelay = c.boxDelay;
  d.CashBoxDelayTime = 1;

  d.DestinationComplete();
  d.gameObject()->SetActive(false);

  EXPECT_FLOAT_EQ(level->EarnedCash, 12.5f + c.cash);
  // The texts are compared exactly. For the delayed case 12.5 plus 249.9 has to read 262.4,
  // without the long tail of digits a float sum can have.
  EXPECT_EQ(general->GamePlayCash->text, c.earnedText);
  EXPECT_EQ(general->GamePlayTotalCash->text, "40") << "the saved total is paid only at the end";
  EXPECT_EQ(hints->CashBoxText->text, c.boxText);
  bool shows = std::string(c.boxText) != "";
  double showAt = c.boxDelay ? 1 : 0;
  if (showAt > 0) {
    RunFor(showAt - 0.1);
    EXPECT_FALSE(hints->CashBox->activeSelf());
    RunFor(0.2);
  }
  EXPECT_EQ(hints->CashBox->activeSelf(), shows);
  // The undelayed box is checked 2 s after completion. The delayed one is already at 1.1 s here,
  // so it is checked at 3.1 s, just after its end at 3 s.
  RunFor(d.CashBoxDisplayTime);  // the default 2 s
  EXPECT_FALSE(hints->CashBox->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DestinationCashAward,
    ::testing::Values(CashCase{"nothing_to_show", 0, true, false, "12.5", ""},
                      CashCase{"paid_without_box", 150, false, false, "162.5", ""},
                      CashCase{"box_at_once", 150, true, false, "162.5", "150"},
                      CashCase{"box_delayed", 249.9f, true, true, "262.4", "249.9"}),
    [](const auto& info) { return std::string(info.param.what); });

// The fade object starts inactive and is shown by the completion. With a fade time of 1.5 s it is
// checked at 1.4 s and at 1.6 s, and the destination being inactive must not stop the hiding.
TEST_F(DestinationTest, TheFadeRunsForItsTime) {
  DestinationInfo& d = Enter(1);
  d.isFadeOutEffect = true;
  d.FadeInOutTime = 1.5f;
  d.DestinationComplete();
  d.gameObject()->SetActive(false);
  EXPECT_TRUE(fade->gameObject()->activeSelf());
  EXPECT_FALSE(fade->GetBool("isAgain"));
  RunFor(1.4);
  EXPECT_TRUE(fade->gameObject()->activeSelf());
  RunFor(0.2);
  EXPECT_FALSE(fade->gameObject()->activeSelf());
}

TEST_F(DestinationTest, TemporaryObjects) {
  struct Case {
    bool tempActivation;
  };
  for (Case c : {Case{false}, Case{true}}) {
    SCOPED_TRACE(c.tempActivation);
    // Each round gets new objects and resets both panels, because a completion changes them. The
    // second round would otherwise start with an object that is already off and prove nothing.
    GameObject* tempOn = Loose("TempOn", false);
    GameObject* tempOff = Loose("TempOff", true);
    general->panels[0]->SetActive(true);
    general->panels[6]->SetActive(false);
    DestinationInfo& d = Enter(1);
    d.isTempActivation = c.tempActivation;
    d.TempActivationObjects = {tempOn, nullptr};
    d.TempDeActivationObjects = {nullptr, tempOff};
    d.DestinationComplete();
    EXPECT_EQ(tempOn->activeSelf(), c.tempActivation);
    EXPECT_FALSE(tempOff->activeSelf()) << "switched off at every completion";
    // With temporary objects on, the gameplay controls give way to panel 6.
    EXPECT_EQ(general->panels[6]->activeSelf(), c.tempActivation);
    EXPECT_EQ(general->panels[0]->activeSelf(), !c.tempActivation);
    // Both rounds use point 1, so it is deactivated here for the next Enter() to activate it
    // again.
    d.gameObject()->SetActive(false);
  }
}

}  // namespace
}  // namespace cm
