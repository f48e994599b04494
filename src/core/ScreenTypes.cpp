#include "core/ScreenTypes.h"

#include "core/GeneralController.h"
#include "core/LevelCompleteTrigger.h"
#include "core/LevelFailTrigger.h"
#include "frontend/LevelSelection.h"
#include "frontend/VehicleSelection.h"

namespace cm {

void RegisterScreenTypes() {
  Register<GeneralController>();
  Register<LevelCompleteTrigger>();
  Register<LevelFailTrigger>();
  Register<LevelSelection>();
  Register<VehicleSelection>();
}

}  // namespace cm
