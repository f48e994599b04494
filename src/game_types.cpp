/*
 * Gathers the registration functions of the subsystems into one list that is handed to Host, after
 * the standard kinds and before the ad types. A new component type belongs in its subsystem's
 * function, which must be called from here.
 */
#include "game_types.h"

#include "ads/AdsTypes.h"
#include "ads/ServiceTypes.h"
#include "audio/AudioTypes.h"
#include "combat/CombatTypes.h"
#include "core/CoreTypes.h"
#include "core/EffectTypes.h"
#include "core/LevelTypes.h"
#include "core/PlayerTypes.h"
#include "core/ScreenTypes.h"
#include "frontend/MenuTypes.h"
#include "frontend/SelectionTypes.h"
#include "packages/packages.h"
#include "platform/host.h"
#include "platform/standard_kinds.h"
#include "vehicles/CameraControl.h"
#include "vehicles/VehicleTypes.h"

namespace cm {

void RegisterGame() {
  // Makes repeated calls harmless: without it a second call would hand the list to Host again.
  static bool done = false;
  if (done) return;
  // Set before any registration runs, so a nested call returns at once.
  done = true;
  RegisterStandardKinds();
  Host::RegisterTypes([] {
    RegisterPackageTypes();
    RegisterCoreTypes();
    RegisterLevelTypes();
    RegisterPlayerTypes();
    RegisterScreenTypes();
    RegisterEffectTypes();
    RegisterVehicleTypes();
    RegisterAudioGameTypes();
    RegisterFrontendMenuTypes();
    RegisterFrontendSelectionTypes();
    RegisterServiceTypes();
    RegisterCameraControlTypes();
    RegisterCombatTypes();
  });
  // The ad manager also installs the simulated ad networks into every host.
  RegisterAdsTypes();
}

}  // namespace cm
