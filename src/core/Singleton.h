#pragma once
// Singleton creation shared by the scene-wide components:
//  1. no live instance: this component becomes the instance (a reference to
//     a destroyed component counts as absent);
//  2. another instance exists: with shouldUsePreviousObject this component's
//     object is destroyed and the older one stays; otherwise the older
//     instance's object is destroyed and this component takes its place;
//  3. with shouldDestroyOnLoad false, this component's object is marked to
//     survive scene loads.
#include "platform/engine.h"

namespace cm {

template <typename T>
void MakeSingletonOf(T* self, Ref<T>& instance, bool shouldUsePreviousObject,
                     bool shouldDestroyOnLoad) {
  T* current = instance.get();
  if (!current) {
    instance = self;
  } else if (current != self) {
    if (shouldUsePreviousObject) {
      Destroy(self->gameObject());
    } else {
      Destroy(current->gameObject());
      instance = self;
    }
  }
  if (!shouldDestroyOnLoad) DontDestroyOnLoad(self->gameObject());
}

}  // namespace cm
