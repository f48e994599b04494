// The ad manager on the simulated networks: which network an interstitial or
// rewarded video comes from (alternation and fall-back), the reward path into
// the gameplay, banners, the store and share actions, and the networks' own
// timing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/AdsTypes.h"
#include "ads/ShowingLargeBannerOnPanels.h"
#include "ads/ZephramMonetization.h"
#include "core/AdCalls.h"
#include "core/Game.h"
#include "core/GeneralController.h"
#include "core/GeneralModel.h"
#include "core/Timer.h"
#include "engine_test_support.h"
#include "platform/app.h"
#include "services/ad_networks.h"

namespace cm {
namespace {

// Short names for the two network identifiers, which serve both as arguments to the ad service and
// as expected values in the case tables.
constexpr const char* A = AdService::kNetworkA;
constexpr const char* B = AdService::kNetworkB;
constexpr double kLoadWait = 0.6;  // host seconds: a little more than one load

// A started manager with both networks up; `Ready` fills and loads.
class AdManagerTest : public test::EngineTest {
 protected:
  // Clears the static state first, because instance and the two alternation flags outlive a test:
  // a flag left true would turn the first flip to network B. The link and share hooks and the
  // event subscription are in place before the manager is created, so its first frame is recorded
  // too.
  AdManagerTest() {
    RegisterAdsTypes();
    ZephramMonetization::instance = nullptr;
    AdCalls::setIsAdmobAd(false);
    AdCalls::setIsAdmobRewardAd(false);
    ads = engine.AddModule(std::make_unique<AdService>(engine));
    app = engine.AddModule(std::make_unique<AppModule>(engine));
    app->settings().openUrl = [this](const std::string& url) { opened.push_back(url); };
    app->settings().share = [this](const std::string& subject, const std::string& text,
                                   const std::string& chooser) {
      shared.push_back(subject + "|" + text + "|" + chooser);
    };
    engine.events().Subscribe([this](const EngineEvent& e) {
      // Searching backwards from position 0 can only match at the start, so this is a prefix test
      // for "ad." events.
      if (e.kind.rfind("ad.", 0) == 0) adEvents.push_back(e);
    });
    managerObject = engine.CreateGameObject("Ads");
    manager = managerObject->AddComponent<ZephramMonetization>();
    manager->is_ads = true;
    Frames(1);  // Start: the rewarded-video listeners
  }
  // Runs before the base fixture is destroyed, so the static reference is emptied while the engine
  // is still there.
  ~AdManagerTest() override { ZephramMonetization::instance = nullptr; }

  // Rounds to whole frames at 60 per second: 0.6 s gives int(36.5) = 36 frames.
  void Seconds(double s) { Frames(int(s * 60 + 0.5)); }

  // Sets what each network fills, starts them and waits for the first loads.
  void Ready(bool aFills, bool bFills) {
    // The fills are set before LoadAds, so that the first requests are already answered by them.
    for (const char* kind : {"interstitial", "rewarded"}) {
      ads->Fill(A, kind, aFills);
      ads->Fill(B, kind, bFills);
    }
    // Has to come before LoadAds: requests to a network that has not started fail, as
    // LoadsBeforeTheNetworkStartsFail shows.
    manager->InitializeAdNetwork();
    manager->LoadAds();
    Seconds(kLoadWait);
  }

  // The network that put an interstitial or video on screen, or "none".
  std::string ShownBy(AdKind kind) const {
    // Network A is asked first, so A would be the answer if both had an ad up.
    for (const char* n : {A, B})
      if (ads->Shown(n, kind)) return n;
    return "none";
  }
  // Counts the recorded events that match in all three values. A field missing from an event reads
  // as the default passed to value(), so the event is passed over instead of throwing.
  int Count(std::string_view kind, std::string_view network, std::string_view adKind) const {
    int n = 0;
    for (const EngineEvent& e : adEvents)
      if (e.kind == kind && e.data.value("network", "") == network &&
          e.data.value("kind", "") == adKind)
        ++n;
    return n;
  }
  // Compares whole lines, so callers must give the full text; each match adds 1.
  int LogCount(std::string_view text) const {
    int n = 0;
    for (const std::string& l : logLines) n += l == text;
    return n;
  }

  // The engine owns the modules and objects; these are plain pointers for the tests to use.
  AdService* ads = nullptr;
  AppModule* app = nullptr;
  GameObject* managerObject = nullptr;
  ZephramMonetization* manager = nullptr;
  std::vector<EngineEvent> adEvents;
  std::vector<std::string> opened;
  std::vector<std::string> shared;
};

// ---------------------------------------------------------------------------
// Which network shows

TEST_F(AdManagerTest, RequestsAlternateBetweenNetworksAcrossScenes) {
  // Both networks can fill, so the flag alone decides. The fixture leaves it false, the first flip
  // makes it true and selects A, and the next flip selects B.
  Ready(true, true);
  const std::vector<std::string> expected = {A, B, A, B};
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    // Each request from a new scene: the manager and its flags carry over.
    int oldScene = engine.activeScene();
    int scene = engine.CreateScene("Scene" + std::to_string(i), int(i));
    engine.SetActiveScene(scene);
    // The old scene goes only after the new one is active. The scene that holds the surviving
    // manager is left out, as is a negative handle.
    if (oldScene >= 0 && oldScene != engine.dontDestroyScene()) engine.UnloadScene(oldScene);
    ASSERT_EQ(ZephramMonetization::instance.get(), manager);

    AdCalls::ShowInterstitialMediation(AdCalls::FlipIsAdmobAd());
    EXPECT_EQ(ShownBy(AdKind::Interstitial), expected[i]);
    EXPECT_EQ(ZephramMonetization::isAdmobAd, i % 2 == 0);
    // Closed before the video is requested, so that each request starts with nothing on screen.
    ads->Close();
    AdCalls::ShowRewardedVideoMediation(AdCalls::FlipIsAdmobRewardAd());
    EXPECT_EQ(ShownBy(AdKind::Rewarded), expected[i]);
    EXPECT_EQ(ZephramMonetization::isAdmobRewardAd, i % 2 == 0);
    ads->Close();
    Seconds(kLoadWait);  // both networks load their next ads
  }
}

// One row of the fall-back table: the switch, the priority given to both mediation calls, what
// each network can fill, and which network is expected to show.
struct MediationCase {
  const char* name;
  bool isAds;
  // 1 asks for network A; the rows with 0 and 7 both expect B when both networks are filled.
  int priority;
  // Ready applies each of these to interstitials and rewarded videos alike.
  bool aFills, bFills;
  const char* interstitialFrom;
  const char* videoFrom;
  bool videoLogsShowAd;  // "SHOW AD XXX" from the rewarded mediation
};

class MediationTest : public AdManagerTest, public ::testing::WithParamInterface<MediationCase> {};

TEST_P(MediationTest, PreferredNetworkThenFallBack) {
  const MediationCase& c = GetParam();
  // Set before Ready, so that loading runs under the same switch as the show calls.
  manager->is_ads = c.isAds;
  Ready(c.aFills, c.bFills);
  // Taken after the first loads, so that the comparison at the end sees only requests made by the
  // two show calls.
  int interstitialRequests = Count("ad.request", A, "interstitial");

  manager->ShowInterstitialMediation(c.priority);
  EXPECT_EQ(ShownBy(AdKind::Interstitial), c.interstitialFrom);
  // In the rows where nothing was shown, Close just returns false, so its result is not checked.
  ads->Close();
  manager->ShowRewardedVideoMediation(c.priority);
  EXPECT_EQ(ShownBy(AdKind::Rewarded), c.videoFrom);
  // The line can come from an interstitial on A or from the rewarded branch marked in the row, so
  // the two are joined. In FirstPreferredBothReady the interstitial accounts for it; in
  // SecondPreferredNeitherReady the row's flag does.
  EXPECT_EQ(LogCount("SHOW AD XXX") > 0, c.videoLogsShowAd || std::string(c.interstitialFrom) == A);
  // Every networkA attempt leaves a fresh interstitial on its way.
  if (c.isAds && !(c.priority != 1 && std::string(c.interstitialFrom) == B)) {
    // Left out when the switch is off, or when B served a priority other than 1, because A was not
    // tried then. FirstPreferredNothingThereShowsNothing does get here: A had nothing to show, yet
    // it must have sent a new request.
    EXPECT_GT(Count("ad.request", A, "interstitial"), interstitialRequests);
  }
}

// The lambda at the end turns the name field into the test's name, so names must be unique and use
// only letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    Cases, MediationTest,
    ::testing::Values(
        MediationCase{"FirstPreferredBothReady", true, 1, true, true, A, A, false},
        // No fall-back from the first network, even with the second ready.
        MediationCase{"FirstPreferredNothingThereShowsNothing", true, 1, false, true, "none",
                      "none", false},
        MediationCase{"SecondPreferredBothReady", true, 0, true, true, B, B, false},
        MediationCase{"SecondPreferredFallsBackToFirst", true, 0, true, false, A, A, false},
        MediationCase{"SecondPreferredNeitherReady", true, 0, false, false, "none", "none", true},
        MediationCase{"AnyOtherNumberPrefersSecond", true, 7, true, true, B, B, false},
        MediationCase{"MasterSwitchOffShowsNothing", false, 1, true, true, "none", "none", false}),
    [](const auto& info) { return std::string(info.param.name); });

// is_ads stops the mediation calls, as the MasterSwitchOffShowsNothing row checks, but not the
// direct show methods. Loading works with the switch off as well, so A has an interstitial and B a
// video ready here.
TEST_F(AdManagerTest, MasterSwitchOffLeavesBannersAndDirectCallsWorking) {
  manager->is_ads = false;
  Ready(true, true);
  manager->showAdmobBannerAd();
  manager->showAdmobLargeBannerAd();
  Seconds(kLoadWait);
  EXPECT_TRUE(ads->Shown(A, AdKind::Banner));
  EXPECT_TRUE(ads->Shown(A, AdKind::LargeBanner));
  manager->showAdmobInterstitialAd();
  EXPECT_EQ(ShownBy(AdKind::Interstitial), A);
  ads->Close();
  manager->ShowVidoraRewardedVideo();
  EXPECT_EQ(ShownBy(AdKind::Rewarded), B);
}

// ---------------------------------------------------------------------------
// The reward

// A gameplay scene with a GeneralController whose timer has run out.
class RewardTest : public AdManagerTest {
 protected:
  // Builds the objects the reward path goes through: a Game whose Model holds a GeneralModel with
  // the Timer, and a GeneralController under the same root. The timer's values are written after
  // one frame, so that start-up code of the components cannot replace them.
  RewardTest() {
    GameObject* root = engine.CreateGameObject("Game");
    auto* game = root->AddComponent<Game>();
    GameObject* model = engine.CreateGameObject("Model", root->transform());
    game->model = model->AddComponent<Model>();
    auto* general = model->AddComponent<GeneralModel>();
    game->model->general = general;
    GameObject* timerObject = engine.CreateGameObject("Timer", root->transform());
    timerObject->SetActive(false);  // counts nothing by itself here
    timer = timerObject->AddComponent<Timer>();
    general->timer = timer;
    controller =
        engine.CreateGameObject("Controller", root->transform())->AddComponent<GeneralController>();
    Frames(1);
    timer->timeStart = 0;
    // Starts as the opposite of what a grant leaves behind, so that RewardOutcomeTest can see the
    // change to true.
    timer->isComplete = false;
  }
  // GiveExtraTime warns once per call about the offer panel this scene lacks.
  int Grants() const {
    // Grants are counted through this warning, so the fixture must leave RewardVideoPanel unset
    // and the text must match the controller's wording exactly. With a panel assigned, the count
    // would stay 0.
    return LogCount("GeneralController: GeneralModel.RewardVideoPanel is not set; nothing to hide");
  }

  Timer* timer = nullptr;
  GeneralController* controller = nullptr;
};

// One way for a video to end on one network, with the grant and the log line expected from it.
struct RewardCase {
  const char* name;
  int priority;  // 1: networkA, 0: networkB
  AdFinish finish;
  bool grants;
  const char* line;  // the diagnostic line of the outcome
};

class RewardOutcomeTest : public RewardTest, public ::testing::WithParamInterface<RewardCase> {};

// The video goes up through the mediation call and Finish ends it with the row's outcome. No frame
// runs between Finish and the checks, so the grant has to happen within that call.
TEST_P(RewardOutcomeTest, OnlyACompletedVideoGivesFortySeconds) {
  const RewardCase& c = GetParam();
  Ready(true, true);
  manager->ShowRewardedVideoMediation(c.priority);
  // Stops the test if no video came up, since Finish would then have nothing to end.
  ASSERT_TRUE(ads->covering());
  EXPECT_EQ(Grants(), 0);  // nothing until the video ends
  ASSERT_TRUE(ads->Finish(c.finish));
  EXPECT_FALSE(ads->covering());
  EXPECT_EQ(Grants(), c.grants ? 1 : 0);
  // The timer began at 0 and no frame has run since the grant, so the value can be compared
  // exactly.
  EXPECT_EQ(timer->timeStart, c.grants ? Timer::kExtraTime : 0.f);
  EXPECT_EQ(timer->isComplete, c.grants);
  EXPECT_EQ(LogCount(c.line), 1) << c.line;
  // Runs past the load of the next video, so that a second grant from a later frame or load event
  // would be counted.
  Seconds(kLoadWait);
  EXPECT_EQ(Grants(), c.grants ? 1 : 0);  // once only
}

// Network A reports a skipped and a failed video with the same closed event, so two rows share a
// line, while B has a separate line for each outcome.
INSTANTIATE_TEST_SUITE_P(
    Cases, RewardOutcomeTest,
    ::testing::Values(RewardCase{"FirstCompleted", 1, AdFinish::Completed, true,
                                 "HandleRewardBasedVideoRewarded event received for 1 Reward"},
                      RewardCase{"FirstSkipped", 1, AdFinish::Skipped, false,
                                 "HandleRewardBasedVideoClosed event received"},
                      RewardCase{"FirstFailed", 1, AdFinish::Failed, false,
                                 "HandleRewardBasedVideoClosed event received"},
                      RewardCase{"SecondCompleted", 0, AdFinish::Completed, true,
                                 "The ad was successfully shown."},
                      RewardCase{"SecondSkipped", 0, AdFinish::Skipped, false,
                                 "The ad was skipped before reaching the end."},
                      RewardCase{"SecondFailed", 0, AdFinish::Failed, false,
                                 "The ad failed to be shown."}),
    [](const auto& info) { return std::string(info.param.name); });

// The controller's scene stays loaded but is no longer the active one. RewardedVideoComplete is
// called directly, so the result does not depend on a network or a loaded video.
TEST_F(RewardTest, ARewardOutsideTheActiveSceneGrantsNothing) {
  int other = engine.CreateScene("Menu", 1);
  engine.SetActiveScene(other);
  manager->RewardedVideoComplete();
  EXPECT_EQ(Grants(), 0);
  EXPECT_EQ(timer->timeStart, 0.f);
}

TEST_F(RewardTest, TheFirstNetworkAsksForANewVideoAfterARewardAndAfterEveryShow) {
  Ready(true, true);
  manager->ShowAdmobRewardeVideoAd();
  ads->Finish(AdFinish::Completed);
  Seconds(kLoadWait);
  EXPECT_TRUE(ads->Loaded(A, AdKind::Rewarded));
  EXPECT_TRUE(Logged("HandleRewardBasedVideoOpened event received"));
  EXPECT_TRUE(Logged("HandleRewardBasedVideoStarted event received"));
  // Two loads in all: the one from Ready and the replacement for the video just used.
  EXPECT_EQ(LogCount("HandleRewardBasedVideoLoaded event received"), 2);
}

// ---------------------------------------------------------------------------
// Banners

TEST_F(AdManagerTest, ALoadedBannerIsOnlyShownAgainAndAFailedOneIsRecreated) {
  Ready(true, true);
  manager->showAdmobBannerAd();
  Seconds(kLoadWait);
  EXPECT_EQ(LogCount("HandleAdLoaded event received"), 1);
  manager->HideAdmobBannerAd();
  EXPECT_FALSE(ads->Shown(A, AdKind::Banner));
  EXPECT_TRUE(manager->isAdMobBannerLoaded);  // hiding keeps it loaded
  manager->showAdmobBannerAd();
  manager->showAdmobBannerAd();
  EXPECT_TRUE(ads->Shown(A, AdKind::Banner));
  // Three shows and one hide add up to a single request, because a loaded banner is shown again
  // instead of being created anew.
  EXPECT_EQ(Count("ad.request", A, "banner"), 1);

  // A large banner whose load fails is created anew on the next show.
  ads->Fill(A, "large-banner", false);
  manager->showAdmobLargeBannerAd();
  Seconds(kLoadWait);
  EXPECT_FALSE(manager->isLargeBannerAdLoaded);
  EXPECT_EQ(LogCount("HandleFailedToReceiveAd event received with message: No fill"), 1);
  // Only compared with the new pointer and never followed, as the next show replaces this view.
  AdBannerView* failed = manager->largeBannerAd;
  ads->Fill(A, "large-banner", true);
  manager->showAdmobLargeBannerAd();
  EXPECT_NE(manager->largeBannerAd, failed);
  Seconds(kLoadWait);
  EXPECT_TRUE(ads->Shown(A, AdKind::LargeBanner));
  // One request from the view that failed and one from its replacement.
  EXPECT_EQ(Count("ad.request", A, "large-banner"), 2);
}

// BannerAdPosition is the setting and BannerAdPOSITIONS the value derived from it.
// AssignBannerPoitions does the conversion, so it is called after each change of the setting.
TEST_F(AdManagerTest, BannerPositionsFollowTheSettingAndTheLargeBannerSitsTopRight) {
  const std::vector<std::pair<BannerAdPos, AdPosition>> table = {
      {BannerAdPos::Bottom, AdPosition::Bottom},
      {BannerAdPos::BottomLeft, AdPosition::BottomLeft},
      {BannerAdPos::BottomRight, AdPosition::BottomRight},
      {BannerAdPos::Center, AdPosition::Center},
      {BannerAdPos::Top, AdPosition::Top},
      {BannerAdPos::TopLeft, AdPosition::TopLeft},
      {BannerAdPos::TopRight, AdPosition::TopRight}};
  for (auto [setting, position] : table) {
    manager->BannerAdPosition = setting;
    manager->AssignBannerPoitions();
    EXPECT_EQ(manager->BannerAdPOSITIONS, position) << int(setting);
  }
  manager->BannerAdPosition = static_cast<BannerAdPos>(9);  // outside the table: unchanged
  manager->AssignBannerPoitions();
  // TopRight is left over from the last row of the table, so this check depends on the order of
  // the rows.
  EXPECT_EQ(manager->BannerAdPOSITIONS, AdPosition::TopRight);

  // Differs from the large banner's corner, so that the checks below can tell a position taken
  // from the setting from the fixed one.
  manager->BannerAdPosition = BannerAdPos::BottomLeft;
  manager->AssignBannerPoitions();
  Ready(true, true);
  manager->showAdmobBannerAd();
  manager->showAdmobLargeBannerAd();
  EXPECT_EQ(manager->bannerAd->position(), AdPosition::BottomLeft);
  EXPECT_EQ(manager->largeBannerAd->position(), AdPosition::TopRight);
  EXPECT_EQ(manager->largeBannerAd->size(), AdSize::MediumRectangle);
}

TEST_F(AdManagerTest, APanelShowsTheLargeBannerWhileItIsOpen) {
  Ready(true, true);
  GameObject* panel = engine.CreateGameObject("Panel");
  // Inactive while the component is added, so that opening the panel is what first asks for the
  // banner.
  panel->SetActive(false);
  panel->AddComponent<ShowingLargeBannerOnPanels>();
  panel->SetActive(true);
  Seconds(kLoadWait);
  EXPECT_TRUE(ads->Shown(A, AdKind::LargeBanner));
  panel->SetActive(false);
  EXPECT_FALSE(ads->Shown(A, AdKind::LargeBanner));
  panel->SetActive(true);
  // No wait this time: closing the panel only hid the banner, so it is still loaded and appears at
  // once.
  EXPECT_TRUE(ads->Shown(A, AdKind::LargeBanner));
}

// ---------------------------------------------------------------------------
// Lifetime, store and share

TEST_F(AdManagerTest, ALaterManagerRemovesItselfAndTheFirstSurvivesSceneLoads) {
  GameObject* copy = engine.CreateGameObject("AdsCopy");
  copy->AddComponent<ZephramMonetization>();
  // Gives the copy a frame in which to remove itself before Find looks for it.
  Frames(1);
  EXPECT_EQ(engine.Find("AdsCopy"), nullptr);
  EXPECT_EQ(managerObject->sceneHandle(), engine.dontDestroyScene());
  EXPECT_EQ(ZephramMonetization::instance.get(), manager);
}

TEST_F(AdManagerTest, RateUsRemembersThePackageAndTheShareTextCarriesIt) {
  manager->Title = "Play";
  manager->Description = "Come and play";
  // Stores the package name that the shared link below is expected to carry.
  manager->RateUs();
  const std::string link =
      "https://play.google.com/store/apps/details?id=com.citymissions.game&hl=en";
  ASSERT_EQ(opened, std::vector<std::string>{link});
  EXPECT_EQ(manager->Android_Package_Name, "com.citymissions.game");

  manager->OnAndroidTextSharingClick();
  EXPECT_TRUE(shared.empty());  // sent at the end of the frame
  Frames(1);
  // The fixture's share hook joins subject, text and chooser title with bars, and the text itself
  // is the link, a line break and the description.
  EXPECT_EQ(shared, std::vector<std::string>{"Play|" + link + "\nCome and play|Share Via"});

  manager->MoreApps();
  EXPECT_EQ(opened.back(), manager->More_Apps_Link_Android);
}

// A name that is already set is kept by RateUs. Its &, =, # and space would otherwise end the id
// or begin another part of the link, so they must arrive as %26, %3D, %23 and %20.
TEST_F(AdManagerTest, APackageNameCannotAddPartsToTheStoreLink) {
  manager->Android_Package_Name = "com.x&hl=de#y z";
  manager->RateUs();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0],
            "https://play.google.com/store/apps/details?id=com.x%26hl%3Dde%23y%20z&hl=en");
}

// ---------------------------------------------------------------------------
// The simulated networks

TEST_F(AdManagerTest, ALoadTakesHalfASecondOfHostTimeAndAShownAdCoversUntilClosed) {
  // The checks fall after 24 frames (0.4 s) and 36 frames (0.6 s), one on each side of the
  // half-second load.
  manager->InitializeAdNetwork();
  manager->LoadAds();
  Seconds(0.4);
  EXPECT_FALSE(ads->Loaded(A, AdKind::Interstitial));
  EXPECT_FALSE(ads->Loaded(B, AdKind::Interstitial));
  // Host time, not game time: a paused game still gets its ads.
  engine.SetTimeScale(0);
  Seconds(0.2);
  EXPECT_TRUE(ads->Loaded(A, AdKind::Interstitial));
  EXPECT_TRUE(ads->Loaded(A, AdKind::Rewarded));
  EXPECT_TRUE(ads->Loaded(B, AdKind::Interstitial));
  EXPECT_TRUE(ads->Loaded(B, AdKind::Rewarded));

  manager->showAdmobInterstitialAd();
  EXPECT_TRUE(ads->covering());
  // Far longer than a load, to show that an ad does not go away by itself.
  Seconds(2);
  EXPECT_TRUE(ads->covering());
  EXPECT_TRUE(ads->Close());
  EXPECT_FALSE(ads->covering());
  // With nothing on screen, Close and Finish both report false, so a second call cannot end the
  // same ad twice.
  EXPECT_FALSE(ads->Close());
  EXPECT_FALSE(ads->Finish(AdFinish::Completed));
}

TEST_F(AdManagerTest, LoadsBeforeTheNetworkStartsFail) {
  // InitializeAdNetwork has not been called, so the request is refused. The refusal still arrives
  // as an event, with its reason in the message, and is logged once.
  manager->LoadAds();
  Seconds(kLoadWait);
  EXPECT_FALSE(ads->Loaded(A, AdKind::Rewarded));
  EXPECT_EQ(LogCount("HandleRewardBasedVideoFailedToLoad event received with message: Network not "
                     "initialized"),
            1);
}

// The reward's amount is written in the default double text (15 significant
// digits, an exponent as E+XX), not in its shortest exact form.
TEST_F(AdManagerTest, TheRewardLineWritesTheAmountInTheDefaultDoubleText) {
  // As a double, 0.1 + 0.2 is 0.30000000000000004, which 15 significant digits round to 0.3; one
  // third keeps exactly 15 threes.
  const struct {
    double amount;
    const char* text;
  } cases[] = {
      {1, "1"}, {2.5, "2.5"}, {0.1 + 0.2, "0.3"}, {1e15, "1E+15"}, {1.0 / 3, "0.333333333333333"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Emptied for each amount, so that the count of 1 below belongs to this case alone.
    logLines.clear();
    manager->HandleRewardBasedVideoRewarded(nullptr, AdReward{"Coins", c.amount});
    EXPECT_EQ(LogCount(std::string("HandleRewardBasedVideoRewarded event received for ") + c.text +
                       " Coins"),
              1);
  }
}

}  // namespace
}  // namespace cm
