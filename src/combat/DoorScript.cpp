/*
 * Moves a door's animator in response to trigger contacts. A Flesh collider sets the door's
 * parameter directly, while for the player the door's tag is looked up in the lock table and the
 * level view's permission decides between a hint and the shared open button. Leaving closes the
 * door for both.
 */
#include "combat/DoorScript.h"

#include "core/Game.h"
#include "platform/log.h"

namespace cm {

namespace {

struct DoorLock {
  const char* tag;
  bool LevelView::*permission;
  const char* message;
};

// The first entry whose tag matches decides; a door with a tag not listed here gives the player
// neither button nor hint.
constexpr DoorLock kLocks[] = {
    {"maindoor", &LevelView::isOpenPermissionMainDoor, "Cannot open, find the key and try again"},
    {"roomdoor1", &LevelView::isOpenPermissionRoom1,
     "Can't open this room, you don't have the key"},
    {"roomdoor2", &LevelView::isOpenPermissionRoom2, "Cannot open, find the key and try again"},
    {"roomdoor3", &LevelView::isOpenPermissionRoom3, "Cannot open, find the key and try again"},
};

}  // namespace

void DoorScript::OnTriggerEnter(Collider* other) {
  if (!other) return;
  Animator* door = anim.get();
  if (other->CompareTag("Flesh")) {
    if (door) door->SetBool("OpenDoor", true);
    return;
  }
  if (!other->CompareTag("Player") || !door) return;
  Game* g = game();
  if (!g) return;
  LevelView* level = g->model->level->CurrentLevelInfo.get();
  if (!level) return;
  const std::string& tag = door->gameObject()->tag();
  for (const DoorLock& lock : kLocks) {
    if (tag != lock.tag) continue;
    if (!(level->*lock.permission)) {
      g->controller->hint->ShowHintBox(lock.message, 4);
      return;
    }
    GeneralModel& general = *g->model->general;
    // The button is shared between doors, so the general model has to name this one before the
    // button appears.
    general.DoorAnim = door;
    if (Button* open = general.OpenButton.get()) open->gameObject()->SetActive(true);
    return;
  }
}

void DoorScript::OnTriggerExit(Collider* other) {
  if (!other) return;
  Animator* door = anim.get();
  if (other->CompareTag("Flesh")) {
    if (door) door->SetBool("OpenDoor", false);
    return;
  }
  if (!other->CompareTag("Player")) return;
  // Closing asks for no permission and comes before the game lookup, so the door shuts even
  // without a game.
  if (door) door->SetBool("OpenDoor", false);
  Game* g = game();
  if (!g) return;
  if (Button* open = g->model->general->OpenButton.get())
    if (open->gameObject()->activeSelf()) open->gameObject()->SetActive(false);
}

}  // namespace cm
