#include "packages/onfoot/NPCRegistry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/log.h"

namespace cm {

void NPCRegistry::Add(Component* member) {
  if (!member) return;
  for (const Ref<Component>& m : Npcs)
    if (m.get() == member) return;
  Npcs.emplace_back(member);
  builtFrame_ = -1;
}

void NPCRegistry::Rebuild() {
  // The grids and their cells' lists are kept between rebuilds and emptied
  // in place, so that a frame reuses the last frame's memory. A cell left
  // empty by a whole rebuild is erased at the next one, so the maps hold
  // only cells occupied lately; a faction with no member this time is
  // dropped. Grids stay in the order their factions first appear in the
  // list, and each cell's members in list order, as a fresh build has them.
  for (FactionGrid& g : grids_) {
    g.used = false;
    for (auto it = g.cells.begin(); it != g.cells.end();) {
      if (it->second.empty()) {
        it = g.cells.erase(it);
      } else {
        it->second.clear();
        ++it;
      }
    }
  }
  size_t usedGrids = 0;
  live_.clear();
  positions_.clear();
  // Members that are gone are dropped from the list here, once per frame.
  size_t keep = 0;
  for (size_t i = 0; i < Npcs.size(); ++i) {
    Component* c = Npcs[i].get();
    if (!c) continue;
    Npcs[keep++] = Npcs[i];
    if (!c->isActiveAndEnabled()) continue;
    Vector3 p = c->transform()->position();
    uint32_t index = uint32_t(live_.size());
    live_.emplace_back(c);
    positions_.push_back(p);
    int faction = hooks.factionOf ? hooks.factionOf(*c) : 0;
    int x = int(std::floor(p.x / cellSize)), z = int(std::floor(p.z / cellSize));
    size_t g = 0;
    while (g < grids_.size() && grids_[g].faction != faction) ++g;
    if (g == grids_.size()) {
      grids_.emplace_back().faction = faction;
    }
    if (!grids_[g].used) {
      // First member of this faction in this rebuild: its grid takes the
      // next place in order.
      if (g != usedGrids) std::swap(grids_[g], grids_[usedGrids]);
      g = usedGrids++;
      FactionGrid& fresh = grids_[g];
      fresh.used = true;
      fresh.minX = fresh.maxX = x;
      fresh.minZ = fresh.maxZ = z;
    }
    FactionGrid* grid = &grids_[g];
    grid->minX = std::min(grid->minX, x);
    grid->maxX = std::max(grid->maxX, x);
    grid->minZ = std::min(grid->minZ, z);
    grid->maxZ = std::max(grid->maxZ, z);
    grid->cells[Key(x, z)].push_back(index);
  }
  grids_.resize(usedGrids);
  Npcs.resize(keep);
  builtFrame_ = Time::state().frameCount;
}

Transform* NPCRegistry::FindClosestTarget(GameObject* self, Component* selfMember,
                                          const Vector3& position, float range, int faction,
                                          Component** member) {
  if (member) *member = nullptr;
  if (builtFrame_ != Time::state().frameCount || cellSize <= 0) Rebuild();
  ++searches;
  if (range <= 0 || cellSize <= 0) return nullptr;
  float best = range * range;
  Component* found = nullptr;
  for (const FactionGrid& grid : grids_) {
    if (grid.faction == faction) continue;
    int x0 = std::max(grid.minX, int(std::floor((position.x - range) / cellSize)));
    int x1 = std::min(grid.maxX, int(std::floor((position.x + range) / cellSize)));
    int z0 = std::max(grid.minZ, int(std::floor((position.z - range) / cellSize)));
    int z1 = std::min(grid.maxZ, int(std::floor((position.z + range) / cellSize)));
    for (int x = x0; x <= x1; ++x) {
      for (int z = z0; z <= z1; ++z) {
        auto it = grid.cells.find(Key(x, z));
        if (it == grid.cells.end()) continue;
        for (uint32_t i : it->second) {
          ++candidatesVisited;
          // Resolved again: a member destroyed earlier this frame reads as gone.
          Component* c = live_[i].get();
          if (!c || c == selfMember || c->gameObject() == self) continue;
          float d2 = (positions_[i] - position).sqrMagnitude();
          if (d2 >= best || !c->isActiveAndEnabled()) continue;
          best = d2;
          found = c;
        }
      }
    }
  }
  Transform* result = found ? found->transform() : nullptr;
  if (member) *member = found;
  Transform* p = player.get();
  if (p && faction != playerFaction && p->gameObject()->activeInHierarchy() &&
      (p->position() - position).sqrMagnitude() < best) {
    result = p;
    if (member) *member = nullptr;
  }
  return result;
}

// --- the player's orders ------------------------------------------------------------

std::vector<Component*> NPCRegistry::Followers() {
  std::vector<Component*> out;
  if (!hooks.followsPlayer) return out;
  for (const Ref<Component>& m : Npcs) {
    Component* c = m.get();
    // Only the player's own side takes his orders.
    if (!c || !c->isActiveAndEnabled() || !hooks.followsPlayer(*c)) continue;
    if (hooks.factionOf && hooks.factionOf(*c) != playerFaction) continue;
    out.push_back(c);
  }
  return out;
}

int32_t NPCRegistry::MoveFollowers(const Vector3& position) {
  std::vector<Component*> followers = Followers();
  int32_t sent = 0;
  for (Component* c : followers) {
    if (hooks.goToPosition) hooks.goToPosition(*c, position, true);
    // One answer per order, not a chorus.
    if (sent == 0 && hooks.sayMoveLine) hooks.sayMoveLine(*c);
    ++sent;
  }
  followersSent += sent;
  log::Infof("order: {} follower(s) sent to ({:.2f}, {:.2f}, {:.2f})", sent, position.x, position.y,
             position.z);
  return sent;
}

}  // namespace cm
