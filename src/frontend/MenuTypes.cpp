/*
 * Makes the menu components known to the type system, so that they can be reached by name, as the
 * level selection does with "CustomLoading" and its reflected createCustomLoadingPanel.
 */
#include "frontend/MenuTypes.h"

#include "frontend/ConsentAgreement.h"
#include "frontend/CustomLoading.h"
#include "frontend/DestroyMe.h"
#include "frontend/Loading.h"
#include "frontend/LoadingSplash.h"
#include "frontend/MainMenu.h"
#include "frontend/SceneController.h"
#include "frontend/SceneControllerLink.h"

namespace cm {

void RegisterFrontendMenuTypes() {
  Register<SceneController>();
  Register<SceneControllerLink>();
  Register<LoadingSplash>();
  Register<Loading>();
  Register<CustomLoading>();
  Register<DestroyMe>();
  Register<MainMenu>();
  Register<ConsentAgreement>();
}

}  // namespace cm
