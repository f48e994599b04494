#pragma once
// SceneControllerLink: lets a scene's buttons reach the surviving
// SceneController. A scene's own copy of the controller removes itself when
// it wakes (the first controller of the run stays), so a button bound to
// that copy would call nothing; buttons bind to this link instead, which
// forwards to SceneController::instance. Without a live controller (a scene
// opened on its own, as the tests do) the call is logged and dropped.
#include "platform/engine.h"

namespace cm {

class SceneController;

class SceneControllerLink : public Component {
  CM_COMPONENT(SceneControllerLink, Component)
 public:
  void ReloadScene();
  void NextScene();
  void PreviousScene();
  void GotoMainMenu();
  void OpenWeaponSelectionScene();
  void GotoScene(int sceneNumber);

  static void Reflect(Reflector<SceneControllerLink>& r) {
    r.CM_METHOD(ReloadScene)
        .CM_METHOD(NextScene)
        .CM_METHOD(PreviousScene)
        .CM_METHOD(GotoMainMenu)
        .CM_METHOD(OpenWeaponSelectionScene)
        .CM_METHOD(GotoScene);
  }

 private:
  // The live controller, or null after one error line naming `operation`.
  SceneController* live(const char* operation) const;
};

}  // namespace cm
