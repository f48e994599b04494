// Scene navigation and loading: the scene controller's moves by number and
// its weapon-selection return rule, the one surviving controller, the
// splash delay, the loading scene's interstitial and banner, and the timed
// loading overlay.
#include <memory>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "fake_ad_manager.h"
#include "frontend/CustomLoading.h"
#include "frontend/DestroyMe.h"
#include "frontend/Loading.h"
#include "frontend/LoadingSplash.h"
#include "frontend/MenuTypes.h"
#include "frontend/SceneController.h"
#include "frontend/SceneControllerLink.h"
#include "platform/content.h"
#include "platform/scene_manager.h"

namespace cm {
namespace {

// The game's scene list; every scene is empty but GamePlay, which has
// enough objects for its background load to take several frames.
const std::vector<std::string> kScenes = {"Splash", "MainMenu", "LevelSelection",
                                          "Garage", "Loading",  "GamePlay"};

std::string GamePlayText() {
  std::string objects;
  // A comma goes before each object but the first, which keeps the JSON valid. The number of
  // objects matters: the loading test needs at least 3 load frames, so that some frame sees the
  // progress past half way. A much smaller scene could finish too soon.
  for (int i = 0; i < 800; ++i) objects += std::string(i ? "," : "") + "{\"name\": \"Prop\"}";
  return "{\"objects\": [" + objects + "]}";
}

// Fixture for tests that put a scene in place with Open, make a move and read the result with
// Active. A move takes effect in the next frame, so Frames(1) has to stand between the move and
// the check.
class NavigationTest : public test::EngineTest {
 protected:
  NavigationTest() {
    // The instance is static and outlives a test. A controller left there would make the first one
    // of the next test count as a later copy, which removes itself.
    SceneController::instance.reset();
    RegisterFrontendMenuTypes();
    test::FakeAdManager::Install();
    // The order of adding gives the scene numbers: Splash 0, MainMenu 1, LevelSelection 2, Garage
    // 3, Loading 4, GamePlay 5. The plain numbers in the tests below depend on it, so reordering
    // kScenes changes what they mean.
    for (const std::string& name : kScenes)
      content->AddSceneText(name, name == "GamePlay" ? GamePlayText() : "{\"objects\": []}");
    scenes = engine.AddModule(std::make_unique<SceneManager>(engine, *content));
  }
  ~NavigationTest() override { test::FakeAdManager::Uninstall(); }

  // A failed ASSERT_TRUE leaves only this function. The failure is recorded, but the calling test
  // goes on in whatever scene was active.
  void Open(const std::string& scene) { ASSERT_TRUE(scenes->LoadSceneNow(scene)); }
  int Active() const { return scenes->activeSceneBuildIndex(); }
  SceneController* MakeController(const std::string& name = "Controller") {
    return engine.CreateGameObject(name)->AddComponent<SceneController>();
  }
  GameObject* MakeAdManager() {
    GameObject* o = engine.CreateGameObject("Ads");
    o->AddComponent<test::FakeAdManager>();
    return o;
  }
  // The list is static, so it can still be read after a load has taken away the scene in which the
  // manager was made.
  const std::vector<std::string>& AdCallsMade() const { return test::FakeAdManager::calls; }

  std::unique_ptr<Content> content = Content::Empty();
  SceneManager* scenes = nullptr;
};

// ---------------------------------------------------------------------------
// SceneController

struct MoveCase {
  const char* what;
  int from;  // active scene number
  // A lambda without captures converts to this plain pointer, so each row carries its own call
  // together with its arguments.
  void (*move)(SceneController&);
  int to;  // scene active afterwards
};

TEST_F(NavigationTest, EachMoveLoadsItsSceneAndRecordsTheRequest) {
  const MoveCase cases[] = {
      {"reload", 2, [](SceneController& c) { c.ReloadScene(); }, 2},
      {"next", 2, [](SceneController& c) { c.NextScene(); }, 3},
      {"previous", 2, [](SceneController& c) { c.PreviousScene(); }, 1},
      {"main menu", 4, [](SceneController& c) { c.GotoMainMenu(); }, 0},
      {"go to", 1, [](SceneController& c) { c.GotoScene(5); }, 5},
      {"weapon selection", 1, [](SceneController& c) { c.OpenWeaponSelectionScene(); }, 3},
  };
  Open(kScenes[0]);
  // The same pointer is used for all rows although each of them opens another scene; this works
  // because the controller survives loads.
  SceneController* controller = MakeController();
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.what);
    Open(kScenes[size_t(c.from)]);
    // -1 is the number of no scene, so the value checked after the move can only have been written
    // by the move itself.
    controller->SceneNumber = -1;
    c.move(*controller);
    Frames(1);
    EXPECT_EQ(Active(), c.to);
    EXPECT_EQ(controller->SceneNumber, c.to);
  }
}

TEST_F(NavigationTest, BackFromWeaponSelectionReturnsWhereItWasOpenedFrom) {
  struct Case {
    const char* what;
    int from;
    void (*open)(SceneController&);
    int back;
  };
  // Each way of reaching scene 3 records the scene it was opened from, and going back from 3
  // returns there instead of to number - 1. Opened from 5, back gives 5, where the plain step
  // would give 2.
  const Case cases[] = {
      {"opened from 1", 1, [](SceneController& c) { c.OpenWeaponSelectionScene(); }, 1},
      {"go to its number from 5", 5, [](SceneController& c) { c.GotoScene(3); }, 5},
      {"load its number from 0", 0, [](SceneController& c) { c.LoadScene(3); }, 0},
      // Opened again from itself: going back stays on it.
      {"opened from itself", 3, [](SceneController& c) { c.OpenWeaponSelectionScene(); }, 3},
  };
  Open(kScenes[0]);
  SceneController* controller = MakeController();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(kScenes[size_t(c.from)]);
    c.open(*controller);
    Frames(1);
    // The return rule applies only while the weapon selection is active. In another scene
    // PreviousScene would take the plain step, so the test stops if the first move went wrong.
    ASSERT_EQ(Active(), 3);
    controller->PreviousScene();
    Frames(1);
    EXPECT_EQ(Active(), c.back);
    // Going back leaves the recorded number in place.
    EXPECT_EQ(controller->prevSceneNumber, c.from);
  }
}

TEST_F(NavigationTest, WeaponSelectionNumberIsSceneData) {
  Open(kScenes[2]);
  SceneController* controller = MakeController();
  // With 4 as the weapon selection, going there from 2 and back ends at 2. The plain step from 4
  // would end at 3, so the rule follows this field and not a fixed number.
  controller->weaponSelectionSceneNo = 4;
  controller->GotoScene(4);
  Frames(1);
  controller->PreviousScene();
  Frames(1);
  EXPECT_EQ(Active(), 2);
  // From the old weapon-selection number, back is plain number - 1.
  controller->GotoScene(3);
  Frames(1);
  controller->PreviousScene();
  Frames(1);
  EXPECT_EQ(Active(), 2);
}

TEST_F(NavigationTest, FirstControllerSurvivesLoadsAndLaterCopiesRemoveThemselves) {
  Open(kScenes[0]);
  SceneController* first = MakeController("First");
  // Values set before the load let the checks at the end show that the same controller, with its
  // state, is still there. LoadingSceneNo 6 makes the gameplay scene 7.
  first->currentLevel = 7;
  first->currentWeapon = 2;
  first->LoadingSceneNo = 6;
  first->GotoScene(1);
  Frames(1);
  ASSERT_EQ(SceneController::instance.get(), first);

  // A Ref turns false once its object is destroyed, which a raw pointer cannot show. The check
  // comes a frame later, to give the removal time to happen.
  Ref<GameObject> second(engine.CreateGameObject("Second"));
  second->AddComponent<SceneController>();
  Frames(1);
  EXPECT_FALSE(second) << "a later controller removes its own object";
  ASSERT_EQ(SceneController::instance.get(), first);
  EXPECT_EQ(first->currentLevel, 7);
  EXPECT_EQ(first->currentWeapon, 2);
  EXPECT_EQ(first->GameplaySceneNo(), 7);
}

TEST_F(NavigationTest, ALinkInALaterSceneDrivesTheSurvivingController) {
  Open(kScenes[0]);
  SceneController* first = MakeController("First");
  first->GotoScene(2);
  Frames(1);
  // The later scene's own copy removed itself; its buttons use the link.
  Ref<GameObject> copy(engine.CreateGameObject("Copy"));
  copy->AddComponent<SceneController>();
  auto* link = engine.CreateGameObject("Buttons")->AddComponent<SceneControllerLink>();
  Frames(1);
  ASSERT_FALSE(copy);
  // The copy is gone by now, so the link has to reach the controller that came from the first
  // scene.
  link->OpenWeaponSelectionScene();
  Frames(1);
  EXPECT_EQ(Active(), 3);
  // The first link went away with its scene, so the weapon selection needs one of its own. The
  // scene to return to is kept in the surviving controller, not in the link.
  link = engine.CreateGameObject("Buttons")->AddComponent<SceneControllerLink>();
  link->PreviousScene();
  Frames(1);
  EXPECT_EQ(Active(), 2) << "back to where the weapon selection was opened";
  EXPECT_EQ(first->SceneNumber, 2);
}

TEST_F(NavigationTest, ALinkWithoutAControllerLogsAndStays) {
  Open(kScenes[2]);
  auto* link = engine.CreateGameObject("Buttons")->AddComponent<SceneControllerLink>();
  // The fixture has cleared the instance and this test makes no controller, so the link has nobody
  // to pass the call to. Its message starts with the name of the link's own object.
  link->GotoScene(4);
  Frames(1);
  EXPECT_EQ(Active(), 2);
  EXPECT_TRUE(Logged("Buttons: no SceneController is running; GotoScene ignored"));
}

TEST_F(NavigationTest, ReplacingSingletonDestroysTheOlderController) {
  Open(kScenes[0]);
  Ref<SceneController> older(MakeController("Older"));
  // Not awake yet: its own creation call has not run.
  GameObject* held = engine.CreateGameObject("Newer");
  // The object must be inactive before the component is added. Otherwise the creation call would
  // run with an older controller in place, and the newer one would remove itself.
  held->SetActive(false);
  SceneController* newer = held->AddComponent<SceneController>();
  // With these arguments the usual rule is turned round: the caller becomes the instance and the
  // controller already there is destroyed.
  newer->MakeSingleton(false, true);
  Frames(1);
  EXPECT_FALSE(older);
  EXPECT_EQ(SceneController::instance.get(), newer);
}

TEST_F(NavigationTest, GameplaySceneFollowsTheLoadingScene) {
  Open(kScenes[0]);
  SceneController* controller = MakeController();
  // The gameplay number is the loading number plus one: 5 from the default 4, and 8 from 7. It is
  // worked out at each call, so a later change of the field counts.
  EXPECT_EQ(controller->GameplaySceneNo(), 5);
  controller->LoadingSceneNo = 7;
  EXPECT_EQ(controller->GameplaySceneNo(), 8);
}

// ---------------------------------------------------------------------------
// Splash, loading scene

TEST_F(NavigationTest, SplashOpensMainMenuAfterFiveSecondsOfGameTime) {
  Open("Splash");
  engine.CreateGameObject("Splash")->AddComponent<LoadingSplash>();
  Frames(294);  // 4.9 s
  EXPECT_EQ(scenes->activeSceneName(), "Splash");
  // 294 and 8 frames make 302, or 5.03 s at 60 frames a second, so the two checks stand close on
  // either side of the five seconds.
  Frames(8);
  EXPECT_EQ(scenes->activeSceneName(), "MainMenu");
}

TEST_F(NavigationTest, SplashWaitsWhileGameTimeStands) {
  Open("Splash");
  engine.CreateGameObject("Splash")->AddComponent<LoadingSplash>();
  // 600 frames would be 10 s, twice the delay, but at time scale 0 no game time passes and the
  // wait never ends.
  engine.SetTimeScale(0);
  Frames(600);
  EXPECT_EQ(scenes->activeSceneName(), "Splash");
}

TEST_F(NavigationTest, InterstitialOnlyPastHalfWayAndOnce) {
  struct Case {
    float progress;
    bool shown;
    bool wants;
  };
  // The limit is strict: 0.5 does not ask for the ad and 0.51 does. Once it has been shown, no
  // progress asks again, not even 1.
  const Case cases[] = {{0.f, false, false}, {0.5f, false, false}, {0.51f, false, true},
                        {0.9f, false, true}, {0.51f, true, false}, {1.f, true, false}};
  for (const Case& c : cases)
    EXPECT_EQ(Loading::WantsInterstitial(c.progress, c.shown), c.wants)
        << "progress " << c.progress << " shown " << c.shown;
}

TEST_F(NavigationTest, LoadingSceneReachesGamePlayWithOneInterstitialAndTheBannerHidden) {
  Open("Loading");
  MakeAdManager();
  test::FakeAdManager::isAdmobAd = true;
  Loading* loading = engine.CreateGameObject("Loading")->AddComponent<Loading>();
  Frames(1);
  // The load is started in the first frame. The test has to stop here on null, because the next
  // check reads through the pointer.
  ASSERT_NE(loading->async, nullptr);
  ASSERT_GE(loading->async->loadFrames(), 3) << "the load must pass through half way";
  // The exact list after one frame shows that the banner comes first and that the interstitial
  // waits for the progress.
  EXPECT_EQ(AdCallsMade(), std::vector<std::string>{"showAdmobLargeBannerAd"});
  // The loop ends on arrival or after 60 frames, so a load that never finishes fails the next
  // check instead of hanging the test.
  for (int i = 0; i < 60 && scenes->activeSceneName() != "GamePlay"; ++i) Frames(1);
  EXPECT_EQ(scenes->activeSceneName(), "GamePlay");
  // The flag was true: the flip makes it false and passes the new value.
  EXPECT_EQ(AdCallsMade(),
            (std::vector<std::string>{"showAdmobLargeBannerAd", "ShowInterstitialMediation(0)",
                                      "hideAdmobLargeBannerAd"}));
  EXPECT_FALSE(test::FakeAdManager::isAdmobAd);
}

TEST_F(NavigationTest, LoadingWithoutAdManagerStillReachesGamePlay) {
  Open("Loading");
  engine.CreateGameObject("Loading")->AddComponent<Loading>();
  for (int i = 0; i < 60 && scenes->activeSceneName() != "GamePlay"; ++i) Frames(1);
  EXPECT_EQ(scenes->activeSceneName(), "GamePlay");
  // With no manager in the scene, an ad call is logged and skipped, and the load goes on
  // regardless.
  EXPECT_TRUE(Logged("ad call skipped: showAdmobLargeBannerAd()"));
}

// ---------------------------------------------------------------------------
// Loading overlay

class OverlayTest : public NavigationTest {
 protected:
  OverlayTest() {
    Open("MainMenu");
    MakeAdManager();
    GameObject* owner = engine.CreateGameObject("Overlay");
    // Kept inactive, as a template in a scene is: it never schedules its own removal.
    GameObject* panel = engine.CreateGameObject("Template");
    panel->SetActive(false);
    panel->AddComponent<DestroyMe>()->Time = 10;  // the template's own time is not used
    overlay = owner->AddComponent<CustomLoading>();
    overlay->CustomLoadingPanel = Ref<GameObject>(panel);
    Frames(1);
  }
  // Copies are made as children of the overlay, so counting its children counts them. The
  // fixture's template has no parent and is not included; a template placed under the overlay is.
  int Copies() const { return overlay->transform()->childCount(); }

  CustomLoading* overlay = nullptr;
};

TEST_F(OverlayTest, OverlayAndBannerLeaveTogetherAfterTheGivenTime) {
  overlay->createCustomLoadingPanel(4);
  ASSERT_EQ(Copies(), 1);
  // The template is inactive, so the copy has to be switched on when it is made.
  EXPECT_TRUE(overlay->transform()->GetChild(0)->gameObject()->activeInHierarchy());
  EXPECT_EQ(AdCallsMade(), std::vector<std::string>{"showAdmobLargeBannerAd"});
  Frames(234);  // 3.9 s
  EXPECT_EQ(Copies(), 1);
  // 234 and 8 frames make 242, or 4.03 s, just past the 4 s asked for. By then the copy must be
  // gone and the banner hidden.
  Frames(8);
  EXPECT_EQ(Copies(), 0);
  EXPECT_EQ(AdCallsMade(),
            (std::vector<std::string>{"showAdmobLargeBannerAd", "hideAdmobLargeBannerAd"}));
}

TEST_F(OverlayTest, ActiveTemplateCopyAlsoTakesTheGivenTime) {
  // An active template wakes its copy inside Instantiate, with the
  // template's 10 s; the given time must still win.
  GameObject* active = engine.CreateGameObject("ActiveTemplate");
  active->SetActive(false);
  active->AddComponent<DestroyMe>()->Time = 10;
  // Under the overlay the template itself counts as a child, so Copies() is 1 before a copy is
  // made and 2 after.
  active->transform()->SetParent(overlay->transform());
  overlay->CustomLoadingPanel = Ref<GameObject>(active);
  active->SetActive(true);
  ASSERT_EQ(Copies(), 1);
  overlay->createCustomLoadingPanel(1);
  ASSERT_EQ(Copies(), 2);
  // At 1.1 s the copy's 1 s is over while the template's own 10 s, running since it was switched
  // on, is not. A copy that had kept the 10 s would still be there.
  Frames(66);  // 1.1 s
  EXPECT_EQ(Copies(), 1) << "only the template is left";
}

TEST_F(OverlayTest, MissingTemplateIsReportedAndNothingIsMade) {
  overlay->CustomLoadingPanel = nullptr;
  overlay->createCustomLoadingPanel(4);
  EXPECT_EQ(Copies(), 0);
  EXPECT_TRUE(Logged("CustomLoadingPanel is not set"));
}

TEST_F(NavigationTest, RemoverEnabledTwiceGoesAtTheFirstDeadline) {
  Open("MainMenu");
  GameObject* o = engine.CreateGameObject("Panel");
  o->SetActive(false);
  // The time is set while the object is inactive, since switching it on schedules the removal.
  o->AddComponent<DestroyMe>()->Time = 2;
  Ref<GameObject> panel(o);
  o->SetActive(true);
  Frames(60);  // 1 s: enable again, a second removal for 3 s
  // Switching off does not cancel the removal already due at 2 s; switching on adds another one.
  // The object goes at the earlier of the two.
  o->SetActive(false);
  o->SetActive(true);
  Frames(56);  // 1.93 s
  EXPECT_TRUE(panel);
  Frames(8);  // 2.07 s
  EXPECT_FALSE(panel);
}

}  // namespace
}  // namespace cm
