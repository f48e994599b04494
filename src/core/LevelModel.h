#pragma once
// Settings and running state of the level being played.
#include <string>

#include "core/GameElements.h"
#include "core/LevelView.h"
#include "platform/animation.h"
#include "platform/ui.h"

namespace cm {

class LevelModel : public GameElements {
  CM_COMPONENT(LevelModel, GameElements)
 public:
  bool isSimple = false;           // not used
  bool isLevelStartDelay = false;  // copy of the active level's isStartDelay
  float StartDelayTime = 0;        // seconds; copy of the active level's StartDelayTime
  bool isLevelEndTime = false;     // the final level-complete step waits EndTime
  float EndTime = 0;               // seconds; copied from the active level's levelEndTime
  bool isGameOverDelay = false;    // the game-over screen waits GameOverDelay
  float GameOverDelay = 0;         // seconds
  Ref<Animator> FadeInAndOut;      // full-screen fade; bool parameter "isAgain"
  bool isLevelFailedExtraText = false;
  Ref<Text> levelFailedText;
  std::string FailedText;
  bool isLevelCompleteExtraText = false;
  Ref<Text> levelCompleteText;
  std::string CompletedText;
  Ref<LevelView> CurrentLevelInfo;  // the level being played

  static void Reflect(Reflector<LevelModel>& r) {
    r.CM_FIELD(isSimple)
        .CM_FIELD(isLevelStartDelay)
        .CM_FIELD(StartDelayTime, "seconds")
        .CM_FIELD(isLevelEndTime)
        .CM_FIELD(EndTime, "seconds")
        .CM_FIELD(isGameOverDelay)
        .CM_FIELD(GameOverDelay, "seconds")
        .CM_FIELD(FadeInAndOut)
        .CM_FIELD(isLevelFailedExtraText)
        .CM_FIELD(levelFailedText)
        .CM_FIELD(FailedText)
        .CM_FIELD(isLevelCompleteExtraText)
        .CM_FIELD(levelCompleteText)
        .CM_FIELD(CompletedText)
        .CM_FIELD(CurrentLevelInfo);
  }
};

}  // namespace cm
