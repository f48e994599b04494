/*
 * Drives the level strip from saved progress: Start reads the saved level, sets the locks and
 * volumes and asks for the opening overlay, while medals, best times and strip position are filled
 * by separate reflected methods. A press runs makeLevelSelected, which checks the saved level and
 * sets index, then Select, which checks currentLevel and requests the loading scene. levelSelected
 * is static, so the choice outlives this scene.
 */
#include "frontend/LevelSelection.h"

#include <algorithm>
#include <cmath>

#include "core/AdCalls.h"
#include "core/SavedKeys.h"
#include "frontend/SelectionTypes.h"
#include "platform/log.h"
#include "platform/numtext.h"

namespace cm {

namespace {

// Seconds of the overlay the screen opens with.
constexpr int kOpeningOverlaySeconds = 4;

// Horizontal insets of the strip per band of saved progress. Levels 0..2
// are in view as the strip is authored; below the first band nothing moves.
struct StripPosition {
  int fromLevel;     // first saved "Level" of the band
  float leftInset;   // pixels
  float rightInset;  // pixels
};
// Ordered from the highest band down, because setLevelPositions takes the first band the saved
// level reaches: level 7 fails 9 and takes {6, 1300, -2900}. In each row right minus left is
// -4200, so changing bands shifts the strip without resizing it.
constexpr StripPosition kStripPositions[] = {
    {9, 1100, -3100},
    {6, 1300, -2900},
    {3, 2150, -2050},
};

}  // namespace

std::string LevelSelection::BestTimeText(int seconds) {
  int minutes = int(std::floor(seconds / 60.0));
  // 125 seconds give 2 whole minutes and a rest of 5, shown as "02:05".
  int rest = int(std::floor(seconds - minutes * 60.0));
  return Format("{00:00}:{01:00}", minutes, rest);
}

int LevelSelection::levelCount() const {
  return AllLevels ? AllLevels->transform()->childCount() : 0;
}

// Needs AllLevels set and i below levelCount(); the loops here meet both, since levelCount() is 0
// without AllLevels.
GameObject* LevelSelection::levelButton(int i) const {
  return AllLevels->transform()->GetChild(i)->gameObject();
}

void LevelSelection::Start() {
  currentLevel = selection::SavedInt(keys::Level);
  lockedLevels(currentLevel);
  SoundVolumeSetting();
  int overlaySeconds = kOpeningOverlaySeconds;
  selection::CallByName("CustomLoading", "createCustomLoadingPanel", &overlaySeconds);
}

void LevelSelection::lockedLevels(int val) {
  for (int i = 0; i < levelCount(); ++i) {
    Transform* look = levelButton(i)->transform();
    Transform* frame = look->childCount() > 0 ? look->GetChild(0) : nullptr;
    if (!frame || frame->childCount() < 3) {
      log::Errorf("LevelSelection: level button '{}' has no lock picture (child 2 of its child 0)",
                  levelButton(i)->Path());
      continue;
    }
    // Works both ways, so a repeated call also opens locks: with val 2, buttons 0 to 2 lose the
    // lock and 3 onward show it.
    frame->GetChild(2)->gameObject()->SetActive(i > val);
  }
}

void LevelSelection::SoundVolumeSetting() { selection::ApplyMenuVolumes(ad.get()); }

void LevelSelection::GetAllLevelMedals() {
  for (int i = 0; i < levelCount(); ++i) {
    int medals = selection::SavedInt(keys::StarKey(i));
    GameObject* display = i < int(Medals.size()) ? Medals[i].get() : nullptr;
    // The medal count is itself the child index, so 0 medals shows child 0 and a display for up to
    // 3 medals needs 4 children.
    if (!display || medals < 0 || medals >= display->transform()->childCount()) {
      log::Errorf("LevelSelection: no medal picture {} for level {}", medals, i);
      continue;
    }
    display->transform()->GetChild(medals)->gameObject()->SetActive(true);
  }
}

void LevelSelection::GetAllLevelBestTime() {
  for (int i = 0; i < levelCount(); ++i) {
    Text* label = i < int(timmer.size()) ? timmer[i].get() : nullptr;
    if (!label) {
      log::Errorf("LevelSelection: no best-time label for level {}", i);
      continue;
    }
    label->text = BestTimeText(selection::SavedInt(keys::TimeKey(i)));
  }
}

void LevelSelection::setLevelPositions() {
  if (!Content) {
    log::Error("LevelSelection: no strip content to position");
    return;
  }
  int level = selection::SavedInt(keys::Level);
  for (const StripPosition& band : kStripPositions) {
    if (level < band.fromLevel) continue;
    Content->offsetMin.x = band.leftInset;
    Content->offsetMax.x = band.rightInset;
    return;
  }
}

void LevelSelection::SetTheLastUnlockedLevel() {
  // Refreshed first so that Select, which tests currentLevel against index, lets the saved level
  // through.
  currentLevel = selection::SavedInt(keys::Level);
  lockedLevels(currentLevel);
  makeLevelSelected(currentLevel);
  ShowLevelSelectedSprite(currentLevel);
}

void LevelSelection::ShowLevelSelectedSprite(int val) {
  const Sprite* pressed =
      val >= 0 && val < int(pressedLevels.size()) ? pressedLevels[val] : nullptr;
  if (!pressed) log::Errorf("LevelSelection: no highlighted look for level {}", val);
  // Buttons beyond the shorter of the two lists keep their look, even when one of them is val.
  int count = std::min(int(LevelsimpleSprites.size()), levelCount());
  for (int i = 0; i < count; ++i) {
    Image* image = levelButton(i)->GetComponent<Image>();
    if (!image) continue;
    if (i == val) {
      if (pressed) image->sprite = pressed;
    } else {
      image->sprite = LevelsimpleSprites[i];
    }
  }
}

void LevelSelection::makeLevelSelected(int level_no) {
  // The saved level is read afresh here, whereas Select compares with currentLevel; both must
  // reach level_no before the level starts. With 4 saved, level 5 only opens the locked panel.
  if (selection::SavedInt(keys::Level) < level_no) {
    if (LevelLocked) LevelLocked->SetActive(true);
    return;
  }
  index = level_no;
  Select();
}

void LevelSelection::Select() {
  selection::PlayClick(ad.get(), btnclick);
  if (currentLevel < index) return;
  levelSelected = index;
  if (LoadingPanel) LoadingPanel->SetActive(true);
  selection::LoadScene("Loading");
}

void LevelSelection::ChangeEvents(const std::string& name) {
  selection::PlayClick(ad.get(), btnclick);
  if (name == "Cross") {
    if (LevelLocked) LevelLocked->SetActive(false);
  } else if (name == "Back") {
    AdCalls::ShowInterstitialMediation(AdCalls::FlipIsAdmobAd());
    selection::LoadScene("MainMenu");
  }
}

}  // namespace cm
