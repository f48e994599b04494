#include "core/LevelTypes.h"

#include "core/DestinationInfo.h"
#include "core/LevelController.h"
#include "core/LevelView.h"
#include "core/LevelsController.h"
#include "core/LevelsUIManager.h"
#include "core/xLevel.h"

namespace cm {

void RegisterLevelTypes() {
  // Records first so that the components' list fields find them described.
  Register<xLevel>();
  Register<EnemiesToActivate>();
  Register<LevelsUIManager>();
  Register<LevelView>();
  Register<LevelController>();
  Register<DestinationInfo>();
  Register<LevelsController>();
}

}  // namespace cm
