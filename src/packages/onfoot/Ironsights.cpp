/*
 * Copies the held zoom button into the player's zoomed flag each frame, if both components are
 * present.
 */
#include "packages/onfoot/Ironsights.h"

#include "packages/onfoot/FPSPlayer.h"
#include "packages/onfoot/InputControl.h"

namespace cm {

void Ironsights::Update() {
  FPSPlayer* player = GetComponent<FPSPlayer>();
  InputControl* input = GetComponent<InputControl>();
  if (player && input) player->zoomed = input->zoomHold;
}

}  // namespace cm
