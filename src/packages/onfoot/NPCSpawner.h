#pragma once
// The enemy spawner: copies of an enemy template at its spawn points, in
// waves. Each wave places up to `waveSize` enemies (never more than
// `maxActive` alive), the next wave follows `waveDelaySeconds` after the
// last enemy of the previous one died, until `waveCount` waves (0: no end).
// A hunting spawner's enemies run at the player wherever he is.
//
// A copy is made while the template is switched off, so that the game's
// hook (hooks.onSpawned) can hand it the spawner's settings before the copy
// wakes; the hook then places it (it is the game's enemy component that
// knows how).
#include <cstdint>
#include <functional>
#include <vector>

#include "packages/onfoot/WaypointGroup.h"
#include "platform/engine.h"

namespace cm {

class NPCSpawner : public Component {
  CM_COMPONENT(NPCSpawner, Component)
 public:
  struct GameHooks {
    // Before the copy is switched on / right after.
    std::function<void(GameObject& npc, NPCSpawner& spawner)> beforeWake;
    std::function<void(GameObject& npc, NPCSpawner& spawner, const Vector3& goTo)> onSpawned;
  };
  static inline GameHooks hooks;

  // --- scene data
  Ref<GameObject> npcTemplate;
  std::vector<Ref<Transform>> spawnPoints;  // empty: this object's position
  int32_t waveSize = 3;
  int32_t waveCount = 1;  // 0: waves never end
  int32_t maxActive = 6;
  float waveDelaySeconds = 5;
  float spawnIntervalSeconds = 0.5f;  // between two enemies of a wave
  bool huntPlayer = false;
  bool standWatch = false;
  bool walkOnPatrol = true;
  Ref<WaypointGroup> waypointGroup;
  int32_t firstWaypoint = 1;
  Ref<Transform> goToPosition;  // where the new enemies are sent; none: their spawn point
  bool spawnOnStart = true;

  // --- run-time state
  std::vector<Ref<GameObject>> spawned;  // alive copies
  int32_t wavesDone = 0;
  int32_t totalSpawned = 0;

  void Start() override;
  void StartWaves();
  GameObject* SpawnOne();

  static void Reflect(Reflector<NPCSpawner>& r) {
    r.CM_FIELD(npcTemplate)
        .CM_FIELD(spawnPoints)
        .CM_FIELD(waveSize)
        .CM_FIELD(waveCount, "0: no end")
        .CM_FIELD(maxActive)
        .CM_FIELD(waveDelaySeconds, "seconds")
        .CM_FIELD(spawnIntervalSeconds, "seconds")
        .CM_FIELD(huntPlayer)
        .CM_FIELD(standWatch)
        .CM_FIELD(walkOnPatrol)
        .CM_FIELD(waypointGroup)
        .CM_FIELD(firstWaypoint)
        .CM_FIELD(goToPosition)
        .CM_FIELD(spawnOnStart)
        .property("totalSpawned", [](const NPCSpawner& s) { return s.totalSpawned; })
        .property("wavesDone", [](const NPCSpawner& s) { return s.wavesDone; })
        .CM_METHOD(StartWaves);
  }

 private:
  Routine Waves();
  int32_t Alive();
  int32_t nextPoint_ = 0;
};

}  // namespace cm
