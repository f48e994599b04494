#pragma once
// The gameplay scene's volume sliders (value 0 to 1).
#include "core/GameElements.h"
#include "platform/ui.h"

namespace cm {

class UIModel : public GameElements {
  CM_COMPONENT(UIModel, GameElements)
 public:
  Ref<Slider> musics;
  Ref<Slider> sounds;

  static void Reflect(Reflector<UIModel>& r) { r.CM_FIELD(musics).CM_FIELD(sounds); }
};

}  // namespace cm
