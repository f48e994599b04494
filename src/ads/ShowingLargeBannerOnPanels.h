#pragma once
// ShowingLargeBannerOnPanels: put on a panel, the large banner shows exactly
// while that panel is open (shown when enabled, hidden when disabled).
#include "platform/engine.h"

namespace cm {

class ShowingLargeBannerOnPanels : public Component {
  CM_COMPONENT(ShowingLargeBannerOnPanels, Component)
 public:
  static void Reflect(Reflector<ShowingLargeBannerOnPanels>&) {}

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace cm
