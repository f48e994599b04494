#include "core/HintController.h"

#include "core/Game.h"
#include "platform/log.h"

namespace cm {

void HintController::ShowHintBox(const std::string& textt, float showTime) {
  Game* g = game();
  if (!g) {
    log::Errorf("HintController on '{}': no Game in the scene", gameObject()->Path());
    return;
  }
  HintModel& hints = *g->model->hints;
  // The box is shared with the destinations, which show it on their own: a
  // message arriving while it is up is dropped and the box keeps its text
  // and its pending hiding.
  if (hints.HintBox->activeSelf()) return;
  hints.hintText->text = textt;
  hints.HintBox->SetActive(true);
  Invoke("HideHintBox", showTime);
}

void HintController::HideHintBox() {
  Game* g = game();
  if (!g) {
    log::Errorf("HintController on '{}': no Game in the scene", gameObject()->Path());
    return;
  }
  g->model->hints->HintBox->SetActive(false);
}

}  // namespace cm
