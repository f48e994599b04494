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
  // Any configured key is passed on as it is: judging its form is the
  // service's business, and a key of a form this build does not know may
  // well be valid for the deployment.
  ANALYTICS_API_KEY = AnalyticsService::ConfiguredKey(services->servicesSection());
  if (ANALYTICS_API_KEY.empty()) {
    log::Warn(
        "analytics: no API key configured (CM_ANALYTICS_API_KEY or project.json "
        "services.analyticsApiKey); analytics not started");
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
