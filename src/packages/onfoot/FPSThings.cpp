/*
 * Switches the listed objects together, on with the component and off when it is disabled.
 */
#include "packages/onfoot/FPSThings.h"

namespace cm {

// --- FPSThings -----------------------------------------------------------------

void FPSThings::ActivateThings(bool val) {
  for (const Ref<GameObject>& thing : FpsAllThings)
    if (GameObject* o = thing.get()) o->SetActive(val);
}

}  // namespace cm
