#pragma once
// LevelsController: the task-chain level system. It plays the child at
// position `currentLevel` - 1 of its own object, treats each child of that
// level object as a task (classified by name, see xLevel), shows one task
// at a time and, when no task is left, unlocks the next level under its own
// counter "LevelsUnlocked" (independent of level selection's "Level").
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/LevelsUIManager.h"
#include "core/xLevel.h"
#include "platform/engine.h"

namespace cm {

// An int setting of the run-long scene controller (`currentLevel`,
// `currentWeapon`), or `fallback` (with a warning) while none is running.
int32_t SceneControllerSetting(std::string_view field, int32_t fallback);

class LevelsController : public Component {
  CM_COMPONENT(LevelsController, Component)
 public:
  // --- scene data ----------------------------------------------------------
  int32_t currentLevel = 2;      // level number from 1; replaced at start by the scene controller's
  xLevel m_level;                // tasks of the active level
  std::vector<float> levelTime;  // not used
  std::vector<float> levelHealth;  // not used
  bool shouldShowLevelCompleteStars =
      false;  // set when the level is won (false for the last level); not read
  std::vector<int32_t> EnvNoForEachLevel;  // not used
  Ref<LevelsUIManager> m_levelUIManager;   // the weapon interface, taken at start; not read
  Ref<Transform>
      minimapIconsParent;  // parent of the minimap markers a task creates; emptied when a task ends

  // Number of children of this component's object: the levels.
  int32_t totalLevels() const;
  // The task object of the current slot (null before the first task, on the
  // end marker, or when the slot is out of range).
  GameObject* getCurrentTask() const;

  void Start() override;

  // Shows the level at `currentLevel` - 1, hides the others, starts its chain.
  void ActivateLevel();
  // Fills m_level from the children of `currentLevelObject`.
  void SetTasks(GameObject* currentLevelObject);
  // Ends the current task and shows the next one; schedules LevelComplete
  // 2 seconds after the chain reaches its end.
  void ChangeTask();
  // Unlocks the next level under "LevelsUnlocked".
  void LevelComplete();

  static void Reflect(Reflector<LevelsController>& r) {
    r.CM_FIELD(currentLevel, "level number from 1")
        .CM_FIELD(m_level)
        .CM_FIELD(levelTime)
        .CM_FIELD(levelHealth)
        .CM_FIELD(shouldShowLevelCompleteStars)
        .CM_FIELD(EnvNoForEachLevel)
        .CM_FIELD(m_levelUIManager)
        .CM_FIELD(minimapIconsParent)
        .property("totalLevels", [](const LevelsController& c) { return c.totalLevels(); })
        .property("getCurrentTask",
                  [](const LevelsController& c) { return Ref<GameObject>(c.getCurrentTask()); })
        .CM_METHOD(ActivateLevel)
        .CM_METHOD(SetTasks)
        .CM_METHOD(ChangeTask)
        .CM_METHOD(LevelComplete);
  }
};

}  // namespace cm
