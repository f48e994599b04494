/*
 * Records the start-up calls of the push and analytics services and publishes each accepted one as
 * a trace event. Push expects StartInit, then the handler and settings, then EndInit and
 * SetInFocusDisplaying; its flags decide which calls count, and a repeated StartInit has the rest
 * of its sequence dropped. Analytics builders hold a reference to their service and share its
 * started_ flag, so once one has started it, the option calls of all of them do nothing.
 */
#include "services/push_analytics.h"

#include <cstdlib>

#include "platform/log.h"

namespace cm {

// --- push ----------------------------------------------------------------------

void PushService::record(const std::string& call, Json args) {
  calls_.push_back(call);
  // Written into the by-value copy of the arguments; an argument named "call" would be replaced.
  args["call"] = call;
  events_.Publish("push.call", std::move(args));
}

void PushService::SetLogLevel(PushLogLevel logLevel, PushDisplay alertLevel) {
  if (started_) return;
  record("SetLogLevel", {{"logLevel", EnumName(logLevel)}, {"visualLevel", EnumName(alertLevel)}});
}

void PushService::StartInit(const std::string& appId) {
  // Testing both flags catches a repeat before EndInit as well as after it.
  if (started_ || initialising_) {
    // The device SDK initialises once per run; later attempts change nothing.
    log::Info("push: already initialised; repeated start ignored");
    ignoring_ = true;
    return;
  }
  initialising_ = true;
  // The app id is a public identifier of the game at the push service.
  record("StartInit", {{"appId", appId}});
}

void PushService::HandleNotificationOpened(OpenedHandler handler) {
  // The handler is taken only between StartInit and EndInit, so a repeated start-up cannot replace
  // the first one.
  if (ignoring_ || !initialising_) return;
  opened_ = std::move(handler);
  record("HandleNotificationOpened");
}

void PushService::Settings(bool autoPrompt, bool inAppLaunchUrl) {
  if (ignoring_ || !initialising_) return;
  record("Settings", {{"autoPrompt", autoPrompt}, {"inAppLaunchURL", inAppLaunchUrl}});
}

void PushService::EndInit() {
  if (ignoring_ || !initialising_) return;
  initialising_ = false;
  started_ = true;
  record("EndInit");
}

void PushService::SetInFocusDisplaying(PushDisplay display) {
  // The one place that clears ignoring_. Outside a repeat the call is recorded in any state, even
  // before StartInit.
  if (ignoring_) {
    ignoring_ = false;  // the repeated start-up ends with this call
    return;
  }
  record("SetInFocusDisplaying", {{"display", EnumName(display)}});
}

void PushService::SimulateOpened(const PushOpenedResult& result) {
  // Without a registered handler the notification is dropped silently.
  if (opened_) opened_(result);
}

// --- analytics -----------------------------------------------------------------

void AnalyticsService::record(const std::string& call, Json args) {
  calls_.push_back(call);
  args["call"] = call;
  events_.Publish("analytics.call", std::move(args));
}

AnalyticsService::Builder AnalyticsService::NewBuilder() {
  if (!started_) record("NewBuilder");
  // A builder is returned even after the start, so a caller's chain still works.
  return Builder(*this);
}

AnalyticsService::Builder& AnalyticsService::Builder::WithCrashReporting(bool enabled) {
  if (!service_.started_) service_.record("WithCrashReporting", {{"enabled", enabled}});
  return *this;
}

AnalyticsService::Builder& AnalyticsService::Builder::WithLogEnabled(bool enabled) {
  if (!service_.started_) service_.record("WithLogEnabled", {{"enabled", enabled}});
  return *this;
}

AnalyticsService::Builder& AnalyticsService::Builder::WithLogLevel(AnalyticsLogLevel level) {
  if (!service_.started_) service_.record("WithLogLevel", {{"level", EnumName(level)}});
  return *this;
}

AnalyticsService::Builder& AnalyticsService::Builder::WithMessagingEnabled(bool enabled) {
  if (!service_.started_) service_.record("WithMessagingEnabled", {{"enabled", enabled}});
  return *this;
}

void AnalyticsService::Builder::Start(const std::string& apiKey) {
  if (service_.started_) {
    log::Info("analytics: already started; repeated start ignored");
    return;
  }
  service_.started_ = true;
  // The key is a secret of the deployment: only its presence is traced.
  service_.record("Start", {{"keyGiven", !apiKey.empty()}});
}

std::string AnalyticsService::ConfiguredKey(const Json* servicesSection) {
  // An empty variable counts as unset and falls through to the section, where a value that is not
  // a string is skipped too.
  if (const char* env = std::getenv("CM_ANALYTICS_API_KEY"); env && *env) return env;
  if (servicesSection && servicesSection->is_object()) {
    auto it = servicesSection->find("analyticsApiKey");
    if (it != servicesSection->end() && it->is_string()) return it->get<std::string>();
  }
  return {};
}

ServicesModule* ServicesModule::Current() {
  Engine* engine = Engine::Current();
  return engine ? engine->GetModule<ServicesModule>() : nullptr;
}

}  // namespace cm
