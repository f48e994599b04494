#pragma once
// LevelSelection: the level-selection screen. It draws the strip of level
// buttons from the saved progress (a lock beyond the highest unlocked level,
// each level's medals and best time), scrolls the strip to the player's
// progress and starts the chosen level through the loading scene. The chosen
// level travels to the gameplay scene in `levelSelected`.
//
// Each child i of `AllLevels` is the button of level i: its Image is the
// button's look, and child 2 of its child 0 is the lock picture.
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/RectInsets.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace cm {

class LevelSelection : public Component {
  CM_COMPONENT(LevelSelection, Component)
 public:
  // --- scene data
  Ref<GameObject> AllLevels;                 // its children, in order, are the level buttons
  std::vector<Ref<Text>> timmer;             // best-time label per level
  std::vector<Ref<GameObject>> Medals;       // per level; child k pictures k medals
  std::vector<const Sprite*> pressedLevels;  // highlighted look per level button
  std::vector<const Sprite*>
      LevelsimpleSprites;       // normal look per button; its length is how many are restyled
  Ref<GameObject> LevelLocked;  // "this level is locked" panel
  Ref<AudioSource> ad;          // plays the click at the sound volume
  const AudioClip* btnclick = nullptr;  // the click
  Ref<RectInsets> Content;              // the scrolling content holding the strip
  Ref<GameObject> LoadingPanel;         // shown while the loading scene is requested

  // --- run time
  int32_t currentLevel = 0;  // saved "Level" as read at start
  int32_t index = 0;         // the level about to be started

  // --- shared across scenes
  static inline int32_t levelSelected = 0;  // level index chosen for play, from 0

  void Start() override;

  // Shows the lock of every level after `val`.
  void lockedLevels(int val);
  void SoundVolumeSetting();
  void GetAllLevelMedals();
  void GetAllLevelBestTime();
  // Selects and starts the highest unlocked level at once.
  void SetTheLastUnlockedLevel();
  void ShowLevelSelectedSprite(int val);
  // Scrolls the strip so that the saved progress is in view.
  void setLevelPositions();
  // A level button: a locked level opens the locked panel, an open one starts.
  void makeLevelSelected(int level_no);
  void Select();
  // "Cross" closes the locked panel; "Back" returns to the main menu.
  void ChangeEvents(const std::string& name);

  // Best-time text of `seconds`: "mm:ss", minutes growing past two digits.
  static std::string BestTimeText(int seconds);

  static void Reflect(Reflector<LevelSelection>& r) {
    r.CM_FIELD(AllLevels)
        .CM_FIELD(timmer)
        .CM_FIELD(Medals)
        .CM_FIELD(pressedLevels)
        .CM_FIELD(LevelsimpleSprites)
        .CM_FIELD(LevelLocked)
        .CM_FIELD(ad)
        .CM_FIELD(btnclick)
        .CM_FIELD(Content)
        .CM_FIELD(LoadingPanel)
        .property("currentLevel", [](const LevelSelection& s) { return s.currentLevel; })
        .property("index", [](const LevelSelection& s) { return s.index; })
        .CM_STATIC(levelSelected)
        .CM_METHOD(lockedLevels)
        .CM_METHOD(SoundVolumeSetting)
        .CM_METHOD(GetAllLevelMedals)
        .CM_METHOD(GetAllLevelBestTime)
        .CM_METHOD(SetTheLastUnlockedLevel)
        .CM_METHOD(ShowLevelSelectedSprite)
        .CM_METHOD(setLevelPositions)
        .CM_METHOD(makeLevelSelected)
        .CM_METHOD(Select)
        .CM_METHOD(ChangeEvents);
  }

 private:
  // Number of level buttons (children of AllLevels); 0 without it.
  int levelCount() const;
  GameObject* levelButton(int i) const;
};

}  // namespace cm
