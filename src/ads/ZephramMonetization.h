#pragma once
// ZephramMonetization: the one place the game shows ads and opens its store
// links. It drives networkA (banners, large banner, interstitials, rewarded
// videos) and networkB (interstitials, rewarded videos) through AdService,
// picks which network a requested interstitial or video tries first, falls
// back when the preferred one has nothing ready, routes a finished video's
// reward to the gameplay's GeneralController::GiveExtraTime(), and builds the
// rate-us, more-apps and share actions.
//
// One manager lives across all scenes: the first one created survives scene
// loads; a later copy destroys its own object at creation. Callers flip
// `isAdmobAd` / `isAdmobRewardAd` before each request and pass the new value
// as the priority (1 = networkA first), so requests alternate between the
// networks across scenes (see core/AdCalls.h).
//
// Rewarded video, who grants what:
//   networkA: rewarded event -> RewardedVideoComplete(), new load; closed
//             without the rewarded event -> nothing
//   networkB: Finished -> RewardedVideoComplete(); Skipped / Failed -> nothing
#include <string>

#include "ads/BannerAdPos.h"
#include "platform/engine.h"
#include "platform/routine.h"
#include "services/ad_networks.h"

namespace cm {

class ZephramMonetization : public Component {
  CM_COMPONENT(ZephramMonetization, Component)
 public:
  static inline Ref<ZephramMonetization> instance;  // the live manager
  // Alternation flags of interstitials and rewarded videos (flipped by callers).
  static inline bool isAdmobAd = false;
  static inline bool isAdmobRewardAd = false;

  // --- settings ------------------------------------------------------------------
  std::string Android_Package_Name;  // store package; RateUs() fills it when empty
  std::string More_Apps_Link_Android =
      "https://play.google.com/store/apps/developer?id=City+Missions";
  std::string Title;        // share subject
  std::string Description;  // appended to the share text
  std::string admobAppID = AdSampleIds{}.appId;
  std::string BannerAdID = AdSampleIds{}.bannerUnitId;
  std::string LargeBannerAdID = AdSampleIds{}.largeBannerUnitId;
  std::string InterstitialAdID = AdSampleIds{}.interstitialUnitId;
  std::string RewardedAdID = AdSampleIds{}.rewardedUnitId;
  std::string default_admobAppID = AdSampleIds{}.appId;
  std::string default_BannerAdID = AdSampleIds{}.bannerUnitId;
  std::string default_LargeBannerAdID = AdSampleIds{}.largeBannerUnitId;
  std::string default_InterstitialAdID = AdSampleIds{}.interstitialUnitId;
  std::string default_RewardedAdID = AdSampleIds{}.rewardedUnitId;
  std::string VidoraGameId;
  std::string RewardedPlacementId = AdSampleIds{}.rewardedPlacementId;
  // Kept and configured; the interstitial calls use the network's default placement.
  std::string InterstitialPlacementId = AdSampleIds{}.interstitialPlacementId;
  std::string default_VidoraGameId;
  std::string default_RewardedPlacementId = AdSampleIds{}.rewardedPlacementId;
  std::string default_InterstitialPlacementId = AdSampleIds{}.interstitialPlacementId;
  bool TestMode = false;        // passed to networkB's start-up
  bool is_ads = false;          // master switch of interstitials and rewarded videos
  bool default_is_ads = false;  // what the defaults restore into is_ads
  BannerAdPos BannerAdPosition = BannerAdPos::Bottom;
  // Web address of the store whose app-details page RateUs() and the share
  // text point at (path /store/apps/details).
  std::string storeAddress = "https://play.google.com";

  // --- run time --------------------------------------------------------------------
  AdBannerView* bannerAd = nullptr;       // none until first shown
  AdBannerView* largeBannerAd = nullptr;  // none until first shown
  bool isAdMobBannerLoaded = false;
  bool isLargeBannerAdLoaded = false;
  AdPosition BannerAdPOSITIONS = AdPosition::Top;
  AdRewardedVideo* rewardBasedVideoAd = nullptr;
  AdInterstitial* interstitial = nullptr;

  static void Reflect(Reflector<ZephramMonetization>& r);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;  // a destroyed live manager frees `instance`

  // --- operations ----------------------------------------------------------------
  void InitializeAdNetwork();
  void LoadAds();
  void LoadAdmobInterstitial();
  bool isAdmobInterstitialLoaded() const;
  void showAdmobInterstitialAd();
  void RequestInterstitialAds();
  void AssignBannerPoitions();
  void showAdmobBannerAd();
  void HideAdmobBannerAd();
  void showAdmobLargeBannerAd();
  void hideAdmobLargeBannerAd();
  void RequestAdmobRewardBasedVideo();
  void LoadAdmobRewardedVideoAD();
  void ShowAdmobRewardeVideoAd();
  void ShowVidoraInterstitial();
  void ShowVidoraRewardedVideo();
  void HandleShowResult(AdShowResult result);
  void ShowInterstitialMediation(int adsPriority);
  void ShowRewardedVideoMediation(int adsPriority);
  void RewardedVideoComplete();
  void RateUs();
  void MoreApps();
  void OnAndroidTextSharingClick();
  Routine ShareAndroidText();

  // --- networkA event handlers (sender, event data) -------------------------------
  void HandleAdLoaded(AdBannerView* sender);
  void HandleAdFailedToLoad(AdBannerView* sender, const AdFailedArgs& args);
  void LargeBannerAdLoaded(AdBannerView* sender);
  void LargeBannerAdFailedToLoad(AdBannerView* sender, const AdFailedArgs& args);
  void Interstitial_OnAdClosed(AdInterstitial* sender);
  void HandleRewardBasedVideoLoaded(AdRewardedVideo* sender);
  void HandleRewardBasedVideoFailedToLoad(AdRewardedVideo* sender, const AdFailedArgs& args);
  void HandleRewardBasedVideoOpened(AdRewardedVideo* sender);
  void HandleRewardBasedVideoStarted(AdRewardedVideo* sender);
  void HandleRewardBasedVideoClosed(AdRewardedVideo* sender);
  void HandleRewardBasedVideoRewarded(AdRewardedVideo* sender, const AdReward& reward);
  void HandleRewardBasedVideoLeftApplication(AdRewardedVideo* sender);

  // The store page address of `package`: query "id=" + package + "&hl=en",
  // the package percent-encoded so it cannot add query parts.
  std::string StoreDetailsLink(const std::string& package) const;

 private:
  // The networks; null (with one warning) when the host added no AdService.
  AdService* Service();
  // Subscribes `this` to an SDK signal; the listener does nothing once the
  // manager is gone (the networks outlive every scene object).
  template <typename Signal, typename Fn>
  void Listen(Signal& signal, Fn fn);

  bool warnedNoService_ = false;
};

}  // namespace cm
