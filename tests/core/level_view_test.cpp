// The level view: registration as the current level, the opening-objects
// sequence, enemy placement and the permanent start objects.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/Game.h"
#include "core/LevelTypes.h"
#include "core/LevelView.h"
#include "game_scene_fixture.h"

namespace cm {
namespace {

// Each test sets fields on one LevelView while its level object is still inactive, then enables
// that object or calls the view's methods directly, and reads the outcome from the level model and
// from loose objects that the view switches on and off. The order matters: settings are copied to
// the model on enabling, so they must be in place first. Timed tests step fixed frames with
// RunFor, and the placement tests catch the patrol route through a replaceable function hook.
class LevelViewTest : public test::GameSceneTest {
 protected:
  LevelViewTest() {
    RegisterLevelTypes();
    BeginScene({.levelModel = true});
    // Added inactive, so waking the root does not enable it and each test decides when
    // registration happens. BeginScene has to run first, because it creates the Levels holder that
    // this level is parented to.
    view = AddLevel("Level 1", false);
    levelObject = view->gameObject();
    WakeScene();
  }

  GameObject* levelObject = nullptr;
  LevelView* view = nullptr;
};

TEST_F(LevelViewTest, EnablingRegistersTheLevelAndCopiesItsSettings) {
  // AddLevel already made an empty Destinations parent, so these three children alone give the
  // expected count of 3. They share one name because only their number matters.
  for (int i = 0; i < 3; ++i) engine.CreateGameObject("D", view->Destinations.get());
  view->isStartDelay = true;
  view->StartDelayTime = 6.5f;
  view->levelEndTime = 3.25f;

  // No frame is stepped before the checks, so the registration and the copying must happen within
  // this activation.
  levelObject->SetActive(true);

  EXPECT_EQ(levelModel->CurrentLevelInfo.get(), view);
  EXPECT_EQ(view->totalDestination, 3);
  EXPECT_TRUE(levelModel->isLevelStartDelay);
  EXPECT_FLOAT_EQ(levelModel->StartDelayTime, 6.5f);
  EXPECT_FLOAT_EQ(levelModel->EndTime, 3.25f);
}

TEST_F(LevelViewTest, ALevelWithoutDestinationsRegistersWithNone) {
  view->totalDestination = 7;  // whatever the scene says, the children count
  levelObject->SetActive(true);
  EXPECT_EQ(levelModel->CurrentLevelInfo.get(), view);
  EXPECT_EQ(view->totalDestination, 0);
}

TEST_F(LevelViewTest, TheLastLevelEnabledIsTheCurrentOne) {
  // This level sits outside the Levels holder and is given no Destinations parent, so enabling it
  // also covers a view with that reference unset.
  GameObject* other = Loose("Level 2", false);
  auto* second = other->AddComponent<LevelView>();
  levelObject->SetActive(true);
  other->SetActive(true);
  EXPECT_EQ(levelModel->CurrentLevelInfo.get(), second);
}

// The opening-objects sequence over time: which group is on at each moment.
struct OpeningCase {
  const char* what;
  // The first is the length of the whole sequence, the second the moment the first group gives
  // way, both in seconds from the start.
  float startDelay, changeBetween;
  bool secondGroup;   // StartingEffectObjects2 has an entry
  double secondOnAt;  // seconds; < 0 when the second group never comes
};

class LevelViewOpening : public LevelViewTest, public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(LevelViewOpening, GroupsFollowTheTimeline) {
  const OpeningCase& c = GetParam();
  GameObject* first = Loose("First", false);
  GameObject* second = Loose("Second", false);
  view->isStartDelay = true;
  view->StartDelayTime = c.startDelay;
  view->ChangeBetweenObjectsTime = c.changeBetween;
  // The gap comes last here but first in the second list, so a loop that stopped at an empty entry
  // would never reach the second group's object.
  view->StartingEffectObjects = {first, nullptr};  // empty entries are skipped
  if (c.secondGroup) view->StartingEffectObjects2 = {nullptr, second};
  levelObject->SetActive(true);

  // Enabling the level does not replace this call. The first group must be on as soon as it
  // returns, before any frame runs.
  view->ActivateStartingEffect();
  EXPECT_TRUE(first->activeSelf());
  EXPECT_FALSE(second->activeSelf());

  double now = 0;
  if (c.secondOnAt >= 0) {
    // The checks sit 0.05 s, three frames of 1/60 s, either side of the change. For a change at 2
    // s that means 117 frames to 1.95 s, then 6 more to 2.05 s.
    RunFor(c.secondOnAt - 0.05);
    now = c.secondOnAt - 0.05;
    EXPECT_TRUE(first->activeSelf()) << "before the change";
    EXPECT_FALSE(second->activeSelf()) << "before the change";
    RunFor(0.1);
    now += 0.1;
    EXPECT_FALSE(first->activeSelf()) << "after the change";
    EXPECT_TRUE(second->activeSelf()) << "after the change";
  }
  // Only the time still left is run. With the change at 2 s, now is 2.05, so 1.9 s more reaches
  // 3.95 s; without a second group now is 0 and the full 3.95 s runs.
  RunFor(c.startDelay - 0.05 - now);
  EXPECT_EQ(first->activeSelf() || second->activeSelf(), true) << "just before the end";
  RunFor(0.1);
  EXPECT_FALSE(first->activeSelf()) << "after the end";
  EXPECT_FALSE(second->activeSelf()) << "after the end";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LevelViewOpening,
    ::testing::Values(
        // A change time past the end is halved: second group at 2 s, all off at 4 s.
        OpeningCase{"change past the end", 4, 5, true, 2.0},
        // A change time equal to the end is halved as well.
        OpeningCase{"change at the end", 4, 4, true, 2.0},
        OpeningCase{"change before the end", 4, 1, true, 1.0},
        // Without a second group the first one stays until the end.
        OpeningCase{"no second group", 4, 1, false, -1}),
    [](const auto& info) {
      std::string n = info.param.what;
      // GoogleTest accepts only letters, digits and underscores in these names, so "no second
      // group" becomes "no_second_group".
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

TEST_F(LevelViewTest, OpeningSequenceNeedsStartDelayAndStandsStillWhilePaused) {
  GameObject* first = Loose("First", false);
  view->StartingEffectObjects = {first};
  view->StartDelayTime = 1;
  levelObject->SetActive(true);

  view->ActivateStartingEffect();
  EXPECT_FALSE(first->activeSelf()) << "isStartDelay false: no sequence";

  // Set after enabling, when the model already holds its copy, so the sequence must read the
  // view's own flag at the time of the call.
  view->isStartDelay = true;
  view->ActivateStartingEffect();
  ASSERT_TRUE(first->activeSelf());
  engine.SetTimeScale(0);
  // Three times the 1 s delay passes in frames but none of it in game time, so the full delay is
  // still to run afterwards.
  RunFor(3);
  EXPECT_TRUE(first->activeSelf()) << "the end waits for game time";
  engine.SetTimeScale(1);
  RunFor(1.1);
  EXPECT_FALSE(first->activeSelf());
}

TEST_F(LevelViewTest, PermanentStartObjectsSwitchOn) {
  GameObject* a = Loose("A", false);
  GameObject* b = Loose("B", false);
  // The level object stays inactive here, so this call must work without the level being enabled.
  // The gap in the middle checks that b is still reached.
  view->LevelStartActivation = {a, nullptr, b};
  view->LevelStartPermanentActivation();
  EXPECT_TRUE(a->activeSelf());
  EXPECT_TRUE(b->activeSelf());
}

// Enemy placement: the main enemy and the dog each with their own settings.
struct PlacementCase {
  bool dog;
  bool forcePosition;
};

class LevelViewEnemyPlacement : public LevelViewTest,
                                public ::testing::WithParamInterface<PlacementCase> {
 protected:
  // Static because the hook takes a plain function, which has no fixture instance to write to. The
  // list therefore outlives each test and SetUp must clear it.
  static inline std::vector<std::pair<GameObject*, GameObject*>> routes;
  static void RecordRoute(GameObject* enemy, GameObject* route) {
    routes.emplace_back(enemy, route);
  }
  void SetUp() override {
    routes.clear();
    EnemySetup::SetPatrolRoute = &RecordRoute;
  }
  // The hook is shared by the whole program, so it is cleared to keep later tests from recording
  // into this list.
  void TearDown() override { EnemySetup::SetPatrolRoute = nullptr; }
};

TEST_P(LevelViewEnemyPlacement, MovesTurnsAndHandsOverTheRoute) {
  const PlacementCase& c = GetParam();
  GameObject* enemy = Loose(c.dog ? "Dog" : "Enemy", true);
  GameObject* route = Loose("Route", true);
  Transform* place = Loose("Place", true)->transform();
  place->setPosition({10, 0, -4});
  place->setRotation(Quaternion::Euler({0, 90, 0}));
  if (c.dog) {
    // Only the dog's fields are filled in this branch, and only the main enemy's in the other, so
    // a method that read the wrong set would not find its enemy, place or route.
    general->EnemyDog = enemy;
    view->isForcePositionDog = c.forcePosition;
    view->WaypointPathDog = route;
    view->EnemyDogPosition = place;
    view->SetEnemyDogPoisitionAndWaypoints();
  } else {
    general->Enemy = enemy;
    view->isForcePosition = c.forcePosition;
    view->WaypointPath = route;
    view->EnemyPosition = place;
    view->SetEnemyPoisitionAndWaypoints();
  }
  // The enemy starts active, so the unforced case checks that it is left on. Position, rotation
  // and route must come out the same in both cases.
  EXPECT_EQ(enemy->activeSelf(), !c.forcePosition) << "forced placement leaves the enemy off";
  EXPECT_TRUE(Vector3::Distance(enemy->transform()->position(), {10, 0, -4}) < 1e-4f);
  EXPECT_TRUE(Quaternion::Angle(enemy->transform()->rotation(), place->rotation()) < 0.01f);
  ASSERT_EQ(routes.size(), 1u);
  EXPECT_EQ(routes[0].first, enemy);
  EXPECT_EQ(routes[0].second, route);
}

INSTANTIATE_TEST_SUITE_P(Cases, LevelViewEnemyPlacement,
                         ::testing::Values(PlacementCase{false, false}, PlacementCase{false, true},
                                           PlacementCase{true, false}, PlacementCase{true, true}),
                         [](const auto& info) {
                           return std::string(info.param.dog ? "dog" : "main") +
                                  (info.param.forcePosition ? "_forced" : "");
                         });

}  // namespace
}  // namespace cm
