#include "frontend/DestroyMe.h"

#include "frontend/MenuAdCalls.h"

namespace cm {

void DestroyMe::SetLifeTime(float seconds) {
  Time = seconds;
  if (!isActiveAndEnabled()) return;  // the next enable schedules it
  CancelInvoke("destroyThis");
  Invoke("destroyThis", Time);
}

void DestroyMe::destroyThis() {
  menuads::Call("hideAdmobLargeBannerAd");
  Destroy(gameObject());
}

}  // namespace cm
