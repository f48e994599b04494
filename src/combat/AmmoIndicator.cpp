/*
 * Each frame, scales the material's colour by the gamma-converted glow and writes it as emission;
 * without a renderer nothing changes.
 */
#include "combat/AmmoIndicator.h"

namespace cm {

void AmmoIndicator::Start() {
  if (auto* r = GetComponent<Renderer>()) mat = r->material();
}

void AmmoIndicator::Update() {
  if (!mat) return;
  float g = Mathf::LinearToGammaSpace(Glow(Time::time()));
  Color c = mat->color();
  mat->SetColor("_EmissionColor", Color{c.r * g, c.g * g, c.b * g, c.a * g});
}

}  // namespace cm
