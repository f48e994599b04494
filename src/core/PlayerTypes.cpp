/*
 * Registers two player types, then installs the on-foot player's hooks.
 */
#include "core/PlayerTypes.h"

#include "core/FPSDeathReport.h"
#include "core/PlayerController.h"

namespace cm {

void RegisterPlayerTypes() {
  Register<AllPlayers>();
  Register<PlayerController>();
  InstallFPSPlayerHooks();
}

}  // namespace cm
