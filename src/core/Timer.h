#pragma once
// Timer: the level countdown and its medals.
//
// Counts the level's time down once per frame in game time (so it stands
// still while the time scale is 0: objective panel, pause, time-up screen),
// shows the remaining time on the gameplay screen and the used time on the
// outcome dialogue, and derives the medal count from the remaining time t:
//
//   t > Time1 (or equal to a threshold)   3 medals, icons untouched
//   Time2 < t < Time1                     2 medals: icons 0,1 shown, 2 hidden
//   0 < t < Time2                         1 medal:  icon 0 shown, 1 hidden
//   t < 1 after the rules above           time up: gameplay icon 0 hidden,
//                                         GeneralController.TimesUp(), stop
//
// Running (`isComplete` true) from Start until the level is won or lost
// (GeneralController clears the flag) or the time runs out; TimerAgain()
// restarts it with 40 seconds.
#include <cstdint>
#include <vector>

#include "core/GameElements.h"
#include "platform/ui.h"

namespace cm {

class Timer : public GameElements {
  CM_COMPONENT(Timer, GameElements)
 public:
  // Time given by a completed rewarded video.
  static constexpr float kExtraTime = 40.f;  // seconds

  // --- fields, in declared order ---------------------------------------------
  float Time1 = 0;                              // seconds left below which the third medal is lost
  float Time2 = 0;                              // seconds left below which the second medal is lost
  float TotalTime = 0;                          // seconds: the level's time allowance
  float timeStart = 0;                          // seconds: remaining time
  Ref<Text> timerText;                          // remaining time on the gameplay screen
  Ref<Text> DialogueTimeText;                   // used time on the outcome dialogue
  int32_t levelnumber = 0;                      // not used
  std::vector<Ref<GameObject>> Medals;          // gameplay medal icons: first, second, third
  std::vector<Ref<GameObject>> DialogueMedals;  // the same three on the outcome dialogue

  // --- run-time state (read by the level outcome) ------------------------------
  int32_t currentMedals = 0;     // 1 to 3; 0 before the first counted frame
  bool isComplete = false;       // the countdown runs
  float TimeConsumeInLevel = 0;  // seconds of game time counted while running

  // Loads the current level's allowance and thresholds and starts running.
  void Start() override;
  // Time step then medal step, while running.
  void Update() override;

  // Sets the countdown running (scene events).
  void StartTimer();
  // 40 more seconds after a rewarded video; the used-time text keeps counting
  // from the level's allowance.
  void TimerAgain();

  static void Reflect(Reflector<Timer>& r) {
    r.CM_FIELD(Time1, "seconds")
        .CM_FIELD(Time2, "seconds")
        .CM_FIELD(TotalTime, "seconds")
        .CM_FIELD(timeStart, "seconds")
        .CM_FIELD(timerText)
        .CM_FIELD(DialogueTimeText)
        .CM_FIELD(levelnumber)
        .CM_FIELD(Medals)
        .CM_FIELD(DialogueMedals)
        .CM_FIELD(currentMedals)
        .CM_FIELD(isComplete)
        .CM_FIELD(TimeConsumeInLevel, "seconds")
        .CM_METHOD(StartTimer)
        .CM_METHOD(TimerAgain);
  }

 private:
  void TimeStep(float deltaSeconds);
  void MedalStep();
};

}  // namespace cm
