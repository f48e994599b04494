#pragma once
// CustomLoading: puts a timed loading overlay over a menu scene while the
// large banner shows. Level selection and the remote ad configuration find
// the first CustomLoading of the active scene and call
// createCustomLoadingPanel.
#include "platform/engine.h"

namespace cm {

class CustomLoading : public Component {
  CM_COMPONENT(CustomLoading, Component)
 public:
  // Template of the overlay; it carries a DestroyMe. Usually an inactive
  // object of the scene.
  Ref<GameObject> CustomLoadingPanel;

  static void Reflect(Reflector<CustomLoading>& r) {
    r.CM_FIELD(CustomLoadingPanel, "template with a DestroyMe").CM_METHOD(createCustomLoadingPanel);
  }

  // Shows the large banner and a copy of the template (a child of this
  // object) that removes itself, and hides the banner, after `time` seconds.
  void createCustomLoadingPanel(float time);
};

}  // namespace cm
