#pragma once
// PushNotificationHandler: starts the push-notification service when its
// scene starts. Start-up calls, in order: log level (most detailed, no
// on-screen alerts), begin with Push_App_Id, opened-notification handler,
// settings (no automatic permission prompt, launch addresses not opened
// inside the app), end, in-focus display as an ordinary notification.
#include <string>

#include "platform/engine.h"
#include "services/push_analytics.h"

namespace cm {

class PushNotificationHandler : public Component {
  CM_COMPONENT(PushNotificationHandler, Component)

 public:
  std::string Push_App_Id;  // the game's application id at the push service

  void Start() override;
  // Called by the service for a notification the player opened; the game
  // takes no action on it.
  void HandleNotificationOpened(const PushOpenedResult& result);

  static void Reflect(Reflector<PushNotificationHandler>& r) { r.CM_FIELD(Push_App_Id); }
};

}  // namespace cm
