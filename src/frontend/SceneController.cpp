/*
 * Loads scenes by build index on behalf of one shared controller. The navigation methods work out
 * a target, store it in SceneNumber and pass it to LoadScene, which also remembers where the
 * weapon selection was opened from. MakeSingleton claims instance and OnDestroy gives it up.
 */
#include "frontend/SceneController.h"

#include "platform/log.h"
#include "platform/scene_manager.h"

namespace cm {

void SceneController::MakeSingleton(bool shouldUsePreviousObject, bool shouldDestroyOnLoad) {
  SceneController* live = instance.get();
  if (!live) {
    instance = Ref<SceneController>(this);
  } else if (live != this) {
    if (shouldUsePreviousObject) {
      // The older controller stays; a copy being removed is not kept alive
      // across loads either.
      Destroy(gameObject());
      return;
    }
    Destroy(live->gameObject());
    instance = Ref<SceneController>(this);
  }
  if (!shouldDestroyOnLoad) DontDestroyOnLoad(gameObject());
}

void SceneController::OnDestroy() {
  // A replaced controller may be destroyed after instance has passed to its successor, so it
  // clears instance only while it still holds it.
  if (instance.get() == this) instance.reset();
}

int SceneController::getSceneNumber() const {
  SceneManager* scenes = SceneManager::Current();
  return scenes ? scenes->activeSceneBuildIndex() : -1;
}

void SceneController::LoadScene(int _SceneNumber) {
  // Recorded before the load, while the scene being left is still the active one; PreviousScene
  // returns to it.
  if (_SceneNumber == weaponSelectionSceneNo) prevSceneNumber = getSceneNumber();
  SceneManager* scenes = SceneManager::Current();
  if (!scenes) {
    log::Errorf("SceneController: no scene manager to load scene {}", _SceneNumber);
    return;
  }
  scenes->LoadScene(_SceneNumber);
}

void SceneController::ReloadScene() {
  SceneNumber = getSceneNumber();
  LoadScene(SceneNumber);
}

void SceneController::NextScene() {
  SceneNumber = getSceneNumber() + 1;
  LoadScene(SceneNumber);
}

void SceneController::PreviousScene() {
  int active = getSceneNumber();
  // From a weapon selection opened in scene 5 this gives 5; from an ordinary scene 5 it gives 4.
  SceneNumber = active == weaponSelectionSceneNo ? prevSceneNumber : active - 1;
  LoadScene(SceneNumber);
}

void SceneController::GotoScene(int _SceneNumber) {
  SceneNumber = _SceneNumber;
  LoadScene(SceneNumber);
}

void SceneController::GotoMainMenu() {
  SceneNumber = MainMenuSceneNo;
  LoadScene(SceneNumber);
}

void SceneController::OpenWeaponSelectionScene() {
  SceneNumber = weaponSelectionSceneNo;
  LoadScene(SceneNumber);
}

}  // namespace cm
