#include "core/StartingEffectSmall.h"

#include "core/Game.h"
#include "core/UITextTypeWriter.h"
#include "platform/log.h"

namespace cm {

void StartingEffectSmall::OnEnable() {
  if (isForceStopped) return;
  Game* g = game();
  if (!g) {
    log::Errorf("StartingEffectSmall on '{}': no Game in the scene", gameObject()->Path());
    return;
  }
  g->model->general->MyDirectionalLight->SetActive(!isLightOff);
  TypeText(obj1, objective_speed1);
  Invoke("ChangeCamera", camTime);
}

// Hiding the text object first makes the typewriter start over with obj2.
void StartingEffectSmall::ChangeCamera() {
  if (isForceStopped || !gameObject()->activeInHierarchy()) return;
  TextShow->SetActive(false);
  TypeText(obj2, objective_speed2);
  cam1->SetActive(false);
  cam2->SetActive(true);
}

// The text object may already be gone when the scene is being unloaded.
void StartingEffectSmall::OnDisable() {
  if (GameObject* text = TextShow.get()) text->SetActive(false);
}

// Enabling the text object starts the typing (when it was hidden before).
void StartingEffectSmall::TypeText(const std::string& text, float slowness) {
  auto* writer = TextShow->GetComponent<UITextTypeWriter>();
  if (!writer) {
    log::Errorf("StartingEffectSmall on '{}': TextShow '{}' has no UITextTypeWriter",
                gameObject()->Path(), TextShow->Path());
    return;
  }
  writer->txt->text = text;
  writer->slow = slowness;
  TextShow->SetActive(true);
}

}  // namespace cm
