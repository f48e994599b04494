/*
 * A timed coroutine and a per-frame key check each destroy the object, and whichever comes first
 * ends it.
 */
#include "combat/DestroyEffect.h"

#include "platform/input.h"

namespace cm {

Routine DestroyEffect::RemoveLater() {
  co_await WaitForSeconds(2);
  Destroy(gameObject());
}

void DestroyEffect::Update() {
  if (Input::GetKeyDown("z") || Input::GetKeyDown("x") || Input::GetKeyDown("c"))
    Destroy(gameObject());
}

}  // namespace cm
