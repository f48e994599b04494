/*
 * Simulates two ad networks on host time, with outcomes decided by a fill table. Load calls on the
 * networkA objects queue entries in pending_ through StartLoad; PreUpdate hands the due ones to
 * Complete, which sets the object's flags, publishes the outcome and raises its signals. networkB
 * placements carry their own timers instead, and PreUpdate both finishes and restarts them.
 * Interstitials and rewarded videos of both networks share the single showing_ slot, so one on
 * show blocks the next until Close or Finish empties it; banners stay outside that slot. Nothing
 * loads unless the network has been initialized and PreUpdate keeps running.
 */
#include "services/ad_networks.h"

#include <algorithm>

#include "platform/host.h"
#include "platform/log.h"

namespace cm {

namespace {

constexpr const char* kNoFill = "No fill";
constexpr const char* kNotStarted = "Network not initialized";

}  // namespace

// --- networkA objects -----------------------------------------------------------

AdBannerView::AdBannerView(AdService& service, std::string unitId, AdSize size, AdPosition position)
    : service_(service), unitId_(std::move(unitId)), size_(size), position_(position) {}

void AdBannerView::LoadAd(const AdRequest&) {
  if (loading_) return;  // the load on its way answers this request too
  loading_ = true;
  AdService::PendingLoad load;
  load.kind = kind();
  load.banner = this;
  service_.StartLoad(load, unitId_);
}

void AdBannerView::Show() {
  if (visible_) return;
  visible_ = true;
  if (loaded_) service_.Publish("ad.show", AdService::kNetworkA, kind(), {{"unit", unitId_}});
}

void AdBannerView::Hide() {
  if (!visible_) return;
  visible_ = false;
  service_.Publish("ad.hide", AdService::kNetworkA, kind(), {{"unit", unitId_}});
}

AdInterstitial::AdInterstitial(AdService& service, std::string unitId)
    : service_(service), unitId_(std::move(unitId)) {}

// Once used_ is set by Show it is never cleared, so later requests on the same object are ignored
// without any event.
void AdInterstitial::LoadAd(const AdRequest&) {
  if (loading_ || loaded_ || used_) return;
  loading_ = true;
  AdService::PendingLoad load;
  load.kind = AdKind::Interstitial;
  load.interstitial = this;
  service_.StartLoad(load, unitId_);
}

void AdInterstitial::Show() {
  // A refusal because another ad covers the game leaves loaded_ set, so the same interstitial can
  // still be shown later.
  if (!loaded_ || service_.covering()) return;
  loaded_ = false;
  used_ = true;
  AdService::Showing s;
  s.network = AdService::kNetworkA;
  s.kind = AdKind::Interstitial;
  s.interstitial = this;
  service_.BeginShow(std::move(s), unitId_);
  // Raised after BeginShow, so a listener already sees covering() as true and may even close the
  // ad.
  onAdOpening.Raise();
}

void AdRewardedVideo::LoadAd(const AdRequest&, const std::string& unitId) {
  // While a load is under way or an ad is waiting, a call with a different unit id is dropped and
  // unitId_ keeps its old value. Complete relies on this, because it reads the unit id from the
  // shared object and not from the pending entry.
  if (loading_ || loaded_) return;
  unitId_ = unitId;
  loading_ = true;
  AdService::PendingLoad load;
  load.kind = AdKind::Rewarded;
  load.rewarded = true;
  service_.StartLoad(load, unitId_);
}

void AdRewardedVideo::Show() {
  if (!loaded_ || service_.covering()) return;
  loaded_ = false;
  AdService::Showing s;
  s.network = AdService::kNetworkA;
  s.kind = AdKind::Rewarded;
  service_.BeginShow(std::move(s), unitId_);
  onAdOpening.Raise();
  onAdStarted.Raise();
}

AdNetworkA::AdNetworkA(AdService& service)
    : service_(service), rewarded_(new AdRewardedVideo(service)) {}

void AdNetworkA::Initialize(const std::string& appId) {
  // Tested when a load completes, not when it is requested: a load asked for earlier can still
  // fill if this runs before it falls due.
  initialized_ = true;
  appId_ = appId;
  service_.engine_.events().Publish("ad.init", {{"network", AdService::kNetworkA}, {"app", appId}});
}

AdBannerView* AdNetworkA::CreateBannerView(const std::string& unitId, AdSize size,
                                           AdPosition position) {
  // Held by unique_ptr so that the returned address survives growth of the vector; pending loads
  // keep that raw pointer too. Plain new is used because the constructor is private and
  // make_unique could not reach it.
  banners_.push_back(
      std::unique_ptr<AdBannerView>(new AdBannerView(service_, unitId, size, position)));
  return banners_.back().get();
}

AdInterstitial* AdNetworkA::CreateInterstitial(const std::string& unitId) {
  interstitials_.push_back(std::unique_ptr<AdInterstitial>(new AdInterstitial(service_, unitId)));
  return interstitials_.back().get();
}

// --- networkB --------------------------------------------------------------------

void AdNetworkB::Initialize(const std::string& gameId, bool testMode) {
  initialized_ = true;
  gameId_ = gameId;
  testMode_ = testMode;
  const AdServiceSettings& s = service_.settings();
  // operator[] creates a missing placement and keeps the ready and loading state of one already
  // there. The rewarded ids are written second, so an id in both settings ends up rewarded.
  // Loading itself begins at the next PreUpdate.
  placements_[s.defaultPlacementId].kind = AdKind::Interstitial;
  for (const std::string& id : s.rewardedPlacementIds) placements_[id].kind = AdKind::Rewarded;
  service_.engine_.events().Publish(
      "ad.init", {{"network", AdService::kNetworkB}, {"app", gameId}, {"testMode", testMode}});
}

AdNetworkB::Placement* AdNetworkB::Find(const std::string& placementId) {
  auto it = placements_.find(placementId);
  return it == placements_.end() ? nullptr : &it->second;
}

const AdNetworkB::Placement* AdNetworkB::Find(const std::string& placementId) const {
  auto it = placements_.find(placementId);
  return it == placements_.end() ? nullptr : &it->second;
}

bool AdNetworkB::IsReady() const { return IsReady(service_.settings().defaultPlacementId); }

// Unknown ids count as not ready, and so does every id before Initialize, since the map is still
// empty.
bool AdNetworkB::IsReady(const std::string& placementId) const {
  const Placement* p = Find(placementId);
  return p && p->ready;
}

void AdNetworkB::Show() { Show(service_.settings().defaultPlacementId, {}); }

void AdNetworkB::Show(const std::string& placementId, ShowCallback onResult) {
  Placement* p = Find(placementId);
  if (!p || !p->ready || service_.covering()) {
    // The network answers a show it cannot make with a failed result.
    if (onResult) onResult(AdShowResult::Failed);
    return;
  }
  // Clearing ready is what makes PreUpdate load the placement again once the show is over.
  p->ready = false;
  AdService::Showing s;
  s.network = AdService::kNetworkB;
  s.kind = p->kind;
  s.onResult = std::move(onResult);
  service_.BeginShow(std::move(s), placementId);
}

// --- the module --------------------------------------------------------------

AdService::AdService(Engine& engine, AdServiceSettings settings)
    : engine_(engine),
      settings_(std::move(settings)),
      a_(std::make_unique<AdNetworkA>(*this)),
      b_(std::make_unique<AdNetworkB>(*this)) {}

AdService::~AdService() = default;

AdService* AdService::Current() {
  Engine* engine = Engine::Current();
  return engine ? engine->GetModule<AdService>() : nullptr;
}

double AdService::Now() const { return engine_.time().realtimeSinceStartup; }

std::optional<AdKind> AdService::KindNamed(std::string_view name) {
  if (name == "banner") return AdKind::Banner;
  if (name == "large-banner") return AdKind::LargeBanner;
  if (name == "interstitial") return AdKind::Interstitial;
  if (name == "rewarded") return AdKind::Rewarded;
  return std::nullopt;
}

const char* AdService::KindName(AdKind kind) {
  switch (kind) {
    case AdKind::Banner:
      return "banner";
    case AdKind::LargeBanner:
      return "large-banner";
    case AdKind::Interstitial:
      return "interstitial";
    case AdKind::Rewarded:
      return "rewarded";
  }
  return "?";
}

bool AdService::IsNetworkName(std::string_view name) {
  return name == kNetworkA || name == kNetworkB;
}

// Takes effect on loads already on their way, because the table is read at completion: a request
// made at 10.0 fails at 10.5 if its fill is turned off at 10.2.
bool AdService::Fill(std::string_view network, std::string_view kind, bool fills) {
  std::optional<AdKind> k = KindNamed(kind);
  if (!IsNetworkName(network) || !k) return false;
  fill_[{std::string(network), *k}] = fills;
  engine_.events().Publish("ad.fill", {{"network", network}, {"kind", kind}, {"fills", fills}});
  return true;
}

bool AdService::Fills(std::string_view network, AdKind kind) const {
  auto it = fill_.find({std::string(network), kind});
  // A pair with no entry fills, so the table holds only what Fill has set.
  return it == fill_.end() || it->second;
}

void AdService::Publish(const char* what, std::string_view network, AdKind kind,
                        nlohmann::json extra) {
  nlohmann::json data = {{"network", network}, {"kind", KindName(kind)}};
  // The default extra is a JSON null, on which update would throw. Keys in extra replace network
  // or kind if they share a name.
  if (extra.is_object()) data.update(extra);
  engine_.events().Publish(what, std::move(data));
}

void AdService::StartLoad(PendingLoad load, const std::string& unitId) {
  // With the default loadSeconds of 0.5, a request at 10.0 falls due at 10.5 and completes in the
  // first PreUpdate at or after that time.
  load.due = Now() + settings_.loadSeconds;
  Publish("ad.request", kNetworkA, load.kind, {{"unit", unitId}});
  pending_.push_back(load);
}

// Ends one networkA load. Flags are updated before the event and the signals go out, so a listener
// reads the new state and can call LoadAd or Show at once. A missing Initialize is reported in
// preference to a missing fill.
void AdService::Complete(const PendingLoad& load) {
  bool ok = a_->initialized() && Fills(kNetworkA, load.kind);
  std::string message = ok ? "" : (a_->initialized() ? kNoFill : kNotStarted);
  nlohmann::json extra = {{"ok", ok}};
  if (!ok) extra["message"] = message;
  AdFailedArgs failed{message};
  if (load.banner) {
    AdBannerView& b = *load.banner;
    b.loading_ = false;
    b.loaded_ = ok;
    extra["unit"] = b.unitId_;
    Publish("ad.load", kNetworkA, load.kind, extra);
    if (ok && b.visible_) Publish("ad.show", kNetworkA, load.kind, {{"unit", b.unitId_}});
    if (ok)
      b.onAdLoaded.Raise();
    else
      b.onAdFailedToLoad.Raise(failed);
  } else if (load.interstitial) {
    AdInterstitial& i = *load.interstitial;
    i.loading_ = false;
    i.loaded_ = ok;
    extra["unit"] = i.unitId_;
    Publish("ad.load", kNetworkA, load.kind, extra);
    if (ok)
      i.onAdLoaded.Raise();
    else
      i.onAdFailedToLoad.Raise(failed);
  } else if (load.rewarded) {
    AdRewardedVideo& r = *a_->rewarded_;
    r.loading_ = false;
    r.loaded_ = ok;
    extra["unit"] = r.unitId_;
    Publish("ad.load", kNetworkA, load.kind, extra);
    if (ok)
      r.onAdLoaded.Raise();
    else
      r.onAdFailedToLoad.Raise(failed);
  }
}

void AdService::StartPlacementLoad(const std::string& id, AdNetworkB::Placement& p) {
  p.loading = true;
  p.loadDue = Now() + settings_.loadSeconds;
  Publish("ad.request", kNetworkB, p.kind, {{"placement", id}});
}

void AdService::BeginShow(Showing showing, const std::string& unitOrPlacement) {
  const bool b = showing.network == kNetworkB;
  // Has to precede the move below, which empties the fields read here.
  Publish("ad.show", showing.network, showing.kind, {{b ? "placement" : "unit", unitOrPlacement}});
  showing_ = std::move(showing);
}

void AdService::PreUpdate() {
  const double now = Now();
  // networkA loads, in request order; a listener may request again, which
  // appends, so take the due ones out first.
  std::vector<PendingLoad> due;
  // A load requested by a listener during this pass waits for a later PreUpdate, even when
  // loadSeconds is 0.
  std::erase_if(pending_, [&](const PendingLoad& l) {
    if (l.due > now) return false;
    due.push_back(l);
    return true;
  });
  for (const PendingLoad& l : due) Complete(l);

  // networkB keeps its placements filled by itself while started.
  if (!b_->initialized_) return;
  for (auto& [id, p] : b_->placements_) {
    // True for every idle, empty placement while any networkB ad is up, not just the one on show,
    // so new loads wait until it ends. A load already running still finishes in the branch below.
    const bool onShow = showing_ && showing_->network == kNetworkB && !p.ready && !p.loading;
    if (p.loading && p.loadDue <= now) {
      p.loading = false;
      p.ready = Fills(kNetworkB, p.kind);
      nlohmann::json extra = {{"placement", id}, {"ok", p.ready}};
      if (!p.ready) extra["message"] = kNoFill;
      Publish("ad.load", kNetworkB, p.kind, extra);
    } else if (!p.ready && !p.loading && !onShow && Fills(kNetworkB, p.kind)) {
      StartPlacementLoad(id, p);
    }
  }
}

// Rewarded videos are passed to Finish, and Finish passes other kinds back here; each tests for
// the opposite kind, so the two cannot call each other endlessly.
bool AdService::Close() {
  if (!showing_) return false;
  if (showing_->kind == AdKind::Rewarded) return Finish(AdFinish::Skipped);
  Showing s = std::move(*showing_);
  // The slot is emptied before events and callbacks run, so a listener can show the next ad
  // straight away. The moved-out copy keeps the callback and the interstitial pointer usable.
  showing_.reset();
  Publish("ad.close", s.network, s.kind);
  if (s.interstitial) s.interstitial->onAdClosed.Raise();
  if (s.onResult) s.onResult(AdShowResult::Finished);  // an interstitial watched to its close
  return true;
}

bool AdService::Finish(AdFinish how) {
  if (!showing_) return false;
  // For an interstitial, Completed acts as Close, while Skipped and Failed return false and leave
  // it on show.
  if (showing_->kind != AdKind::Rewarded) return how == AdFinish::Completed ? Close() : false;
  Showing s = std::move(*showing_);
  showing_.reset();
  static const char* kResult[] = {"completed", "skipped", "failed"};
  // Indexed by the enum's value, so the table must keep the order of AdFinish: Completed is 0,
  // Skipped 1, Failed 2.
  const char* result = kResult[int(how)];
  if (s.network == kNetworkA) {
    AdRewardedVideo& r = *a_->rewarded_;
    if (how == AdFinish::Completed) {
      Publish(
          "ad.reward", s.network, s.kind,
          {{"result", result}, {"amount", settings_.rewardAmount}, {"type", settings_.rewardType}});
      // The reward is raised before onAdClosed, so a listener to the close already knows whether
      // one was earned.
      r.onAdRewarded.Raise(AdReward{settings_.rewardType, settings_.rewardAmount});
    } else {
      Publish("ad.reward", s.network, s.kind, {{"result", result}});
    }
    Publish("ad.close", s.network, s.kind, {{"result", result}});
    r.onAdClosed.Raise();
  } else {
    Publish("ad.reward", s.network, s.kind, {{"result", result}});
    Publish("ad.close", s.network, s.kind, {{"result", result}});
    AdShowResult shown = how == AdFinish::Completed ? AdShowResult::Finished
                         : how == AdFinish::Skipped ? AdShowResult::Skipped
                                                    : AdShowResult::Failed;
    if (s.onResult) s.onResult(shown);
  }
  return true;
}

// Banners are looked up in networkA's own views, as they never occupy showing_; the other kinds
// are matched against that slot.
bool AdService::Shown(std::string_view network, AdKind kind) const {
  if (kind == AdKind::Banner || kind == AdKind::LargeBanner) {
    if (network != kNetworkA) return false;
    return std::any_of(a_->banners_.begin(), a_->banners_.end(),
                       [kind](const auto& b) { return b->kind() == kind && b->shown(); });
  }
  return showing_ && showing_->network == network && showing_->kind == kind;
}

// For networkB, one ready placement of the kind is enough.
bool AdService::Loaded(std::string_view network, AdKind kind) const {
  if (network == kNetworkB) {
    return std::any_of(b_->placements_.begin(), b_->placements_.end(),
                       [kind](const auto& p) { return p.second.kind == kind && p.second.ready; });
  }
  if (network != kNetworkA) return false;
  switch (kind) {
    case AdKind::Banner:
    case AdKind::LargeBanner:
      return std::any_of(a_->banners_.begin(), a_->banners_.end(),
                         [kind](const auto& b) { return b->kind() == kind && b->loaded(); });
    case AdKind::Interstitial:
      return std::any_of(a_->interstitials_.begin(), a_->interstitials_.end(),
                         [](const auto& i) { return i->IsLoaded(); });
    case AdKind::Rewarded:
      return a_->rewarded_->IsLoaded();
  }
  return false;
}

void RegisterAdServiceInstaller() {
  static bool done = false;
  if (done) return;
  done = true;
  Host::RegisterInstaller([](Host& host) {
    Engine& engine = host.engine();
    // An engine that already has an AdService keeps it, along with its settings; otherwise one is
    // added with the defaults.
    if (!engine.GetModule<AdService>()) engine.AddModule(std::make_unique<AdService>(engine));
  });
}

}  // namespace cm
