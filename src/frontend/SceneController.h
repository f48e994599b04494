#pragma once
// SceneController: navigation by scene number (the scene's position in the
// game's scene list), kept for the whole run. The first controller that
// ever wakes stays (it survives scene loads); every later copy removes its
// own object, so the values of the first one hold for the rest of the run.
//
// Going back from the weapon-selection scene returns to the scene it was
// opened from, not to its number - 1: every load of that scene records the
// scene that was active at the time.
#include "platform/engine.h"

namespace cm {

class SceneController : public Component {
  CM_COMPONENT(SceneController, Component)
 public:
  static inline Ref<SceneController> instance;  // the live controller

  // --- scene data ----------------------------------------------------------
  int prevSceneNumber = 0;  // scene the weapon-selection scene was last opened from
  int SceneNumber = 0;      // scene last requested through the controller
  int MainMenuSceneNo = 0;
  int weaponSelectionSceneNo = 3;
  int LoadingSceneNo = 4;
  int currentLevel = 2;   // level the gameplay scene's level controller activates
  int currentWeapon = 0;  // weapon button the gameplay interface presses at start

  // The gameplay scene follows the loading scene in the scene list.
  int GameplaySceneNo() const { return LoadingSceneNo + 1; }

  static void Reflect(Reflector<SceneController>& r) {
    r.CM_STATIC(instance)
        .CM_FIELD(prevSceneNumber, "scene number")
        .CM_FIELD(SceneNumber, "scene number")
        .CM_FIELD(MainMenuSceneNo, "scene number")
        .CM_FIELD(weaponSelectionSceneNo, "scene number")
        .CM_FIELD(LoadingSceneNo, "scene number")
        .CM_FIELD(currentLevel, "level number")
        .CM_FIELD(currentWeapon, "weapon button index")
        .property("GameplaySceneNo", [](const SceneController& c) { return c.GameplaySceneNo(); })
        .CM_METHOD(ReloadScene)
        .CM_METHOD(NextScene)
        .CM_METHOD(PreviousScene)
        .CM_METHOD(GotoMainMenu)
        .CM_METHOD(OpenWeaponSelectionScene)
        .CM_METHOD(GotoScene)
        .CM_METHOD(LoadScene);
  }

  void Awake() override { MakeSingleton(true, false); }
  void OnDestroy() override;

  // shouldUsePreviousObject: a later copy removes itself (true) or replaces
  // the older controller (false). shouldDestroyOnLoad false keeps the
  // surviving controller across scene loads.
  void MakeSingleton(bool shouldUsePreviousObject, bool shouldDestroyOnLoad);

  // Build index of the active scene (-1 without a scene manager).
  int getSceneNumber() const;

  void ReloadScene();
  void NextScene();
  void PreviousScene();
  void GotoMainMenu();
  void OpenWeaponSelectionScene();
  void GotoScene(int _SceneNumber);
  // Scene numbers are not checked here: the scene manager logs and ignores
  // a number outside the scene list.
  void LoadScene(int _SceneNumber);
};

}  // namespace cm
