#pragma once
// The hint box and the cash-award box.
#include "core/GameElements.h"
#include "platform/ui.h"

namespace cm {

class HintModel : public GameElements {
  CM_COMPONENT(HintModel, GameElements)
 public:
  Ref<GameObject> HintBox;
  Ref<Text> hintText;
  Ref<GameObject> CashBox;
  Ref<Text> CashBoxText;

  static void Reflect(Reflector<HintModel>& r) {
    r.CM_FIELD(HintBox).CM_FIELD(hintText).CM_FIELD(CashBox).CM_FIELD(CashBoxText);
  }
};

}  // namespace cm
