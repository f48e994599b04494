// Level outcome and rewards (GeneralController, second half): winning with
// medals, best time, cash and the unlock; losing, with the on-foot death
// delay; time up with the rewarded-video extension; and the two triggers.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "audio/SoundController.h"
#include "core/AdCalls.h"
#include "core/FPSDeathReport.h"
#include "core/Game.h"
#include "core/GeneralController.h"
#include "core/LevelCompleteTrigger.h"
#include "core/LevelFailTrigger.h"
#include "core/SavedKeys.h"
#include "core/ScreenTypes.h"
#include "frontend/LevelSelection.h"
#include "frontend/VehicleSelection.h"
#include "game_scene_fixture.h"
#include "packages/onfoot/onfoot.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/store.h"
#include "platform/ui.h"

namespace cm {
namespace {

// The index of the last destination is therefore 2, which is where the last trigger test places
// the level before the player walks in.
constexpr int kDestinations = 3;
// The constructor selects this slot, and Build passes it to AddPlayerSlots and indexes players
// with it. The uses have to agree, or onFoot would not be the player the level is played with.
constexpr int32_t kOnFootSlot = 2;

// A started gameplay scene, past "Ok" (game time runs), played in the
// on-foot slot: panels, the outcome widgets, the music sources on one
// object, a running timer, ten levels of three destinations, and the
// on-foot player standing at (5, 0, 7) facing east.
class OutcomeTest : public test::GameSceneTest {
 protected:
  // The ad flags and the selected vehicle are static state shared by all tests in the process, so
  // they are set again for each test and an earlier one cannot leak in.
  OutcomeTest() {
    RegisterScreenTypes();
    audio = engine.AddModule(std::make_unique<AudioSystem>(engine));
    AdCalls::setIsAdmobAd(false);
    AdCalls::setIsAdmobRewardAd(false);
    VehicleSelection::selectedVehicle = kOnFootSlot;
  }
  // The hooks are static and outlive the fixture, so hooks installed by one test have to be
  // cleared before the next runs.
  ~OutcomeTest() override { FPSPlayer::hooks = {}; }

  // Wires a complete scene before waking it, then runs one frame and presses "Ok". Fields of
  // general, levelModel, timer and currentLevel are set by tests after this call, while saved
  // values and totalTime have to be in place before it. A test may call it again once it has
  // destroyed root and run a frame.
  void Build(int32_t level) {
    LevelSelection::levelSelected = level;
    BeginScene(kScreensScene);
    AddPanels();
    // One entry for each of the ten levels added below.
    general->objectives.assign(10, "objective");
    general->RateUsDialogue = Child("RateUsDialogue", canvas, false);
    general->RewardVideoPanel = Child("RewardVideoPanel", canvas, false);
    general->EarnedCashComplete = Label("EarnedComplete", canvas);
    general->TotalCashComplete = Label("TotalComplete", canvas);
    general->EarnedCashFailed = Label("EarnedFailed", canvas);
    general->TotalCashFailed = Label("TotalFailed", canvas);
    general->FPSDeathEffect = Child("DeathEffect", root, false);
    levelModel->levelCompleteText = Label("CompleteText", canvas);
    levelModel->levelFailedText = Label("FailedText", canvas);
    levelModel->CompletedText = "All clear";
    levelModel->FailedText = "Busted";
    levelModel->FadeInAndOut = Child("Fade", canvas)->AddComponent<Animator>();
    AddMusic();
    AddTimer();
    // totalTime is read here, so changing it after Build has no effect on the level's allowance.
    AddLevels(10, kDestinations, level, {.total = totalTime, .oneStar = 50, .twoStar = 30});
    AddPlayerSlots(kOnFootSlot);
    // The slot is filled by AddPlayerSlots, so the player can be looked up only after that call.
    onFoot = playerController->players[kOnFootSlot].Player.get();
    fpsPlayer = onFoot->AddComponent<FPSPlayer>();
    onFoot->transform()->setPosition({5, 0, 7});
    onFoot->transform()->setRotation(Quaternion::Euler({0, 90, 0}));

    // Waking comes after the references are assigned, so code that runs on waking or in the first
    // frame finds them set.
    WakeScene();
    Frames(1);
    screens->btnEvents("Ok");
    // Drops what was logged while building, so a log check sees what the test itself caused.
    logLines.clear();
  }

  // A test that wants a shorter level assigns this before calling Build.
  float totalTime = 180;  // seconds: every level's allowance

  // Null until Build, which points both fields at the new scene's player each time it runs.
  GameObject* onFoot = nullptr;
  FPSPlayer* fpsPlayer = nullptr;
};

// ---------------------------------------------------------------------------
// Winning: what is saved and which final screen follows, one row per case.

struct Saved {
  // A 0 in a "before" set is really stored as 0; it does not leave the key absent.
  int star, time, cash, level;  // "Star<n>", "Time<n>", "Cash", "Level"
};

// Rows fill these fields by position, and many neighbours are plain numbers. Swapping two fields
// would still compile and silently change what every row means, so keep the order in step with the
// table.
struct WinCase {
  const char* what;
  int32_t level;
  Saved before;
  int32_t medals;  // the timer's currentMedals
  // Saved as whole seconds with the fraction dropped: 75.9 is recorded as 75.
  float seconds;   // the timer's TimeConsumeInLevel
  float earned;    // the level's EarnedCash
  Saved after;
  bool starWritten, timeWritten;  // a write happened (an equal value is written again)
  int panel;
  // The earned text keeps the fraction that the payout drops: 249.9 is shown as "249.9", but the
  // total rises from 1000 to 1249.
  const char* earnedText;
  const char* totalText;
};

// GoogleTest prints a parameter through this operator, so a failing row is reported by its
// description instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const WinCase& c) { return os << c.what; }

class WinTest : public OutcomeTest, public ::testing::WithParamInterface<WinCase> {};

// Stores the "before" values, builds the level, plants the timer and cash results, wins once, and
// compares the store, the writes and the final screen with the row. GoogleTest constructs a new
// fixture for each row, so rows do not affect each other.
TEST_P(WinTest, WinningSavesMedalsBestTimeCashAndTheUnlock) {
  const WinCase& c = GetParam();
  // Saved before Build so the scene starts from these records, and before the listener is attached
  // so these writes are not counted.
  store->SetInt(keys::StarKey(c.level), c.before.star);
  store->SetInt(keys::TimeKey(c.level), c.before.time);
  store->SetInt(keys::Cash, c.before.cash);
  store->SetInt(keys::Level, c.before.level);
  Build(c.level);
  // Set after Build, with no frame run before the win, so the running timer cannot overwrite the
  // planted values.
  timer->currentMedals = c.medals;
  timer->TimeConsumeInLevel = c.seconds;
  currentLevel->EarnedCash = c.earned;
  std::vector<std::string> written;
  // Records keys because a stored value cannot show a rewrite: a replay with 2 medals over a saved
  // 2 leaves 2 either way, yet the row expects a write.
  store->SetWriteListener([&](const StoreWrite& w) { written.push_back(w.key); });
  auto wrote = [&](const std::string& key) {
    return std::count(written.begin(), written.end(), key) > 0;
  };

  // Build asks for no end delay, so the final step happens inside this call and the results can be
  // checked without running a frame.
  screens->LevelComplete();

  EXPECT_EQ(store->GetInt(keys::StarKey(c.level)), c.after.star);
  EXPECT_EQ(store->GetInt(keys::TimeKey(c.level)), c.after.time);
  EXPECT_EQ(store->GetInt(keys::Cash), c.after.cash);
  // The saved level moves on only when the won level is the highest one reached and a next level
  // exists: winning 4 with 4 saved gives 5, winning 2 with 4 saved stays at 4, and winning 9 with
  // 9 saved stays at 9.
  EXPECT_EQ(store->GetInt(keys::Level), c.after.level);
  // Medals are written when they equal or beat the saved count: against a saved 2, both 2 and 3
  // are written and 1 is not.
  EXPECT_EQ(wrote(keys::StarKey(c.level)), c.starWritten);
  // The whole seconds are compared, and a tie is written: against a best of 75, a run of 75.9
  // counts as 75 and is written, while 80 is not. A saved 0 means no time yet, so the first win
  // replaces it with 75.
  EXPECT_EQ(wrote(keys::TimeKey(c.level)), c.timeWritten);
  EXPECT_EQ(ShownPanel(), c.panel);
  EXPECT_EQ(general->EarnedCashComplete->text, c.earnedText);
  EXPECT_EQ(general->TotalCashComplete->text, c.totalText);
  // Around the records: the level is over and announced once.
  EXPECT_TRUE(general->isLevelComplete);
  EXPECT_TRUE(general->forceLevelComplete);
  EXPECT_FALSE(timer->isComplete);
  EXPECT_FALSE(onFoot->activeSelf());
  EXPECT_EQ(Music(), "LevelComplete");
  EXPECT_EQ(Interstitials(), 1);
  // The listener holds a reference to the local list, so it is detached before that list goes out
  // of scope.
  store->SetWriteListener({});
}

// The rows come in groups: a first win, replays against a saved 2 medals, replays against a best
// time of 75, fractional cash, and the unlock. The last level is the one row that ends on panel 5
// instead of 2.
INSTANTIATE_TEST_SUITE_P(
    OutcomeTest, WinTest,
    ::testing::Values(
        //      what                                   lvl  before {star time cash level}
        //                                                  medals secs earned  after {...}
        //                                                  star/time written  panel texts
        WinCase{"first win with 2 medals",
                0,
                {0, 0, 0, 0},
                2,
                75,
                100,
                {2, 75, 100, 1},
                true,
                true,
                2,
                "100",
                "100"},
        WinCase{"replay with 2 medals",
                0,
                {2, 75, 0, 1},
                2,
                75,
                0,
                {2, 75, 0, 1},
                true,
                true,
                2,
                "0",
                "0"},
        WinCase{"replay with 1 medal",
                0,
                {2, 75, 0, 1},
                1,
                75,
                0,
                {2, 75, 0, 1},
                false,
                true,
                2,
                "0",
                "0"},
        WinCase{"replay with 3 medals",
                0,
                {2, 75, 0, 1},
                3,
                75,
                0,
                {3, 75, 0, 1},
                true,
                true,
                2,
                "0",
                "0"},
        WinCase{"best 75, replay in 80",
                1,
                {1, 75, 0, 5},
                1,
                80,
                0,
                {1, 75, 0, 5},
                true,
                false,
                2,
                "0",
                "0"},
        WinCase{"best 75, replay in 75.9",
                1,
                {1, 75, 0, 5},
                1,
                75.9f,
                0,
                {1, 75, 0, 5},
                true,
                true,
                2,
                "0",
                "0"},
        WinCase{"best 75, replay in 70",
                1,
                {1, 75, 0, 5},
                1,
                70,
                0,
                {1, 70, 0, 5},
                true,
                true,
                2,
                "0",
                "0"},
        WinCase{"earned 249.9 pays 249",
                2,
                {0, 0, 1000, 5},
                3,
                60,
                249.9f,
                {3, 60, 1249, 5},
                true,
                true,
                2,
                "249.9",
                "1249"},
        WinCase{"earned 300.5 pays 300",
                2,
                {0, 0, 0, 5},
                3,
                60,
                300.5f,
                {3, 60, 300, 5},
                true,
                true,
                2,
                "300.5",
                "300"},
        WinCase{"highest level won unlocks the next",
                4,
                {0, 0, 0, 4},
                3,
                60,
                0,
                {3, 60, 0, 5},
                true,
                true,
                2,
                "0",
                "0"},
        WinCase{"an earlier level unlocks nothing",
                2,
                {0, 0, 0, 4},
                3,
                60,
                0,
                {3, 60, 0, 4},
                true,
                true,
                2,
                "0",
                "0"},
        WinCase{"level 8 unlocks the last level",
                8,
                {0, 0, 0, 8},
                3,
                60,
                0,
                {3, 60, 0, 9},
                true,
                true,
                2,
                "0",
                "0"},
        WinCase{"the last level unlocks nothing",
                9,
                {0, 0, 0, 9},
                3,
                60,
                0,
                {3, 60, 0, 9},
                true,
                true,
                5,
                "0",
                "0"}));

// The final step can be reached by the schedule or by a direct call. This runs the direct call
// first, at 1 second of a 3 second wait, and then lets the schedule come due.
TEST_F(OutcomeTest, TheFinalStepWaitsEndTimeAndRunsOnceWhoeverCallsFirst) {
  Build(0);
  levelModel->isLevelEndTime = true;
  levelModel->EndTime = 3;
  levelModel->isLevelCompleteExtraText = true;
  screens->LevelComplete();
  EXPECT_EQ(ShownPanel(), GeneralController::kNoControlsPanel);
  EXPECT_EQ(levelModel->levelCompleteText->text, "All clear");
  EXPECT_TRUE(levelModel->levelCompleteText->gameObject()->activeSelf());
  // The unlock belongs to the final step, so nothing is saved while the wait is running.
  EXPECT_EQ(store->GetInt(keys::Level), 0);

  RunFor(1);
  EXPECT_EQ(ShownPanel(), GeneralController::kNoControlsPanel);
  // The closing effect ends first and runs the final step...
  screens->CompletelyLevelEnd();
  EXPECT_EQ(ShownPanel(), GeneralController::kLevelCompletePanel);
  EXPECT_EQ(store->GetInt(keys::Level), 1);
  // ...so the scheduled one finds it done.
  store->SetInt(keys::Level, 0);
  // 1 + 3 = 4 seconds passes the 3 second mark. The saved level was put back to 0, so a second run
  // of the final step would show up as a 1.
  RunFor(3);
  EXPECT_EQ(store->GetInt(keys::Level), 0);
  EXPECT_EQ(Interstitials(), 1);
}

// Build leaves the extra text option alone, so this checks a scene that did not ask for the text.
TEST_F(OutcomeTest, WithoutExtraTextTheTextWidgetsAreHidden) {
  Build(0);
  screens->LevelComplete();
  EXPECT_FALSE(levelModel->levelCompleteText->gameObject()->activeSelf());
}

// ---------------------------------------------------------------------------
// Losing

TEST_F(OutcomeTest, GameOverPaysTheEarnedCashOnlyWhenTheSceneSaysSo) {
  // In the paying row 500 + 120 gives 620, because the payout drops the fraction of 120.75 while
  // the label shows it. In the other row the label stays empty although cash was earned.
  struct Case {
    bool awardOnFailed;
    bool extraText;
    int cashAfter;
    const char* earnedText;
  } cases[] = {{false, false, 500, ""}, {true, true, 620, "120.75"}};
  // Each pass builds its own scene, but the store carries over, so the cash is set again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.awardOnFailed ? "award on failure" : "no award on failure");
    store->SetInt(keys::Cash, 500);
    Build(3);
    general->isCalculateAwardOnFailed = c.awardOnFailed;
    levelModel->isLevelFailedExtraText = c.extraText;
    currentLevel->EarnedCash = 120.75f;

    screens->GameOver();

    EXPECT_TRUE(general->isGameOver);
    EXPECT_EQ(ShownPanel(), GeneralController::kGameOverPanel);
    EXPECT_FALSE(levelModel->FadeInAndOut->gameObject()->activeSelf());
    EXPECT_EQ(Interstitials(), 1);
    EXPECT_FALSE(timer->isComplete);
    EXPECT_FALSE(onFoot->activeSelf());
    EXPECT_EQ(store->GetInt(keys::Cash), c.cashAfter);
    EXPECT_EQ(general->EarnedCashFailed->text, c.earnedText);
    EXPECT_EQ(levelModel->levelFailedText->gameObject()->activeSelf(), c.extraText);
    if (c.extraText) {
      EXPECT_EQ(levelModel->levelFailedText->text, "Busted");
    }
    // Nothing of a win is recorded.
    EXPECT_EQ(store->GetInt(keys::Level), 0);
    // HasKey is used because reading an absent key as a number would look the same as a saved 0.
    EXPECT_FALSE(store->HasKey(keys::StarKey(3)));
    // Destruction is deferred to the frame, so one has to run before the next pass builds its
    // scene.
    Destroy(root);
    Frames(1);
  }
}

// The test sets no delay itself: the death switches the delay on with 5 seconds, and the normal
// game over screen follows through it.
TEST_F(OutcomeTest, OnFootDeathShowsTheEffectWherePlayerStoodAndTheScreenFiveSecondsLater) {
  // The hooks have to be in place before the damage is dealt, since the death is expected to reach
  // the level within that call.
  InstallFPSPlayerHooks();
  Build(0);
  fpsPlayer->ApplyDamage(1000);

  ASSERT_TRUE(general->isFPSDeath);
  EXPECT_TRUE(general->isGameOver);
  EXPECT_TRUE(levelModel->isGameOverDelay);
  EXPECT_EQ(levelModel->GameOverDelay, 5.f);
  GameObject* effect = general->FPSDeathEffect.get();
  EXPECT_TRUE(effect->activeSelf());
  // These are the position and heading Build gave the player. The effect has to copy them because
  // the player object itself is hidden.
  EXPECT_EQ(effect->transform()->position(), (Vector3{5, 0, 7}));
  // The angle goes through a quaternion and back, so it is compared with a tolerance.
  EXPECT_NEAR(effect->transform()->eulerAngles().y, 90.f, 1e-3f);
  EXPECT_FALSE(onFoot->activeSelf());

  // 4.9 seconds falls just short of the 5 second delay, and the further 0.2 makes 5.1. The
  // interstitial comes with the screen and not with the death.
  RunFor(4.9f);
  EXPECT_EQ(ShownPanel(), GeneralController::kNoControlsPanel);
  EXPECT_EQ(Interstitials(), 0);
  RunFor(0.2f);
  EXPECT_EQ(ShownPanel(), GeneralController::kGameOverPanel);
  EXPECT_EQ(Interstitials(), 1);
}

// The same delay as the on-foot death uses, but set by the scene: nothing at 1.9 seconds, the
// screen by 2.1.
TEST_F(OutcomeTest, TheSceneDelayWaitsBeforeTheGameOverScreen) {
  Build(0);
  levelModel->isGameOverDelay = true;
  levelModel->GameOverDelay = 2;
  screens->GameOver();
  EXPECT_FALSE(general->FPSDeathEffect->activeSelf());  // not an on-foot death
  RunFor(1.9f);
  EXPECT_EQ(ShownPanel(), GeneralController::kNoControlsPanel);
  RunFor(0.2f);
  EXPECT_EQ(ShownPanel(), GeneralController::kGameOverPanel);
}

// Once the level is decided, the other outcomes change nothing. A second
// loss is refused too: it would pay the earned cash twice.
TEST_F(OutcomeTest, AnOutcomeIsFinal) {
  // Both steps run back to back with no frame between them, so the second is refused by state the
  // first sets at once.
  enum Step { Win, Lose, TimeUp };
  struct Case {
    const char* what;
    Step first, second;
    int panel;
    // Winning and losing both pay the earned 40 here, so a second payment would show as 80.
    int cash;
    int interstitials;
  } cases[] = {
      {"win, then lose", Win, Lose, GeneralController::kLevelCompletePanel, 40, 1},
      {"win, then time up", Win, TimeUp, GeneralController::kLevelCompletePanel, 40, 1},
      {"lose, then win", Lose, Win, GeneralController::kGameOverPanel, 40, 1},
      {"lose, then time up", Lose, TimeUp, GeneralController::kGameOverPanel, 40, 1},
      {"lose twice", Lose, Lose, GeneralController::kGameOverPanel, 40, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store->SetInt(keys::Cash, 0);
    Build(0);
    general->isCalculateAwardOnFailed = true;
    currentLevel->EarnedCash = 40;
    for (Step step : {c.first, c.second}) {
      if (step == Win) screens->LevelComplete();
      if (step == Lose) screens->GameOver();
      if (step == TimeUp) screens->TimesUp();
    }
    EXPECT_EQ(ShownPanel(), c.panel);
    EXPECT_EQ(store->GetInt(keys::Cash), c.cash);
    EXPECT_EQ(Interstitials(), c.interstitials);
    // An accepted time up would stop game time and open the video offer, so these two checks show
    // that it was refused.
    EXPECT_EQ(engine.time().timeScale, 1.f);
    EXPECT_FALSE(general->RewardVideoPanel->activeSelf());
    EXPECT_FALSE(general->isLevelComplete && general->isGameOver);
    Destroy(root);
    Frames(1);
  }
}

// ---------------------------------------------------------------------------
// Time up and the rewarded video

TEST_F(OutcomeTest, TimeUpOffersAVideoAndAWatchedOneGivesFortySecondsMore) {
  // Has to precede Build, which reads it. Running 2.1 seconds then outlasts the 2 second
  // allowance.
  totalTime = 2;
  Build(0);
  RunFor(2.1f);  // the timer runs out and reports time up

  EXPECT_EQ(ShownPanel(), GeneralController::kTimeUpPanel);
  // Game time stands still while the offer is open, and GiveExtraTime has to start it again before
  // the later RunFor calls can count down.
  EXPECT_EQ(engine.time().timeScale, 0.f);
  EXPECT_TRUE(general->RewardVideoPanel->activeSelf());
  EXPECT_EQ(Music(), "LevelFailed");
  EXPECT_FALSE(timer->isComplete);
  EXPECT_EQ(store->GetInt(keys::Cash), 0);  // running out of time pays nothing

  // The watch-video button alternates the network like the interstitials.
  screens->ShowRewardVideo();
  screens->ShowRewardVideo();
  // Two presses have to reach both networks: one call carries 1 and the other 0.
  EXPECT_TRUE(Logged("ad call skipped: ShowRewardedVideoMediation(1)"));
  EXPECT_TRUE(Logged("ad call skipped: ShowRewardedVideoMediation(0)"));
  EXPECT_EQ(Interstitials(), 0);

  // Called directly in place of a video that was watched to the end.
  screens->GiveExtraTime();
  EXPECT_EQ(engine.time().timeScale, 1.f);
  EXPECT_EQ(ShownPanel(), GeneralController::kControlsPanel);
  EXPECT_FALSE(general->RewardVideoPanel->activeSelf());
  EXPECT_EQ(Music(), "GamePlay");
  // The timer had run out, and timeStart, which holds the remaining seconds, now starts again from
  // 40.
  EXPECT_EQ(timer->timeStart, 40.f);

  // The medals follow the new remaining time (thresholds 50 and 30).
  RunFor(1);
  EXPECT_NEAR(timer->timeStart, 39.f, 0.05f);
  // 39 seconds left lies between the thresholds 30 and 50, which gives 2 medals. After 10 more
  // seconds 29 are left, below 30, which gives 1.
  EXPECT_EQ(timer->currentMedals, 2);
  RunFor(10);
  EXPECT_EQ(timer->currentMedals, 1);
  EXPECT_EQ(ShownPanel(), GeneralController::kControlsPanel);
}

// Declining hides the offer but leaves the time up screen beneath it.
TEST_F(OutcomeTest, DecliningTheVideoClosesTheOfferWithAnInterstitial) {
  Build(0);
  screens->TimesUp();
  screens->CloseRewardPanelAndShowAd(general->RewardVideoPanel.get());
  EXPECT_FALSE(general->RewardVideoPanel->activeSelf());
  EXPECT_EQ(Interstitials(), 1);
  EXPECT_EQ(ShownPanel(), GeneralController::kTimeUpPanel);
}

// ---------------------------------------------------------------------------
// The triggers react to the player only, and once: a trigger volume at the
// origin and a kinematic visitor that walks in through the physics world.

class TriggerTest : public OutcomeTest {
 protected:
  // Runs after the base constructor and before any Build, so the physics world exists before
  // colliders are created.
  TriggerTest() {
    RegisterPhysicsTypes();
    engine.AddModule(std::make_unique<PhysicsWorld>(engine));
  }
  // T is the trigger component under test. The box reaches 1 unit from its centre on each axis,
  // and as a trigger it reports overlaps without blocking the visitor. Call this after Build,
  // because the zone hangs under that scene's root.
  template <typename T>
  GameObject* Zone() {
    GameObject* zone = Child("Zone", root);
    auto* box = zone->AddComponent<BoxCollider>();
    box->size = {2, 2, 2};
    box->isTrigger = true;
    zone->AddComponent<T>();
    return zone;
  }
  // Starts at x = 10, far outside the zone, and runs two frames there so that the later move
  // counts as an entry. Being kinematic, it goes where its position is set and is not moved by
  // gravity or collisions.
  GameObject* Visitor(const char* tag) {
    GameObject* visitor = Child("Visitor", root);
    visitor->setTag(tag);
    visitor->transform()->setPosition({10, 0, 0});
    visitor->AddComponent<SphereCollider>()->radius = 0.25f;
    visitor->AddComponent<Rigidbody>()->isKinematic = true;
    Frames(2);
    return visitor;
  }
  // In, out and in again, a few fixed steps each.
  void WalkInTwice(GameObject* visitor) {
    // The third stop is a second entry, which is what tests that a trigger reacts once.
    for (float x : {0.f, 10.f, 0.f}) {
      visitor->transform()->setPosition({x, 0, 0});
      Frames(3);
    }
  }
};

TEST_F(TriggerTest, TriggersReactToThePlayerOnlyAndOnce) {
  // The tag has to match exactly: "player" in lower case gets no reaction.
  struct Case {
    bool failTrigger;
    const char* tag;
    bool reacts;
  } cases[] = {
      {false, "Player", true}, {false, "Flesh", false},   {false, "player", false},
      {true, "Player", true},  {true, "Untagged", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.failTrigger ? "fail trigger, " : "complete trigger, ") + c.tag);
    store->SetInt(keys::Cash, 0);
    Build(0);
    general->isCalculateAwardOnFailed = true;
    currentLevel->EarnedCash = 10;
    GameObject* zone = c.failTrigger ? Zone<LevelFailTrigger>() : Zone<LevelCompleteTrigger>();

    WalkInTwice(Visitor(c.tag));

    // A trigger that has reacted switches its own object off; one that ignored the visitor stays
    // active.
    EXPECT_EQ(!zone->activeSelf(), c.reacts);
    if (c.failTrigger) {
      EXPECT_EQ(general->isGameOver, c.reacts);
      EXPECT_EQ(store->GetInt(keys::Cash), c.reacts ? 10 : 0);
    } else {
      // Two entries still give 1, where a trigger reacting each time would have reached 2.
      EXPECT_EQ(currentLevel->currentDestination, c.reacts ? 1 : 0);
    }
    Destroy(root);
    Frames(1);
  }
}

// Skips the first two destinations by starting at index 2, so a single entry completes the last
// one and wins. With no level saved, the unlock goes from 0 to 1.
TEST_F(TriggerTest, TheLastDestinationsTriggerWinsTheLevel) {
  Build(0);
  currentLevel->currentDestination = kDestinations - 1;
  Zone<LevelCompleteTrigger>();
  // Visitor has already run its frames outside the zone, so this single move is the entry.
  Visitor("Player")->transform()->setPosition({0, 0, 0});
  Frames(3);
  EXPECT_TRUE(general->isLevelComplete);
  EXPECT_EQ(ShownPanel(), GeneralController::kLevelCompletePanel);
  EXPECT_EQ(store->GetInt(keys::Level), 1);
}

}  // namespace
}  // namespace cm
