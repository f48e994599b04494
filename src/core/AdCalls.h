#pragma once
// AdCalls: the calls the gameplay makes into the ad manager
// (ZephramMonetization), and the two alternation flags it shares.
//
// The gameplay does not include the ad manager's header: it reaches the
// manager by its registered type name, calls its reflected operations by
// name and reads and writes its reflected shared flags. While no manager is
// registered or none is alive, each call is skipped with one log line naming
// it ("ad call skipped: ShowInterstitialMediation(1)"), and the flags live
// here, so the alternation between the two networks holds either way.
#include <string>
#include <string_view>

namespace cm {

class AdCalls {
 public:
  // Registered type name of the ad manager the calls go to (a host or a
  // test may point it at another implementation).
  static inline std::string managerType = "ZephramMonetization";

  // Requests one interstitial and one rewarded video.
  static void LoadAds();
  // adsPriority true prefers the first network; passed to the manager as 1 / 0.
  static void ShowInterstitialMediation(bool adsPriority);
  static void ShowRewardedVideoMediation(bool adsPriority);
  // Opens the game's store page.
  static void RateUs();

  // The manager's shared alternation flags (its own while it is registered
  // and reflects them, otherwise kept here). Both start false.
  static bool isAdmobAd();
  static void setIsAdmobAd(bool value);
  static bool isAdmobRewardAd();
  static void setIsAdmobRewardAd(bool value);

  // Inverts a flag and returns its new value: the caller passes it on as the
  // priority, so successive requests alternate between the two networks.
  static bool FlipIsAdmobAd();
  static bool FlipIsAdmobRewardAd();
};

}  // namespace cm
