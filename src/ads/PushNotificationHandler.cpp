#include "ads/PushNotificationHandler.h"

#include "platform/log.h"

namespace cm {

void PushNotificationHandler::Start() {
  ServicesModule* services = ServicesModule::Current();
  if (!services) {
    log::Warn("push: no services module installed; push notifications not started");
    return;
  }
  PushService& push = services->push();
  push.SetLogLevel(PushLogLevel::Verbose, PushDisplay::None);
  push.StartInit(Push_App_Id);
  // The handler outlives nothing: the service calls it only while this
  // component exists, so it holds a reference, not a pointer.
  push.HandleNotificationOpened(
      [self = Ref<PushNotificationHandler>(this)](const PushOpenedResult& result) {
        if (PushNotificationHandler* h = self.get()) h->HandleNotificationOpened(result);
      });
  push.Settings(/*autoPrompt=*/false, /*inAppLaunchUrl=*/false);
  push.EndInit();
  push.SetInFocusDisplaying(PushDisplay::Notification);
}

void PushNotificationHandler::HandleNotificationOpened(const PushOpenedResult&) {}

}  // namespace cm
