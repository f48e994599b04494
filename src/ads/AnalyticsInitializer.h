#pragma once
// AnalyticsInitializer: starts the analytics service when its scene starts:
// the start-up builder with crash reporting, logging, the most detailed log
// level and messaging, in that order, then start with the key.
//
// The key is a deployment secret with no built-in value and no scene field:
// it comes from AnalyticsService::ConfiguredKey() (the CM_ANALYTICS_API_KEY
// environment variable, or project.json "services"."analyticsApiKey"). It is
// never logged, traced or reflected. Any configured key is passed on; with
// none configured the service is not started and one warning says so.
#include <string>

#include "platform/engine.h"

namespace cm {

class AnalyticsInitializer : public Component {
  CM_COMPONENT(AnalyticsInitializer, Component)

 public:
  void Start() override;

  static void Reflect(Reflector<AnalyticsInitializer>&) {}

 private:
  // Filled at start from the deployment's configuration; kept out of the
  // reflected fields so neither scene files nor traces ever hold it.
  std::string ANALYTICS_API_KEY;
};

}  // namespace cm
