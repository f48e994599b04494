#include "ads/ConfigurationHandler.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "ads/AdNetwork.h"
#include "core/AdCalls.h"
#include "platform/log.h"
#include "services/http.h"

namespace cm {

namespace {

Component* FindLive(std::string_view typeName) {
  const TypeInfo* type = TypeRegistry::Global().Find(typeName);
  Engine* engine = Engine::Current();
  if (!type || !engine) return nullptr;
  return engine->FindObjectOfType(*type);
}

// The live ad manager, reached by its reflected fields and operations.
class AdManager {
 public:
  AdManager() : c_(FindLive(AdCalls::managerType)) {}
  explicit operator bool() const { return c_ != nullptr; }

  Json Read(std::string_view field) const {
    const TypeInfo* declaring = nullptr;
    const FieldInfo* f = c_ ? c_->GetType().FindField(field, &declaring) : nullptr;
    if (!f || !declaring || !declaring->cast) {
      log::Warnf("ad configuration: the ad manager has no field {}", field);
      return nullptr;
    }
    return f->write(declaring->cast(c_));
  }

  void Set(std::string_view field, const Json& value) const {
    const TypeInfo* declaring = nullptr;
    const FieldInfo* f = c_ ? c_->GetType().FindField(field, &declaring) : nullptr;
    if (!f || !f->read || !declaring || !declaring->cast) {
      log::Warnf("ad configuration: the ad manager has no settable field {}", field);
      return;
    }
    PlainValueReader writer("ad configuration: ad manager field " + std::string(field));
    f->read(declaring->cast(c_), value, writer);
  }

  // Copies the manager's own field `from` into `to`.
  void Restore(std::string_view to, std::string_view from) const {
    Json value = Read(from);
    if (!value.is_null()) Set(to, value);
  }

  // Runs an operation of the manager. Its exceptions pass through: the
  // callers decide whether they mean "fall back to the defaults".
  void Call(std::string_view method) const {
    if (!c_) throw std::runtime_error("no ad manager");
    const MethodInfo* m = c_->GetType().FindMethod(method);
    if (!m || !m->call || m->arg != ArgKind::None) {
      log::Infof("ad call skipped: {}() (the ad manager has no such operation)", method);
      return;
    }
    m->call(c_, MethodArg{});
  }

 private:
  Component* c_;
};

// The body as one log line: control characters are written as escapes so an
// answer cannot forge further lines in the log.
std::string OneLine(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    } else {
      out.push_back(char(c));
    }
  }
  return out;
}

long Milliseconds(float seconds) { return std::max(1L, long(seconds * 1000.f)); }

}  // namespace

void ConfigurationHandler::Start() { settingDefaultData(); }

void ConfigurationHandler::settingDefaultData() {
  AdManager manager;
  if (!manager) {
    log::Warn("ad configuration: no ad manager is alive; defaults not applied");
    return;
  }
  manager.Restore("admobAppID", "default_admobAppID");
  manager.Restore("LargeBannerAdID", "default_LargeBannerAdID");
  manager.Restore("BannerAdID", "default_BannerAdID");
  manager.Restore("InterstitialAdID", "default_InterstitialAdID");
  manager.Restore("RewardedAdID", "default_RewardedAdID");
  manager.Restore("VidoraGameId", "default_VidoraGameId");
  manager.Restore("RewardedPlacementId", "default_RewardedPlacementId");
  manager.Restore("InterstitialPlacementId", "default_InterstitialPlacementId");
  manager.Restore("is_ads", "default_is_ads");
  try {
    manager.Call("InitializeAdNetwork");
    loadAdsOrThrow();
  } catch (const std::exception& e) {
    // The defaults are the last resort: there is nothing further to fall back to.
    log::Errorf("ad configuration: starting the ad networks with the defaults failed: {}",
                e.what());
  }
}

void ConfigurationHandler::InitializeServerData() {
  if (url.empty()) {
    // A build without a configuration service: the defaults applied at start
    // stay, and the networks are not started a second time.
    log::Info("ad configuration: no configuration service address is set; the defaults stay");
    URL.clear();
    return;
  }
  URL = url + "mobile_app_id=" + Http::EncodeQueryValue(appId) +
        "&platform_id=" + Http::EncodeQueryValue(Android_PlatformId);
  StartCoroutine(processingAdNetworkData());
}

Routine ConfigurationHandler::processingAdNetworkData() {
  HttpRequestOptions options;
  options.url = URL;
  options.headers = {{"Content-Type", "application/json"}};
  options.connectTimeoutMs = Milliseconds(connectTimeoutSeconds);
  options.totalTimeoutMs = Milliseconds(requestTimeoutSeconds);
  options.maxBodyBytes = size_t(std::max<int32_t>(0, maxResponseBytes));
  std::shared_ptr<HttpRequest> request = Http::Get(std::move(options));
  // The handle stays alive in this frame; the condition only borrows it
  // (a capture by value inside the awaited expression is not safe with
  // every compiler's coroutine support).
  HttpRequest* pending = request.get();
  co_await WaitUntil([pending] { return pending->isDone(); });
  if (!request->error().empty()) {
    log::Warnf("ad configuration: no answer from the configuration service ({}); defaults applied",
               request->error());
    settingDefaultData();
    co_return;
  }
  // Any status: an error page is handled like any other answer.
  JSONstring = request->body();
  DisplayData();
}

void ConfigurationHandler::DisplayData() {
  if (JSONstring.empty()) {
    log::Info("ad configuration: empty answer; defaults applied");
    settingDefaultData();
    return;
  }
  try {
    if (!isFirebase) {
      std::string why;
      if (!copyServerData(why)) throw std::runtime_error(why);
    }
    AdManager().Call("InitializeAdNetwork");
    loadAdsOrThrow();
  } catch (const std::exception& e) {
    log::Warnf("ad configuration: answer not applied ({}); defaults applied", e.what());
    settingDefaultData();
  }
}

void ConfigurationHandler::CustomServerData() {
  try {
    std::string why;
    if (!copyServerData(why))
      log::Warnf("ad configuration: answer not usable ({}); nothing applied", why);
  } catch (const std::exception& e) {
    log::Errorf("ad configuration: applying the answer failed: {}", e.what());
  }
}

bool ConfigurationHandler::copyServerData(std::string& why) {
  AdNetwork record;
  bool parsed = ParseAdNetwork(JSONstring, record, why);
  log::Info("#rs_Custom Json Data : " + OneLine(JSONstring));
  if (!parsed) return false;
  AdManager manager;
  if (!manager) throw std::runtime_error("no ad manager");
  // Copied as received, empty values included; the record has no large
  // banner id, so the large banner keeps the default one.
  manager.Set("admobAppID", record.admob_app_id);
  manager.Restore("LargeBannerAdID", "default_LargeBannerAdID");
  manager.Set("BannerAdID", record.admob_banner_id);
  manager.Set("InterstitialAdID", record.admob_interstitial_id);
  manager.Set("RewardedAdID", record.admob_reward_id);
  manager.Set("VidoraGameId", record.vidora_app_id);
  manager.Set("RewardedPlacementId", record.vidora_reward_id);
  manager.Set("InterstitialPlacementId", record.vidora_interstitial_id);
  manager.Set("is_ads", record.is_ads);
  loadAdsOrThrow();
  return true;
}

void ConfigurationHandler::LoadAds() {
  try {
    loadAdsOrThrow();
  } catch (const std::exception& e) {
    log::Errorf("ad configuration: loading ads failed: {}", e.what());
  }
}

void ConfigurationHandler::loadAdsOrThrow() {
  AdManager manager;
  manager.Call("LoadAds");
  manager.Call("showAdmobBannerAd");
  Component* overlay = FindLive(loadingOverlayType);
  const MethodInfo* open =
      overlay ? overlay->GetType().FindMethod("createCustomLoadingPanel") : nullptr;
  if (!open || !open->call) {
    log::Infof("ad configuration: no {} in the scene; loading overlay skipped", loadingOverlayType);
    return;
  }
  MethodArg arg;
  arg.kind = open->arg;
  arg.intValue = kOverlaySeconds;
  arg.floatValue = float(kOverlaySeconds);
  open->call(overlay, arg);
}

}  // namespace cm
