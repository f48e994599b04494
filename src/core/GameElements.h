#pragma once
// The common base of every gameplay component: it reaches the scene root
// through `game`.
#include "platform/engine.h"

namespace cm {

class Game;

class GameElements : public Component {
  CM_ABSTRACT_COMPONENT(GameElements, Component)
 public:
  // The Game component of the loaded scene: the first Game on an active
  // object. Behaves exactly like a fresh search on every read; the result is
  // kept only until the engine's hierarchy changes.
  Game* game() const;

 private:
  CachedFind<Game> game_;
};

}  // namespace cm
