/*
 * Gives components one route to the scene's shared data: they go from Game to its model and on to
 * the part they need, such as level for the current level's state.
 */
#pragma once
// The model aggregate: references to the scene's data components.
#include "audio/SoundModel.h"
#include "core/GameElements.h"
#include "core/GeneralModel.h"
#include "core/HintModel.h"
#include "core/LevelModel.h"
#include "core/UIModel.h"

namespace cm {

class Model : public GameElements {
  CM_COMPONENT(Model, GameElements)
 public:
  Ref<GeneralModel> general;
  Ref<UIModel> ui;
  Ref<LevelModel> level;
  Ref<SoundModel> sounds;
  Ref<HintModel> hints;

  static void Reflect(Reflector<Model>& r) {
    r.CM_FIELD(general).CM_FIELD(ui).CM_FIELD(level).CM_FIELD(sounds).CM_FIELD(hints);
  }
};

}  // namespace cm
