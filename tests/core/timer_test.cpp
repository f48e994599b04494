// The level countdown: medals against the thresholds, the time-up report,
// the clock texts and the extension after a rewarded video.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/EffectTypes.h"
#include "core/Game.h"
#include "core/GeneralController.h"
#include "core/LevelView.h"
#include "core/Timer.h"
#include "game_scene_fixture.h"

namespace cm {
namespace {

// Frames of 1/4 s: exact in binary, below the engine's frame-time cap, so
// the remaining time lands exactly on each threshold.
constexpr double kStep = 0.25;

class TimerTest : public test::GameSceneTest {
 protected:
  TimerTest() {
    RegisterEffectTypes();
    BeginScene({.levelModel = true, .screens = true});
    // Disabled so that its scene start (objective panel, time stopped) stays
    // out of the way; the timer's calls into it work all the same.
    screens->setEnabled(false);
    AddPanels(/*shown=*/false);
    level = AddLevel("Level", true);
    test::LevelTimes{}.ApplyTo(*level);  // 180 s, thresholds 120 and 60
    AddTimer(/*active=*/false);          // started by each test once the level is set up
    WakeScene();
  }

  // Starts the timer; its Start runs in the first frame stepped.
  void StartTimer() { timer->gameObject()->SetActive(true); }
  void RunFor(double seconds) { GameSceneTest::RunFor(seconds, kStep); }

  static std::string Icons(const std::vector<Ref<GameObject>>& list) {
    std::string s;
    for (const auto& o : list) s += o->activeSelf() ? '1' : '0';
    return s;
  }
  bool TimeUpShown() const {
    return general->panels[GeneralController::kTimeUpPanel]->activeSelf();
  }

  LevelView* level = nullptr;
};

TEST_F(TimerTest, StartLoadsTheLevelsTimesAndRuns) {
  level->TotalTime = 95.5f;
  level->OneStarDeductionTime = 70;
  level->TwoStarDeductionTime = 30;
  StartTimer();
  Frames(1, 0);  // a frame without game time: Start, no counting
  EXPECT_FLOAT_EQ(timer->TotalTime, 95.5f);
  EXPECT_FLOAT_EQ(timer->Time1, 70);
  EXPECT_FLOAT_EQ(timer->Time2, 30);
  EXPECT_FLOAT_EQ(timer->timeStart, 95.5f);
  EXPECT_TRUE(timer->isComplete);
}

// One play of a 180 s level with thresholds 120 and 60, each medal rule
// checked on both sides of its threshold. Icons: entries 0,1,2, gameplay and
// dialogue; the scene shows all three at the start.
struct Checkpoint {
  double elapsed;  // seconds of game time since the start
  int medals;
  const char* icons;          // gameplay medals
  const char* dialogueIcons;  // outcome-dialogue medals
  bool running;
  const char* why;
};

TEST_F(TimerTest, MedalsFollowTheRemainingTime) {
  const Checkpoint timeline[] = {
      {0.25, 3, "111", "111", true, "179.75 left: 3 medals, icons as the scene left them"},
      {60.0, 3, "111", "111", true, "exactly 120 left: neither range holds, 3 medals"},
      {60.25, 2, "110", "110", true, "just under 120 left: the third medal goes"},
      {120.0, 3, "110", "110", true, "exactly 60 left: 3 medals, icons unchanged"},
      {120.25, 1, "100", "100", true, "just under 60 left: the second medal goes"},
      {179.75, 1, "100", "100", true, "0.25 left is still above 0: 1 medal, no time up"},
      {180.0, 1, "000", "100", false, "0 left: time up, gameplay medal 0 hidden, dialogue kept"},
  };
  for (int i = 0; i < 3; ++i) {
    timer->Medals[i]->SetActive(true);
    timer->DialogueMedals[i]->SetActive(true);
  }
  StartTimer();
  double now = 0;
  for (const Checkpoint& c : timeline) {
    RunFor(c.elapsed - now);
    now = c.elapsed;
    SCOPED_TRACE(c.why);
    EXPECT_FLOAT_EQ(timer->timeStart, float(180 - c.elapsed));
    EXPECT_EQ(timer->currentMedals, c.medals);
    EXPECT_EQ(Icons(timer->Medals), c.icons);
    EXPECT_EQ(Icons(timer->DialogueMedals), c.dialogueIcons);
    EXPECT_EQ(timer->isComplete, c.running);
    EXPECT_EQ(TimeUpShown(), !c.running);
  }
  // Stopped: nothing counts any more.
  Time::setTimeScale(1);
  RunFor(5);
  EXPECT_FLOAT_EQ(timer->timeStart, 0);
  EXPECT_FLOAT_EQ(timer->TimeConsumeInLevel, 180);
}

// The first counted frame from a given remaining time, for settings that
// exercise the rules' edges. Icons start as "111" except where given.
struct FirstFrameCase {
  const char* what;
  float total, time1, time2;
  const char* sceneIcons;
  int medals;
  const char* icons;
  bool timeUp;
};

class TimerFirstFrame : public TimerTest, public ::testing::WithParamInterface<FirstFrameCase> {};

TEST_P(TimerFirstFrame, AppliesTheFirstRuleThatHolds) {
  const FirstFrameCase& c = GetParam();
  level->TotalTime = c.total;
  level->OneStarDeductionTime = c.time1;
  level->TwoStarDeductionTime = c.time2;
  for (int i = 0; i < 3; ++i) timer->Medals[i]->SetActive(c.sceneIcons[i] == '1');
  StartTimer();
  Frames(1, kStep);
  EXPECT_EQ(timer->currentMedals, c.medals);
  EXPECT_EQ(Icons(timer->Medals), c.icons);
  EXPECT_EQ(!timer->isComplete, c.timeUp);
  EXPECT_EQ(TimeUpShown(), c.timeUp);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, TimerFirstFrame,
    ::testing::Values(
        // The 1-medal rule leaves the third icon as it was.
        FirstFrameCase{"below both thresholds", 50.25f, 120, 60, "111", 1, "101", false},
        // The 3-medal state never touches the icons.
        FirstFrameCase{"above both", 200.25f, 120, 60, "010", 3, "010", false},
        // With Time2 0 the 1-medal rule never holds: 2 medals down to time up.
        FirstFrameCase{"Time2 0, just above 0", 0.5f, 120, 0, "111", 2, "110", false},
        FirstFrameCase{"Time2 0, at 0", 0.25f, 120, 0, "111", 0, "011", true},
        // Time up also happens under 1 s when no medal rule holds.
        FirstFrameCase{"under 1 s, above Time1", 1.0f, 0.5f, 0.25f, "111", 0, "011", true}),
    [](const ::testing::TestParamInfo<FirstFrameCase>& p) {
      std::string n = p.param.what;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

// Remaining and used time as "mm:ss", minutes and seconds rounded down.
struct ClockCase {
  float remaining;
  const char* remainingText;
  const char* usedText;  // of 180 - remaining
};

class TimerClock : public TimerTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(TimerClock, ShowsMinutesAndSeconds) {
  const ClockCase& c = GetParam();
  StartTimer();
  Frames(1, 0);
  Time::setTimeScale(0);  // a counted frame that moves no time
  timer->timeStart = c.remaining;
  Frames(1);
  EXPECT_EQ(timer->timerText->text, c.remainingText);
  EXPECT_EQ(timer->DialogueTimeText->text, c.usedText);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TimerClock,
    ::testing::Values(ClockCase{125.7f, "02:05", "00:54"}, ClockCase{54.3f, "00:54", "02:05"},
                      ClockCase{180, "03:00", "00:00"}, ClockCase{59.99f, "00:59", "02:00"},
                      ClockCase{0, "00:00", "03:00"},
                      // Slightly past zero in the frame time runs out.
                      ClockCase{-0.01f, "-01:59", "03:00"}, ClockCase{1000, "16:40", "-14:20"}));

TEST_F(TimerTest, TheLastFramesTextStaysAfterTimeUp) {
  level->TotalTime = 10;
  StartTimer();
  Frames(1, 0);
  timer->timeStart = 0.2f;  // the next frame of 1/4 s ends at -0.05
  Frames(1, kStep);
  EXPECT_FALSE(timer->isComplete);
  EXPECT_EQ(timer->timerText->text, "-01:59");
  Time::setTimeScale(1);
  RunFor(3);
  EXPECT_EQ(timer->timerText->text, "-01:59");
}

TEST_F(TimerTest, CountsGameTimeOnly) {
  StartTimer();
  RunFor(10);
  Time::setTimeScale(0);  // objective panel, pause
  RunFor(30);
  EXPECT_FLOAT_EQ(timer->timeStart, 170);
  EXPECT_FLOAT_EQ(timer->TimeConsumeInLevel, 10);
  Time::setTimeScale(0.5f);
  RunFor(10);
  EXPECT_FLOAT_EQ(timer->timeStart, 165);
  EXPECT_FLOAT_EQ(timer->TimeConsumeInLevel, 15);
}

TEST_F(TimerTest, StoppedByTheOutcomeAndRestartedByStartTimer) {
  StartTimer();
  RunFor(30);
  timer->isComplete = false;  // the level was won or lost
  RunFor(200);
  EXPECT_FLOAT_EQ(timer->timeStart, 150);
  EXPECT_FALSE(TimeUpShown());
  timer->StartTimer();
  RunFor(1);
  EXPECT_FLOAT_EQ(timer->timeStart, 149);
}

TEST_F(TimerTest, ExtraTimeGivesFortySecondsAtOneMedal) {
  StartTimer();
  RunFor(180);
  ASSERT_TRUE(TimeUpShown());
  ASSERT_FALSE(timer->isComplete);

  Time::setTimeScale(1);  // the rewarded video's hand-back
  timer->TimerAgain();
  EXPECT_TRUE(timer->isComplete);
  EXPECT_FLOAT_EQ(timer->timeStart, 40);
  RunFor(0.25);
  EXPECT_EQ(timer->currentMedals, 1);
  EXPECT_EQ(timer->timerText->text, "00:39");
  // Used time counts from the level's allowance, not from the extension.
  EXPECT_EQ(timer->DialogueTimeText->text, "02:20");

  RunFor(39.5);
  EXPECT_TRUE(timer->isComplete);
  EXPECT_EQ(timer->currentMedals, 1);
  RunFor(0.25);
  EXPECT_FALSE(timer->isComplete);
  EXPECT_FLOAT_EQ(timer->TimeConsumeInLevel, 220);
}

TEST_F(TimerTest, ShortMedalListsAreReportedAndTimeUpStillHappens) {
  timer->Medals.resize(1);
  timer->DialogueMedals.clear();
  level->TotalTime = 100;
  StartTimer();
  RunFor(100);
  EXPECT_TRUE(Logged("DialogueMedals has no entry 0"));
  EXPECT_TRUE(Logged("Medals has no entry 1"));
  EXPECT_FALSE(timer->isComplete);
  EXPECT_TRUE(TimeUpShown());
}

}  // namespace
}  // namespace cm
