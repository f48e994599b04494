#pragma once
// The game's side of the on-foot player: installs FPSPlayer::hooks so that
// the package's player reads the level being played and reports its death
// into the level flow.
namespace cm {

// On death: GeneralModel.isFPSDeath = true, then GeneralController.GameOver().
// Level index: GeneralModel.selected_level.
void InstallFPSPlayerHooks();

}  // namespace cm
