#pragma once
// ConsentAgreement: the consent gate before the main menu, on the main
// menu's object. The OK button works only while the agreement slider is
// fully across; OK (or a consent given on an earlier start) opens panel 0
// and saves "Consent" = 1. Any saved value other than 0 counts as agreed.
//
// Place it after MainMenu on the object: both start in the same frame in
// that order, and the gate must hide the panels the menu has just shown.
#include "platform/engine.h"
#include "platform/ui.h"

namespace cm {

class ConsentAgreement : public Component {
  CM_COMPONENT(ConsentAgreement, Component)
 public:
  // --- scene data ----------------------------------------------------------
  Ref<Slider> Agree;  // 0..1; OK needs exactly 1
  Ref<Button> Okbtn;
  Ref<GameObject> consentPanel;  // the consent screen; shown until the player agrees

  static void Reflect(Reflector<ConsentAgreement>& r) {
    r.CM_FIELD(Agree, "0..1")
        .CM_FIELD(Okbtn)
        .CM_FIELD(consentPanel, "optional")
        .CM_METHOD(OnSliderValueChanged)
        .CM_METHOD(ActivateMainMenu);
  }

  void Start() override;
  void OnSliderValueChanged();
  void ActivateMainMenu();
};

}  // namespace cm
