/*
 * Registers the scene root, then the models, views, controllers and the DialogScreen record of the
 * gameplay core, one call per type. The header declares this sequence to be the dispatch order, so
 * moving a line changes behaviour.
 */
#include "core/CoreTypes.h"

#include "core/DialogScreen.h"
#include "core/Game.h"
#include "core/GameController.h"

namespace cm {

void RegisterCoreTypes() {
  // Scene root and singletons first, then models, then controllers.
  Register<Game>();
  Register<GameController>();
  Register<Model>();
  Register<View>();
  Register<Controller>();
  Register<GeneralModel>();
  Register<LevelModel>();
  Register<UIModel>();
  Register<HintModel>();
  Register<SoundModel>();
  Register<Levels>();
  Register<LevelView>();
  Register<GeneralController>();
  Register<LevelController>();
  Register<PlayerController>();
  Register<HintController>();
  Register<Timer>();
  Register<SoundController>();
  Register<CameraController>();
  Register<LevelsController>();
  Register<DialogScreen>();
}

}  // namespace cm
