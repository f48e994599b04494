#pragma once
// Race progress as trace events ("race.checkpoint", "race.lap",
// "race.wrong_way"), named by the racer's object path, for the player's
// bike and the opponents alike.
#include <utility>

#include "platform/engine.h"

namespace cm {

inline void PublishRace(const char* kind, const GameObject& racer, nlohmann::json data) {
  data["object"] = racer.Path();
  if (Engine* e = Engine::Current()) e->events().Publish(kind, std::move(data));
}

}  // namespace cm
