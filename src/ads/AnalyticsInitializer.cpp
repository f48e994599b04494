#include "ads/AnalyticsInitializer.h"

#include "platform/log.h"
#include "services/push_analytics.h"

namespace cm {

void AnalyticsInitializer::Start() {
  ServicesModule* services = ServicesModule::Current();
  if (!services) {
    log::Warn("analytics: no services module installed; analytics not started");
    return;
  }
  ANALYTICS_API_KEY = AnalyticsService::ConfiguredKey(services->servicesSection());
  if (ANALYTICS_API_KEY.empty()) {
    log::Warn(
        "analytics: no API key configured (CM_ANALYTICS_API_KEY or project.json "
        "services.analyticsApiKey); analytics not started");
    return;
  }
  if (!AnalyticsService::IsWellFormedKey(ANALYTICS_API_KEY)) {
    // The length only: the value stays out of the log.
    log::Warnf(
        "analytics: the configured API key is not 20 upper-case letters and digits ({} "
        "characters); analytics not started",
        ANALYTICS_API_KEY.size());
    ANALYTICS_API_KEY.clear();
    return;
  }
  services->analytics()
      .NewBuilder()
      .WithCrashReporting(true)
      .WithLogEnabled(true)
      .WithLogLevel(AnalyticsLogLevel::Verbose)
      .WithMessagingEnabled(true)
      .Start(ANALYTICS_API_KEY);
}

}  // namespace cm
