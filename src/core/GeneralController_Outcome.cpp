// GeneralController, second half: the level outcome. Winning records medals,
// best time and cash and unlocks the next level; losing shows the game-over
// screen (after a delay when the player died on foot); running out of time
// offers a rewarded video for 40 more seconds.
#include <cmath>

#include "audio/SoundController.h"
#include "core/AdCalls.h"
#include "core/Game.h"
#include "core/GeneralController.h"
#include "core/SavedKeys.h"
#include "packages/onfoot/onfoot.h"
#include "platform/log.h"
#include "platform/numtext.h"
#include "platform/store.h"

namespace cm {

namespace {

// TimesUp() passes 0 and GiveExtraTime() passes 1; the two calls belong together, since play
// handed back at 0 would stay frozen.
void SetTimeScale(float scale) { Engine::Current()->SetTimeScale(scale); }

// Shows `text` in `widget` and shows the widget, or hides it.
void ShowExtraText(Text* widget, bool shown, const std::string& text, std::string_view field) {
  // A missing widget costs only the extra text; the win or loss that called this carries on.
  if (!widget) {
    log::Warnf("GeneralController: {} is not set; extra text skipped", field);
    return;
  }
  if (shown) widget->text = text;
  widget->gameObject()->SetActive(shown);
}

}  // namespace

// Each failed lookup logs and returns with the player still active, so the outcome in progress
// goes on without this step.
void GeneralController::DeactivateActivePlayer() {
  GeneralModel* general = General();
  Game* root = game();
  PlayerController* players = root && root->controller ? root->controller->player.get() : nullptr;
  if (!general || !players) {
    log::Error("GeneralController: no controller.player in the scene; player left active");
    return;
  }
  int32_t slot = general->selected_player;
  // The sign is tested before the cast, because -1 as size_t would be a huge number. With 3 slots,
  // 0 to 2 pass.
  if (slot < 0 || size_t(slot) >= players->players.size()) {
    log::Errorf(
        "GeneralController: selected_player {} is not a slot of PlayerController.players ({} "
        "slots)",
        slot, players->players.size());
    return;
  }
  if (GameObject* player = players->players[size_t(slot)].Player.get()) {
    player->SetActive(false);
  } else {
    log::Warnf("GeneralController: player slot {} has no Player object", slot);
  }
}

// --- winning -----------------------------------------------------------------------

void GeneralController::LevelComplete() {
  // Relies on being called once per win, since every call pays the earned cash.
  // ActivateNextDestinationPoint() keeps to that by returning early once currentDestination has
  // reached totalDestination.
  GeneralModel* general = General();
  LevelModel* level = Level();
  if (!general || !level) return;
  if (general->isGameOver) return;
  activatingPanels(kNoControlsPanel);
  DeactivateActivePlayer();
  if (Timer* timer = general->timer.get()) {
    SetMedals(general->selected_level, timer->currentMedals);
    // Whole seconds are stored, rounded down: 83.9 is recorded as 83.
    SetBestTime(general->selected_level, int32_t(std::floor(timer->TimeConsumeInLevel)));
    timer->isComplete = false;  // stops the count
  } else {
    log::Error(
        "GeneralController: GeneralModel.timer is not set; medals and best time not recorded");
  }
  ShowExtraText(level->levelCompleteText, level->isLevelCompleteExtraText, level->CompletedText,
                "LevelModel.levelCompleteText");
  RewardCalculation(general->EarnedCashComplete, general->TotalCashComplete);
  // Set before the wait for EndTime, so that a fail trigger or the countdown cannot lose the level
  // while the final screen is pending.
  general->isLevelComplete = true;
  if (level->isLevelEndTime) {
    // Scheduled by name, so renaming the method means changing this string too.
    Invoke("CompletelyLevelEnd", level->EndTime);
  } else {
    CompletelyLevelEnd();
  }
}

void GeneralController::SetMedals(int32_t lvl_no, int32_t current_medal) {
  SavedStore* store = Store();
  if (!store) return;
  std::string key = keys::StarKey(lvl_no);
  // A stored 2 gives way to 2 or 3 but not to 1, so replaying a level badly never lowers its
  // medals.
  if (current_medal >= store->GetInt(key)) store->SetInt(key, current_medal);
}

// Lower is better here: with 80 stored, 75 replaces it and 95 is dropped.
void GeneralController::SetBestTime(int32_t lvl_no, int32_t currentTime) {
  SavedStore* store = Store();
  if (!store) return;
  std::string key = keys::TimeKey(lvl_no);
  int32_t best = store->GetInt(key);
  // 0 means no best time yet; an equal time is written again.
  if (best != 0 && best < currentTime) return;
  store->SetInt(key, currentTime);
}

// Keeps no record of having paid, so callers must reach it once per outcome. Without a current
// level or a store nothing is paid or shown; a missing widget loses only its own text, because the
// cash is saved first.
void GeneralController::RewardCalculation(Text* earned, Text* total) {
  LevelView* view = CurrentLevel();
  SavedStore* store = Store();
  if (!view || !store) return;
  float earnedCash = view->EarnedCash;
  // With 1200 saved and 45.75 earned the store gets 1245; the fraction is dropped and not carried
  // to the next level.
  int32_t cash = store->GetInt(keys::Cash) + int32_t(std::floor(earnedCash));
  store->SetInt(keys::Cash, cash);
  // The earned amount is shown as it stands, fractions included.
  if (earned) {
    earned->text = ToText(earnedCash);
  } else {
    log::Warn("GeneralController: no earned-cash text widget; earned cash not shown");
  }
  if (total) {
    total->text = ToText(cash);
  } else {
    log::Warn("GeneralController: no total-cash text widget; total cash not shown");
  }
}

void GeneralController::CompletelyLevelEnd() {
  GeneralModel* general = General();
  if (!general) return;
  // Runs once, whichever of the delayed call and the closing effect is first.
  if (general->forceLevelComplete) return;
  LikeItDialogue();
  if (general->selected_level != kLastLevel) {
    if (SavedStore* store = Store()) {
      // Only winning the newest unlocked level moves progress on. With 5 saved, winning level 5
      // saves 6, while replaying level 2 leaves 5 alone.
      if (store->GetInt(keys::Level) == general->selected_level)
        store->SetInt(keys::Level, general->selected_level + 1);
    }
    activatingPanels(kLevelCompletePanel);
  } else {
    activatingPanels(kLastLevelCompletePanel);
  }
  if (SoundController* sound = Sound()) sound->LevelComplete();
  general->forceLevelComplete = true;
  RequestInterstitial();
}

// --- losing ------------------------------------------------------------------------

void GeneralController::GameOver() {
  GeneralModel* general = General();
  LevelModel* level = Level();
  if (!general || !level) return;
  if (general->isLevelComplete) return;
  // A level is lost once: a second report (a red zone after an on-foot
  // death, say) must not pay the earned cash again or queue a second
  // game-over screen and interstitial.
  if (general->isGameOver) return;
  general->isGameOver = true;
  ShowExtraText(level->levelFailedText, level->isLevelFailedExtraText, level->FailedText,
                "LevelModel.levelFailedText");
  // Must run before isGameOverDelay is read below: after an on-foot death it switches the delay on
  // and sets its length.
  ShowThreat();
  if (Timer* timer = general->timer.get()) {
    timer->isComplete = false;
  } else {
    log::Error("GeneralController: GeneralModel.timer is not set; the countdown is not stopped");
  }
  if (level->isGameOverDelay) {
    Invoke("GameOverDelay", level->GameOverDelay);
  } else {
    GameOverDelay();
  }
  // Does not wait for a delayed screen: the cash is saved and the texts are filled in this same
  // call, before the game-over panel appears.
  if (general->isCalculateAwardOnFailed)
    RewardCalculation(general->EarnedCashFailed, general->TotalCashFailed);
  // Comes after ShowThreat(), which looks up the on-foot player to place the death effect.
  DeactivateActivePlayer();
}

void GeneralController::ShowThreat() {
  GeneralModel* general = General();
  LevelModel* level = Level();
  if (!general || !level) return;
  if (!general->isFPSDeath) return;
  // Overwrites the level's own setting, so a delay of 8 seconds also becomes 5. Done before the
  // effect is looked up, so a missing effect does not cancel the wait.
  level->isGameOverDelay = true;
  level->GameOverDelay = kFPSDeathDelay;
  GameObject* effect = general->FPSDeathEffect.get();
  if (!effect) {
    log::Warn("GeneralController: GeneralModel.FPSDeathEffect is not set; no death effect");
    return;
  }
  // The effect takes the player's place and facing once, before it is shown; it does not follow
  // the player afterwards.
  if (FPSPlayer* player = FindObjectOfType<FPSPlayer>()) {
    effect->transform()->setPosition(player->transform()->position());
    effect->transform()->setRotation(player->transform()->rotation());
  } else {
    log::Warn(
        "GeneralController: no on-foot player in the scene; death effect shown where it stands");
  }
  effect->SetActive(true);
}

void GeneralController::GameOverDelay() {
  GeneralModel* general = General();
  LevelModel* level = Level();
  if (!general || !level) return;
  activatingPanels(kGameOverPanel);
  // A full-screen fade left active could cover the panel just shown.
  if (Animator* fade = level->FadeInAndOut.get()) {
    fade->gameObject()->SetActive(false);
  } else {
    log::Warn("GeneralController: LevelModel.FadeInAndOut is not set; no fade to hide");
  }
  RequestInterstitial();
}

// --- time up and the rewarded video ----------------------------------------------------

void GeneralController::TimesUp() {
  GeneralModel* general = General();
  if (!general) return;
  // Neither outcome flag is set in this method: the level stays undecided, so GiveExtraTime() can
  // return to play without undoing a loss.
  if (general->isLevelComplete || general->isGameOver) return;
  if (SoundController* sound = Sound()) sound->LevelFail(2);
  activatingPanels(kTimeUpPanel);
  SetTimeScale(0);
  if (GameObject* offer = general->RewardVideoPanel.get()) {
    offer->SetActive(true);
  } else {
    log::Warn("GeneralController: GeneralModel.RewardVideoPanel is not set; no video offer");
  }
}

// Grants nothing itself; the time scale and the offer stay as they are until GiveExtraTime()
// changes them.
void GeneralController::ShowRewardVideo() {
  AdCalls::ShowRewardedVideoMediation(AdCalls::FlipIsAdmobRewardAd());
}

// Only the offer closes: time stays stopped and the time-up panel stays up. The ad is requested
// even when no panel was passed.
void GeneralController::CloseRewardPanelAndShowAd(GameObject* panel) {
  if (panel) {
    panel->SetActive(false);
  } else {
    log::Warn("GeneralController: CloseRewardPanelAndShowAd got no panel");
  }
  RequestInterstitial();
}

// Reverses what TimesUp() did: time scale, panel, sound and offer. Without a timer play still
// resumes, but no time is added.
void GeneralController::GiveExtraTime() {
  GeneralModel* general = General();
  if (!general) return;
  SetTimeScale(1);
  if (Timer* timer = general->timer.get()) {
    timer->TimerAgain();
  } else {
    log::Error("GeneralController: GeneralModel.timer is not set; no extra time");
  }
  activatingPanels(kControlsPanel);
  if (SoundController* sound = Sound()) sound->GamePlay();
  if (GameObject* offer = general->RewardVideoPanel.get()) {
    offer->SetActive(false);
  } else {
    log::Warn("GeneralController: GeneralModel.RewardVideoPanel is not set; nothing to hide");
  }
}

}  // namespace cm
