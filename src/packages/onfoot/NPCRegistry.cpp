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
  // The live members and their factions, each faction's grid taking the
  // next place when its first member comes. A grid is laid out only when a
  // search first needs it in the frame (LayOut): the searches skip their
  // own faction's grid, so a faction that no other faction's member looks
  // for (an army of enemies hunting the player alone) costs no read of its
  // members' positions.
  usedGrids_ = 0;
  live_.clear();
  memberGrid_.clear();
  // Members that are gone are dropped from the list here, once per frame.
  size_t keep = 0;
  const size_t count = Npcs.size();
  for (size_t i = 0; i < count; ++i) {
    // The members and their slots are scattered in memory: fetch ahead
    // along the chain (slot, then component).
    if (i + 12 < count) detail::PrefetchHandle(Npcs[i + 12].id());
    if (i + 6 < count)
      if (const Component* ahead = Npcs[i + 6].get()) __builtin_prefetch(ahead);
    Component* c = Npcs[i].get();
    if (!c) continue;
    Npcs[keep++] = Npcs[i];
    if (!c->isActiveAndEnabled()) continue;
    const int faction = hooks.factionOf ? hooks.factionOf(*c) : 0;
    size_t g = 0;
    while (g < usedGrids_ && grids_[g].faction != faction) ++g;
    if (g == usedGrids_) {
      if (grids_.size() == usedGrids_) grids_.emplace_back();
      grids_[g].faction = faction;
      grids_[g].laidOut = false;
      ++usedGrids_;
    }
    live_.emplace_back(c);
    memberGrid_.push_back(uint32_t(g));
  }
  Npcs.resize(keep);
  positions_.resize(live_.size());
  builtFrame_ = Time::state().frameCount;
}

void NPCRegistry::LayOut(size_t g) {
  // The grid's members where they stand now, their bounds; then the cells
  // counted and filled in list order, so that every cell holds its members
  // in the order a scan of the list meets them.
  FactionGrid& grid = grids_[g];
  grid.laidOut = true;
  ++gridsLaidOut;
  float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
  gridLive_.clear();
  for (size_t i = 0; i < live_.size(); ++i) {
    if (memberGrid_[i] != g) continue;
    // Resolved again: a member destroyed since the frame's first search
    // is not laid out.
    const Component* c = live_[i].get();
    if (!c) continue;
    const Vector3 p = c->transform()->position();
    // A member at no real place is at no distance from anyone.
    if (!std::isfinite(p.x) || !std::isfinite(p.z)) continue;
    if (gridLive_.empty()) {
      minX = maxX = p.x;
      minZ = maxZ = p.z;
    }
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minZ = std::min(minZ, p.z);
    maxZ = std::max(maxZ, p.z);
    positions_[i] = p;
    gridLive_.push_back(uint32_t(i));
  }
  grid.members.clear();
  if (gridLive_.empty()) {
    // Nobody to find: no cells.
    grid.width = grid.height = 0;
    grid.start.assign(1, 0);
    return;
  }
  // Cells of cellSize, doubled while the grid would have far more cells
  // than the whole registry has members.
  const double maxCells = std::max(4096.0, 8.0 * double(live_.size()));
  grid.cell = cellSize > 0 ? cellSize : 32.0f;  // no search runs without one
  for (;;) {
    grid.minX = grid.CellX(minX);
    grid.minZ = grid.CellZ(minZ);
    grid.width = grid.CellX(maxX) - grid.minX + 1;
    grid.height = grid.CellZ(maxZ) - grid.minZ + 1;
    if (double(grid.width) * double(grid.height) <= maxCells) break;
    grid.cell *= 2;
  }
  grid.start.assign(size_t(grid.width) * size_t(grid.height) + 1, 0);
  memberCell_.resize(gridLive_.size());
  for (size_t k = 0; k < gridLive_.size(); ++k) {
    const Vector3& p = positions_[gridLive_[k]];
    const uint32_t cell =
        uint32_t((grid.CellX(p.x) - grid.minX) * grid.height + (grid.CellZ(p.z) - grid.minZ));
    memberCell_[k] = cell;
    ++grid.start[cell + 1];
  }
  for (size_t c = 1; c < grid.start.size(); ++c) grid.start[c] += grid.start[c - 1];
  grid.members.resize(grid.start.back());
  fill_.assign(grid.start.begin(), grid.start.end() - 1);
  for (size_t k = 0; k < gridLive_.size(); ++k)
    grid.members[fill_[memberCell_[k]]++] = gridLive_[k];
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
  for (size_t g = 0; g < usedGrids_; ++g) {
    if (grids_[g].faction == faction) continue;
    if (!grids_[g].laidOut) LayOut(g);
    const FactionGrid& grid = grids_[g];
    const int x0 = std::max(0, grid.CellX(position.x - range) - grid.minX);
    const int x1 = std::min(grid.width - 1, grid.CellX(position.x + range) - grid.minX);
    const int z0 = std::max(0, grid.CellZ(position.z - range) - grid.minZ);
    const int z1 = std::min(grid.height - 1, grid.CellZ(position.z + range) - grid.minZ);
    for (int x = x0; x <= x1; ++x) {
      // The column's cells from z0 to z1 hold their members side by side.
      const size_t column = size_t(x) * size_t(grid.height);
      for (uint32_t k = grid.start[column + size_t(z0)], end = grid.start[column + size_t(z1) + 1];
           k < end; ++k) {
        const uint32_t i = grid.members[k];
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
