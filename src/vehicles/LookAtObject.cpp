/*
 * Enabling only subscribes to the player controller's event; the target changes when that event
 * fires, and each frame then turns the object towards it.
 */
#include "vehicles/LookAtObject.h"

#include "core/Game.h"
#include "core/PlayerController.h"
#include "platform/log.h"

namespace cm {

namespace {
PlayerController* Players(const LookAtObject& self) {
  Game* root = self.game();
  return root && root->controller ? root->controller->player.get() : nullptr;
}
}  // namespace

void LookAtObject::OnEnable() {
  PlayerController* players = Players(*this);
  if (!players) {
    log::Errorf("LookAtObject '{}': no player controller in the scene", gameObject()->Path());
    return;
  }
  // The listener holds a Ref and tests it on each call, because the event can fire after this
  // object is gone.
  Ref<LookAtObject> self = this;
  players->LookAtTargetSetting.AddListener([self](float) {
    if (LookAtObject* o = self.get()) o->MyEvent();
  });
}

void LookAtObject::MyEvent() {
  PlayerController* players = Players(*this);
  GameObject* active = players ? players->currentActivePlayer.get() : nullptr;
  // With no active player the target is cleared, which stops the turning.
  target = active ? active->transform() : nullptr;
}

void LookAtObject::Update() {
  if (Transform* t = target.get()) transform()->LookAt(t, Vector3::up());
}

}  // namespace cm
