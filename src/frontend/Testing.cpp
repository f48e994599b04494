/*
 * Turns each panel button into one call by name on the ad manager, or into a scene load. Manager()
 * supplies the type name and CallByName finds the live component, so this code needs no manager
 * header. The method names are plain text: a mismatch shows up as a skipped call in the log, not
 * as a build error.
 */
#include "frontend/Testing.h"

#include <string_view>

#include "core/AdCalls.h"
#include "frontend/SelectionTypes.h"

namespace cm {

namespace {

// The ad manager's own operation, called by name on the live manager.
void Manager(std::string_view method) { selection::CallByName(AdCalls::managerType, method); }

}  // namespace

// A fixed build index, not a step from the active scene: pressed in scene 1, it requests scene 1
// again.
void Testing::NextScene() { selection::LoadScene(1); }
void Testing::PreviousScene() { selection::LoadScene(0); }

void Testing::LoadAdmobAd() { Manager("LoadAdmobInterstitial"); }
void Testing::showAdmobAd() { Manager("showAdmobInterstitialAd"); }
void Testing::LoadAdmobRewardedVideo() { Manager("LoadAdmobRewardedVideoAD"); }
void Testing::ShowAdmobRewardedVideo() { Manager("ShowAdmobRewardeVideoAd"); }
void Testing::showAdmobBanner() { Manager("showAdmobBannerAd"); }
void Testing::hideAdmobBanner() { Manager("HideAdmobBannerAd"); }
void Testing::ShowVidoraInterstitial() { Manager("ShowVidoraInterstitial"); }
void Testing::ShowVidoraRewardedVideo() { Manager("ShowVidoraRewardedVideo"); }
// Runs the same manager operation as showAdmobBanner.
void Testing::showBannerMediation() { Manager("showAdmobBannerAd"); }
void Testing::showLargeBannerMediation() { Manager("showAdmobLargeBannerAd"); }
void Testing::hideBannerMediation() { Manager("HideAdmobBannerAd"); }
void Testing::hideLargeBannerMediation() { Manager("hideAdmobLargeBannerAd"); }
void Testing::Sharing() { Manager("OnAndroidTextSharingClick"); }
void Testing::MoreApps() { Manager("MoreApps"); }
void Testing::RateUs() { Manager("RateUs"); }

}  // namespace cm
