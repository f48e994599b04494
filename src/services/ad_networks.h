#pragma once
// Ad networks: the two network interfaces the game's ad manager drives, and
// AdService, the engine module that holds one simulated instance of each.
//
// "networkA" offers banner views (standard and large), interstitials and one
// shared rewarded-video object, each with loaded / failed events; "networkB"
// offers ready-checked placements (a default interstitial placement and
// rewarded placements) shown with a result callback.
//
// The simulation behaves in time like a real network so that game code is
// exercised the way a phone exercises it:
// - a load takes `loadSeconds` of host time (Time::realtimeSinceStartup,
//   never the wall clock) and then fills or fails as the fill table says;
//   events are raised from the module's PreUpdate, on the main thread;
// - a shown interstitial or rewarded video covers the game until it is
//   closed (close()) or, for a rewarded video, finished (finish(...));
// - networkB reloads a placement by itself after each show, as such
//   networks do, while its fill is yes.
// Headless control: fill(network, kind, yes|no), close(), finish(result).
// Every request, load, show, hide, close and reward is an engine event
// ("ad.request", "ad.load", "ad.show", "ad.hide", "ad.close", "ad.reward")
// with {"network", "kind", ...}, so traces and scripts can follow them.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine.h"

namespace cm {

// Screen place of a banner view.
CM_ENUM(AdPosition, int32_t, Top = 0, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center)

// Banner sizes: the full-width adaptive strip and the 300 x 250 rectangle.
CM_ENUM(AdSize, int32_t, SmartBanner = 0, MediumRectangle)

// What an ad is; the fill table and the expectations use these.
CM_ENUM(AdKind, int32_t, Banner = 0, LargeBanner, Interstitial, Rewarded)

// How a networkB show ended.
CM_ENUM(AdShowResult, int32_t, Failed = 0, Skipped, Finished)

// How the person watching a rewarded video leaves it (headless control).
CM_ENUM(AdFinish, int32_t, Completed = 0, Skipped, Failed)

// Sample identifiers of the two networks, in their public forms (an app id
// is publisher~app, an ad unit publisher/unit). They load test ads only and
// are the values the ad manager starts with and falls back to.
struct AdSampleIds {
  std::string appId = "0000000000000000~0000000000";
  std::string bannerUnitId = "0000000000000000/1000000001";
  std::string largeBannerUnitId = "0000000000000000/1000000001";  // same unit as the banner
  std::string interstitialUnitId = "0000000000000000/1000000002";
  std::string rewardedUnitId = "0000000000000000/1000000003";
  std::string rewardedPlacementId = "rewardedVideo";
  std::string interstitialPlacementId = "video";
};

struct AdServiceSettings {
  double loadSeconds = 0.5;  // host seconds from a request to its loaded / failed event
  double rewardAmount = 1;   // networkA reward of a completed video
  std::string rewardType = "Reward";
  // networkB placements and what they show; the default placement is the
  // interstitial one.
  std::string defaultPlacementId = "video";
  std::vector<std::string> rewardedPlacementIds = {"rewardedVideo"};
};

// An event with any number of listeners; a listener is dropped by its token.
template <typename... Args>
class AdSignal {
 public:
  using Token = uint32_t;
  Token Subscribe(std::function<void(Args...)> listener) {
    listeners_.emplace_back(++next_, std::move(listener));
    return next_;
  }
  void Unsubscribe(Token token) {
    std::erase_if(listeners_, [token](const auto& l) { return l.first == token; });
  }
  void Raise(Args... args) const {
    auto copy = listeners_;  // a listener may subscribe or unsubscribe
    for (auto& [token, listener] : copy) listener(args...);
  }

 private:
  std::vector<std::pair<Token, std::function<void(Args...)>>> listeners_;
  Token next_ = 0;
};

// Event data of networkA.
struct AdFailedArgs {
  std::string message;  // the network's reason, e.g. "No fill"
};
struct AdReward {
  std::string type;
  double amount = 0;
};

class AdService;

// A plain ad request: no targeting, no extras.
struct AdRequest {};

// --- networkA ------------------------------------------------------------------

// One banner view. It appears as soon as it has loaded unless hidden.
class AdBannerView {
 public:
  AdSignal<> onAdLoaded;
  AdSignal<const AdFailedArgs&> onAdFailedToLoad;

  void LoadAd(const AdRequest& request);
  void Show();
  void Hide();

  const std::string& unitId() const { return unitId_; }
  AdSize size() const { return size_; }
  AdPosition position() const { return position_; }
  bool loaded() const { return loaded_; }
  bool visible() const { return visible_; }
  bool shown() const { return loaded_ && visible_; }
  bool loading() const { return loading_; }

 private:
  friend class AdService;
  friend class AdNetworkA;
  AdBannerView(AdService& service, std::string unitId, AdSize size, AdPosition position);
  AdKind kind() const {
    return size_ == AdSize::MediumRectangle ? AdKind::LargeBanner : AdKind::Banner;
  }

  AdService& service_;
  std::string unitId_;
  AdSize size_;
  AdPosition position_;
  bool loaded_ = false;
  bool loading_ = false;
  bool visible_ = true;
};

// One interstitial: loaded once, shown at most once.
class AdInterstitial {
 public:
  AdSignal<> onAdLoaded;
  AdSignal<const AdFailedArgs&> onAdFailedToLoad;
  AdSignal<> onAdOpening;
  AdSignal<> onAdClosed;

  void LoadAd(const AdRequest& request);
  bool IsLoaded() const { return loaded_; }
  void Show();

  const std::string& unitId() const { return unitId_; }

 private:
  friend class AdService;
  friend class AdNetworkA;
  AdInterstitial(AdService& service, std::string unitId);

  AdService& service_;
  std::string unitId_;
  bool loaded_ = false;
  bool loading_ = false;
  bool used_ = false;  // shown once: a new object is needed for the next one
};

// The network's one shared rewarded-video object.
class AdRewardedVideo {
 public:
  AdSignal<> onAdLoaded;
  AdSignal<const AdFailedArgs&> onAdFailedToLoad;
  AdSignal<> onAdOpening;
  AdSignal<> onAdStarted;
  AdSignal<const AdReward&> onAdRewarded;
  AdSignal<> onAdClosed;
  AdSignal<> onAdLeavingApplication;

  void LoadAd(const AdRequest& request, const std::string& unitId);
  bool IsLoaded() const { return loaded_; }
  void Show();

 private:
  friend class AdService;
  friend class AdNetworkA;
  explicit AdRewardedVideo(AdService& service) : service_(service) {}

  AdService& service_;
  std::string unitId_;
  bool loaded_ = false;
  bool loading_ = false;
};

class AdNetworkA {
 public:
  explicit AdNetworkA(AdService& service);
  void Initialize(const std::string& appId);
  bool initialized() const { return initialized_; }
  const std::string& appId() const { return appId_; }

  // Views and interstitials are owned by the network; the caller keeps the
  // pointer until it creates the next one (old ones stay valid, unused).
  AdBannerView* CreateBannerView(const std::string& unitId, AdSize size, AdPosition position);
  AdInterstitial* CreateInterstitial(const std::string& unitId);
  AdRewardedVideo& RewardedVideo() { return *rewarded_; }

  const std::vector<std::unique_ptr<AdBannerView>>& banners() const { return banners_; }

 private:
  friend class AdService;
  AdService& service_;
  bool initialized_ = false;
  std::string appId_;
  std::vector<std::unique_ptr<AdBannerView>> banners_;
  std::vector<std::unique_ptr<AdInterstitial>> interstitials_;
  std::unique_ptr<AdRewardedVideo> rewarded_;
};

// --- networkB ------------------------------------------------------------------

class AdNetworkB {
 public:
  using ShowCallback = std::function<void(AdShowResult)>;
  explicit AdNetworkB(AdService& service) : service_(service) {}

  // Starts the placements loading.
  void Initialize(const std::string& gameId, bool testMode);
  bool initialized() const { return initialized_; }
  bool testMode() const { return testMode_; }
  const std::string& gameId() const { return gameId_; }

  bool IsReady() const;  // the default placement
  bool IsReady(const std::string& placementId) const;
  void Show();  // the default placement, no result
  void Show(const std::string& placementId, ShowCallback onResult);

 private:
  friend class AdService;
  struct Placement {
    AdKind kind = AdKind::Interstitial;
    bool ready = false;
    bool loading = false;
    double loadDue = 0;
  };
  Placement* Find(const std::string& placementId);
  const Placement* Find(const std::string& placementId) const;

  AdService& service_;
  bool initialized_ = false;
  bool testMode_ = false;
  std::string gameId_;
  std::map<std::string, Placement, std::less<>> placements_;
};

// --- the module --------------------------------------------------------------

class AdService : public EngineModule {
 public:
  static constexpr const char* kNetworkA = "networkA";
  static constexpr const char* kNetworkB = "networkB";

  explicit AdService(Engine& engine, AdServiceSettings settings = {});
  ~AdService() override;

  // The module of Engine::Current(), or null when the host added none.
  static AdService* Current();

  AdNetworkA& networkA() { return *a_; }
  AdNetworkB& networkB() { return *b_; }
  const AdServiceSettings& settings() const { return settings_; }

  // --- headless control -------------------------------------------------------
  // Whether loads of `kind` on `network` fill from now on (all do at start).
  // False when the network or kind name is unknown.
  bool Fill(std::string_view network, std::string_view kind, bool fills);
  // Closes the ad that covers the game; a rewarded video closed this way
  // counts as skipped. False when nothing is showing.
  bool Close();
  // Ends the rewarded video on show: completed rewards it, skipped and
  // failed do not. False when no rewarded video is showing.
  bool Finish(AdFinish how);

  // --- state for expectations ---------------------------------------------------
  bool Shown(std::string_view network, AdKind kind) const;
  bool Loaded(std::string_view network, AdKind kind) const;
  bool covering() const { return showing_.has_value(); }

  static std::optional<AdKind> KindNamed(std::string_view name);  // "banner", "large-banner"...
  static const char* KindName(AdKind kind);
  static bool IsNetworkName(std::string_view name);

  void PreUpdate() override;

 private:
  friend class AdBannerView;
  friend class AdInterstitial;
  friend class AdRewardedVideo;
  friend class AdNetworkA;
  friend class AdNetworkB;

  // The ad covering the game.
  struct Showing {
    std::string network;
    AdKind kind = AdKind::Interstitial;
    AdInterstitial* interstitial = nullptr;
    AdNetworkB::ShowCallback onResult;  // networkB
  };
  // A networkA load on its way.
  struct PendingLoad {
    double due = 0;
    AdKind kind = AdKind::Banner;
    AdBannerView* banner = nullptr;
    AdInterstitial* interstitial = nullptr;
    bool rewarded = false;
  };

  double Now() const;
  bool Fills(std::string_view network, AdKind kind) const;
  void Publish(const char* what, std::string_view network, AdKind kind, nlohmann::json extra = {});
  void StartLoad(PendingLoad load, const std::string& unitId);
  void Complete(const PendingLoad& load);
  void BeginShow(Showing showing, const std::string& unitOrPlacement);
  void StartPlacementLoad(const std::string& id, AdNetworkB::Placement& p);

  Engine& engine_;
  AdServiceSettings settings_;
  std::unique_ptr<AdNetworkA> a_;
  std::unique_ptr<AdNetworkB> b_;
  std::map<std::pair<std::string, AdKind>, bool> fill_;
  std::vector<PendingLoad> pending_;
  std::optional<Showing> showing_;
};

// Adds an AdService to every host built later (once; later calls do nothing).
void RegisterAdServiceInstaller();

}  // namespace cm
