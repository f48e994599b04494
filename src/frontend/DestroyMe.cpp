/*
 * Removes the object on a timer and clears the pending flag first, so that OnDestroy hides the
 * banner only when that removal never ran.
 */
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
  removalPending_ = false;
  menuads::Call("hideAdmobLargeBannerAd");
  Destroy(gameObject());
}

void DestroyMe::OnDestroy() {
  if (removalPending_) menuads::Call("hideAdmobLargeBannerAd");
}

}  // namespace cm
