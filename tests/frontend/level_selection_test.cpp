// Level selection: locks, medals and best times drawn from the saved
// progress, the strip position per band of progress, and the ways out of
// the screen (a level through "Loading", "Back" through an interstitial).
#include <memory>
#include <string>

#include "core/AdCalls.h"
#include "engine_test_support.h"
#include "frontend/LevelSelection.h"
#include "frontend/SelectionTypes.h"
#include "platform/content.h"
#include "platform/scene_manager.h"
#include "platform/store.h"

namespace cm::test {
namespace {

// Builds a ten-level selection screen in code, over an in-memory store, and checks what it draws
// from the saved progress and where its buttons lead. The component finds locks and medal pictures
// by child position, so the hierarchy made by Build has to match those positions. Locks are
// checked straight after the start, while medals, best times and the strip position are drawn by
// explicit calls in the tests. Scene changes are checked one frame after the call that asks for
// them.
constexpr int kLevels = 10;

class LevelSelectionTest : public EngineTest {
 protected:
  // levelSelected and the ad network flag are static, so they are reset here to keep one test's
  // choice out of the next. The empty scenes only give the loads a valid target.
  LevelSelectionTest() {
    RegisterFrontendSelectionTypes();
    RegisterUiTypes();
    store = SavedStore::OpenInMemory();
    engine.SetStore(store.get());
    content = Content::Empty();
    for (const char* name : {"MainMenu", "LevelSelection", "Loading"})
      content->AddSceneText(name, R"({"objects": []})");
    scenes = engine.AddModule(std::make_unique<SceneManager>(engine, *content));
    LevelSelection::levelSelected = 0;
    AdCalls::setIsAdmobAd(false);
  }

  // The screen as its scene lays it out: ten buttons with a lock picture
  // at child 2 of child 0, medal displays with pictures 0..3, time labels.
  // The component starts on the next frame.
  void Build() {
    GameObject* strip = engine.CreateGameObject("AllLevels");
    GameObject* medals = engine.CreateGameObject("Medals");
    screen = engine.CreateGameObject("Screen")->AddComponent<LevelSelection>();
    screen->AllLevels = strip;
    for (int i = 0; i < kLevels; ++i) {
      GameObject* button = engine.CreateGameObject("Level" + std::to_string(i), strip->transform());
      button->AddComponent<Image>();
      GameObject* frame = engine.CreateGameObject("Frame", button->transform());
      // Creation order sets the child index: "Lock" has to come third to be child 2, where the
      // lock is looked up.
      for (const char* part : {"Number", "Glow", "Lock"})
        engine.CreateGameObject(part, frame->transform());
      GameObject* display =
          engine.CreateGameObject("Medals" + std::to_string(i), medals->transform());
      for (int k = 0; k <= 3; ++k) {
        // The pictures start hidden, so one that is visible later was switched on by the screen.
        engine.CreateGameObject("Medal" + std::to_string(k), display->transform())
            ->SetActive(false);
      }
      screen->Medals.emplace_back(display);
      screen->timmer.emplace_back(
          engine.CreateGameObject("Time" + std::to_string(i))->AddComponent<Text>());
      simple[i].name = "simple" + std::to_string(i);
      pressed[i].name = "pressed" + std::to_string(i);
      // The lists hold plain pointers into the fixture's arrays, which keep their addresses for
      // the whole test. The highlight test relies on this when it compares sprites by address.
      screen->LevelsimpleSprites.push_back(&simple[i]);
      screen->pressedLevels.push_back(&pressed[i]);
    }
    screen->LevelLocked = engine.CreateGameObject("LevelLocked");
    screen->LevelLocked->SetActive(false);
    screen->LoadingPanel = engine.CreateGameObject("LoadingPanel");
    screen->LoadingPanel->SetActive(false);
    screen->Content = engine.CreateGameObject("Content")->AddComponent<RectInsets>();
    // Four different non-zero insets, so that a changed or swapped side shows up in the
    // comparisons.
    screen->Content->offsetMin = {10, 20};
    screen->Content->offsetMax = {-30, -40};
    Frames(1);
  }

  GameObject* Button(int i) const {
    return screen->AllLevels->transform()->GetChild(i)->gameObject();
  }
  bool Locked(int i) const {
    return Button(i)->transform()->GetChild(0)->GetChild(2)->gameObject()->activeSelf();
  }
  // The child index equals the medal count, with picture 0 standing for no medals. The result is
  // -1 when nothing is shown and -2 when several pictures are, so a leftover picture cannot pass
  // for a valid count.
  int ShownMedal(int i) const {
    int shown = -1;
    Transform* display = screen->Medals[i]->transform();
    for (int k = 0; k < display->childCount(); ++k) {
      if (!display->GetChild(k)->gameObject()->activeSelf()) continue;
      if (shown != -1) return -2;  // more than one picture
      shown = k;
    }
    return shown;
  }

  std::unique_ptr<SavedStore> store;
  std::unique_ptr<Content> content;
  SceneManager* scenes = nullptr;
  LevelSelection* screen = nullptr;
  Sprite simple[kLevels];
  Sprite pressed[kLevels];
};

TEST_F(LevelSelectionTest, FreshStoreOpensOnlyTheFirstLevelWithNoMedalsOrTimes) {
  Build();
  screen->GetAllLevelMedals();
  screen->GetAllLevelBestTime();
  screen->setLevelPositions();
  EXPECT_FALSE(Locked(0));
  for (int i = 1; i < kLevels; ++i) EXPECT_TRUE(Locked(i)) << "level " << i;
  for (int i = 0; i < kLevels; ++i) {
    EXPECT_EQ(ShownMedal(i), 0) << "level " << i;
    EXPECT_EQ(screen->timmer[i]->text, "00:00") << "level " << i;
  }
  // Without saved progress the strip keeps the insets that Build gave it.
  EXPECT_EQ(screen->Content->offsetMin, (Vector2{10, 20}));
  EXPECT_EQ(screen->Content->offsetMax, (Vector2{-30, -40}));
}

TEST_F(LevelSelectionTest, LocksFollowTheSavedLevel) {
  store->SetInt("Level", 4);
  Build();
  EXPECT_EQ(screen->currentLevel, 4);
  // The saved value is the zero-based index of the last open level: with 4, levels 0 to 4 are open
  // and 5 to 9 locked.
  for (int i = 0; i < kLevels; ++i) EXPECT_EQ(Locked(i), i > 4) << "level " << i;
}

TEST_F(LevelSelectionTest, MedalsAndBestTimesComeFromEachLevelsKeys) {
  store->SetInt("Star0", 2);
  store->SetInt("Time0", 75);
  store->SetInt("Star3", 3);
  store->SetInt("Time3", 125);
  // 6000 s is 100 minutes; minutes are not carried into hours and may take three digits.
  store->SetInt("Time9", 6000);
  Build();
  screen->GetAllLevelMedals();
  screen->GetAllLevelBestTime();
  EXPECT_EQ(ShownMedal(0), 2);
  EXPECT_EQ(ShownMedal(3), 3);
  EXPECT_EQ(ShownMedal(1), 0);
  EXPECT_EQ(screen->timmer[0]->text, "01:15");
  EXPECT_EQ(screen->timmer[3]->text, "02:05");
  EXPECT_EQ(screen->timmer[9]->text, "100:00");
  EXPECT_EQ(screen->timmer[1]->text, "00:00");
}

TEST_F(LevelSelectionTest, BestTimeTextPadsMinutesAndSeconds) {
  struct Case {
    int seconds;
    // Seconds split into whole minutes and a remainder: 125 is 2 * 60 + 5, so "02:05". The pair 59
    // and 60 checks the carry into minutes.
    const char* text;
  } cases[] = {{0, "00:00"},   {59, "00:59"},   {60, "01:00"},   {75, "01:15"},
               {125, "02:05"}, {3599, "59:59"}, {6000, "100:00"}};
  for (const Case& c : cases)
    EXPECT_EQ(LevelSelection::BestTimeText(c.seconds), c.text) << c.seconds;
}

TEST_F(LevelSelectionTest, StripInsetsFollowTheBandOfProgress) {
  // The levels sit on the edges of the bands: 2 is still in the first, 3 to 5 share one, 6 to 8
  // the next, and from 9 on the last applies, even for 12, which is past the ten buttons. Only the
  // x parts move; y stays at 20 and -40.
  struct Case {
    int level;
    Vector2 min;
    Vector2 max;
  } cases[] = {
      {2, {10, 20}, {-30, -40}},  // first band: not moved
      {3, {2150, 20}, {-2050, -40}}, {5, {2150, 20}, {-2050, -40}}, {6, {1300, 20}, {-2900, -40}},
      {8, {1300, 20}, {-2900, -40}}, {9, {1100, 20}, {-3100, -40}}, {12, {1100, 20}, {-3100, -40}},
  };
  Build();
  for (const Case& c : cases) {
    // Restored in each round, because the first band leaves the insets alone and a failed move
    // would otherwise be hidden by the values of the round before.
    screen->Content->offsetMin = {10, 20};
    screen->Content->offsetMax = {-30, -40};
    // Saved after the screen has started, so setLevelPositions has to read the store again and
    // cannot rely on the level loaded at the start.
    store->SetInt("Level", c.level);
    screen->setLevelPositions();
    EXPECT_EQ(screen->Content->offsetMin, c.min) << "Level " << c.level;
    EXPECT_EQ(screen->Content->offsetMax, c.max) << "Level " << c.level;
  }
}

TEST_F(LevelSelectionTest, LockedLevelShowsThePanelUntilCross) {
  store->SetInt("Level", 4);
  Build();
  // Level 5 is the first locked one when 4 is saved.
  screen->makeLevelSelected(5);
  EXPECT_TRUE(screen->LevelLocked->activeSelf());
  EXPECT_FALSE(screen->LoadingPanel->activeSelf());
  // Gives a wrongly requested load the frame it would need to show up in the next check.
  Frames(1);
  EXPECT_NE(scenes->activeSceneName(), "Loading");
  screen->ChangeEvents("Cross");
  EXPECT_FALSE(screen->LevelLocked->activeSelf());
}

TEST_F(LevelSelectionTest, OpenLevelStartsThroughTheLoadingScene) {
  store->SetInt("Level", 4);
  Build();
  screen->makeLevelSelected(3);
  EXPECT_EQ(LevelSelection::levelSelected, 3);
  EXPECT_TRUE(screen->LoadingPanel->activeSelf());
  Frames(1);
  EXPECT_EQ(scenes->activeSceneName(), "Loading");
}

TEST_F(LevelSelectionTest, LastUnlockedLevelIsHighlightedAndStarted) {
  store->SetInt("Level", 7);
  Build();
  screen->SetTheLastUnlockedLevel();
  EXPECT_EQ(LevelSelection::levelSelected, 7);
  for (int i = 0; i < kLevels; ++i) {
    // Only the button of the saved level may carry its pressed sprite; the other nine must have
    // their own simple one.
    const Sprite* expected = i == 7 ? &pressed[7] : &simple[i];
    EXPECT_EQ(Button(i)->GetComponent<Image>()->sprite, expected) << "button " << i;
  }
  Frames(1);
  EXPECT_EQ(scenes->activeSceneName(), "Loading");
}

TEST_F(LevelSelectionTest, BackAsksForOneInterstitialAlternatingTheNetwork) {
  Build();
  screen->ChangeEvents("Back");
  EXPECT_TRUE(Logged("ShowInterstitialMediation(1)"));
  // The fixture set the flag to false, so true here means that Back flipped it for the next
  // request.
  EXPECT_TRUE(AdCalls::isAdmobAd());
  Frames(1);
  EXPECT_EQ(scenes->activeSceneName(), "MainMenu");
}

TEST_F(LevelSelectionTest, OtherNamesOnlyClick) {
  Build();
  // Opened by hand, so that its staying open shows the unknown name did not act as "Cross" either.
  screen->LevelLocked->SetActive(true);
  screen->ChangeEvents("back");  // names compare exactly
  Frames(1);
  EXPECT_TRUE(screen->LevelLocked->activeSelf());
  // Searched without an argument, so a request of whatever priority would be found.
  EXPECT_FALSE(Logged("ShowInterstitialMediation"));
  EXPECT_NE(scenes->activeSceneName(), "MainMenu");
}

TEST_F(LevelSelectionTest, MissingMedalPictureIsReportedNotFatal) {
  // The displays have pictures 0 to 3, so child 7 does not exist. Level 2 is checked afterwards
  // because it is drawn after the bad entry and would stay blank if the loop stopped there.
  store->SetInt("Star1", 7);  // no picture for seven medals
  Build();
  screen->GetAllLevelMedals();
  EXPECT_TRUE(Logged("no medal picture 7 for level 1"));
  EXPECT_EQ(ShownMedal(2), 0);  // the levels after it are still drawn
}

}  // namespace
}  // namespace cm::test
