/*
 * Checks the key constants for saved progress and the helpers that append an index to them. The
 * constants are compared with literal strings and gathered in a set to show that no two are alike.
 * The helpers are checked by the exact text they build, and a negative index must fail an
 * assertion in debug builds. No store is opened.
 */
#include "core/SavedKeys.h"

#include <gtest/gtest.h>

#include <set>

namespace cm::keys {
namespace {

// The key strings are the saved-progress format: a renamed constant would
// silently orphan every player's saved value, so each one is pinned here.
TEST(SavedKeys, NamesMatchTheSavedFormat) {
  const std::pair<std::string_view, const char*> pinned[] = {
      {Cash, "Cash"},
      {Level, "Level"},
      {LevelsUnlocked, "LevelsUnlocked"},
      {Star, "Star"},
      {Time, "Time"},
      {Car, "Car"},
      {LastUnlocked, "LastUnlocked"},
      {SoundVolume, "SoundVolume"},
      {MusicVolume, "MusicVolume"},
      {StartSoundVolume, "StartSoundVolume"},
      {StartMusicVolume, "StartMusicVolume"},
      {SoundSystem, "SoundSystem"},
      {MusicSystem, "MusicSystem"},
      {Steer, "Steer"},
      {RateUs, "RateUs"},
      {FirstCycle, "FirstCycle"},
      {Consent, "Consent"},
      {currentMode, "currentMode"},
  };
  std::set<std::string_view> distinct;
  for (const auto& [constant, text] : pinned) {
    EXPECT_EQ(constant, text);
    distinct.insert(constant);
  }
  // A set drops repeats, so two constants sharing a string would give 17 against the 18 rows.
  EXPECT_EQ(distinct.size(), std::size(pinned));
}

TEST(SavedKeys, IndexIsAppendedInPlainDecimal) {
  const struct {
    std::string actual;
    const char* expected;
  } cases[] = {
      {KeyWithIndex(Star, 0), "Star0"},
      {KeyWithIndex(Time, 9), "Time9"},
      {KeyWithIndex(Time, 10), "Time10"},  // no padding, no separator
      {KeyWithIndex("", 7), "7"},
      {KeyWithIndex(Car, 2147483647), "Car2147483647"},
      {StarKey(3), "Star3"},
      {TimeKey(12), "Time12"},
      {CarKey(4), "Car4"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(SavedKeysDeathTest, NegativeIndexAssertsInDebugBuilds) {
  // The text is matched against the dying process's error output. With NDEBUG defined the call
  // simply runs and no death is expected.
  EXPECT_DEBUG_DEATH(KeyWithIndex(Star, -1), "negative");
}

}  // namespace
}  // namespace cm::keys
