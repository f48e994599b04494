// The ad test panel: each button reaches the ad manager's own operation by
// name (not the mediation), and the scene jumps go to fixed numbers.
#include <memory>
#include <string>
#include <vector>

#include "core/AdCalls.h"
#include "engine_test_support.h"
#include "frontend/SelectionTypes.h"
#include "frontend/Testing.h"
#include "platform/content.h"
#include "platform/scene_manager.h"

namespace cm::test {
namespace {

// Stands in for the ad manager: records each operation the panel reaches.
class PanelAdManager : public Component {
  CM_COMPONENT(PanelAdManager, Component)
 public:
  // Shared by all instances, so the list has to be emptied before each test and before each row of
  // the table.
  static inline std::vector<std::string> calls;
  // The panel finds these operations by name, so each spelling here, odd ones included, has to
  // match the name the panel asks for.
  void LoadAdmobInterstitial() { calls.push_back("LoadAdmobInterstitial"); }
  void showAdmobInterstitialAd() { calls.push_back("showAdmobInterstitialAd"); }
  void LoadAdmobRewardedVideoAD() { calls.push_back("LoadAdmobRewardedVideoAD"); }
  void ShowAdmobRewardeVideoAd() { calls.push_back("ShowAdmobRewardeVideoAd"); }
  void showAdmobBannerAd() { calls.push_back("showAdmobBannerAd"); }
  void HideAdmobBannerAd() { calls.push_back("HideAdmobBannerAd"); }
  void ShowVidoraInterstitial() { calls.push_back("ShowVidoraInterstitial"); }
  void ShowVidoraRewardedVideo() { calls.push_back("ShowVidoraRewardedVideo"); }
  void showAdmobLargeBannerAd() { calls.push_back("showAdmobLargeBannerAd"); }
  void hideAdmobLargeBannerAd() { calls.push_back("hideAdmobLargeBannerAd"); }
  void OnAndroidTextSharingClick() { calls.push_back("OnAndroidTextSharingClick"); }
  void MoreApps() { calls.push_back("MoreApps"); }
  void RateUs() { calls.push_back("RateUs"); }
  // These two are here to be caught: no button is expected to reach them, and a call to either
  // would put an unexpected name in the list.
  void ShowInterstitialMediation(int) { calls.push_back("ShowInterstitialMediation"); }
  void ShowRewardedVideoMediation(int) { calls.push_back("ShowRewardedVideoMediation"); }

  // Makes the methods reachable by name. An operation left out here would not be found, and the
  // row expecting it would fail.
  static void Reflect(Reflector<PanelAdManager>& r) {
    r.CM_METHOD(LoadAdmobInterstitial)
        .CM_METHOD(showAdmobInterstitialAd)
        .CM_METHOD(LoadAdmobRewardedVideoAD)
        .CM_METHOD(ShowAdmobRewardeVideoAd)
        .CM_METHOD(showAdmobBannerAd)
        .CM_METHOD(HideAdmobBannerAd)
        .CM_METHOD(ShowVidoraInterstitial)
        .CM_METHOD(ShowVidoraRewardedVideo)
        .CM_METHOD(showAdmobLargeBannerAd)
        .CM_METHOD(hideAdmobLargeBannerAd)
        .CM_METHOD(OnAndroidTextSharingClick)
        .CM_METHOD(MoreApps)
        .CM_METHOD(RateUs)
        .CM_METHOD(ShowInterstitialMediation)
        .CM_METHOD(ShowRewardedVideoMediation);
  }
};

// Fixture that points the ad calls at PanelAdManager but puts no such component in the scene. A
// test that wants the calls to arrive adds one; the test of the missing manager relies on its
// absence.
class TestingPanelTest : public EngineTest {
 protected:
  TestingPanelTest() {
    RegisterFrontendSelectionTypes();
    Register<PanelAdManager>();
    // managerType is static and names the component type that receives the ad calls. The old name
    // is kept here and put back by the destructor, so that later tests find their own manager.
    previousManager = AdCalls::managerType;
    AdCalls::managerType = "PanelAdManager";
    PanelAdManager::calls.clear();
    panel = engine.CreateGameObject("Panel")->AddComponent<Testing>();
  }
  ~TestingPanelTest() override { AdCalls::managerType = previousManager; }

  std::string previousManager;
  // Stays null except in the scene jump test. It is a member so that it lives on after the test
  // body, while the engine still has the scene manager built from it.
  std::unique_ptr<Content> content;
  Testing* panel = nullptr;
};

TEST_F(TestingPanelTest, EachButtonReachesItsOwnManagerOperation) {
  engine.CreateGameObject("Ads")->AddComponent<PanelAdManager>();
  // Lambdas rather than member-function pointers: GCC 12's sanitizer build
  // miscompiles calls through a table of member-function pointers.
  struct Case {
    // The banner buttons named for mediation lead to the same operations as the plain ones, while
    // those for the interstitial and the rewarded video reach nothing.
    void (*button)(Testing*);
    const char* reaches;  // empty: reaches nothing
  } cases[] = {
      {[](Testing* t) { t->LoadAdmobAd(); }, "LoadAdmobInterstitial"},
      {[](Testing* t) { t->showAdmobAd(); }, "showAdmobInterstitialAd"},
      {[](Testing* t) { t->LoadAdmobRewardedVideo(); }, "LoadAdmobRewardedVideoAD"},
      {[](Testing* t) { t->ShowAdmobRewardedVideo(); }, "ShowAdmobRewardeVideoAd"},
      {[](Testing* t) { t->showAdmobBanner(); }, "showAdmobBannerAd"},
      {[](Testing* t) { t->hideAdmobBanner(); }, "HideAdmobBannerAd"},
      {[](Testing* t) { t->ShowVidoraInterstitial(); }, "ShowVidoraInterstitial"},
      {[](Testing* t) { t->ShowVidoraRewardedVideo(); }, "ShowVidoraRewardedVideo"},
      {[](Testing* t) { t->showBannerMediation(); }, "showAdmobBannerAd"},
      {[](Testing* t) { t->showLargeBannerMediation(); }, "showAdmobLargeBannerAd"},
      {[](Testing* t) { t->showInterstitialMediation(); }, ""},
      {[](Testing* t) { t->showRewardedVideoMediation(); }, ""},
      {[](Testing* t) { t->hideBannerMediation(); }, "HideAdmobBannerAd"},
      {[](Testing* t) { t->hideLargeBannerMediation(); }, "hideAdmobLargeBannerAd"},
      {[](Testing* t) { t->Sharing(); }, "OnAndroidTextSharingClick"},
      {[](Testing* t) { t->MoreApps(); }, "MoreApps"},
      {[](Testing* t) { t->RateUs(); }, "RateUs"},
  };
  for (const Case& c : cases) {
    PanelAdManager::calls.clear();
    c.button(panel);
    std::vector<std::string> expected;
    if (*c.reaches) expected.push_back(c.reaches);
    // The whole list is compared, so a button that reaches its operation twice, or a second one as
    // well, fails too.
    EXPECT_EQ(PanelAdManager::calls, expected) << "expected " << c.reaches;
  }
}

TEST_F(TestingPanelTest, WithoutAManagerTheCallIsLoggedAndSkipped) {
  panel->showAdmobAd();
  // The message names the type set in managerType, followed by the operation that was asked for.
  EXPECT_TRUE(Logged("call skipped: PanelAdManager.showAdmobInterstitialAd()"));
}

TEST_F(TestingPanelTest, SceneJumpsGoToFixedNumbersFromAnyScene) {
  content = Content::Empty();
  // The order gives the numbers 0, 1 and 2.
  for (const char* name : {"First", "Second", "Third"})
    content->AddSceneText(name, R"({"objects": []})");
  SceneManager* scenes = engine.AddModule(std::make_unique<SceneManager>(engine, *content));
  ASSERT_TRUE(scenes->LoadSceneNow("Third"));
  // The fixture's panel was made before this scene was loaded, so the test makes a new one in each
  // scene it visits.
  Testing* inThird = engine.CreateGameObject("Panel")->AddComponent<Testing>();
  // From scene 2 this goes to 1, so the jump does not count on from the active scene.
  inThird->NextScene();
  Frames(1);
  EXPECT_EQ(scenes->activeSceneBuildIndex(), 1);
  // From scene 1 the same button stays on 1, where a step of one would lead to 2. Both presses
  // together show that the target is fixed.
  engine.CreateGameObject("Panel")->AddComponent<Testing>()->NextScene();
  Frames(1);
  EXPECT_EQ(scenes->activeSceneBuildIndex(), 1);
  engine.CreateGameObject("Panel")->AddComponent<Testing>()->PreviousScene();
  Frames(1);
  EXPECT_EQ(scenes->activeSceneBuildIndex(), 0);
}

}  // namespace
}  // namespace cm::test
