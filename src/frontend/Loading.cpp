#include "frontend/Loading.h"

#include <cmath>
#include <string>

#include "core/AdCalls.h"
#include "frontend/MenuAdCalls.h"
#include "platform/log.h"
#include "platform/scene_manager.h"

namespace cm {

void Loading::Start() {
  SceneManager* scenes = SceneManager::Current();
  async = scenes ? scenes->LoadSceneAsync("GamePlay") : nullptr;
  if (!async) log::Error("Loading: the gameplay scene cannot be loaded");
  menuads::Call("showAdmobLargeBannerAd");
  // The completion arrives when the gameplay scene takes over, after this
  // component is gone; the handler needs nothing of it.
  if (async) async->OnCompleted([](AsyncOperation& op) { Loading::HideBannerOnCompletion(op); });
  ShowProgress();
}

void Loading::Update() {
  if (async && WantsInterstitial(async->progress(), isAdShown)) {
    AdCalls::ShowInterstitialMediation(AdCalls::FlipIsAdmobAd());
    isAdShown = true;
  }
  ShowProgress();
}

void Loading::Async_completed(AsyncOperation& obj) { HideBannerOnCompletion(obj); }

void Loading::HideBannerOnCompletion(AsyncOperation&) {
  // The manager hides its large banner only when it has one.
  menuads::Call("hideAdmobLargeBannerAd");
}

float Loading::progress() const { return async ? async->progress() : 0.f; }

void Loading::ShowProgress() {
  float p = progress();
  if (Text* text = progressText.get()) text->text = std::to_string(int(std::floor(p * 100))) + "%";
  if (Image* bar = progressBar.get()) bar->setFillAmount(p);
}

}  // namespace cm
