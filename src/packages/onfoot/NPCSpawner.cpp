/*
 * Places copies of an enemy template at the spawn points from a coroutine, one at a time, holding
 * each back while too many are alive. The list `spawned` doubles as the population count: Alive
 * prunes it, and Waves polls Alive to decide when the next enemy may come and when a wave is over.
 */
#include "packages/onfoot/NPCSpawner.h"

#include <algorithm>

#include "packages/onfoot/CharacterDamage.h"
#include "platform/log.h"

namespace cm {

void NPCSpawner::Start() {
  if (spawnOnStart) StartWaves();
}

void NPCSpawner::StartWaves() {
  StopCoroutine("Waves");
  StartCoroutine(Waves());
}

int32_t NPCSpawner::Alive() {
  // A copy leaves the list when its object no longer exists or its CharacterDamage says dead. One
  // without that component counts as alive until it is destroyed.
  std::erase_if(spawned, [](const Ref<GameObject>& o) {
    GameObject* g = o.get();
    if (!g) return true;
    CharacterDamage* d = g->GetComponent<CharacterDamage>();
    return d && d->dead;
  });
  return int32_t(spawned.size());
}

GameObject* NPCSpawner::SpawnOne() {
  GameObject* original = npcTemplate.get();
  if (!original) {
    log::Errorf("NPCSpawner '{}': npcTemplate is not set", gameObject()->Path());
    return nullptr;
  }
  Transform* point = transform();
  if (!spawnPoints.empty()) {
    Transform* p = spawnPoints[size_t(nextPoint_) % spawnPoints.size()].get();
    // The points are used in turn: with three, the index runs 0, 1, 2, 0. It moves on even when
    // the entry is empty, and that enemy then appears at the spawner itself.
    nextPoint_ = (nextPoint_ + 1) % int32_t(spawnPoints.size());
    if (p) point = p;
  }
  // Copied while switched off, so that the copy wakes with the spawner's
  // settings already in place.
  bool wasActive = original->activeSelf();
  if (wasActive) original->SetActive(false);
  GameObject* npc = Instantiate(original, point->position(), point->rotation());
  if (wasActive) original->SetActive(true);
  npc->setName(original->name() + " " + std::to_string(totalSpawned + 1));
  if (hooks.beforeWake) hooks.beforeWake(*npc, *this);
  npc->SetActive(true);
  spawned.emplace_back(npc);
  ++totalSpawned;
  Vector3 goTo = goToPosition ? goToPosition->position() : point->position();
  if (hooks.onSpawned) hooks.onSpawned(*npc, *this, goTo);
  return npc;
}

Routine NPCSpawner::Waves() {
  while (waveCount == 0 || wavesDone < waveCount) {
    // The cap holds inside a wave too: with waveSize 8 and maxActive 6, the seventh enemy waits
    // until one of those alive is gone, checked every half second.
    for (int32_t i = 0; i < waveSize; ++i) {
      while (Alive() >= maxActive) co_await WaitForSeconds(0.5f);
      SpawnOne();
      if (spawnIntervalSeconds > 0) co_await WaitForSeconds(spawnIntervalSeconds);
    }
    ++wavesDone;
    // Leaving here spares the last wave the wait for its enemies to die.
    if (waveCount != 0 && wavesDone >= waveCount) break;
    while (Alive() > 0) co_await WaitForSeconds(0.5f);
    co_await WaitForSeconds(waveDelaySeconds);
  }
}

}  // namespace cm
