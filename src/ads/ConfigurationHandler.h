#pragma once
// ConfigurationHandler: decides which ad identifiers the ad manager uses.
//
// At start it applies the ad manager's built-in defaults, starts both ad
// networks and makes the first loads. InitializeServerData() (wired in the
// scene, never called at start) fetches the identifiers from the maker's
// configuration service instead:
//
//   0. no service address (`url` empty): nothing happens, the defaults stay
//   1. URL = url + "mobile_app_id=" + appId + "&platform_id=" + Android_PlatformId
//      (both values percent-encoded, so an id can never change the address)
//   2. GET URL with "Content-Type: application/json", awaited frame by frame
//   3. no answer (refused, timed out, too large)   -> defaults
//      an answer of any HTTP status                -> JSONstring = body; DisplayData()
//   4. DisplayData: empty body -> defaults; otherwise copy the ids (unless
//      isFirebase), start the networks, load; any failure -> defaults. A
//      body with none of the record's keys ({} or {"error": ...}) is no
//      record: defaults, with a warning. Keys that are missing from a record
//      are applied as empty, 0 or false.
//
// The ad manager is reached by its registered type name (AdCalls::managerType)
// and its reflected fields and operations, so this file does not depend on
// its header. Nothing is cached: every run starts from the defaults.
#include <string>
#include <string_view>

#include "platform/engine.h"

namespace cm {

class ConfigurationHandler : public Component {
  CM_COMPONENT(ConfigurationHandler, Component)

 public:
  // --- settings (scene data) -------------------------------------------------
  // Base of the request address: the configuration service's resource
  // "adNetwork" followed by "?". The deployment's scene sets the real
  // address; empty means the build has no configuration service.
  std::string url = "https://config.citymissions.invalid/api/adNetwork?";
  std::string Android_PlatformId = "1";  // platform id sent with the request
  std::string iOS_PlatformId = "2";      // the other platform's id (not sent)
  std::string appId;                     // the game's id at the configuration service
  bool isFirebase = false;               // true: a received record is not applied
  bool isDeveloperMode = false;          // read by no operation
  float connectTimeoutSeconds = 5;       // seconds to reach the service
  float requestTimeoutSeconds = 10;      // seconds for the whole request
  int32_t maxResponseBytes = 64 * 1024;  // a longer answer counts as no answer

  // --- run-time state ---------------------------------------------------------
  std::string URL;         // the full request address of the last InitializeServerData()
  std::string JSONstring;  // the body of the last answer

  // Registered type name and operation of the loading overlay that LoadAds() opens.
  static inline std::string loadingOverlayType = "CustomLoading";
  static constexpr int kOverlaySeconds = 4;  // seconds the overlay (with large banner) stays

  void Start() override;

  // Defaults into the ad manager, start the networks, LoadAds().
  void settingDefaultData();
  // Builds URL and starts processingAdNetworkData().
  void InitializeServerData();
  // The fetch, awaited frame by frame.
  Routine processingAdNetworkData();
  // Applies JSONstring, or falls back to the defaults.
  void DisplayData();
  // Copies a parsed record into the ad manager, then LoadAds(). A body that
  // does not parse is logged and leaves the manager unchanged.
  void CustomServerData();
  // First interstitial and rewarded loads, the first banner, the overlay.
  void LoadAds();

  // The answer body as it is logged: one line, escapes for control
  // characters, separators and bytes that are not UTF-8, at most the first
  // kLoggedBodyBytes with the full length after.
  static constexpr size_t kLoggedBodyBytes = 1024;
  static std::string LogText(std::string_view text);

  static void Reflect(Reflector<ConfigurationHandler>& r) {
    r.CM_FIELD(url)
        .CM_FIELD(Android_PlatformId)
        .CM_FIELD(iOS_PlatformId)
        .CM_FIELD(appId)
        .CM_FIELD(isFirebase)
        .CM_FIELD(isDeveloperMode)
        .CM_FIELD(connectTimeoutSeconds, "seconds")
        .CM_FIELD(requestTimeoutSeconds, "seconds")
        .CM_FIELD(maxResponseBytes, "bytes")
        .property("URL", [](const Self& s) { return s.URL; })
        .property("JSONstring", [](const Self& s) { return s.JSONstring; })
        .CM_METHOD(settingDefaultData)
        .CM_METHOD(InitializeServerData)
        .CM_METHOD(processingAdNetworkData)
        .CM_METHOD(DisplayData)
        .CM_METHOD(CustomServerData)
        .CM_METHOD(LoadAds);
  }

 private:
  // Copies the record and loads; false (with `why`) when the body does not
  // parse. Exceptions from the ad manager pass through to the caller.
  bool copyServerData(std::string& why);
  void loadAdsOrThrow();
};

}  // namespace cm
