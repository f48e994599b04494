// In-game screens and controls (GeneralController, first half): the start of
// the gameplay scene, the panels, the buttons of btnEvents, pick-up, doors,
// the skip button, the rate-us dialogue, and the ad calls behind them.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/SoundController.h"
#include "core/AdCalls.h"
#include "core/Game.h"
#include "core/GeneralController.h"
#include "core/SavedKeys.h"
#include "core/ScreenTypes.h"
#include "core/StartingEffect.h"
#include "frontend/LevelSelection.h"
#include "frontend/VehicleSelection.h"
#include "game_scene_fixture.h"
#include "packages/minimap/minimap.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/content.h"
#include "platform/scene_manager.h"
#include "platform/store.h"
#include "platform/ui.h"

namespace cm {
namespace {

constexpr int kDestinations = 3;

// The gameplay scene as the screens see it: eight panels and the widgets the
// buttons touch, the three music sources (on one object, so the music heard
// is one list), ten levels of three destinations each, a timer, the four
// player slots, and a scene manager that knows the scenes the buttons load.
class ScreensTest : public test::GameSceneTest {
 protected:
  ScreensTest() : content(Content::Empty()) {
    RegisterScreenTypes();
    for (const char* scene : {"Loading", "GamePlay", "MainMenu"})
      content->AddSceneText(scene, R"({"objects": []})");
    scenes = engine.AddModule(std::make_unique<SceneManager>(engine, *content));
    audio = engine.AddModule(std::make_unique<AudioSystem>(engine));
    // Shared values outlive a scene, and so a test.
    AdCalls::setIsAdmobAd(false);
    AdCalls::setIsAdmobRewardAd(false);
    LevelSelection::levelSelected = 0;
    VehicleSelection::selectedVehicle = 0;
  }

  // Builds the scene for level `level` and runs its first frame (the
  // objective panel is up and time stands still).
  void Build(int32_t level) {
    LevelSelection::levelSelected = level;
    BeginScene(kScreensScene);
    AddPanels();
    general->objText = Label("ObjText", canvas);
    for (int i = 0; i < 10; ++i)
      general->objectives.push_back("Objective of level " + std::to_string(i));
    general->RateUsDialogue = Child("RateUsDialogue", canvas, false);
    general->MiniMapObject = Child("MiniMap", canvas);
    general->PickableItem = Child("PickableItem", root);
    general->pickbtn = Child("PickButton", canvas);
    general->OpenButton = Child("OpenButton", canvas)->AddComponent<Button>();
    general->skipButton = Child("SkipButton", canvas, false);
    AddMusic();
    AddTimer();

    mapObject = Child("Map", root);
    auto* map = mapObject->AddComponent<Minimap>();
    AddLevels(10, kDestinations, level);
    for (LevelView* view : levels)
      for (int d = 0; d < kDestinations; ++d)
        view->Destinations->GetChild(d)->gameObject()->AddComponent<MinimapMarker>()->map = map;
    AddPlayerSlots(0);

    WakeScene();
    Frames(1);
  }

  GameObject* Destination(int d) const {
    return currentLevel->Destinations->GetChild(d)->gameObject();
  }

  std::unique_ptr<Content> content;
  SceneManager* scenes = nullptr;
  GameObject* mapObject = nullptr;
};

// ---------------------------------------------------------------------------
// Scene start

TEST_F(ScreensTest, SceneStartsOnTheObjectivePanelWithTimeStopped) {
  VehicleSelection::selectedVehicle = 1;
  Build(2);

  EXPECT_EQ(general->selected_level, 2);
  EXPECT_EQ(general->selected_player, 1);
  EXPECT_EQ(ShownPanel(), GeneralController::kObjectivePanel);
  EXPECT_EQ(general->objText->text, "Objective of level 2");
  EXPECT_EQ(store->GetInt(keys::FirstCycle), 1);
  EXPECT_EQ(Music(), "ObjectiveMenu");
  EXPECT_EQ(engine.time().timeScale, 0.f);
  // Without an ad manager the load request is skipped, by name.
  EXPECT_TRUE(Logged("ad call skipped: LoadAds()"));

  // The level stands still from the next frame on (the scale applies to the
  // frames after the one that set it): the timer does not count.
  float remaining = timer->timeStart;
  Frames(30);
  EXPECT_EQ(timer->timeStart, remaining);
}

TEST_F(ScreensTest, ObjectivesWithoutAnEntryForTheLevelAreReported) {
  Build(9);
  // The same start with a list too short for level 9: the objective text
  // stays as it was and the rest of the start goes on.
  general->objectives.resize(3);
  general->objText->text = "unchanged";
  screens->Start();
  EXPECT_EQ(general->objText->text, "unchanged");
  EXPECT_TRUE(Logged("objectives has no entry for level index 9"));
  EXPECT_EQ(ShownPanel(), GeneralController::kObjectivePanel);
}

TEST_F(ScreensTest, ActivatingPanelsShowsExactlyTheChosenOne) {
  Build(0);
  struct Case {
    int32_t val;
    int shown;  // -1: none
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {-1, -1}, {8, -1}};
  for (const Case& c : cases) {
    screens->activatingPanels(5);  // something else showing first
    screens->activatingPanels(c.val);
    EXPECT_EQ(ShownPanel(), c.shown) << "activatingPanels(" << c.val << ")";
  }
}

// ---------------------------------------------------------------------------
// btnEvents, one row per button name, each from the objective panel of a
// freshly started level 4.

struct ButtonCase {
  const char* name;
  int panel;  // panel shown afterwards
  float timeScale;
  const char* music;  // clips heard afterwards
  int interstitials;  // interstitial requests made
  const char* scene;  // scene active after the next frame ("" = none loaded)
  int32_t levelSelected;
};

std::ostream& operator<<(std::ostream& os, const ButtonCase& c) {
  return os << '"' << c.name << '"';
}

class ButtonTest : public ScreensTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(ButtonTest, ButtonDoesWhatItsNameSays) {
  const ButtonCase& c = GetParam();
  Build(4);
  screens->btnEvents(c.name);

  EXPECT_EQ(ShownPanel(), c.panel);
  EXPECT_EQ(engine.time().timeScale, c.timeScale);
  EXPECT_EQ(Music(), c.music);
  EXPECT_EQ(LoggedCount("ShowInterstitialMediation("), c.interstitials);
  EXPECT_EQ(LevelSelection::levelSelected, c.levelSelected);
  EXPECT_EQ(store->GetInt(keys::RateUs), 0);
  EXPECT_TRUE(general->MiniMapObject->activeSelf() != (std::string(c.name) == "Ok"));

  std::string before = scenes->activeSceneName();
  Frames(1);
  EXPECT_EQ(scenes->activeSceneName(), *c.scene ? std::string(c.scene) : before);
}

INSTANTIATE_TEST_SUITE_P(ScreensTest, ButtonTest,
                         ::testing::Values(
                             // name        panel  time  music            ads  scene levelSelected
                             ButtonCase{"Pause", 1, 0, "PauseMenu", 1, "", 4},
                             ButtonCase{"Ok", 6, 1, "GamePlay", 0, "", 4},
                             ButtonCase{"Resume", 0, 1, "GamePlay", 0, "", 4},
                             // "Next" leaves the time scale alone; the loading scene loads the
                             // gameplay scene again with the next level.
                             ButtonCase{"Next", 7, 0, "ObjectiveMenu", 0, "Loading", 5},
                             ButtonCase{"Restart", 7, 1, "ObjectiveMenu", 0, "GamePlay", 4},
                             ButtonCase{"Home", 7, 1, "ObjectiveMenu", 1, "MainMenu", 4},
                             // Steering is chosen in the main menu; these do nothing here.
                             ButtonCase{"Tilt", 7, 0, "ObjectiveMenu", 0, "", 4},
                             ButtonCase{"Steering", 7, 0, "ObjectiveMenu", 0, "", 4},
                             ButtonCase{"Buttons", 7, 0, "ObjectiveMenu", 0, "", 4},
                             // Names are compared exactly.
                             ButtonCase{"pause", 7, 0, "ObjectiveMenu", 0, "", 4},
                             ButtonCase{"Resume ", 7, 0, "ObjectiveMenu", 0, "", 4},
                             ButtonCase{"", 7, 0, "ObjectiveMenu", 0, "", 4}));

TEST_F(ScreensTest, PauseTwiceRequestsTwoInterstitialsAlternatingTheNetwork) {
  Build(0);
  screens->btnEvents("Pause");
  screens->btnEvents("Pause");
  EXPECT_EQ(ShownPanel(), GeneralController::kPausePanel);
  // The flag starts false: the first request prefers the first network.
  EXPECT_EQ(LoggedCount("ad call skipped: ShowInterstitialMediation(1)"), 1);
  EXPECT_EQ(LoggedCount("ad call skipped: ShowInterstitialMediation(0)"), 1);
  EXPECT_FALSE(AdCalls::isAdmobAd());
  // The alternation carries over to the next request, whoever makes it.
  screens->btnEvents("Home");
  EXPECT_EQ(LoggedCount("ad call skipped: ShowInterstitialMediation(1)"), 2);
}

TEST_F(ScreensTest, ResumeAfterPausingDuringTheOpeningEffectsShowsTheControls) {
  Build(0);
  screens->btnEvents("Ok");
  ASSERT_EQ(ShownPanel(), GeneralController::kNoControlsPanel);
  Frames(10);
  screens->btnEvents("Pause");
  EXPECT_EQ(engine.time().timeScale, 0.f);
  EXPECT_EQ(Music(), "PauseMenu");
  float frozen = timer->timeStart;
  Frames(10);
  EXPECT_EQ(timer->timeStart, frozen);

  screens->btnEvents("Resume");
  EXPECT_EQ(ShownPanel(), GeneralController::kControlsPanel);
  EXPECT_EQ(engine.time().timeScale, 1.f);
  EXPECT_EQ(Music(), "GamePlay");
  Frames(10);
  EXPECT_LT(timer->timeStart, frozen);
}

TEST_F(ScreensTest, PromotionButtonsOpenAnEmptyAddress) {
  Build(0);
  std::vector<std::string> opened;
  engine.events().Subscribe([&](const EngineEvent& e) {
    if (e.kind == "app.openurl") opened.push_back(e.data["url"].get<std::string>());
  });
  for (const char* name : {"Game1", "Game2", "Game3"}) screens->btnEvents(name);
  EXPECT_EQ(opened, (std::vector<std::string>{"", "", ""}));
  EXPECT_EQ(ShownPanel(), GeneralController::kObjectivePanel);
}

// ---------------------------------------------------------------------------
// Rate-us

TEST_F(ScreensTest, RateUsDialogueShowsOnLevelsThreeAndSevenUntilRated) {
  struct Case {
    int32_t level;
    int rated;  // saved "RateUs"
    bool shownBefore;
    bool shownAfter;
  } cases[] = {
      {7, 0, false, true},  {3, 0, false, true},
      {7, 1, false, false},  // once rated the dialogue is left as it is...
      {7, 1, true, true},    // ...either way
      {5, 0, true, false},   // other levels hide it
      {0, 0, false, false}, {9, 0, true, false},
  };
  Build(0);
  for (const Case& c : cases) {
    general->selected_level = c.level;
    store->SetInt(keys::RateUs, c.rated);
    general->RateUsDialogue->SetActive(c.shownBefore);
    screens->LikeItDialogue();
    EXPECT_EQ(general->RateUsDialogue->activeSelf(), c.shownAfter)
        << "level " << c.level << ", RateUs " << c.rated << ", shown before " << c.shownBefore;
  }
}

TEST_F(ScreensTest, AfterLikeItTheDialogueStaysAwayOnEveryLevel) {
  Build(7);
  screens->LikeItDialogue();
  ASSERT_TRUE(general->RateUsDialogue->activeSelf());

  screens->btnEvents("LikeIt");
  EXPECT_EQ(store->GetInt(keys::RateUs), 1);
  EXPECT_FALSE(general->RateUsDialogue->activeSelf());
  EXPECT_TRUE(Logged("ad call skipped: RateUs()"));

  for (int32_t level : {3, 7}) {
    general->selected_level = level;
    screens->LikeItDialogue();
    EXPECT_FALSE(general->RateUsDialogue->activeSelf()) << "level " << level;
  }
}

TEST_F(ScreensTest, RateUsAndDismissButtons) {
  Build(3);
  screens->LikeItDialogue();
  screens->btnEvents("Dismiss");
  EXPECT_FALSE(general->RateUsDialogue->activeSelf());
  EXPECT_EQ(store->GetInt(keys::RateUs), 0);  // dismissing is not rating
  screens->LikeItDialogue();
  EXPECT_TRUE(general->RateUsDialogue->activeSelf());

  screens->btnEvents("RateUs");
  EXPECT_EQ(store->GetInt(keys::RateUs), 1);
  EXPECT_EQ(LoggedCount("ad call skipped: RateUs()"), 1);
}

// ---------------------------------------------------------------------------
// Pick-up and doors

TEST_F(ScreensTest, PickItemTakesTheItemAndCompletesTheDestination) {
  Build(0);
  auto* marker = Destination(0)->GetComponent<MinimapMarker>();
  ASSERT_TRUE(marker->iconObject);
  Ref<GameObject> icon = marker->iconObject;

  screens->PickItem();
  Frames(1);

  EXPECT_FALSE(general->PickableItem->activeSelf());
  EXPECT_FALSE(general->pickbtn->activeSelf());
  EXPECT_EQ(currentLevel->currentDestination, 1);
  EXPECT_FALSE(Destination(0)->activeSelf());
  EXPECT_TRUE(Destination(1)->activeSelf());
  // The marker is removed with its icon; the next destination's shows.
  EXPECT_EQ(Destination(0)->GetComponent<MinimapMarker>(), nullptr);
  EXPECT_FALSE(icon);
  EXPECT_TRUE(Destination(1)->GetComponent<MinimapMarker>()->iconObject);
}

class DoorTest : public ScreensTest {
 protected:
  DoorTest() {
    AnimatorParameter open;
    open.name = "OpenDoor";
    doorController.parameters.push_back(open);
    AnimatorState closed;
    closed.name = "Closed";
    doorController.states.push_back(closed);
    doorController.Compile([](std::string, std::string message) { ADD_FAILURE() << message; });
  }
  Animator* Door(const char* tag) {
    GameObject* door = Child(std::string("Door ") + tag, root);
    door->setTag(tag);
    auto* animator = door->AddComponent<Animator>();
    animator->setRuntimeAnimatorController(&doorController);
    return animator;
  }
  AnimatorController doorController;
};

TEST_F(DoorTest, OpenItCompletesTheDestinationOnlyForTheDoorTheLevelNames) {
  struct Case {
    bool main, room1, room2, room3;  // the level's *OpenDestination flags
    const char* tag;
    bool completes;
  } cases[] = {
      {true, false, false, false, "maindoor", true},
      {true, true, false, false, "roomdoor3", true},  // the main-door flag takes any door
      {false, true, false, false, "roomdoor1", true},
      {false, true, false, false, "roomdoor2", false},
      {false, false, true, false, "roomdoor2", true},
      {false, false, false, true, "roomdoor3", true},
      {false, true, true, false, "roomdoor2", false},  // the first flag set decides
      {false, false, true, true, "roomdoor3", false},
      {false, false, false, false, "roomdoor1", false},
  };
  Build(0);
  for (const Case& c : cases) {
    currentLevel->isdoorOpenDestination = c.main;
    currentLevel->isroom1doorOpenDestination = c.room1;
    currentLevel->isroom2doorOpenDestination = c.room2;
    currentLevel->isroom3doorOpenDestination = c.room3;
    currentLevel->currentDestination = 0;
    general->OpenButton->gameObject()->SetActive(true);
    Animator* door = Door(c.tag);
    general->DoorAnim = door;

    screens->OpenIt();

    std::string row = std::string("door ") + c.tag + " flags " + std::to_string(c.main) +
                      std::to_string(c.room1) + std::to_string(c.room2) + std::to_string(c.room3);
    EXPECT_TRUE(door->GetBool("OpenDoor")) << row;
    EXPECT_FALSE(general->OpenButton->gameObject()->activeSelf()) << row;
    EXPECT_EQ(currentLevel->currentDestination, c.completes ? 1 : 0) << row;
  }
}

TEST_F(DoorTest, OpenItWithoutADoorInReachDoesNothing) {
  Build(0);
  currentLevel->isdoorOpenDestination = true;
  screens->OpenIt();
  EXPECT_TRUE(general->OpenButton->gameObject()->activeSelf());
  EXPECT_EQ(currentLevel->currentDestination, 0);
}

// ---------------------------------------------------------------------------
// Skip

TEST_F(ScreensTest, SkipMovesTheClosingEffectAfterAWinElseTheOpeningOne) {
  LevelSelection::levelSelected = 1;
  // Both effect holders exist before the level wakes; the chains run on
  // game time, so they start once "Ok" is pressed.
  auto addEffect = [&](const char* name, bool opening) {
    GameObject* holder = engine.CreateGameObject(name);
    holder->SetActive(false);
    auto* effect = holder->AddComponent<StartingEffect>();
    effect->isStartingEffect = opening;
    for (int i = 0; i < 3; ++i) {
      GameObject* e =
          engine.CreateGameObject(std::string(name) + std::to_string(i), holder->transform());
      e->SetActive(false);
      effect->Effects.push_back(e);
      effect->timeToActive.push_back(100);
    }
    return effect;
  };
  Build(1);
  StartingEffect* opening = addEffect("Opening", true);
  StartingEffect* closing = addEffect("Closing", false);
  currentLevel->StartingEffects = opening->gameObject();
  currentLevel->EndingEffects = closing->gameObject();
  opening->gameObject()->SetActive(true);
  closing->gameObject()->SetActive(true);
  screens->btnEvents("Ok");
  Frames(1);
  ASSERT_TRUE(opening->Effects[0]->activeSelf());

  screens->StopEffect();
  Frames(1);
  EXPECT_EQ(opening->currentEffect, 1);
  EXPECT_TRUE(opening->Effects[1]->activeSelf());
  EXPECT_FALSE(opening->Effects[0]->activeSelf());
  EXPECT_EQ(closing->currentEffect, 0);

  general->isLevelComplete = true;
  screens->StopEffect();
  Frames(1);
  EXPECT_EQ(closing->currentEffect, 1);
  EXPECT_TRUE(closing->Effects[1]->activeSelf());
  EXPECT_EQ(opening->currentEffect, 1);
}

// ---------------------------------------------------------------------------
// The ad calls reach a live ad manager by its registered name.

class FakeAdManager : public Component {
  CM_COMPONENT(FakeAdManager, Component)
 public:
  static inline bool isAdmobAd = false;
  static inline bool isAdmobRewardAd = false;
  static inline std::vector<std::string> calls;
  static inline bool failInterstitial = false;

  void LoadAds() { calls.push_back("LoadAds"); }
  void ShowInterstitialMediation(int adsPriority) {
    calls.push_back("ShowInterstitialMediation " + std::to_string(adsPriority));
    if (failInterstitial) throw std::runtime_error("network down");
  }
  void ShowRewardedVideoMediation(int adsPriority) {
    calls.push_back("ShowRewardedVideoMediation " + std::to_string(adsPriority));
  }

  static void Reflect(Reflector<FakeAdManager>& r) {
    r.CM_STATIC(isAdmobAd)
        .CM_STATIC(isAdmobRewardAd)
        .CM_METHOD(LoadAds)
        .CM_METHOD(ShowInterstitialMediation)
        .CM_METHOD(ShowRewardedVideoMediation);
  }
};

class AdCallsTest : public ScreensTest {
 protected:
  AdCallsTest() {
    Register<FakeAdManager>();
    saved = AdCalls::managerType;
    AdCalls::managerType = "FakeAdManager";
    FakeAdManager::isAdmobAd = false;
    FakeAdManager::isAdmobRewardAd = false;
    FakeAdManager::calls.clear();
    FakeAdManager::failInterstitial = false;
    manager = engine.CreateGameObject("Ads")->AddComponent<FakeAdManager>();
  }
  ~AdCallsTest() override { AdCalls::managerType = saved; }
  std::string saved;
  FakeAdManager* manager = nullptr;
};

TEST_F(AdCallsTest, CallsGoToTheLiveManagerWithItsOwnFlags) {
  Build(0);
  screens->btnEvents("Pause");
  screens->btnEvents("Pause");
  screens->ShowRewardVideo();
  // The manager has no RateUs: that one call is skipped, naming it.
  screens->btnEvents("RateUs");

  EXPECT_EQ(
      FakeAdManager::calls,
      (std::vector<std::string>{"LoadAds", "ShowInterstitialMediation 1",
                                "ShowInterstitialMediation 0", "ShowRewardedVideoMediation 1"}));
  EXPECT_FALSE(FakeAdManager::isAdmobAd);
  EXPECT_TRUE(FakeAdManager::isAdmobRewardAd);
  EXPECT_EQ(LoggedCount("ad call skipped"), 1);
  EXPECT_TRUE(Logged("ad call skipped: RateUs() (the ad manager has no such operation)"));
  EXPECT_EQ(store->GetInt(keys::RateUs), 1);
}

TEST_F(AdCallsTest, AFailingAdNeverStopsTheScreens) {
  Build(0);
  FakeAdManager::failInterstitial = true;
  screens->btnEvents("Home");
  EXPECT_TRUE(Logged("ad call ShowInterstitialMediation(1) failed: network down"));
  Frames(1);
  EXPECT_EQ(scenes->activeSceneName(), "MainMenu");
}

TEST_F(AdCallsTest, WithTheManagerGoneTheFlagsStillAlternate) {
  Build(0);
  Destroy(manager->gameObject());
  Frames(1);
  screens->btnEvents("Pause");
  screens->btnEvents("Pause");
  EXPECT_EQ(LoggedCount("ad call skipped: ShowInterstitialMediation(1)"), 1);
  EXPECT_EQ(LoggedCount("ad call skipped: ShowInterstitialMediation(0)"), 1);
  // The flags are the manager type's shared values, alive or not.
  EXPECT_FALSE(FakeAdManager::isAdmobAd);
}

}  // namespace
}  // namespace cm
