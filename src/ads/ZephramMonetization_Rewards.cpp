// ZephramMonetization, second half: rewarded videos, the reward path into
// the gameplay, and the store and share actions.
#include <cctype>
#include <exception>

#include "ads/ZephramMonetization.h"
#include "core/GeneralController.h"
#include "platform/app.h"
#include "platform/log.h"
#include "platform/numtext.h"

namespace cm {

namespace {

// Percent-encodes everything but unreserved characters, so a package name
// from scene data or remote configuration stays one query value.
std::string QueryValue(const std::string& text) {
  // Each byte outside the unreserved set becomes three characters, and the rest are copied as they
  // are. For example '&' (0x26) gives "%26", so it cannot start a second query parameter.
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  // The bytes are taken as unsigned char because std::isalnum is undefined for negative values
  // other than EOF, and c >> 4 must stay within 0..15 to index kHex.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '.' || c == '_' || c == '-' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Rewarded videos (networkA)

void ZephramMonetization::RequestAdmobRewardBasedVideo() {
  // Exceptions derived from std::exception end here as a warning, so a failed request does not
  // interrupt callers such as the reward handler.
  try {
    AdService* service = Service();
    if (!service) return;
    // The pointer is kept for later IsLoaded and Show calls. It keeps its earlier value when there
    // is no service, which is why its users test it for null first.
    rewardBasedVideoAd = &service->networkA().RewardedVideo();
    rewardBasedVideoAd->LoadAd(AdRequest{}, RewardedAdID);
  } catch (const std::exception& e) {
    log::Warnf("ZephramMonetization: rewarded video request failed: {}", e.what());
  }
}

void ZephramMonetization::LoadAdmobRewardedVideoAD() { RequestAdmobRewardBasedVideo(); }

void ZephramMonetization::ShowAdmobRewardeVideoAd() {
  if (rewardBasedVideoAd && rewardBasedVideoAd->IsLoaded()) rewardBasedVideoAd->Show();
  // Runs whether or not a video was shown. With nothing loaded, a call therefore shows nothing and
  // only asks for a video that a later call may find ready.
  RequestAdmobRewardBasedVideo();
}

void ZephramMonetization::HandleRewardBasedVideoLoaded(AdRewardedVideo*) {
  log::Info("HandleRewardBasedVideoLoaded event received");
}

void ZephramMonetization::HandleRewardBasedVideoFailedToLoad(AdRewardedVideo*,
                                                             const AdFailedArgs& args) {
  log::Info("HandleRewardBasedVideoFailedToLoad event received with message: " + args.message);
}

void ZephramMonetization::HandleRewardBasedVideoOpened(AdRewardedVideo*) {
  log::Info("HandleRewardBasedVideoOpened event received");
}

void ZephramMonetization::HandleRewardBasedVideoStarted(AdRewardedVideo*) {
  log::Info("HandleRewardBasedVideoStarted event received");
}

void ZephramMonetization::HandleRewardBasedVideoClosed(AdRewardedVideo*) {
  log::Info("HandleRewardBasedVideoClosed event received");
}

void ZephramMonetization::HandleRewardBasedVideoRewarded(AdRewardedVideo*, const AdReward& reward) {
  // The amount in the project's default double text (15 significant digits).
  log::Infof("HandleRewardBasedVideoRewarded event received for {} {}", ToText(reward.amount),
             reward.type);
  // The reward is granted before the next video is requested, so the grant does not depend on how
  // that request ends.
  RewardedVideoComplete();
  RequestAdmobRewardBasedVideo();
}

void ZephramMonetization::HandleRewardBasedVideoLeftApplication(AdRewardedVideo*) {
  log::Info("HandleRewardBasedVideoLeftApplication event received");
}

// ---------------------------------------------------------------------------
// networkB

void ZephramMonetization::ShowVidoraInterstitial() {
  AdService* service = Service();
  if (service && service->networkB().IsReady()) service->networkB().Show();
}

void ZephramMonetization::ShowVidoraRewardedVideo() {
  AdService* service = Service();
  if (!service || !service->networkB().IsReady(RewardedPlacementId)) return;
  // The callback captures a Ref instead of the raw this pointer and tests it when the result
  // arrives. If the Ref then gives null, the result is dropped and nothing is granted.
  Ref<ZephramMonetization> self(this);
  service->networkB().Show(RewardedPlacementId, [self](AdShowResult result) {
    if (ZephramMonetization* m = self.get()) m->HandleShowResult(result);
  });
}

// Finished is the one result that grants the reward; a failed or skipped ad leaves just a log
// line.
void ZephramMonetization::HandleShowResult(AdShowResult result) {
  switch (result) {
    case AdShowResult::Failed:
      log::Error("The ad failed to be shown.");
      break;
    case AdShowResult::Skipped:
      log::Info("The ad was skipped before reaching the end.");
      break;
    case AdShowResult::Finished:
      log::Info("The ad was successfully shown.");
      RewardedVideoComplete();
      break;
  }
}

// Priority 1 goes straight to networkA. Any other value prefers networkB: with adsPriority 2,
// networkB not ready and a networkA video loaded, the networkA video is shown. With is_ads off
// nothing is shown or requested.
void ZephramMonetization::ShowRewardedVideoMediation(int adsPriority) {
  if (!is_ads) return;
  try {
    AdService* service = Service();
    if (adsPriority == 1) {
      ShowAdmobRewardeVideoAd();
    } else if (service && service->networkB().IsReady(RewardedPlacementId)) {
      ShowVidoraRewardedVideo();
    } else if (rewardBasedVideoAd && rewardBasedVideoAd->IsLoaded()) {
      ShowAdmobRewardeVideoAd();
    } else {
      ShowAdmobRewardeVideoAd();  // shows nothing; requests a new video
      log::Info("SHOW AD XXX");
    }
  } catch (const std::exception& e) {
    log::Warnf("ZephramMonetization: rewarded video failed: {}", e.what());
  }
}

// Both networks end here, networkA through its rewarded event and networkB through
// HandleShowResult, so a change to the reward applies to both.
void ZephramMonetization::RewardedVideoComplete() {
  Engine* engine = Engine::Current();
  if (!engine) return;
  // Only the gameplay scene's controller is granted; elsewhere nothing is.
  for (GeneralController* controller : engine->FindObjectsOfType<GeneralController>()) {
    if (controller->gameObject()->sceneHandle() != engine->activeScene()) continue;
    controller->GiveExtraTime();
    // Stops at the first match, so one video grants extra time once even if the active scene holds
    // several controllers.
    return;
  }
}

// ---------------------------------------------------------------------------
// Store and share

std::string ZephramMonetization::StoreDetailsLink(const std::string& package) const {
  // Trailing slashes are trimmed from a copy because the path added below starts with its own. A
  // base with no slash at the end and one with two give the same link.
  std::string base = storeAddress;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/store/apps/details?id=" + QueryValue(package) + "&hl=en";
}

void ZephramMonetization::RateUs() {
  // The identifier is stored in the member, not in a local, so a later ShareAndroidText also
  // builds its link from it.
  if (Android_Package_Name.empty()) Android_Package_Name = Application::identifier();
  Application::OpenURL(StoreDetailsLink(Android_Package_Name));
}

void ZephramMonetization::MoreApps() { Application::OpenURL(More_Apps_Link_Android); }

void ZephramMonetization::OnAndroidTextSharingClick() { StartCoroutine(ShareAndroidText()); }

Routine ZephramMonetization::ShareAndroidText() {
  // Built before the wait from the package as it is now (possibly empty).
  std::string text = StoreDetailsLink(Android_Package_Name) + "\n" + Description;
  // The text is already fixed at this point, while Title is read after the wait. A change to
  // Description during the wait is not shared, but a change to Title is.
  co_await WaitForEndOfFrame();
  Application::Share(Title, text, "Share Via");
}

}  // namespace cm
