/*
 * Drives interstitials and banners through the AdService networks and exposes the manager's fields
 * and operations by name, which is how ConfigurationHandler reaches them. The ids must be in the
 * fields before InitializeAdNetwork(), LoadAds() and the banner calls run, because each reads them
 * at the moment it is called. Requests create an ad object, subscribe to its signals and then load
 * it; the signals come back to handlers that update the loaded flags or start the next load. Those
 * flags decide whether a later show reuses a banner view or builds a new one.
 */
#include "ads/ZephramMonetization.h"

#include <exception>

#include "core/GeneralController.h"
#include "platform/app.h"
#include "platform/log.h"

namespace cm {

// These names are a contract: ConfigurationHandler looks up fields such as "BannerAdID" and
// operations such as "LoadAds" as strings. Renaming one still compiles, but the lookup then fails
// with a log line and that value or call is skipped.
void ZephramMonetization::Reflect(Reflector<ZephramMonetization>& r) {
  r.CM_STATIC(instance)
      .CM_STATIC(isAdmobAd, "interstitial alternation: flipped by callers")
      .CM_STATIC(isAdmobRewardAd, "rewarded-video alternation: flipped by callers")
      .CM_FIELD(Android_Package_Name, "store package; filled by RateUs when empty")
      .CM_FIELD(More_Apps_Link_Android, "address")
      .CM_FIELD(Title, "share subject")
      .CM_FIELD(Description, "share text")
      .CM_FIELD(admobAppID, "publisher~app")
      .CM_FIELD(BannerAdID, "publisher/unit")
      .CM_FIELD(LargeBannerAdID, "publisher/unit")
      .CM_FIELD(InterstitialAdID, "publisher/unit")
      .CM_FIELD(RewardedAdID, "publisher/unit")
      .CM_FIELD(default_admobAppID)
      .CM_FIELD(default_BannerAdID)
      .CM_FIELD(default_LargeBannerAdID)
      .CM_FIELD(default_InterstitialAdID)
      .CM_FIELD(default_RewardedAdID)
      .CM_FIELD(VidoraGameId)
      .CM_FIELD(RewardedPlacementId)
      .CM_FIELD(InterstitialPlacementId)
      .CM_FIELD(default_VidoraGameId)
      .CM_FIELD(default_RewardedPlacementId)
      .CM_FIELD(default_InterstitialPlacementId)
      .CM_FIELD(TestMode)
      .CM_FIELD(is_ads, "master switch of interstitials and rewarded videos")
      .CM_FIELD(default_is_ads)
      .CM_FIELD(BannerAdPosition)
      .CM_FIELD(storeAddress, "store web address")
      .property("isAdMobBannerLoaded",
                [](const ZephramMonetization& m) { return m.isAdMobBannerLoaded; })
      .property("isLargeBannerAdLoaded",
                [](const ZephramMonetization& m) { return m.isLargeBannerAdLoaded; })
      .property("BannerAdPOSITIONS",
                [](const ZephramMonetization& m) { return m.BannerAdPOSITIONS; })
      .CM_METHOD(InitializeAdNetwork)
      .CM_METHOD(LoadAds)
      .CM_METHOD(LoadAdmobInterstitial)
      .CM_METHOD(showAdmobInterstitialAd)
      .CM_METHOD(RequestInterstitialAds)
      .CM_METHOD(AssignBannerPoitions)
      .CM_METHOD(showAdmobBannerAd)
      .CM_METHOD(HideAdmobBannerAd)
      .CM_METHOD(showAdmobLargeBannerAd)
      .CM_METHOD(hideAdmobLargeBannerAd)
      .CM_METHOD(RequestAdmobRewardBasedVideo)
      .CM_METHOD(LoadAdmobRewardedVideoAD)
      .CM_METHOD(ShowAdmobRewardeVideoAd)
      .CM_METHOD(ShowVidoraInterstitial)
      .CM_METHOD(ShowVidoraRewardedVideo)
      .CM_METHOD(ShowInterstitialMediation)
      .CM_METHOD(ShowRewardedVideoMediation)
      .CM_METHOD(RewardedVideoComplete)
      .CM_METHOD(RateUs)
      .CM_METHOD(MoreApps)
      .CM_METHOD(OnAndroidTextSharingClick)
      .CM_METHOD(ShareAndroidText);
}

// Calls fn with the manager first and the signal's own arguments after it, so an event without
// data needs a handler taking just the manager. The weak handle is checked at each event, not once
// at subscription.
template <typename Signal, typename Fn>
void ZephramMonetization::Listen(Signal& signal, Fn fn) {
  Ref<ZephramMonetization> self(this);
  signal.Subscribe([self, fn](auto&&... args) {
    if (ZephramMonetization* m = self.get()) fn(m, args...);
  });
}

AdService* ZephramMonetization::Service() {
  // Looked up on each call instead of being stored, so a service that appears later is picked up.
  // The warning flag is not reset, which keeps repeated ad requests from filling the log.
  AdService* service = AdService::Current();
  if (!service && !warnedNoService_) {
    warnedNoService_ = true;
    log::Warn("ZephramMonetization: the host added no AdService; no ads are shown");
  }
  return service;
}

// ---------------------------------------------------------------------------
// Lifecycle

void ZephramMonetization::Awake() {
  if (!instance) {
    // Claimed in Awake, so a copy that wakes later finds the reference taken and goes to the other
    // branch.
    instance = this;
    DontDestroyOnLoad(gameObject());
  } else {
    // The first manager keeps running; a scene's own copy removes itself.
    Destroy(gameObject());
  }
}

void ZephramMonetization::Start() {
  // Done before the service check, so the position is worked out even when there are no networks.
  // showAdmobBannerAd() passes the result to each view it creates; an existing view is not moved.
  AssignBannerPoitions();
  AdService* service = Service();
  if (!service) return;
  AdRewardedVideo& video = service->networkA().RewardedVideo();
  // Set before the subscriptions because the signals carry no sender: each listener reads this
  // pointer back to supply one. The video object belongs to the network and is subscribed to once
  // here, unlike interstitials and banners, which get listeners per created object.
  rewardBasedVideoAd = &video;
  // The unary plus turns the captureless lambda into a plain function pointer, which Listen()
  // copies into its own closure.
  Listen(
      video.onAdLoaded, +[](Self* m) { m->HandleRewardBasedVideoLoaded(m->rewardBasedVideoAd); });
  Listen(
      video.onAdFailedToLoad, +[](Self* m, const AdFailedArgs& a) {
        m->HandleRewardBasedVideoFailedToLoad(m->rewardBasedVideoAd, a);
      });
  Listen(
      video.onAdOpening, +[](Self* m) { m->HandleRewardBasedVideoOpened(m->rewardBasedVideoAd); });
  Listen(
      video.onAdStarted, +[](Self* m) { m->HandleRewardBasedVideoStarted(m->rewardBasedVideoAd); });
  Listen(
      video.onAdRewarded, +[](Self* m, const AdReward& reward) {
        m->HandleRewardBasedVideoRewarded(m->rewardBasedVideoAd, reward);
      });
  Listen(
      video.onAdClosed, +[](Self* m) { m->HandleRewardBasedVideoClosed(m->rewardBasedVideoAd); });
  Listen(
      video.onAdLeavingApplication,
      +[](Self* m) { m->HandleRewardBasedVideoLeftApplication(m->rewardBasedVideoAd); });
}

void ZephramMonetization::OnDestroy() {
  // A duplicate that removed itself in Awake also ends up here. Without the comparison it would
  // clear the reference to the manager that is still running.
  if (instance.get() == this) instance = nullptr;
}

void ZephramMonetization::InitializeAdNetwork() {
  AdService* service = Service();
  if (!service) return;
  // Uses whatever ids the fields hold now. ConfigurationHandler can run this twice in a session,
  // first with the defaults and again after copying a received record.
  service->networkA().Initialize(admobAppID);
  service->networkB().Initialize(VidoraGameId, TestMode);
}

void ZephramMonetization::LoadAds() {
  RequestInterstitialAds();
  RequestAdmobRewardBasedVideo();
}

void ZephramMonetization::LoadAdmobInterstitial() { RequestInterstitialAds(); }

// ---------------------------------------------------------------------------
// Interstitials

void ZephramMonetization::RequestInterstitialAds() {
  AdService* service = Service();
  if (!service) return;
  // The previous object is dropped: an interstitial shows at most once.
  interstitial = service->networkA().CreateInterstitial(InterstitialAdID);
  AdInterstitial* created = interstitial;
  Ref<ZephramMonetization> self(this);
  // The closure keeps its own pointer to the object it was attached to, since the member may
  // already point to a newer interstitial when the closed event arrives.
  created->onAdClosed.Subscribe([self, created] {
    if (ZephramMonetization* m = self.get()) m->Interstitial_OnAdClosed(created);
  });
  created->LoadAd(AdRequest{});
}

void ZephramMonetization::Interstitial_OnAdClosed(AdInterstitial*) { RequestInterstitialAds(); }

bool ZephramMonetization::isAdmobInterstitialLoaded() const {
  return interstitial && interstitial->IsLoaded();
}

void ZephramMonetization::showAdmobInterstitialAd() {
  if (isAdmobInterstitialLoaded()) {
    // Must come before the request below, which overwrites the pointer to the loaded ad.
    interstitial->Show();
    log::Info("SHOW AD XXX");
  }
  // A fresh interstitial is always on its way after a show attempt.
  RequestInterstitialAds();
}

void ZephramMonetization::ShowInterstitialMediation(int adsPriority) {
  // With the switch off nothing is loaded either, as the return comes before both networks are
  // touched.
  if (!is_ads) return;
  try {
    AdService* service = Service();
    // Only the value 1 selects networkA first; any other number prefers networkB. For example,
    // with 2 and networkB not ready, a loaded networkA interstitial is shown instead.
    if (adsPriority == 1) {
      // networkA first has no fall-back: nothing loaded, nothing shown.
      showAdmobInterstitialAd();
    } else if (service && service->networkB().IsReady()) {
      service->networkB().Show();
    } else if (isAdmobInterstitialLoaded()) {
      showAdmobInterstitialAd();
      log::Info("SHOW AD XXX");
    } else {
      // Nothing is ready on either network here, so this call shows no ad and just starts a new
      // load for the next attempt.
      showAdmobInterstitialAd();
    }
  } catch (const std::exception& e) {
    // An ad failure never stops the caller's flow.
    log::Warnf("ZephramMonetization: interstitial failed: {}", e.what());
  }
}

// ---------------------------------------------------------------------------
// Banners

void ZephramMonetization::AssignBannerPoitions() {
  // The cm:: qualifier is required: inside the class the plain name means the BannerAdPosition
  // field, which hides the function. The current position is passed along as the second argument.
  BannerAdPOSITIONS = cm::BannerAdPosition(BannerAdPosition, BannerAdPOSITIONS);
}

void ZephramMonetization::showAdmobBannerAd() {
  // A loaded view is shown again without a new request. BannerAdID and the position are read only
  // when a view is created, further down.
  if (isAdMobBannerLoaded && bannerAd) {
    bannerAd->Show();
    return;
  }
  AdService* service = Service();
  if (!service) return;
  // Hidden before the pointer is replaced, because afterwards the manager has no way to reach the
  // old view.
  if (bannerAd) bannerAd->Hide();
  bannerAd =
      service->networkA().CreateBannerView(BannerAdID, AdSize::SmartBanner, BannerAdPOSITIONS);
  AdBannerView* view = bannerAd;
  Ref<ZephramMonetization> self(this);
  view->onAdLoaded.Subscribe([self, view] {
    if (ZephramMonetization* m = self.get()) m->HandleAdLoaded(view);
  });
  view->onAdFailedToLoad.Subscribe([self, view](const AdFailedArgs& a) {
    if (ZephramMonetization* m = self.get()) m->HandleAdFailedToLoad(view, a);
  });
  // Loading comes last so that both listeners are already in place whenever the outcome is
  // reported.
  view->LoadAd(AdRequest{});
}

void ZephramMonetization::HandleAdLoaded(AdBannerView*) {
  isAdMobBannerLoaded = true;
  log::Info("HandleAdLoaded event received");
}

void ZephramMonetization::HandleAdFailedToLoad(AdBannerView*, const AdFailedArgs& args) {
  // Clearing the flag makes the next showAdmobBannerAd() build and load a new view instead of
  // showing the one that failed.
  isAdMobBannerLoaded = false;
  log::Info("HandleFailedToReceiveAd event received with message: " + args.message);
}

void ZephramMonetization::HideAdmobBannerAd() {
  // The loaded flag stays: the next show only shows the banner again.
  if (bannerAd) bannerAd->Hide();
}

void ZephramMonetization::showAdmobLargeBannerAd() {
  // The large banner has its own view and flag, so its state does not affect the ordinary banner.
  // Reopening a panel with ShowingLargeBannerOnPanels takes this short path once a load has
  // succeeded.
  if (isLargeBannerAdLoaded && largeBannerAd) {
    largeBannerAd->Show();
    return;
  }
  AdService* service = Service();
  if (!service) return;
  if (largeBannerAd) largeBannerAd->Hide();
  // The large banner sits at the top right whatever BannerAdPosition says.
  largeBannerAd = service->networkA().CreateBannerView(LargeBannerAdID, AdSize::MediumRectangle,
                                                       AdPosition::TopRight);
  AdBannerView* view = largeBannerAd;
  Ref<ZephramMonetization> self(this);
  view->onAdLoaded.Subscribe([self, view] {
    if (ZephramMonetization* m = self.get()) m->LargeBannerAdLoaded(view);
  });
  view->onAdFailedToLoad.Subscribe([self, view](const AdFailedArgs& a) {
    if (ZephramMonetization* m = self.get()) m->LargeBannerAdFailedToLoad(view, a);
  });
  view->LoadAd(AdRequest{});
}

void ZephramMonetization::LargeBannerAdLoaded(AdBannerView*) {
  isLargeBannerAdLoaded = true;
  log::Info("HandleAdLoaded event received");
}

void ZephramMonetization::LargeBannerAdFailedToLoad(AdBannerView*, const AdFailedArgs& args) {
  // The next show request, such as a panel being enabled again, then retries with a new view.
  isLargeBannerAdLoaded = false;
  log::Info("HandleFailedToReceiveAd event received with message: " + args.message);
}

void ZephramMonetization::hideAdmobLargeBannerAd() {
  // The view is null when no show got as far as creating one, for instance without an AdService.
  // The loaded flag is left alone, so a later show can reuse the view.
  if (largeBannerAd) largeBannerAd->Hide();
}

}  // namespace cm
