#pragma once
// Declared screen vocabulary of the gameplay scene. No operation reads or
// writes these; the in-game panels are addressed by their own indexes.
#include "platform/engine.h"

namespace cm {

CM_ENUM(ScreenName, int32_t, PauseScreen = 0, LevelCompleteScreen = 1, LastLevelCompleteScreen = 2,
        RateUsScreen = 3, TimesUpScreen = 4, GameOverScreen = 5, TimeRewardedVideoScreen = 6,
        BulletRewardedVideoScreen = 7, VideoNotAvailableScreen = 8, PopUpScreen = 9, none = 10)

struct DialogScreen {
  CM_RECORD(DialogScreen)
  ScreenName _ScreenName = ScreenName::PauseScreen;
  Ref<GameObject> ScreenObject;
  bool isActive = false;

  static void Reflect(Reflector<DialogScreen>& r) {
    r.CM_FIELD(_ScreenName).CM_FIELD(ScreenObject).CM_FIELD(isActive);
  }
};

}  // namespace cm
