#include "core/Timer.h"

#include <cstddef>
#include <optional>
#include <utility>

#include "core/Game.h"
#include "core/GeneralController.h"
#include "platform/log.h"
#include "platform/math.h"
#include "platform/numtext.h"

namespace cm {

namespace {

// Minutes and seconds of `seconds`, both rounded down, as "mm:ss". A
// slightly negative time shows as "-01:59": the minutes round down to -1.
std::string ClockText(float seconds) {
  float minutes = Mathf::Floor(seconds / 60.f);
  float rest = Mathf::Floor(seconds - 60.f * minutes);
  return Format("{00:00}:{1:00}", minutes, rest);
}

// Shows or hides entry `index` of a medal list. A list shorter than three
// entries is broken scene data; it is reported and the entry skipped, so the
// countdown and the time-up report still happen.
void SetMedal(const Timer& timer, const std::vector<Ref<GameObject>>& list, const char* listName,
              size_t index, bool shown) {
  if (index >= list.size()) {
    log::Errorf("Timer on '{}': {} has no entry {} (it needs three medals)",
                timer.gameObject()->Path(), listName, index);
    return;
  }
  list[index]->SetActive(shown);
}

}  // namespace

void Timer::Start() {
  Game* g = game();
  if (!g) {
    log::Errorf("Timer on '{}': no Game in the scene", gameObject()->Path());
    return;
  }
  // A level index the scene does not hold has no level view: the level
  // controller has said so; the clock stays stopped.
  LevelView* current = g->model->level->CurrentLevelInfo.get();
  if (!current) {
    log::Error("Timer: no level is being played; the clock does not start");
    return;
  }
  LevelView& level = *current;
  TotalTime = level.TotalTime;
  Time1 = level.OneStarDeductionTime;
  Time2 = level.TwoStarDeductionTime;
  timeStart = TotalTime;
  isComplete = true;
}

void Timer::Update() {
  if (!isComplete) return;
  TimeStep(Time::deltaTime());
  MedalStep();
}

void Timer::StartTimer() { isComplete = true; }

void Timer::TimerAgain() {
  isComplete = true;
  timeStart = kExtraTime;
}

// Game time only: at time scale 0 the frame's delta is 0 and nothing moves.
void Timer::TimeStep(float deltaSeconds) {
  timeStart -= deltaSeconds;
  TimeConsumeInLevel += deltaSeconds;
  timerText->text = ClockText(timeStart);
  // Measured from the level's allowance, so after an extension it keeps
  // growing past the time used before the extension.
  DialogueTimeText->text = ClockText(TotalTime - timeStart);
}

// First rule that holds wins. A remaining time exactly on a threshold falls
// through to "otherwise" and counts as 3 medals for that frame; the icons
// keep what they showed. The third icon is never shown here: in the 3-medal
// state the icons are as the scene (or the last rule) left them.
void Timer::MedalStep() {
  // Entries 0..2 of both lists; nullopt leaves an entry as it is.
  auto ShowMedals = [this](bool first, bool second, std::optional<bool> third) {
    for (const auto& [list, name] :
         {std::pair{&Medals, "Medals"}, std::pair{&DialogueMedals, "DialogueMedals"}}) {
      SetMedal(*this, *list, name, 0, first);
      SetMedal(*this, *list, name, 1, second);
      if (third) SetMedal(*this, *list, name, 2, *third);
    }
  };
  const float t = timeStart;
  if (Time2 < t && t < Time1) {
    ShowMedals(true, true, false);
    currentMedals = 2;
  } else if (0 < t && t < Time2) {
    ShowMedals(true, false, std::nullopt);
    currentMedals = 1;
  } else if (t < 1) {
    // The dialogue keeps its medals: they are what the time-up screen shows.
    SetMedal(*this, Medals, "Medals", 0, false);
    Game* g = game();
    if (!g) {
      log::Errorf("Timer on '{}': no Game in the scene", gameObject()->Path());
      return;
    }
    g->controller->general->TimesUp();
    isComplete = false;
  } else {
    currentMedals = 3;
  }
}

}  // namespace cm
