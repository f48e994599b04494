#pragma once
// A stand-in ad manager for the front-end tests: it records the operations
// the menus call on it by name, and survives scene loads like the real one.
#include <string>
#include <vector>

#include "core/AdCalls.h"
#include "platform/engine.h"

namespace cm::test {

class FakeAdManager : public Component {
  CM_COMPONENT(FakeAdManager, Component)
 public:
  static inline bool isAdmobAd = false;
  static inline std::vector<std::string> calls;  // "ShowInterstitialMediation(1)", ...
  std::string More_Apps_Link_Android = "https://example.com/more-apps";

  static void Reflect(Reflector<FakeAdManager>& r) {
    r.CM_STATIC(isAdmobAd)
        .CM_FIELD(More_Apps_Link_Android)
        .CM_METHOD(ShowInterstitialMediation)
        .CM_METHOD(showAdmobLargeBannerAd)
        .CM_METHOD(hideAdmobLargeBannerAd)
        .CM_METHOD(RateUs)
        .CM_METHOD(ShareAndroidText);
  }

  void Awake() override { DontDestroyOnLoad(gameObject()); }
  void ShowInterstitialMediation(int adsPriority) {
    calls.push_back("ShowInterstitialMediation(" + std::to_string(adsPriority) + ")");
  }
  void showAdmobLargeBannerAd() { calls.push_back("showAdmobLargeBannerAd"); }
  void hideAdmobLargeBannerAd() { calls.push_back("hideAdmobLargeBannerAd"); }
  void RateUs() { calls.push_back("RateUs"); }
  Routine ShareAndroidText() {
    calls.push_back("ShareAndroidText");
    co_return;
  }

  // Points the ad calls at this type and clears what earlier tests left.
  static void Install() {
    Register<FakeAdManager>();
    AdCalls::managerType = "FakeAdManager";
    isAdmobAd = false;
    calls.clear();
  }
  static void Uninstall() { AdCalls::managerType = "ZephramMonetization"; }
};

}  // namespace cm::test
