#pragma once
// HintController: shows a message in the shared hint box (HintModel.HintBox
// with its text HintModel.hintText) for a number of seconds of game time.
// The box is one shared object: while it is shown a new message is dropped,
// and the first scheduled hiding hides it whoever showed it.
#include <string>

#include "core/GameElements.h"

namespace cm {

class HintController : public GameElements {
  CM_COMPONENT(HintController, GameElements)
 public:
  // Shows `textt` for `showTime` seconds unless the box is already shown.
  void ShowHintBox(const std::string& textt, float showTime);
  // Hides the hint box; scheduled by name.
  void HideHintBox();

  static void Reflect(Reflector<HintController>& r) { r.CM_METHOD(HideHintBox); }
};

}  // namespace cm
