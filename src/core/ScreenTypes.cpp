/*
 * Registers the in-game screen controller and the two level outcome triggers, one call each.
 */
#include "core/ScreenTypes.h"

#include "core/GeneralController.h"
#include "core/LevelCompleteTrigger.h"
#include "core/LevelFailTrigger.h"

namespace cm {

void RegisterScreenTypes() {
  Register<GeneralController>();
  Register<LevelCompleteTrigger>();
  Register<LevelFailTrigger>();
}

}  // namespace cm
