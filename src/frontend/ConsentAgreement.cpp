/*
 * Holds the main menu back until consent is stored: Start opens the menu or shows the panel, and
 * the slider enables OK.
 */
#include "frontend/ConsentAgreement.h"

#include "core/SavedKeys.h"
#include "frontend/MainMenu.h"
#include "platform/log.h"
#include "platform/store.h"

namespace cm {

void ConsentAgreement::Start() {
  SavedStore* store = Engine::Current()->store();
  if (store && store->GetInt(keys::Consent) != 0) {
    ActivateMainMenu();
    return;
  }
  // The gate stands alone until the player agrees: no menu panel behind it
  // takes a press.
  if (auto* menu = GetComponent<MainMenu>()) menu->activatingPanels(-1);
  if (GameObject* panel = consentPanel.get()) panel->SetActive(true);
  if (Button* ok = Okbtn.get()) ok->setInteractable(false);
}

void ConsentAgreement::OnSliderValueChanged() {
  // Runs on each slider change, so moving back from 1 to 0.99 disables OK again.
  if (Button* ok = Okbtn.get()) ok->setInteractable(Agree && Agree->value() == 1.f);
}

void ConsentAgreement::ActivateMainMenu() {
  if (GameObject* panel = consentPanel.get()) panel->SetActive(false);
  if (auto* menu = GetComponent<MainMenu>()) {
    menu->activatingPanels(0);
  } else {
    log::Errorf("ConsentAgreement '{}': no MainMenu on the object", gameObject()->Path());
  }
  // Start's early path also gets here, so a stored 2 is rewritten as 1.
  if (SavedStore* store = Engine::Current()->store()) store->SetInt(keys::Consent, 1);
}

}  // namespace cm
