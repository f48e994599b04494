// Level progression (LevelController), the task-chain level system
// (LevelsController with xLevel) and the weapon interface (LevelsUIManager).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/DestinationInfo.h"
#include "core/Game.h"
#include "core/GameController.h"
#include "core/LevelController.h"
#include "core/LevelTypes.h"
#include "core/LevelView.h"
#include "core/LevelsController.h"
#include "core/LevelsUIManager.h"
#include "core/SavedKeys.h"
#include "fps_rig.h"
#include "frontend/LevelSelection.h"
#include "game_scene_fixture.h"
#include "packages/onfoot/onfoot.h"
#include "platform/store.h"
#include "platform/ui.h"

namespace cm {
namespace {

// Scene-wide references outlive an engine in tests: a handle from an earlier
// test's engine could name an unrelated object of this one.
void ForgetSingletons() {
  LevelsUIManager::instance.reset();
  GameController::instance.reset();
}

// ---------------------------------------------------------------------------
// LevelController: a gameplay scene with `levelCount` level objects, each with
// `destinations` destinations. Destination d of every level awards 10^d cash,
// so the earned total tells which destinations were completed.

class LevelControllerTest : public test::GameSceneTest {
 protected:
  LevelControllerTest() { RegisterLevelTypes(); }
  ~LevelControllerTest() override { LevelSelection::levelSelected = 0; }

  void Build(int levelCount, int destinations, int selectedLevel) {
    BeginScene({.levelModel = true, .hintModel = true, .screens = true, .levelController = true});
    LevelSelection::levelSelected = selectedLevel;  // copied into selected_level when enabled
    general->GamePlayCash = Label("Cash", root);
    general->GamePlayTotalCash = Label("Total", root);
    general->ScreenObjText = Label("Objective", root);
    AddPanels();

    for (int l = 0; l < levelCount; ++l) {
      LevelView* view = AddLevel("Level" + std::to_string(l), false);
      std::vector<GameObject*> points;
      float award = 1;
      for (int d = 0; d < destinations; ++d, award *= 10) {
        GameObject* point = AddPoint(view, false);
        auto* info = point->AddComponent<DestinationInfo>();
        info->Cash = award;
        info->ObjText = "L" + std::to_string(l) + " D" + std::to_string(d);
        points.push_back(point);
      }
      destinationObjects.push_back(points);
    }

    WakeScene();
    Frames(1);               // LevelController.Start
    engine.SetTimeScale(1);  // the objective panel's "Ok": game time runs
  }

  // Completes the current destination the way the game does: from inside a
  // frame, where a fault in a called component is caught and logged.
  void CompleteDestination() {
    levelController->Invoke("ActivateNextDestinationPoint", 0);
    Frames(1);
  }
  std::vector<bool> ActiveDestinations(int level) const {
    std::vector<bool> out;
    for (GameObject* o : destinationObjects[size_t(level)]) out.push_back(o->activeSelf());
    return out;
  }
  bool LevelWon() const { return general->isLevelComplete; }

  std::vector<std::vector<GameObject*>> destinationObjects;
};

class LevelControllerSelectedLevel : public LevelControllerTest,
                                     public ::testing::WithParamInterface<int> {};

TEST_P(LevelControllerSelectedLevel, StartShowsOnlyThatLevelAndItsFirstDestination) {
  const int selected = GetParam();
  Build(3, 3, selected);
  for (int l = 0; l < 3; ++l)
    EXPECT_EQ(levels[size_t(l)]->gameObject()->activeSelf(), l == selected) << l;
  ASSERT_EQ(levelModel->CurrentLevelInfo.get(), levels[size_t(selected)]);
  EXPECT_EQ(levels[size_t(selected)]->totalDestination, 3);
  EXPECT_EQ(ActiveDestinations(selected), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(general->ScreenObjText->text, "L" + std::to_string(selected) + " D0");
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelControllerSelectedLevel, ::testing::Values(0, 1, 2));

TEST_F(LevelControllerTest, EachCompletionMovesOnAndTheLastWinsTheLevel) {
  Build(1, 3, 0);
  LevelView& level = *levels[0];

  CompleteDestination();
  EXPECT_EQ(level.currentDestination, 1);
  EXPECT_EQ(ActiveDestinations(0), (std::vector<bool>{false, true, false}));
  EXPECT_FLOAT_EQ(level.EarnedCash, 1) << "destination 0 was completed before the move";
  EXPECT_EQ(general->ScreenObjText->text, "L0 D1");

  CompleteDestination();
  EXPECT_EQ(ActiveDestinations(0), (std::vector<bool>{false, false, true}));
  EXPECT_FALSE(LevelWon());

  CompleteDestination();
  EXPECT_EQ(level.currentDestination, 3);
  EXPECT_FLOAT_EQ(level.EarnedCash, 111);
  EXPECT_TRUE(LevelWon());
  EXPECT_EQ(ActiveDestinations(0), (std::vector<bool>{false, false, true}))
      << "the won level keeps its last destination active";

  // An enemy dying during the closing effect: nothing left to complete.
  CompleteDestination();
  EXPECT_EQ(level.currentDestination, 3);
  EXPECT_FLOAT_EQ(level.EarnedCash, 111);
  EXPECT_EQ(ActiveDestinations(0), (std::vector<bool>{false, false, true}));
}

TEST_F(LevelControllerTest, ASingleDestinationWinsAtTheFirstCompletion) {
  Build(2, 1, 1);
  CompleteDestination();
  EXPECT_TRUE(LevelWon());
  EXPECT_EQ(levels[1]->currentDestination, 1);
  EXPECT_FLOAT_EQ(levels[1]->EarnedCash, 1);
}

TEST_F(LevelControllerTest, ASelectedLevelOutsideTheListActivatesNone) {
  Build(2, 2, 2);
  EXPECT_FALSE(levels[0]->gameObject()->activeSelf());
  EXPECT_FALSE(levels[1]->gameObject()->activeSelf());
  EXPECT_EQ(levelModel->CurrentLevelInfo.get(), nullptr);
  EXPECT_TRUE(Logged("level index 2 is not in this gameplay scene"));
  CompleteDestination();  // reported, not a crash
  EXPECT_FALSE(LevelWon());
}

// ---------------------------------------------------------------------------
// LevelsController: the level objects are children of the controller's
// object; each child of a level object is a task slot.

class LevelsControllerTest : public test::EngineTest {
 protected:
  LevelsControllerTest() : store(SavedStore::OpenInMemory()) {
    RegisterLevelTypes();
    ForgetSingletons();
    engine.SetStore(store.get());
    holder = engine.CreateGameObject("LevelsHolder");
    holder->SetActive(false);
    controller = holder->AddComponent<LevelsController>();
    icons = engine.CreateGameObject("Icons")->transform();
    controller->minimapIconsParent = icons;
  }

  GameObject* AddLevel(const std::vector<std::string>& taskNames) {
    GameObject* level = engine.CreateGameObject("Level", holder->transform());
    for (const std::string& n : taskNames) engine.CreateGameObject(n, level->transform());
    return level;
  }
  GameObject* Child(GameObject* level, int i) const {
    return level->transform()->GetChild(i)->gameObject();
  }
  void AddIcon() { engine.CreateGameObject("Icon", icons); }

  std::unique_ptr<SavedStore> store;
  GameObject* holder = nullptr;
  LevelsController* controller = nullptr;
  Transform* icons = nullptr;
};

struct TaskNameCase {
  const char* name;
  Task1 kind;
  bool staysActive;
};

TEST_F(LevelsControllerTest, ChildrenAreClassifiedByTheFirstKindTheirNameContains) {
  const TaskNameCase cases[] = {
      {"ShootingTask (1)", Task1::ShootingTask, false},
      {"Guard", Task1::none, true},  // scenery: not a task, stays visible
      {"DrivingTask", Task1::DrivingTask, false},
      {"ParachuteLanding 2", Task1::ParachuteLanding, false},
      {"RescueTask", Task1::RescueTask, false},
      {"RocketTask", Task1::RocketTask, false},
      // Kinds are tried in value order: ShootingTask comes before RocketTask.
      {"RocketTaskShootingTask", Task1::ShootingTask, false},
      // "none" is a kind name too: such a child is hidden but is no task.
      {"nonetheless", Task1::none, false},
      {"shootingtask", Task1::none, true},  // names compare case-sensitively
  };
  std::vector<std::string> names;
  for (const TaskNameCase& c : cases) names.push_back(c.name);
  GameObject* level = AddLevel(names);

  controller->SetTasks(level);

  const xLevel& tasks = controller->m_level;
  ASSERT_EQ(tasks.m_Tasks.size(), std::size(cases) + 1);
  ASSERT_EQ(tasks.m_TaskObjects.size(), std::size(cases) + 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(tasks.m_Tasks[i], cases[i].kind) << cases[i].name;
    EXPECT_EQ(tasks.m_TaskObjects[i].get(), Child(level, int(i))) << cases[i].name;
    EXPECT_EQ(Child(level, int(i))->activeSelf(), cases[i].staysActive) << cases[i].name;
  }
  EXPECT_EQ(tasks.m_Tasks.back(), Task1::none) << "end marker";
  EXPECT_EQ(tasks.m_TaskObjects.back().get(), nullptr);
}

TEST_F(LevelsControllerTest, TheChainShowsOneTaskAtATimeSkippingScenery) {
  GameObject* other = AddLevel({"ShootingTask"});
  GameObject* level = AddLevel({"ShootingTask (1)", "Guard", "DrivingTask"});
  GameObject* later = AddLevel({"RescueTask"});
  controller->currentLevel = 2;
  GameObject* shooting = Child(level, 0);
  GameObject* guard = Child(level, 1);
  GameObject* driving = Child(level, 2);

  holder->SetActive(true);
  Frames(1);  // Start: no scene controller, so currentLevel stays 2
  EXPECT_TRUE(Logged("No SceneController is running; currentLevel stays 2"));
  EXPECT_FALSE(other->activeSelf());
  EXPECT_TRUE(level->activeSelf());
  EXPECT_FALSE(later->activeSelf());
  EXPECT_EQ(controller->m_level.m_Tasks, (std::vector<Task1>{Task1::ShootingTask, Task1::none,
                                                             Task1::DrivingTask, Task1::none}));
  EXPECT_TRUE(shooting->activeSelf());
  EXPECT_FALSE(driving->activeSelf());
  EXPECT_EQ(controller->getCurrentTask(), shooting);
  EXPECT_TRUE(Logged("m_level.m_TaskObjects [m_level.currentTaskNo]:ShootingTask (1)"));

  AddIcon();
  AddIcon();
  controller->ChangeTask();
  Frames(1);  // destroys are deferred
  EXPECT_FALSE(shooting->activeSelf());
  EXPECT_TRUE(driving->activeSelf());
  EXPECT_EQ(controller->m_level.currentTaskNo, 2);
  EXPECT_EQ(icons->childCount(), 0) << "the ended task's markers are removed";

  controller->ChangeTask();
  EXPECT_FALSE(driving->activeSelf());
  EXPECT_TRUE(controller->m_level.areAllTasksComplete());
  EXPECT_TRUE(guard->activeSelf()) << "scenery stays throughout";

  // LevelComplete follows 2 seconds later and unlocks level 3 of 3
  // ("LevelsUnlocked" was absent, which reads as 0).
  Frames(110);
  EXPECT_FALSE(store->HasKey(keys::LevelsUnlocked));
  Frames(15);
  EXPECT_EQ(store->GetInt(keys::LevelsUnlocked), 3);
  EXPECT_TRUE(controller->shouldShowLevelCompleteStars);

  // At the end marker a further call has nothing to hide or show.
  store->SetInt(keys::LevelsUnlocked, 0);
  controller->ChangeTask();
  EXPECT_EQ(controller->m_level.currentTaskNo, 3);
  EXPECT_FALSE(controller->IsInvoking("LevelComplete"));
  EXPECT_TRUE(guard->activeSelf());
}

TEST_F(LevelsControllerTest, ALevelWithoutChildrenCompletesAtOnce) {
  AddLevel({});
  controller->currentLevel = 1;
  holder->SetActive(true);
  Frames(1);
  EXPECT_TRUE(controller->m_level.areAllTasksComplete());
  EXPECT_TRUE(controller->IsInvoking("LevelComplete"));
  EXPECT_EQ(controller->getCurrentTask(), nullptr);
}

TEST_F(LevelsControllerTest, ChangeTaskWithoutTasksIsReported) {
  controller->ChangeTask();
  EXPECT_EQ(controller->m_level.currentTaskNo, -1);
  EXPECT_TRUE(Logged("no level's tasks are set"));
}

struct UnlockCase {
  int currentLevel, totalLevels;
  int stored;    // "LevelsUnlocked" before; -1: absent
  int expected;  // after; -1: still absent
  bool stars;
};

TEST_F(LevelsControllerTest, LevelCompleteUnlocksTheNextLevelOnlyWhenItIsNew) {
  const UnlockCase cases[] = {
      {3, 5, 2, 4, true},    {3, 5, 6, 6, true},   // already further: unchanged
      {3, 5, 4, 4, true},                          // equal to the next level: unchanged
      {3, 5, -1, 4, true},                         // absent reads as 0
      {4, 5, 4, 5, true},    {5, 5, 2, 2, false},  // the last level unlocks nothing
      {5, 5, -1, -1, false},
  };
  for (int i = 0; i < 5; ++i) engine.CreateGameObject("Level", holder->transform());
  for (const UnlockCase& c : cases) {
    store->DeleteAll();
    if (c.stored >= 0) store->SetInt(keys::LevelsUnlocked, c.stored);
    controller->currentLevel = c.currentLevel;
    ASSERT_EQ(controller->totalLevels(), c.totalLevels);

    controller->LevelComplete();

    SCOPED_TRACE(testing::Message() << "level " << c.currentLevel << " stored " << c.stored);
    if (c.expected < 0) {
      EXPECT_FALSE(store->HasKey(keys::LevelsUnlocked));
    } else {
      EXPECT_EQ(store->GetInt(keys::LevelsUnlocked, -1), c.expected);
    }
    EXPECT_EQ(controller->shouldShowLevelCompleteStars, c.stars);
  }
}

// ---------------------------------------------------------------------------
// LevelsUIManager

class LevelsUIManagerTest : public test::EngineTest {
 protected:
  LevelsUIManagerTest() {
    RegisterLevelTypes();
    ForgetSingletons();
  }

  // Weapon buttons 0..n-1 under one parent; pressing button i records i.
  LevelsUIManager* MakeInterface(int buttons) {
    GameObject* object = engine.CreateGameObject("WeaponUI");
    object->SetActive(false);
    auto* ui = object->AddComponent<LevelsUIManager>();
    ui->weaponParent = engine.CreateGameObject("Weapons", object->transform())->transform();
    for (int i = 0; i < buttons; ++i) {
      GameObject* b = engine.CreateGameObject("Weapon" + std::to_string(i), ui->weaponParent.get());
      b->SetActive(false);  // the on-foot controls are hidden at the start
      b->AddComponent<Button>()->onClick.AddListener([this, i](float) { pressed.push_back(i); });
    }
    object->SetActive(true);
    return ui;
  }

  // An on-foot player with weapon objects for package numbers 0..5; with
  // `onCamera` the on-foot camera rig names it.
  WeaponManager* MakeOnFootPlayer(bool onCamera = true, const char* name = "FPSPlayer") {
    GameObject* player = engine.CreateGameObject(name);
    player->SetActive(false);
    auto* fps = player->AddComponent<FPSPlayer>();
    GameObject* weapons = engine.CreateGameObject("Weapons", player->transform());
    auto* manager = weapons->AddComponent<WeaponManager>();
    for (int i = 0; i <= 5; ++i)
      manager->weaponOrder.push_back(
          engine.CreateGameObject("W" + std::to_string(i), weapons->transform()));
    fps->weaponManager = manager;
    player->SetActive(true);
    if (onCamera) test::MakeFpsRig(engine, player);
    return manager;
  }

  std::vector<int> pressed;
};

TEST_F(LevelsUIManagerTest, TheNewestInterfaceWinsAndTheOlderIsDestroyed) {
  LevelsUIManager* first = MakeInterface(1);
  EXPECT_EQ(LevelsUIManager::instance.get(), first);
  Ref<GameObject> firstObject = first->gameObject();
  LevelsUIManager* second = MakeInterface(1);
  Frames(1);
  EXPECT_EQ(LevelsUIManager::instance.get(), second);
  EXPECT_EQ(firstObject, nullptr);
}

TEST_F(LevelsUIManagerTest, StartPressesTheStartButtonEvenWhileItIsHidden) {
  LevelsUIManager* ui = MakeInterface(3);
  Frames(1);  // Start: no scene controller, so its default weapon position 0
  EXPECT_EQ(pressed, (std::vector<int>{0}));
  EXPECT_EQ(ui->StartWeapon.get(),
            ui->weaponParent->GetChild(0)->gameObject()->GetComponent<Button>());
}

TEST_F(LevelsUIManagerTest, AWeaponPositionWithoutAButtonIsReported) {
  MakeInterface(0);
  Frames(1);
  EXPECT_TRUE(pressed.empty());
  EXPECT_TRUE(Logged("no weapon button at position 0"));
}

TEST_F(LevelsUIManagerTest, SelectWeaponSetsTheFirstWeaponAndRunsATimedSwitch) {
  LevelsUIManager* ui = MakeInterface(1);
  WeaponManager* manager = MakeOnFootPlayer();
  Frames(1);
  ASSERT_EQ(manager->currentWeapon, 0);

  ui->SelectWeapon(5);
  EXPECT_EQ(ui->weaponNo, 5);
  EXPECT_EQ(manager->firstWeapon, 5);
  Frames(int(manager->switchTime * 60) + 5);
  EXPECT_EQ(manager->currentWeapon, 5);
  EXPECT_TRUE(manager->weaponOrder[5]->activeSelf());
}

TEST_F(LevelsUIManagerTest, SelectWeaponWithoutAnOnFootCameraOnlyRecordsTheNumber) {
  LevelsUIManager* ui = MakeInterface(1);
  MakeOnFootPlayer(/*onCamera=*/false);  // a player, but no camera rig naming it
  ui->SelectWeapon(3);
  EXPECT_EQ(ui->weaponNo, 3);
  EXPECT_TRUE(Logged("no on-foot camera control"));
}

TEST_F(LevelsUIManagerTest, SelectWeaponArmsThePlayerTheCameraNamesNotTheFirstFound) {
  LevelsUIManager* ui = MakeInterface(1);
  WeaponManager* other = MakeOnFootPlayer(/*onCamera=*/false, "Bystander");
  WeaponManager* named = MakeOnFootPlayer(/*onCamera=*/true, "FPSPlayer");
  Frames(1);
  ui->SelectWeapon(2);
  Frames(int(named->switchTime * 60) + 5);
  EXPECT_EQ(named->currentWeapon, 2);
  EXPECT_EQ(other->currentWeapon, 0);
}

}  // namespace
}  // namespace cm
