/*
 * On Awake, finds the levels controller among its children, inactive ones included, then registers
 * itself as the shared instance.
 */
#include "core/GameController.h"

#include "core/Singleton.h"

namespace cm {

void GameController::Awake() {
  m_levelController = GetComponentInChildren<LevelsController>(/*includeInactive=*/true);
  MakeSingleton(false, true);
}

void GameController::MakeSingleton(bool shouldUsePreviousObject, bool shouldDestroyOnLoad) {
  MakeSingletonOf(this, instance, shouldUsePreviousObject, shouldDestroyOnLoad);
}

}  // namespace cm
