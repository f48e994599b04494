#pragma once
// Testing: the developer panel for the ad layer. Each button runs one ad
// manager operation directly, past the mediation and its alternation flags
// (and past the manager's ads switch), or jumps between the first two
// scenes. No fields, no state: every operation is a single call.
#include "platform/engine.h"

namespace cm {

class Testing : public Component {
  CM_COMPONENT(Testing, Component)
 public:
  void NextScene();      // scene number 1
  void PreviousScene();  // scene number 0

  void LoadAdmobAd();
  void showAdmobAd();
  void LoadAdmobRewardedVideo();
  void ShowAdmobRewardedVideo();
  void showAdmobBanner();
  void hideAdmobBanner();
  void ShowVidoraInterstitial();
  void ShowVidoraRewardedVideo();
  void showBannerMediation();
  void showLargeBannerMediation();
  // The panel keeps these two buttons, but they do nothing: the mediation
  // is exercised by the game's own screens.
  void showInterstitialMediation() {}
  void showRewardedVideoMediation() {}
  void hideBannerMediation();
  void hideLargeBannerMediation();
  void Sharing();
  void MoreApps();
  void RateUs();

  static void Reflect(Reflector<Testing>& r) {
    r.CM_METHOD(NextScene)
        .CM_METHOD(PreviousScene)
        .CM_METHOD(LoadAdmobAd)
        .CM_METHOD(showAdmobAd)
        .CM_METHOD(LoadAdmobRewardedVideo)
        .CM_METHOD(ShowAdmobRewardedVideo)
        .CM_METHOD(showAdmobBanner)
        .CM_METHOD(hideAdmobBanner)
        .CM_METHOD(ShowVidoraInterstitial)
        .CM_METHOD(ShowVidoraRewardedVideo)
        .CM_METHOD(showBannerMediation)
        .CM_METHOD(showLargeBannerMediation)
        .CM_METHOD(showInterstitialMediation)
        .CM_METHOD(showRewardedVideoMediation)
        .CM_METHOD(hideBannerMediation)
        .CM_METHOD(hideLargeBannerMediation)
        .CM_METHOD(Sharing)
        .CM_METHOD(MoreApps)
        .CM_METHOD(RateUs);
  }
};

}  // namespace cm
