#pragma once
// Headless push-notification and analytics services.
//
// They stand in for the two device SDKs: each records the start-up calls it
// receives, in order, as "push.call" / "analytics.call" trace events
// {"call", ...arguments}, and starts at most once per run (a second start is
// logged and ignored, as the SDKs ignore a repeated initialisation).
//
// The analytics key is a deployment setting with no built-in value. It is
// read, in this order, from the environment variable CM_ANALYTICS_API_KEY
// or from the "analyticsApiKey" member of project.json's "services"
// section. The key itself never reaches the log or the trace: only whether
// one was given and whether it has the expected form.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/reflect.h"

namespace cm {

CM_ENUM(PushLogLevel, int32_t, None = 0, Fatal, Error, Warn, Info, Debug, Verbose)
CM_ENUM(PushDisplay, int32_t, None = 0, InAppAlert, Notification)
CM_ENUM(AnalyticsLogLevel, int32_t, Error = 0, Warning, Info, Debug, Verbose)

// What the push service hands to the opened-notification handler.
struct PushOpenedResult {
  std::string notificationId;
  std::string launchAddress;
};

class PushService {
 public:
  using OpenedHandler = std::function<void(const PushOpenedResult&)>;
  explicit PushService(EventBus& events) : events_(events) {}

  void SetLogLevel(PushLogLevel logLevel, PushDisplay alertLevel);
  void StartInit(const std::string& appId);
  void HandleNotificationOpened(OpenedHandler handler);
  void Settings(bool autoPrompt, bool inAppLaunchUrl);
  void EndInit();
  void SetInFocusDisplaying(PushDisplay display);

  // Delivers an opened notification to the registered handler (tests, runner).
  void SimulateOpened(const PushOpenedResult& result);

  bool started() const { return started_; }
  const std::vector<std::string>& calls() const { return calls_; }

 private:
  void record(const std::string& call, Json args = Json::object());
  EventBus& events_;
  std::vector<std::string> calls_;
  OpenedHandler opened_;
  bool initialising_ = false;
  bool started_ = false;
  bool ignoring_ = false;  // a repeated initialisation, dropped until its end
};

class AnalyticsService {
 public:
  explicit AnalyticsService(EventBus& events) : events_(events) {}

  // The start-up builder: options are set on it, then Start() hands the key over.
  class Builder {
   public:
    Builder& WithCrashReporting(bool enabled);
    Builder& WithLogEnabled(bool enabled);
    Builder& WithLogLevel(AnalyticsLogLevel level);
    Builder& WithMessagingEnabled(bool enabled);
    void Start(const std::string& apiKey);

   private:
    friend class AnalyticsService;
    explicit Builder(AnalyticsService& service) : service_(service) {}
    AnalyticsService& service_;
  };

  Builder NewBuilder();

  bool started() const { return started_; }
  const std::vector<std::string>& calls() const { return calls_; }

  // The deployment's key (environment first, then project.json's "services"
  // section given here as `servicesSection`); empty when none is configured.
  static std::string ConfiguredKey(const Json* servicesSection);

 private:
  void record(const std::string& call, Json args = Json::object());
  EventBus& events_;
  std::vector<std::string> calls_;
  bool started_ = false;
};

// Holds both services of one engine. Hosts get one through the installer of
// RegisterServiceTypes() (with project.json's "services" section); tests add it.
class ServicesModule final : public EngineModule {
 public:
  explicit ServicesModule(Engine& engine, Json servicesSection = nullptr)
      : push_(engine.events()), analytics_(engine.events()), section_(std::move(servicesSection)) {}

  PushService& push() { return push_; }
  AnalyticsService& analytics() { return analytics_; }
  const Json* servicesSection() const { return section_.is_null() ? nullptr : &section_; }

  static ServicesModule* Current();

 private:
  PushService push_;
  AnalyticsService analytics_;
  Json section_;
};

}  // namespace cm
