/*
 * Runs a chain of tasks through the children of one level object. Start takes the level number
 * from the front end, ActivateLevel shows that level after SetTasks has sorted its children into
 * tasks, and ChangeTask shows the first one. Each later ChangeTask hides the running task and
 * moves on, until the end of the chain schedules LevelComplete, which saves the unlock. The steps
 * share m_level, whose two lists use the same slot numbers and whose currentTaskNo of -1 stands
 * for no task yet.
 */
#include "core/LevelsController.h"

#include <string>

#include "core/SavedKeys.h"
#include "platform/log.h"
#include "platform/store.h"

namespace cm {

// The scene controller belongs to the front end and lives for the whole run;
// it is reached through its described fields so that the gameplay scene also
// runs (with the controller's defaults) where no front end is loaded.
int32_t SceneControllerSetting(std::string_view field, int32_t fallback) {
  // The type is looked up by name, so an unregistered type ends in the same fallback as a scene
  // without the controller.
  const TypeInfo* type = TypeRegistry::Global().Find("SceneController");
  Component* controller =
      type && type->isComponent ? Engine::Current()->FindObjectOfType(*type) : nullptr;
  if (!controller) {
    log::Warnf("No SceneController is running; {} stays {}", field, fallback);
    return fallback;
  }
  const TypeInfo* declaring = nullptr;
  const FieldInfo* info = type->FindField(field, &declaring);
  if (!info || !declaring) {
    log::Errorf("SceneController has no field {}; {} stays {}", field, field, fallback);
    return fallback;
  }
  // The field may be declared in a base type, so the controller is cast to the declaring type
  // before the field is read out as JSON.
  Json value = info->write(declaring->cast(controller));
  if (!value.is_number_integer()) {
    log::Errorf("SceneController.{} is not a whole number; it stays {}", field, fallback);
    return fallback;
  }
  return value.get<int32_t>();
}

int32_t LevelsController::totalLevels() const { return transform()->childCount(); }

GameObject* LevelsController::getCurrentTask() const {
  int32_t slot = m_level.currentTaskNo;
  if (slot < 0 || slot >= int32_t(m_level.m_TaskObjects.size())) return nullptr;
  return m_level.m_TaskObjects[size_t(slot)].get();
}

void LevelsController::Start() {
  m_levelUIManager = LevelsUIManager::instance;
  currentLevel = SceneControllerSetting("currentLevel", currentLevel);
  ActivateLevel();
}

void LevelsController::ActivateLevel() {
  // The loop walks a copy, because switching objects on and off can run handlers that change the
  // child list.
  std::vector<Ref<Transform>> levels(transform()->children().begin(),
                                     transform()->children().end());
  for (int i = 0; i < int(levels.size()); ++i) {
    Transform* level = levels[size_t(i)].get();
    if (!level) continue;
    if (i + 1 == currentLevel) {
      // Tasks are hidden while the level is still to be switched on, so they do not all come on
      // with it. Level 2 is the child at index 1.
      SetTasks(level->gameObject());
      level->gameObject()->SetActive(true);
    } else {
      level->gameObject()->SetActive(false);
    }
  }
  ChangeTask();
}

void LevelsController::SetTasks(GameObject* currentLevelObject) {
  if (!currentLevelObject) {
    log::Error("LevelsController.SetTasks: no level object");
    return;
  }
  std::vector<Ref<Transform>> children(currentLevelObject->transform()->children().begin(),
                                       currentLevelObject->transform()->children().end());
  size_t n = children.size();
  // One slot more than there are children: with 3 children, slots 0 to 2 hold them and slot 3,
  // with no object, is the end marker.
  m_level.m_Tasks.assign(n + 1, Task1::none);
  m_level.m_TaskObjects.assign(n + 1, Ref<GameObject>());
  const EnumInfo& kinds = EnumInfoFor<Task1>();
  for (size_t i = 0; i < n; ++i) {
    GameObject* child = children[i]->gameObject();
    m_level.m_TaskObjects[i] = child;
    // Kinds are tried in value order, "none" first: a child named after no
    // kind is scenery and stays visible; one naming "none" is hidden.
    for (const auto& [kindName, value] : kinds.values) {
      // The kind's name may stand anywhere in the child's name, case counts, and the first kind
      // that fits wins.
      if (child->name().find(kindName) == std::string::npos) continue;
      m_level.m_Tasks[i] = Task1(value);
      child->SetActive(false);
      break;
    }
  }
  m_level.m_Tasks[n] = Task1::none;
}

void LevelsController::ChangeTask() {
  xLevel& level = m_level;
  if (level.m_Tasks.empty()) {
    log::Errorf("LevelsController on '{}': no level's tasks are set", gameObject()->Path());
    return;
  }
  // On the end marker there is no task left to hide or show.
  if (level.areAllTasksComplete()) return;
  do {
    // Only the task being left is cleaned up. Slots the loop passes over answer true to
    // isACharacter, so their objects are left as they are.
    if (level.currentTaskNo != -1 && !level.isACharacter()) {
      if (Transform* icons = minimapIconsParent.get()) {
        for (Transform* icon : icons->children()) Destroy(icon->gameObject());
      }
      if (GameObject* task = getCurrentTask()) task->SetActive(false);
    }
    level.currentTaskNo += 1;
  } while (level.isACharacter());

  if (level.areAllTasksComplete()) {
    // The chain now rests on its end, so a further call returns early and does not schedule
    // completion twice.
    Invoke("LevelComplete", 2.0f);
    return;
  }
  GameObject* task = getCurrentTask();
  if (!task) {
    log::Errorf(
        "LevelsController on '{}': task slot {} has no task object (the level's tasks are "
        "not set)",
        gameObject()->Path(), level.currentTaskNo);
    return;
  }
  log::Info("m_level.m_TaskObjects [m_level.currentTaskNo]:" + task->name());
  task->SetActive(true);
}

void LevelsController::LevelComplete() {
  SavedStore* store = Engine::Current()->store();
  int unlocked = store ? store->GetInt(keys::LevelsUnlocked) : 0;
  // The saved number only grows. In level 2 of 5, a saved 2 becomes 3 and a saved 4 stays. The
  // last level has no successor, so it writes nothing.
  if (unlocked < currentLevel + 1 && currentLevel < totalLevels()) {
    if (store)
      store->SetInt(keys::LevelsUnlocked, currentLevel + 1);
    else
      log::Error("LevelsController: no saved store; the next level is not unlocked");
  }
  shouldShowLevelCompleteStars = currentLevel != totalLevels();
}

}  // namespace cm
