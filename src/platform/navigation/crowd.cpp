// The agents' crowd: neighbours, avoidance, the acceleration limit, keeping
// apart and moving along the mesh surface, for every placed agent at once.
//
// Each step, for agents whose desired velocity the caller has set:
//   1. neighbours: the agents within 12 radii (at most kMaxNeighbours, the
//      closest), from a grid of cells rebuilt each step;
//   2. velocity: the desired one, or, when a neighbour is in the way within
//      the avoidance horizon, the best candidate of an adaptive search that
//      weighs the neighbours and nearby walls (Detour's avoidance query),
//      searched again every few hundredths of a second while the way stays
//      blocked;
//   3. the velocity changes toward that by at most acceleration * dt, and
//      the agent moves by it;
//   4. four passes push overlapping agents apart.
// Then each agent moves along the mesh surface, within its own path
// corridor, to where that put it (Settle): the caller does that agent by
// agent as it writes the results back, so that an agent's scattered state is
// read once after the step, not once for this and again for that.
// The agents' state lives in one array, in the order they joined (a leaving
// agent's place is taken by the last one), so a step reads memory in order.
#include <DetourCommon.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/navigation/internal.h"

namespace cm::nav {
namespace {

// Avoidance weights and sampling: Detour's defaults, with three refinement
// passes instead of five. Each pass searches rings of candidates half as
// wide around the best so far; after three the candidates are a quarter as
// far apart as in the first (instead of a sixteenth), fine enough to pass a
// neighbour, for 3/5 of the cost.
dtObstacleAvoidanceParams AvoidanceParams() {
  dtObstacleAvoidanceParams p;
  p.velBias = 0.4f;
  p.weightDesVel = 2.0f;
  p.weightCurVel = 0.75f;
  p.weightSide = 0.75f;
  p.weightToi = 2.5f;
  p.horizTime = 2.5f;
  p.gridSize = 33;
  p.adaptiveDivs = 7;
  p.adaptiveRings = 2;
  p.adaptiveDepth = 3;
  return p;
}

// Reach, in combined radii, within which a neighbour's passing counts as a
// threat (a little more than touching distance).
constexpr float kThreatReach = 1.5f;
// Passes that push overlapping agents apart, and how much of the overlap
// each pass removes.
constexpr int kSeparationPasses = 4;
constexpr float kSeparationFactor = 0.7f;
// Walls a local boundary holds at most.
constexpr int kMaxWallSegments = 8;
// Seconds an avoiding velocity is aimed for before the next search (two of
// three steps at 60 steps a second), and how far, as a share of its speed,
// the desired velocity may have moved from the one it answered. In that
// time neighbours at walking pace move a few centimetres: the search's
// answer would hardly change, and among many agents the search is the
// costliest part of a step.
constexpr float kAvoidHold = 0.045f;
constexpr float kAvoidHoldDrift = 0.05f;

}  // namespace

Crowd::Crowd() : avoidance_(dtAllocObstacleAvoidanceQuery()), params_(AvoidanceParams()) {
  if (avoidance_) avoidance_->init(kMaxNeighbours, kMaxWallSegments);
}

Crowd::~Crowd() { dtFreeObstacleAvoidanceQuery(avoidance_); }

int Crowd::Add(AgentSlot* slot, const float* pos) {
  CrowdAgent a{};
  a.slot = slot;
  dtVcopy(a.pos, pos);
  agents_.push_back(a);
  return int(agents_.size()) - 1;
}

void Crowd::Remove(int index) {
  const size_t i = size_t(index);
  if (i + 1 < agents_.size()) {
    agents_[i] = agents_.back();
    agents_[i].slot->crowdIndex = index;
  }
  agents_.pop_back();
}

void Crowd::Clear() {
  for (CrowdAgent& a : agents_) a.slot->crowdIndex = -1;
  agents_.clear();
}

void Crowd::BuildGrid() {
  // A dense grid over the agents' extent, its cells in rows: the agents of
  // a run of cells along a row lie side by side in `items_`. Cells grow when
  // the agents are spread so thin that the grid would outgrow them.
  const size_t n = agents_.size();
  float minX = agents_[0].pos[0], maxX = minX, minZ = agents_[0].pos[2], maxZ = minZ;
  for (const CrowdAgent& a : agents_) {
    minX = std::min(minX, a.pos[0]);
    maxX = std::max(maxX, a.pos[0]);
    minZ = std::min(minZ, a.pos[2]);
    maxZ = std::max(maxZ, a.pos[2]);
  }
  const double maxCells = std::max<double>(4096.0, 4.0 * double(n));
  double cell = cellSize_;
  const double spanX = double(maxX) - minX, spanZ = double(maxZ) - minZ;
  while ((std::floor(spanX / cell) + 1) * (std::floor(spanZ / cell) + 1) > maxCells) cell *= 2;
  gridCell_ = float(cell);
  gridMinX_ = minX;
  gridMinZ_ = minZ;
  gridWidth_ = int32_t(std::floor(spanX / cell)) + 1;
  gridHeight_ = int32_t(std::floor(spanZ / cell)) + 1;
  const size_t cells = size_t(gridWidth_) * size_t(gridHeight_);
  cellStart_.assign(cells + 1, 0);
  cellOf_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const uint32_t c = uint32_t(CellX(agents_[i].pos[0]) + CellZ(agents_[i].pos[2]) * gridWidth_);
    cellOf_[i] = c;
    ++cellStart_[c + 1];
  }
  for (size_t c = 0; c < cells; ++c) cellStart_[c + 1] += cellStart_[c];
  items_.resize(n);
  fill_.assign(cellStart_.begin(), cellStart_.end() - 1);
  for (size_t i = 0; i < n; ++i) {
    const CrowdAgent& a = agents_[i];
    items_[fill_[cellOf_[i]]++] = GridItem{int32_t(i), a.pos[0], a.pos[1], a.pos[2], a.height};
  }
}

// Clamped before the conversion, so that a search reaching far past the
// grid (a huge agent radius) still lands on its edge cells.
int32_t Crowd::CellX(float x) const {
  return int32_t(std::clamp(std::floor((x - gridMinX_) / gridCell_), 0.0f, float(gridWidth_ - 1)));
}

int32_t Crowd::CellZ(float z) const {
  return int32_t(std::clamp(std::floor((z - gridMinZ_) / gridCell_), 0.0f, float(gridHeight_ - 1)));
}

void Crowd::FindNeighbours(CrowdAgent& a, int self) {
  a.nneis = 0;
  const float range = a.range;
  const int32_t x0 = CellX(a.pos[0] - range), x1 = CellX(a.pos[0] + range);
  const int32_t z0 = CellZ(a.pos[2] - range), z1 = CellZ(a.pos[2] + range);
  for (int32_t z = z0; z <= z1; ++z) {
    const size_t row = size_t(z) * size_t(gridWidth_);
    for (uint32_t k = cellStart_[row + size_t(x0)], end = cellStart_[row + size_t(x1) + 1]; k < end;
         ++k) {
      const GridItem& it = items_[k];
      if (it.index == self) continue;
      if (std::fabs(it.py - a.pos[1]) >= (a.height + it.height) * 0.5f) continue;
      const float dx = it.px - a.pos[0], dz = it.pz - a.pos[2];
      const float d2 = dx * dx + dz * dz;
      if (d2 > range * range) continue;
      // Keep the closest, nearest first.
      int at = a.nneis;
      while (at > 0 && a.neis[at - 1].dist > d2) --at;
      if (at >= kMaxNeighbours) continue;
      const int last = std::min(a.nneis, kMaxNeighbours - 1);
      for (int m = last; m > at; --m) a.neis[m] = a.neis[m - 1];
      a.neis[at] = {it.index, d2};
      a.nneis = std::min(a.nneis + 1, kMaxNeighbours);
    }
  }
}

bool Crowd::OnCollisionCourse(const CrowdAgent& a) const {
  if (dtVlenSqr(a.dvel) < 1e-8f) return false;  // standing: nothing to choose
  for (int j = 0; j < a.nneis; ++j) {
    const CrowdAgent& nb = agents_[size_t(a.neis[j].index)];
    const float reach = kThreatReach * (a.radius + nb.radius);
    const float px = nb.pos[0] - a.pos[0], pz = nb.pos[2] - a.pos[2];
    const float vx = nb.vel[0] - a.dvel[0], vz = nb.vel[2] - a.dvel[2];
    const float vv = vx * vx + vz * vz;
    float t = vv > 1e-8f ? -(px * vx + pz * vz) / vv : 0.0f;
    t = std::clamp(t, 0.0f, params_.horizTime);
    const float dx = px + vx * t, dz = pz + vz * t;
    if (dx * dx + dz * dz < reach * reach) return true;
  }
  return false;
}

void Crowd::Avoid(CrowdAgent& a, dtNavMeshQuery* query, const dtQueryFilter* filter) {
  AgentSlot& slot = *a.slot;
  // Walls near the agent, read again once it has moved a quarter of its
  // neighbour range from where they were last read. (A new mesh places
  // every agent again, which clears its walls.)
  if (!slot.boundary) slot.boundary = std::make_unique<dtLocalBoundary>();
  dtLocalBoundary& walls = *slot.boundary;
  const float updateThreshold = a.range * 0.25f;
  if (dtVdist2DSqr(a.pos, walls.getCenter()) > updateThreshold * updateThreshold)
    walls.update(slot.corridor.first(), a.pos, a.range, query, filter);

  avoidance_->reset();
  for (int j = 0; j < a.nneis; ++j) {
    const CrowdAgent& nb = agents_[size_t(a.neis[j].index)];
    avoidance_->addCircle(nb.pos, nb.radius, nb.vel, nb.dvel);
  }
  for (int j = 0; j < walls.getSegmentCount(); ++j) {
    const float* s = walls.getSegment(j);
    if (dtTriArea2D(a.pos, s, s + 3) < 0.0f) continue;  // a wall the agent is behind
    avoidance_->addSegment(s, s + 3);
  }
  avoidance_->sampleVelocityAdaptive(a.pos, a.radius, dtVlen(a.dvel), a.vel, a.dvel, a.nvel,
                                     &params_, nullptr);
}

bool Crowd::HoldsAvoidance(CrowdAgent& a, float dt) {
  if (a.avoidAge < 0) return false;
  a.avoidAge += dt;
  const float drift = kAvoidHoldDrift * dtVlen(a.dvel);
  return a.avoidAge < kAvoidHold && dtVdistSqr(a.dvel, a.avoidFor) <= drift * drift;
}

void Crowd::Step(float dt, dtNavMeshQuery* query, const dtQueryFilter* filter) {
  const size_t n = agents_.size();
  if (n == 0 || !(dt > 0)) return;
  BuildGrid();

  // Neighbours, then the velocity each agent aims for.
  for (size_t i = 0; i < n; ++i) FindNeighbours(agents_[i], int(i));
  for (size_t i = 0; i < n; ++i) {
    CrowdAgent& a = agents_[i];
    if (!avoidance_ || !OnCollisionCourse(a)) {
      dtVcopy(a.nvel, a.dvel);
      a.avoidAge = -1;
    } else if (!HoldsAvoidance(a, dt)) {
      Avoid(a, query, filter);
      dtVcopy(a.avoidFor, a.dvel);
      a.avoidAge = 0;
    }
  }

  // The acceleration limit, and the move.
  for (CrowdAgent& a : agents_) {
    float dv[3];
    dtVsub(dv, a.nvel, a.vel);
    const float ds = dtVlen(dv);
    const float maxDelta = a.maxAcceleration * dt;
    if (ds > maxDelta) dtVscale(dv, dv, maxDelta / ds);
    dtVadd(a.vel, a.vel, dv);
    if (dtVlen(a.vel) > 0.0001f)
      dtVmad(a.pos, a.pos, a.vel, dt);
    else
      dtVset(a.vel, 0, 0, 0);
  }

  // Overlapping agents pushed apart: each pass works out every agent's push
  // from where all stood, then applies them.
  for (int pass = 0; pass < kSeparationPasses; ++pass) {
    for (size_t i = 0; i < n; ++i) {
      CrowdAgent& a = agents_[i];
      dtVset(a.disp, 0, 0, 0);
      float pushes = 0;
      for (int j = 0; j < a.nneis; ++j) {
        const size_t other = size_t(a.neis[j].index);
        const CrowdAgent& nb = agents_[other];
        float diff[3];
        dtVsub(diff, a.pos, nb.pos);
        diff[1] = 0;
        const float both = a.radius + nb.radius;
        float dist = dtVlenSqr(diff);
        if (dist > both * both) continue;
        dist = std::sqrt(dist);
        float push;
        if (dist < 0.0001f) {
          // On top of each other: apart sideways to their desired ways,
          // in opposite directions.
          if (i > other)
            dtVset(diff, -a.dvel[2], 0, a.dvel[0]);
          else
            dtVset(diff, a.dvel[2], 0, -a.dvel[0]);
          push = 0.01f;
        } else {
          push = (1.0f / dist) * ((both - dist) * 0.5f) * kSeparationFactor;
        }
        dtVmad(a.disp, a.disp, diff, push);
        pushes += 1.0f;
      }
      if (pushes > 0.0001f) dtVscale(a.disp, a.disp, 1.0f / pushes);
    }
    for (CrowdAgent& a : agents_) dtVadd(a.pos, a.pos, a.disp);
  }
}

void Crowd::Settle(int index, dtNavMeshQuery* query, const dtQueryFilter* filter,
                   uint32_t meshVersion) {
  CrowdAgent& a = agents_[size_t(index)];
  Corridor& corridor = a.slot->corridor;
  corridor.Move(a.pos, query, filter, meshVersion);
  dtVcopy(a.pos, corridor.pos());
}

}  // namespace cm::nav
