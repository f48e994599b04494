/*
 * Gives components one place to reach the scene's controllers, as when a trigger calls through the
 * game to the sound or hint controller.
 */
#pragma once
// The controller aggregate: references to the scene's behaviour components.
#include "audio/SoundController.h"
#include "core/GameElements.h"
#include "core/GeneralController.h"
#include "core/HintController.h"
#include "core/LevelController.h"
#include "core/PlayerController.h"
#include "vehicles/CameraController.h"

namespace cm {

class Controller : public GameElements {
  CM_COMPONENT(Controller, GameElements)
 public:
  // The combat triggers follow general, sound and hint without a null test, so a scene that uses
  // them has to fill these.
  Ref<GeneralController> general;
  Ref<LevelController> level;
  Ref<SoundController> sound;
  Ref<CameraController> camera;
  Ref<HintController> hint;
  Ref<PlayerController> player;

  static void Reflect(Reflector<Controller>& r) {
    r.CM_FIELD(general).CM_FIELD(level).CM_FIELD(sound).CM_FIELD(camera).CM_FIELD(hint).CM_FIELD(
        player);
  }
};

}  // namespace cm
