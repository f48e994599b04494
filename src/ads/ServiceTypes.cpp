/*
 * Registers the ad configuration, push and analytics types and queues an installer that gives a
 * host's engine its HTTP and services modules.
 */
#include "ads/ServiceTypes.h"

#include <memory>

#include "ads/AdNetwork.h"
#include "ads/AnalyticsInitializer.h"
#include "ads/ConfigurationHandler.h"
#include "ads/PushNotificationHandler.h"
#include "ads/RootObject.h"
#include "platform/content.h"
#include "platform/host.h"
#include "services/http.h"
#include "services/push_analytics.h"

namespace cm {

void RegisterServiceTypes() {
  // A repeat call stops at this flag, so the installer is not queued twice.
  static bool done = false;
  if (done) return;
  done = true;
  Register<AdNetwork>();
  Register<AndroidAds>();
  Register<IOSAd>();
  Register<RootObject>();
  Register<ConfigurationHandler>();
  Register<PushNotificationHandler>();
  Register<AnalyticsInitializer>();
  Host::RegisterInstaller([](Host& host) {
    Engine& engine = host.engine();
    // A module the engine already has is kept; the one built here is just the default.
    if (!engine.GetModule<HttpModule>()) engine.AddModule(std::make_unique<HttpModule>(engine));
    if (!engine.GetModule<ServicesModule>()) {
      const Json* section = host.content().ProjectSection("services");
      engine.AddModule(std::make_unique<ServicesModule>(engine, section ? *section : Json()));
    }
  });
}

}  // namespace cm
