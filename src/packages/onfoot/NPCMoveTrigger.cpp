/*
 * Sends followers on when the player or one of them enters the volume. OnTriggerEnter picks the
 * members, SendOn lets each through once, and TurnThenSend turns the member, waits, then gives the
 * move order through the registry's hooks.
 */
#include "packages/onfoot/NPCMoveTrigger.h"

#include "packages/onfoot/NPCRegistry.h"
#include "platform/log.h"

namespace cm {

Vector3 NPCMoveTrigger::Destination() {
  Transform* t = movePosition.get();
  return (t ? t : transform())->position();
}

void NPCMoveTrigger::OnTriggerEnter(Collider* other) {
  NPCRegistry* registry = FindObjectOfType<NPCRegistry>();
  if (!other || !registry) return;
  std::vector<Component*> followers = registry->Followers();
  if (other->CompareTag("Player")) {
    for (Component* f : followers) SendOn(f);
    return;
  }
  // A follower's own collider (its body, or a part below it).
  for (Component* f : followers)
    if (other->transform()->IsChildOf(f->transform())) SendOn(f);
}

void NPCMoveTrigger::SendOn(Component* member) {
  for (const Ref<Component>& s : sent_)
    if (s.get() == member) return;
  // Recorded before the routine starts, so entering again during the turn does not start a second
  // one.
  sent_.emplace_back(member);
  ++sentCount;
  log::Infof("move trigger '{}' sends '{}' on", gameObject()->Path(), member->gameObject()->Path());
  // The destination is fixed here; moving the marker during the turn does not change it.
  StartCoroutine(TurnThenSend(Ref<Component>(member), Destination()));
}

Routine NPCMoveTrigger::TurnThenSend(Ref<Component> member, Vector3 destination) {
  const auto& hooks = NPCRegistry::hooks;
  // Without a turn hook, or with turnSeconds at 0, the move order goes out without a wait.
  if (hooks.turnTowards && turnSeconds > 0) {
    hooks.turnTowards(*member, destination, turnSeconds);
    co_await WaitForSeconds(turnSeconds);
    if (!member) co_return;  // died meanwhile
  }
  // Sending cancels a turn still running, so it comes after the turn.
  if (hooks.goToPosition) hooks.goToPosition(*member, destination, true);
  if (hooks.markFollowed) hooks.markFollowed(*member);
}

}  // namespace cm
