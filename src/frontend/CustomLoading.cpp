#include "frontend/CustomLoading.h"

#include "frontend/DestroyMe.h"
#include "frontend/MenuAdCalls.h"
#include "platform/log.h"

namespace cm {

void CustomLoading::createCustomLoadingPanel(float time) {
  menuads::Call("showAdmobLargeBannerAd");
  GameObject* panel = CustomLoadingPanel.get();
  if (!panel) {
    log::Errorf("CustomLoading '{}': CustomLoadingPanel is not set", gameObject()->Path());
    return;
  }
  GameObject* copy = Instantiate(panel, transform());
  if (!copy) return;
  auto* remover = copy->GetComponent<DestroyMe>();
  if (!remover) {
    // Without its remover the overlay would stay for good.
    log::Errorf("CustomLoading '{}': the overlay template has no DestroyMe", gameObject()->Path());
    Destroy(copy, time);
    copy->SetActive(true);
    return;
  }
  remover->SetLifeTime(time);
  // A template kept inactive in the scene wakes here, with the new time.
  copy->SetActive(true);
}

}  // namespace cm
