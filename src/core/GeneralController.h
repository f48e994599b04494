#pragma once
// GeneralController: the screens of the gameplay scene and their buttons,
// and the level outcome (win, loss, time up, rewards).
//
// It keeps no state of its own: everything it reads and writes lives in
// GeneralModel and LevelModel (reached through `game`), in the saved store
// and in the shared values of the level-selection, garage and ad components.
//
// Panels of GeneralModel.panels, by index (exactly one shown at a time):
//   0 gameplay controls      4 time up
//   1 pause menu             5 last level complete
//   2 level complete         6 no controls, during effects
//   3 game over              7 objective
//
// Outcome of one play of a level (reset only by loading the scene again):
//
//   playing --LevelComplete()--> won  --EndTime / closing effect--> panel 2 or 5
//      |  \--GameOver()-------> lost --GameOverDelay (5 s on foot)--> panel 3
//      \----TimesUp()---------> time up (panel 4, time stopped)
//                                  \--GiveExtraTime()--> playing, 40 s left
//
// Once won, GameOver() and TimesUp() do nothing; once lost, LevelComplete(),
// TimesUp() and further GameOver() calls do nothing.
#include <cstdint>
#include <string>

#include "core/GameElements.h"
#include "platform/ui.h"

namespace cm {

class GeneralModel;
class LevelModel;
class LevelView;
class SavedStore;
class SoundController;

class GeneralController : public GameElements {
  CM_COMPONENT(GeneralController, GameElements)
 public:
  // Panel indexes of GeneralModel.panels.
  static constexpr int32_t kControlsPanel = 0;
  static constexpr int32_t kPausePanel = 1;
  static constexpr int32_t kLevelCompletePanel = 2;
  static constexpr int32_t kGameOverPanel = 3;
  static constexpr int32_t kTimeUpPanel = 4;
  static constexpr int32_t kLastLevelCompletePanel = 5;
  static constexpr int32_t kNoControlsPanel = 6;
  static constexpr int32_t kObjectivePanel = 7;
  // The last level of the game: winning it unlocks nothing.
  static constexpr int32_t kLastLevel = 9;
  // Levels that offer the rate-us dialogue at their end.
  static constexpr int32_t kRateUsLevelA = 3;
  static constexpr int32_t kRateUsLevelB = 7;
  // Wait before the game-over screen after an on-foot death.
  static constexpr float kFPSDeathDelay = 5.f;  // seconds

  // --- lifecycle ---------------------------------------------------------------
  // Asks the ad manager to load an interstitial and a rewarded video.
  void Awake() override;
  // Copies the level and vehicle chosen in the menus into the general model.
  void OnEnable() override;
  // Objective panel with the level's objective, objective music, time stopped.
  void Start() override;

  // --- screens and controls ------------------------------------------------------
  // Shows panel `val` and hides every other; a value outside the list hides all.
  void activatingPanels(int32_t val);
  // The one handler of the gameplay screens' buttons; each passes its name.
  void btnEvents(const std::string& name);
  // Pick-up button: takes the item within reach and completes the destination.
  void PickItem();
  // Open-door button: opens the door within reach; completes the destination
  // when that door is the destination.
  void OpenIt();
  // Skip button: moves the closing effect (after a win) or the opening effect
  // to its next step.
  void StopEffect();
  // Hides `panel` (buttons that close a dialogue).
  void CloseThisPanel(GameObject* panel);
  // Shows the rate-us dialogue at the end of levels 3 and 7 until the player
  // has rated; hides it on every other level.
  void LikeItDialogue();
  // Panel 6: no controls while the opening effects play.
  void StartTheGame();
  // No effect; kept because scene events name them.
  void ActivateGamePlayPanel();
  void ActivateVehicle();
  void SteerControlsSet(int32_t val);

  // --- level outcome -------------------------------------------------------------
  // The last destination is done: records medals, best time and cash, then
  // the final screen now or after the level's EndTime.
  void LevelComplete();
  // The level is lost: game-over screen now or after the level's delay
  // (5 seconds after an on-foot death).
  void GameOver();
  // The countdown ran out: time-up screen with the rewarded-video offer.
  void TimesUp();
  // A rewarded video was watched to the end: 40 more seconds, play resumes.
  void GiveExtraTime();
  // Watch-video button of the time-up offer.
  void ShowRewardVideo();
  // Closes `panel` (the declined video offer) and requests an interstitial.
  void CloseRewardPanelAndShowAd(GameObject* panel);
  // Final step of a won level; runs once, whichever of the delayed call and
  // the closing effect comes first.
  void CompletelyLevelEnd();
  // Final step of a lost level: the game-over screen.
  void GameOverDelay();
  // Adds the level's earned cash (rounded down) to the saved "Cash"; `earned`
  // shows the unrounded earned cash, `total` the new saved total.
  void RewardCalculation(Text* earned, Text* total);
  // Saves `current_medal` under "Star<lvl_no>" unless a higher count is stored.
  void SetMedals(int32_t lvl_no, int32_t current_medal);
  // Saves `currentTime` under "Time<lvl_no>" unless a shorter time is stored.
  void SetBestTime(int32_t lvl_no, int32_t currentTime);
  // After an on-foot death: longer game-over delay and the death effect
  // where the player stood.
  void ShowThreat();

  static void Reflect(Reflector<GeneralController>& r) {
    r.CM_METHOD(activatingPanels)
        .CM_METHOD(btnEvents)
        .CM_METHOD(PickItem)
        .CM_METHOD(OpenIt)
        .CM_METHOD(StopEffect)
        .CM_METHOD(CloseThisPanel)
        .CM_METHOD(LikeItDialogue)
        .CM_METHOD(StartTheGame)
        .CM_METHOD(ActivateGamePlayPanel)
        .CM_METHOD(ActivateVehicle)
        .CM_METHOD(SteerControlsSet)
        .CM_METHOD(LevelComplete)
        .CM_METHOD(GameOver)
        .CM_METHOD(TimesUp)
        .CM_METHOD(GiveExtraTime)
        .CM_METHOD(ShowRewardVideo)
        .CM_METHOD(CloseRewardPanelAndShowAd)
        .CM_METHOD(CompletelyLevelEnd)
        .CM_METHOD(GameOverDelay)
        .CM_METHOD(ShowThreat);
  }

 private:
  // The scene's models and services. Each logs an error naming what is
  // missing and returns null (a fault of the scene data). Without the
  // general or level model an operation stops; without the current level,
  // the sound controller or the store only the step that needs it is skipped.
  GeneralModel* General() const;
  LevelModel* Level() const;
  LevelView* CurrentLevel() const;
  SoundController* Sound() const;
  SavedStore* Store() const;
  // Inverts the ad manager's interstitial flag and requests an interstitial
  // with the new value as priority, so requests alternate between networks.
  void RequestInterstitial();
  // Deactivates the player object of the active slot.
  void DeactivateActivePlayer();
  // Loads scene `name` through the scene manager; logs when there is none.
  void LoadScene(const std::string& name);
};

}  // namespace cm
