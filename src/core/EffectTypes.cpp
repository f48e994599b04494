/*
 * Registers the level timer, hint, typewriter and effect components with the engine, one call per
 * type, in a fixed order.
 */
#include "core/EffectTypes.h"

#include "core/HintController.h"
#include "core/MidEffectScript.h"
#include "core/StartingEffect.h"
#include "core/StartingEffectSmall.h"
#include "core/Timer.h"
#include "core/UITextTypeWriter.h"

namespace cm {

void RegisterEffectTypes() {
  Register<Timer>();
  Register<HintController>();
  Register<UITextTypeWriter>();
  Register<StartingEffect>();
  Register<StartingEffectSmall>();
  Register<MidEffectScript>();
}

}  // namespace cm
