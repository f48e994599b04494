// The opening and closing effect chains, the two-camera intro and the
// mid-level effect.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/DestinationInfo.h"
#include "core/EffectTypes.h"
#include "core/Game.h"
#include "core/GeneralController.h"
#include "core/LevelController.h"
#include "core/LevelTypes.h"
#include "core/LevelView.h"
#include "core/MidEffectScript.h"
#include "core/StartingEffect.h"
#include "core/StartingEffectSmall.h"
#include "core/UITextTypeWriter.h"
#include "game_scene_fixture.h"
#include "platform/store.h"

namespace cm {
namespace {

// Frames of 1/64 s: exact in binary, so the chain's times land on frames.
constexpr double kStep = 1.0 / 64.0;
// This is two frames of kStep, so a check on either side of a moment allows the chain to act one
// frame late without the test failing.
constexpr double kJust = 1.0 / 32.0;  // "just before" / "just after" a moment

// A gameplay scene with the pieces the effects reach: screens (disabled, so
// their own scene start stays out of the way), the level controller, the
// hint box, a level with one destination that places an enemy.
class EffectsTest : public test::GameSceneTest {
 protected:
  // The two controllers are disabled before WakeScene(), so that waking the scene does not start
  // them. They can still be called directly, as the closing chain tests do with the screens.
  EffectsTest() {
    RegisterLevelTypes();
    RegisterEffectTypes();
    BeginScene({.levelModel = true, .hintModel = true, .screens = true, .levelController = true});
    screens->setEnabled(false);
    levelController->setEnabled(false);

    // All panels start hidden, so ShownPanel() gives -1 until a test or an effect shows one.
    AddPanels(/*shown=*/false);
    general->skipButton = Loose("Skip", false);
    general->MiniMapObject = Loose("MiniMap", false);
    general->MyDirectionalLight = Loose("Sun", true);
    // The hint box starts visible so that the closing chain can be seen to hide it.
    hints->HintBox = Loose("HintBox", true);

    level = AddLevel("Level", true);
    // Inactive so that its own start actions stay out of these tests.
    auto* destination = AddPoint(level, false)->AddComponent<DestinationInfo>();
    enemy = Loose("Enemy", false);
    enemyPlace = engine.CreateGameObject("EnemyPlace")->transform();
    enemyPlace->setPosition({5, 0, 7});
    destination->isEnemiesThere = true;
    EnemiesToActivate entry;
    entry.Enemy = enemy;
    entry.EnemyPosition = enemyPlace;
    destination->Enemies.push_back(entry);
    permanent = Loose("Permanent", false);
    // The empty second entry makes each hand-over pass over a null in the list.
    level->LevelStartActivation = {permanent, nullptr};
    WakeScene();  // the level registers with its destination counted
  }

  // An effect chain on an inactive object, with one effect object per time.
  StartingEffect* MakeChain(bool opening, const std::vector<float>& times) {
    // The chain object is created inactive, so a test can still change it before SetActive(true)
    // starts the chain. The effect objects are loose and not its children, so an effect can stay
    // visible after the chain object is switched off.
    GameObject* o = Loose(opening ? "StartingEffects" : "EndingEffects", false);
    auto* chain = o->AddComponent<StartingEffect>();
    chain->isStartingEffect = opening;
    chain->timeToActive = times;
    for (size_t i = 0; i < times.size(); ++i) chain->Effects.push_back(Loose("Effect", false));
    (opening ? level->StartingEffects : level->EndingEffects) = o;
    return chain;
  }
  // Hides the fixture's version so that every run in these tests uses frames of kStep.
  void RunFor(double seconds) { GameSceneTest::RunFor(seconds, kStep); }
  // Which effects are shown, as "010".
  static std::string Shown(const StartingEffect& chain) {
    std::string s;
    for (const auto& e : chain.Effects) s += e->activeSelf() ? '1' : '0';
    return s;
  }
  // True only when the minimap, the level's start objects and the placed enemy are all there. A
  // false result therefore means that at least one is missing, not that none of them has appeared.
  bool HandedOver() const {
    return general->MiniMapObject->activeSelf() && permanent->activeSelf() && enemy->activeSelf() &&
           enemy->transform()->position() == Vector3{5, 0, 7};
  }

  LevelView* level = nullptr;
  GameObject* enemy = nullptr;
  Transform* enemyPlace = nullptr;
  GameObject* permanent = nullptr;
};

// The opening chain 2 s, 3 s, 1 s: each effect replaces the previous one at
// once; the hand-over at 6 s; the controls one second later.
struct OpeningCheckpoint {
  double at;
  const char* shown;
  bool chainActive;
  bool skipShown;
  bool handedOver;
  int panel;  // -1: none
};

TEST_F(EffectsTest, OpeningChainShowsEachEffectForItsTimeThenHandsOver) {
  StartingEffect* chain = MakeChain(true, {2, 3, 1});
  general->panels[GeneralController::kNoControlsPanel]->SetActive(true);  // "Ok" was pressed
  chain->gameObject()->SetActive(true);

  // The boundaries are the running sums of the times: 2, then 2 + 3 = 5, then 5 + 1 = 6, with the
  // controls at 7. Each is checked on both sides, so an early change fails as well as a late one.
  const OpeningCheckpoint timeline[] = {
      {0, "100", true, true, false, 6},
      {2 - kJust, "100", true, true, false, 6},
      {2 + kJust, "010", true, true, false, 6},
      {5 - kJust, "010", true, true, false, 6},
      {5 + kJust, "001", true, true, false, 6},
      {6 - kJust, "001", true, true, false, 6},
      {6 + kJust, "000", false, false, true, 6},
      {7 - kJust, "000", false, false, true, 6},
      {7 + kJust, "000", false, false, true, GeneralController::kControlsPanel},
  };
  double now = 0;
  for (const OpeningCheckpoint& c : timeline) {
    // The table holds times since the start, while RunFor() takes a duration. From just before 2 s
    // to just after it, for example, the difference is 1/16 s, which is four frames.
    RunFor(c.at - now);
    now = c.at;
    SCOPED_TRACE(testing::Message() << "at " << c.at << " s");
    EXPECT_EQ(Shown(*chain), c.shown);
    EXPECT_EQ(chain->gameObject()->activeSelf(), c.chainActive);
    EXPECT_EQ(general->skipButton->activeSelf(), c.skipShown);
    EXPECT_EQ(HandedOver(), c.handedOver);
    EXPECT_EQ(ShownPanel(), c.panel);
  }
}

// The first effect appears even while time is stopped, but its second does not begin to count.
// After ten stopped seconds it still gets its whole second before effect 1 follows.
TEST_F(EffectsTest, OpeningChainStandsStillUntilGameTimeRuns) {
  StartingEffect* chain = MakeChain(true, {1, 1});
  Time::setTimeScale(0);  // objective panel
  chain->gameObject()->SetActive(true);
  RunFor(10);
  EXPECT_EQ(Shown(*chain), "10");
  Time::setTimeScale(1);
  RunFor(1 + kJust);
  EXPECT_EQ(Shown(*chain), "01");
}

// Skipping moves on at once; the next effect then gets its whole time.
struct SkipCase {
  const char* what;
  double skipAt;
  const char* shownAfterSkip;
  double chainEndsAt;  // seconds after the start; skipAt: at the skip itself
};

class EffectsSkip : public EffectsTest, public ::testing::WithParamInterface<SkipCase> {};

// A skip has to cancel the timer of the effect it leaves. When effect 0 is skipped at 0.5 s,
// effect 1 runs 3 s and effect 2 runs 1 s, so the chain ends at 4.5 s. If the old switch at 2 s
// were still pending, it would cut effect 1 short.
TEST_P(EffectsSkip, MovesToTheNextEffect) {
  const SkipCase& c = GetParam();
  StartingEffect* chain = MakeChain(true, {2, 3, 1});
  chain->gameObject()->SetActive(true);
  RunFor(c.skipAt);
  chain->StoppingEffect();
  EXPECT_EQ(Shown(*chain), c.shownAfterSkip);
  // When the last effect is skipped the end falls on the skip itself, so no time is run and the
  // chain must already be inactive.
  if (c.chainEndsAt > c.skipAt) {
    RunFor(c.chainEndsAt - c.skipAt - kJust);
    EXPECT_TRUE(chain->gameObject()->activeSelf()) << "just before the end";
    RunFor(2 * kJust);
  }
  EXPECT_FALSE(chain->gameObject()->activeSelf()) << "just after the end";
  EXPECT_TRUE(HandedOver());
  RunFor(1);
  EXPECT_EQ(ShownPanel(), GeneralController::kControlsPanel);
}

INSTANTIATE_TEST_SUITE_P(
    Chain, EffectsSkip,
    ::testing::Values(SkipCase{"into_effect_1", 2.5, "001", 3.5},
                      SkipCase{"into_effect_0", 0.5, "010", 4.5},
                      // Within the 0.1 s after a switch: the new effect is skipped.
                      SkipCase{"just_after_a_switch", 2 + kJust, "001", 3 + kJust},
                      SkipCase{"last_effect_ends_the_chain", 5.5, "000", 5.5}));

TEST_F(EffectsTest, SkipAfterTheChainEndedDoesNothingVisible) {
  StartingEffect* chain = MakeChain(true, {1});
  chain->gameObject()->SetActive(true);
  // The chain ends at 1 s and the controls follow at 2 s. Running past both means the panel noted
  // below has settled, and any later change must come from the late skip.
  RunFor(2 + kJust);
  ASSERT_FALSE(chain->gameObject()->activeSelf());
  const int panel = ShownPanel();
  chain->StoppingEffect();
  RunFor(1);
  EXPECT_FALSE(chain->gameObject()->activeSelf());
  EXPECT_EQ(Shown(*chain), "0");
  EXPECT_EQ(ShownPanel(), panel);
}

TEST_F(EffectsTest, ClosingChainRunsTheFinalStepAndKeepsTheLastEffect) {
  StartingEffect* chain = MakeChain(false, {1, 1});
  // The saved level is set equal to the level being played, so that finishing it can be seen as
  // the saved number going from 4 to 5.
  general->selected_level = 4;
  store->SetInt("Level", 4);
  chain->gameObject()->SetActive(true);
  RunFor(2 - kJust);
  EXPECT_EQ(ShownPanel(), -1);
  EXPECT_FALSE(general->forceLevelComplete);
  RunFor(2 * kJust);
  EXPECT_EQ(ShownPanel(), GeneralController::kLevelCompletePanel);
  EXPECT_EQ(store->GetInt("Level"), 5);
  EXPECT_TRUE(general->forceLevelComplete);
  EXPECT_FALSE(general->skipButton->activeSelf());
  EXPECT_FALSE(hints->HintBox->activeSelf());
  // Unlike the opening chain, which ends with all effects hidden, the closing chain leaves its
  // last effect visible behind the level complete panel.
  EXPECT_EQ(Shown(*chain), "01");
  EXPECT_FALSE(chain->gameObject()->activeSelf());
  EXPECT_FALSE(HandedOver()) << "a closing chain hands nothing over";
}

TEST_F(EffectsTest, ClosingChainAfterTheScheduledFinalStepDoesNotRepeatIt) {
  StartingEffect* chain = MakeChain(false, {1, 1});
  general->selected_level = 4;
  store->SetInt("Level", 4);
  chain->gameObject()->SetActive(true);
  screens->CompletelyLevelEnd();  // the level's own delayed call came first
  ASSERT_EQ(store->GetInt("Level"), 5);
  // The saved level and the panels are put back by hand after the first final step. A second run
  // would raise the level to 5 again and bring back the complete panel, so both checks below would
  // notice it.
  store->SetInt("Level", 4);
  general->panels[GeneralController::kNoControlsPanel]->SetActive(true);
  general->panels[GeneralController::kLevelCompletePanel]->SetActive(false);
  RunFor(3);
  EXPECT_EQ(store->GetInt("Level"), 4) << "the end work ran a second time";
  EXPECT_EQ(ShownPanel(), GeneralController::kNoControlsPanel);
  EXPECT_FALSE(chain->gameObject()->activeSelf());
}

// With nothing to show, the chain ends inside its own activation. The checks run no frames, so the
// level is not left waiting for an effect that does not exist.
TEST_F(EffectsTest, OpeningChainWithoutEffectsIsReportedAndStillHandsOver) {
  StartingEffect* chain = MakeChain(true, {});
  chain->gameObject()->SetActive(true);
  EXPECT_TRUE(Logged("an opening effect needs at least one effect"));
  EXPECT_FALSE(chain->gameObject()->activeSelf());
  EXPECT_TRUE(HandedOver());
}

// Two effects share a single time here. The lack is reported when the chain would move to effect 1
// at 1 s, and the chain then stays on effect 0 without handing over.
TEST_F(EffectsTest, MissingTimeForAnEffectIsReported) {
  StartingEffect* chain = MakeChain(true, {1});
  chain->Effects.push_back(Loose("Extra", false));
  chain->gameObject()->SetActive(true);
  RunFor(1 + kJust);
  EXPECT_TRUE(Logged("timeToActive has no time for effect 1"));
  EXPECT_EQ(Shown(*chain), "10");
  EXPECT_FALSE(HandedOver());
}

// ---------------------------------------------------------------------------

TEST_F(EffectsTest, MidEffectHidesTheControlsForItsTime) {
  GameObject* o = Loose("MidEffect", false);
  auto* mid = o->AddComponent<MidEffectScript>();
  mid->waitTime = 3;
  general->panels[GeneralController::kControlsPanel]->SetActive(true);
  o->SetActive(true);
  EXPECT_EQ(ShownPanel(), GeneralController::kNoControlsPanel);
  RunFor(3 - kJust);
  EXPECT_EQ(ShownPanel(), GeneralController::kNoControlsPanel);
  EXPECT_TRUE(o->activeSelf());
  RunFor(2 * kJust);
  EXPECT_EQ(ShownPanel(), GeneralController::kControlsPanel);
  EXPECT_FALSE(o->activeSelf());
}

// ---------------------------------------------------------------------------

class IntroTest : public EffectsTest {
 protected:
  // The text and its typewriter sit on the same inactive object, which the intro shows when it
  // starts. The two speeds differ so that a test can tell which of them the typewriter was given.
  IntroTest() {
    introObject = Loose("Intro", false);
    intro = introObject->AddComponent<StartingEffectSmall>();
    intro->cam1 = Loose("Cam1", true);
    intro->cam2 = Loose("Cam2", false);
    GameObject* textObject = Loose("Objective", false);
    text = textObject->AddComponent<Text>();
    writer = textObject->AddComponent<UITextTypeWriter>();
    writer->txt = text;
    intro->TextShow = textObject;
    intro->obj1 = "Go north";
    intro->obj2 = "Find the car";
    intro->camTime = 4;
    intro->objective_speed1 = 1;
    intro->objective_speed2 = 2;
  }
  bool TextShown() const { return intro->TextShow->activeSelf(); }

  GameObject* introObject = nullptr;
  StartingEffectSmall* intro = nullptr;
  Text* text = nullptr;
  UITextTypeWriter* writer = nullptr;
};

TEST_F(IntroTest, TypesTheFirstTextThenTheSecondCameraTakesOver) {
  intro->isLightOff = true;
  introObject->SetActive(true);
  EXPECT_FALSE(general->MyDirectionalLight->activeSelf());
  EXPECT_TRUE(TextShown());
  // The intro hands its first text to the typewriter during activation, and the first letter is
  // there before any frame has run.
  EXPECT_EQ(writer->story, "Go north");
  EXPECT_EQ(text->text, "G");

  RunFor(4 - kJust);
  EXPECT_EQ(text->text, "Go north");
  EXPECT_TRUE(intro->cam1->activeSelf());
  // This crosses the camera time of 4 s. The label then holds a single letter again, which shows
  // that the first text was cleared and not continued.
  RunFor(2 * kJust);
  EXPECT_FALSE(intro->cam1->activeSelf());
  EXPECT_TRUE(intro->cam2->activeSelf());
  EXPECT_EQ(writer->story, "Find the car") << "typing starts over with the second text";
  EXPECT_FLOAT_EQ(writer->slow, 2);
  EXPECT_EQ(text->text, "F");

  introObject->SetActive(false);
  EXPECT_FALSE(TextShown());
}

TEST_F(IntroTest, LightStaysOnUnlessTurnedOff) {
  // The light is switched off beforehand, so finding it on proves that the intro turns it on and
  // does not merely leave it alone.
  general->MyDirectionalLight->SetActive(false);
  introObject->SetActive(true);
  EXPECT_TRUE(general->MyDirectionalLight->activeSelf());
}

TEST_F(IntroTest, ForceStoppedDoesNothing) {
  intro->isForceStopped = true;
  // With this flag a running intro would switch the light off, so the light staying on shows that
  // the stop comes before everything else. The 5 s run also passes the camera time of 4 s.
  intro->isLightOff = true;
  introObject->SetActive(true);
  RunFor(5);
  EXPECT_TRUE(general->MyDirectionalLight->activeSelf());
  EXPECT_FALSE(TextShown());
  EXPECT_TRUE(intro->cam1->activeSelf());
  EXPECT_FALSE(intro->cam2->activeSelf());
}

// The intro is switched off after 1 s and the test runs on to 5 s, past the camera change due at 4
// s. Going inactive has to drop that change, unlike a destination's delayed calls, which still run
// after it is switched off.
TEST_F(IntroTest, AnInactiveIntroKeepsItsFirstCamera) {
  introObject->SetActive(true);
  RunFor(1);
  introObject->SetActive(false);
  RunFor(4);
  EXPECT_TRUE(intro->cam1->activeSelf());
  EXPECT_FALSE(intro->cam2->activeSelf());
  EXPECT_FALSE(TextShown());
}

}  // namespace
}  // namespace cm
