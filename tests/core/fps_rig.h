#pragma once
// The on-foot camera rig for tests: a GameController whose fpsCamera
// carries the camera control naming `player`, the way every component
// reaches the on-foot player.
#include "core/GameController.h"
#include "platform/engine.h"
#include "vehicles/CameraControl.h"

namespace cm::test {

inline CameraControl* MakeFpsRig(Engine& engine, GameObject* player) {
  Register<GameController>();
  Register<CameraControl>();
  GameObject* pivot = engine.CreateGameObject("CameraPivot");
  GameObject* camera = engine.CreateGameObject("FPSCamera", pivot->transform());
  camera->SetActive(false);
  auto* control = camera->AddComponent<CameraControl>();
  control->playerObj = player;
  GameObject* controllerObject = engine.CreateGameObject("GameController");
  controllerObject->SetActive(false);
  controllerObject->AddComponent<GameController>()->fpsCamera = camera->transform();
  controllerObject->SetActive(true);
  camera->SetActive(true);
  return control;
}

}  // namespace cm::test
