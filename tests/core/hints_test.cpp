// The shared hint box and the typewriter text.
#include <gtest/gtest.h>

#include <string>

#include "core/EffectTypes.h"
#include "core/Game.h"
#include "core/HintController.h"
#include "core/UITextTypeWriter.h"
#include "engine_test_support.h"
#include "game_scene_fixture.h"

namespace cm {
namespace {

// Frames of 1/200 s: the typewriter's 0.055 s pause is 11 frames.
constexpr double kStep = 1.0 / 200.0;

class HintTest : public test::GameSceneTest {
 protected:
  HintTest() {
    RegisterEffectTypes();
    BeginScene({.hintModel = true, .hintController = true});
    hints->HintBox = Loose("HintBox", false);
    hints->hintText = Label("HintText", hints->HintBox.get());
    WakeScene();
  }
  void RunFor(double seconds) { GameSceneTest::RunFor(seconds, kStep); }
  bool BoxShown() const { return hints->HintBox->activeSelf(); }
};

TEST_F(HintTest, ShowsTheMessageForItsTimeInGameTime) {
  hintController->ShowHintBox("The door is locked", 4);
  EXPECT_TRUE(BoxShown());
  EXPECT_EQ(hints->hintText->text, "The door is locked");
  RunFor(2);
  Time::setTimeScale(0);  // pause: the hiding waits
  RunFor(10);
  EXPECT_TRUE(BoxShown());
  Time::setTimeScale(1);
  RunFor(1.95);
  EXPECT_TRUE(BoxShown());
  RunFor(0.1);
  EXPECT_FALSE(BoxShown());
}

TEST_F(HintTest, AMessageWhileTheBoxIsUpIsDropped) {
  hintController->ShowHintBox("first", 2);
  RunFor(1);
  hintController->ShowHintBox("second", 4);
  EXPECT_EQ(hints->hintText->text, "first");
  RunFor(1.05);  // the first message's hiding still holds
  EXPECT_FALSE(BoxShown());
  hintController->ShowHintBox("third", 1);  // the box is free again
  EXPECT_TRUE(BoxShown());
  EXPECT_EQ(hints->hintText->text, "third");
}

TEST_F(HintTest, ADestinationsHintKeepsTheBox) {
  // A destination drives the box directly, without the controller.
  hints->hintText->text = "Reach the bridge";
  hints->HintBox->SetActive(true);
  hintController->ShowHintBox("The door is locked", 4);
  EXPECT_EQ(hints->hintText->text, "Reach the bridge");
  EXPECT_FALSE(hintController->IsInvoking("HideHintBox"));
}

// ---------------------------------------------------------------------------

class TypeWriterTest : public test::EngineTest {
 protected:
  TypeWriterTest() {
    RegisterEffectTypes();
    textObject = engine.CreateGameObject("Objective");
    textObject->SetActive(false);
    text = textObject->AddComponent<Text>();
    writer = textObject->AddComponent<UITextTypeWriter>();
    writer->txt = text;
  }
  // Puts `s` into the widget and enables the object: typing starts.
  void Type(const std::string& s, float slow = 1) {
    text->text = s;
    writer->slow = slow;
    textObject->SetActive(true);
  }
  void RunFor(double seconds) { Frames(int(seconds / kStep + 0.5), kStep); }

  GameObject* textObject = nullptr;
  Text* text = nullptr;
  UITextTypeWriter* writer = nullptr;
};

// How much of a 20-character text is shown at a moment, for two slowness
// factors: one character at once, then one per slow x 0.055 s.
struct TypingCase {
  float slow;
  double at;  // seconds after enabling
  size_t shown;
};

class TypeWriterTiming : public TypeWriterTest, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(TypeWriterTiming, TypesOneCharacterPerPause) {
  const TypingCase& c = GetParam();
  const std::string story = "Find the stolen car.";
  ASSERT_EQ(story.size(), 20u);
  Type(story, c.slow);
  RunFor(c.at);
  EXPECT_EQ(text->text, story.substr(0, c.shown));
  EXPECT_EQ(writer->story, story);
}

INSTANTIATE_TEST_SUITE_P(Timeline, TypeWriterTiming,
                         ::testing::Values(TypingCase{1, 0, 1}, TypingCase{1, 0.05, 1},
                                           TypingCase{1, 0.06, 2},
                                           // 19 pauses: the last character at 1.045 s.
                                           TypingCase{1, 1.04, 19}, TypingCase{1, 1.05, 20},
                                           TypingCase{1, 3, 20}, TypingCase{2, 0.105, 1},
                                           TypingCase{2, 0.115, 2}, TypingCase{2, 2.085, 19},
                                           TypingCase{2, 2.095, 20}));

TEST_F(TypeWriterTest, SlowZeroTypesOneCharacterPerFrame) {
  Type("abcde", 0);
  EXPECT_EQ(text->text, "a");
  Frames(1, kStep);
  EXPECT_EQ(text->text, "ab");
  Frames(3, kStep);
  EXPECT_EQ(text->text, "abcde");
}

TEST_F(TypeWriterTest, StandsStillWhileGameTimeIsStopped) {
  Type("abcdef");
  Time::setTimeScale(0);
  RunFor(2);
  EXPECT_EQ(text->text, "a");
  Time::setTimeScale(1);
  RunFor(0.06);
  EXPECT_EQ(text->text, "ab");
}

// Stopping halfway and starting again types only what was already shown:
// it became the new story. Both the object and the component alone.
class TypeWriterInterrupted : public TypeWriterTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TypeWriterInterrupted, RestartsFromWhatWasShown) {
  const bool wholeObject = GetParam();
  Type("abcdefghij");
  RunFor(0.25);  // five characters at 0, 0.055, ... 0.22
  ASSERT_EQ(text->text, "abcde");
  if (wholeObject) {
    textObject->SetActive(false);
  } else {
    writer->setEnabled(false);
  }
  RunFor(1);
  EXPECT_EQ(text->text, "abcde") << "typing stopped, the typed part stays";

  if (wholeObject) {
    textObject->SetActive(true);
  } else {
    writer->setEnabled(true);
  }
  EXPECT_EQ(writer->story, "abcde");
  EXPECT_EQ(text->text, "a");
  RunFor(1);
  EXPECT_EQ(text->text, "abcde");
}

INSTANTIATE_TEST_SUITE_P(Disable, TypeWriterInterrupted, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "Object" : "Component";
                         });

TEST_F(TypeWriterTest, AnEmptyTextEndsAtOnce) {
  Type("");
  EXPECT_EQ(text->text, "");
  text->text = "set by someone else";
  RunFor(0.5);
  EXPECT_EQ(text->text, "set by someone else");
}

TEST_F(TypeWriterTest, CountsSixteenBitUnits) {
  // "é" is one unit; the emoji lies outside the basic plane: two units, so
  // two pauses, and it appears whole with the second one.
  Type(
      "\xC3\xA9"
      "\xF0\x9F\x98\x80"
      "b");
  EXPECT_EQ(text->text, "\xC3\xA9");
  RunFor(0.06);
  EXPECT_EQ(text->text, "\xC3\xA9");
  RunFor(0.055);
  EXPECT_EQ(text->text, "\xC3\xA9\xF0\x9F\x98\x80");
  RunFor(0.055);
  EXPECT_EQ(text->text,
            "\xC3\xA9\xF0\x9F\x98\x80"
            "b");
}

}  // namespace
}  // namespace cm
