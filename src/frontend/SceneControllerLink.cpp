/*
 * Passes scene-button calls on to the controller that survives scene loads. Each forwarder asks
 * live() for the current instance at the moment of the click and calls the method of the same name
 * on it, keeping no pointer between clicks.
 */
#include "frontend/SceneControllerLink.h"

#include "frontend/SceneController.h"
#include "platform/log.h"

namespace cm {

// The operation text serves the log line alone, so a renamed forwarder needs its string changed by
// hand.
SceneController* SceneControllerLink::live(const char* operation) const {
  SceneController* controller = SceneController::instance.get();
  if (!controller)
    log::Errorf("{}: no SceneController is running; {} ignored", gameObject()->name(), operation);
  return controller;
}

void SceneControllerLink::ReloadScene() {
  if (SceneController* c = live("ReloadScene")) c->ReloadScene();
}
void SceneControllerLink::NextScene() {
  if (SceneController* c = live("NextScene")) c->NextScene();
}
void SceneControllerLink::PreviousScene() {
  if (SceneController* c = live("PreviousScene")) c->PreviousScene();
}
void SceneControllerLink::GotoMainMenu() {
  if (SceneController* c = live("GotoMainMenu")) c->GotoMainMenu();
}
void SceneControllerLink::OpenWeaponSelectionScene() {
  if (SceneController* c = live("OpenWeaponSelectionScene")) c->OpenWeaponSelectionScene();
}
void SceneControllerLink::GotoScene(int sceneNumber) {
  if (SceneController* c = live("GotoScene")) c->GotoScene(sceneNumber);
}

}  // namespace cm
