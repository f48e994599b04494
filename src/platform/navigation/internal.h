#pragma once
// Private parts of the navigation kind shared by navigation*.cpp: the source
// geometry cache, the tile builder and the per-agent crowd state. Nothing
// outside the navigation files includes this header.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <DetourLocalBoundary.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourObstacleAvoidance.h>

#include "platform/cache.h"
#include "platform/navigation.h"
#include "platform/navigation/corridor.h"

namespace cm::nav {

// Search nodes of the mesh query (paths across a large city stay complete).
inline constexpr int kQueryNodes = 16384;
// Search steps given to agents' path requests in one frame, at first
// (NavigationSystem::setPathStepsPerFrame): some 0.5 ms of search on the
// machines we measure on, a 900 m path across a city of 1 km² taking
// 2,500.
inline constexpr int kPlanStepsPerFrame = 2048;
// Query boxes are capped so that huge distances never overflow tile indices.
inline constexpr float kMaxQueryExtent = 1.0e5f;

// World-space triangles of one source, kept while the source is in the set
// so that removing it knows which tiles it touched.
struct SourceGeometry {
  std::vector<float> verts;          // x, y, z per vertex
  std::vector<int> tris;             // three vertex indices per triangle
  std::vector<unsigned char> areas;  // per triangle: walkable area id or 0 (blocked)
  std::vector<float> hull;  // obstacle boxes: footprint polygon (x, y, z) carved from floors
  float bmin[3] = {0, 0, 0};
  float bmax[3] = {0, 0, 0};
  bool empty() const { return tris.empty(); }
};

// Reads a source's shape in world space. Returns false (after a warning
// naming the object) when the source has nothing usable.
bool CollectSourceGeometry(const NavMeshSource& source, const NavigationSettings& settings,
                           SourceGeometry& out);

struct TileKey {
  int x = 0;
  int y = 0;
  friend bool operator<(TileKey a, TileKey b) { return a.y != b.y ? a.y < b.y : a.x < b.x; }
  friend bool operator==(TileKey a, TileKey b) { return a.x == b.x && a.y == b.y; }
};

// One tile to build: its sources and, afterwards, its Detour tile data.
struct TileJob {
  TileKey key;
  std::vector<const SourceGeometry*> sources;
  unsigned char* data = nullptr;  // dtAlloc'd; owned by the mesh once added
  int size = 0;
  int polygons = 0;
  bool failed = false;
  uint64_t inputHash = 0;  // what the tile is built from (see TileInputHash)
  bool reused = false;     // taken from the tile cache, not built
};

// Hash of everything a tile's data depends on: the bake settings (not the
// thread count), the tile's place and the geometry of its sources in order.
uint64_t TileInputHash(const TileJob& job, const NavigationSettings& settings);

// Built tiles kept for the process by input hash, so that a scene baked
// again (a restarted level, a scene loaded again) reuses its tiles. Callers
// run on the main thread; the lock only guards against hosts on others.
namespace tile_cache {
// Copies a cached tile into `job` (dtAlloc'd data). False on a miss.
bool Take(TileJob& job);
void Put(uint64_t hash, const unsigned char* data, int size, int polygons);
size_t bytes();
void Clear();
}  // namespace tile_cache

// Fixed tile grid anchored at the world origin: a tile's content depends
// only on the sources over it, so a partial rebuild gives the same tiles a
// full bake would.
struct TileGrid {
  float tileWorld = 0;    // metres per tile side
  float borderWorld = 0;  // metres of overlap read around a tile
  // Tiles whose border-expanded area overlaps [bmin, bmax] (x/z).
  void Range(const float* bmin, const float* bmax, int& x0, int& y0, int& x1, int& y1) const;
  bool Overlaps(TileKey key, const float* bmin, const float* bmax) const;
};
TileGrid MakeGrid(const NavigationSettings& settings);

// Builds every job's tile with `threads` workers. The result does not depend
// on the number of workers: each tile is built on its own.
void BuildTiles(std::vector<TileJob>& jobs, const NavigationSettings& settings, int threads);
int BakeThreadCount(const NavigationSettings& settings, size_t jobs);

// Corners of the path looked at for steering; enough to see the end when it
// is close.
inline constexpr int kSteerCorners = 4;

// Per-agent state kept by the navigation system.
struct AgentSlot {
  // What the steps over every agent read each frame comes first.
  NavMeshAgent* agent = nullptr;
  // The agent's transform, kept here: the steps need not read the agent's
  // first line for it.
  Transform* transform = nullptr;
  int crowdIndex = -1;         // place in the crowd while on the mesh
  bool needsPlacement = true;  // place at the next refresh
  bool wroteLastStep = false;  // updatePosition was on at the last step
  bool remainingStale = true;  // remaining distance to be measured again
  Vector3 lastWritten;         // mesh position last written to the transform
  Corridor corridor;           // where the agent stands, and the path it follows
  // Steering corners found from `cornersFrom` on `cornersPoly` (kept while
  // they still hold: see CornersStillHold); cleared with every new corridor.
  float corners[kSteerCorners * 3];
  unsigned char cornerFlags[kSteerCorners];
  int cornerCount = 0;
  Vector3 cornersFrom;
  dtPolyRef cornersPoly = 0;
  bool cornersValid = false;
  // The way the agent last turned to face, the rotation that gave, and
  // whether that rotation faced the way fully.
  bool faced = false;
  Vector3 facedWay;
  Quaternion facedRotation;

  NavigationSystem* owner = nullptr;
  // The destination the corridor's path was planned for; valid until the
  // agent is placed anew or its path is reset.
  Vector3 plannedFor;
  bool planValid = false;
  bool requested = false;  // listed in World::requests
  // Walls near the agent, read when it first has to avoid a neighbour.
  std::unique_ptr<dtLocalBoundary> boundary;
};

// Agent slots side by side in joining order (see ChunkPool): the loops
// over every agent read them as one stream.
using SlotPool = ChunkPool<AgentSlot>;

// One agent's movement state in the crowd.
inline constexpr int kMaxNeighbours = 6;
struct CrowdAgent {
  struct Neighbour {
    int32_t index;  // in the crowd
    float dist;     // squared, on the ground plane
  };
  AgentSlot* slot = nullptr;
  float pos[3];   // on the mesh
  float vel[3];   // actual velocity
  float dvel[3];  // desired velocity, set by the caller before each step
  float nvel[3];  // velocity aimed for this step (desired, or avoiding)
  // The avoiding velocity last searched for is aimed for again while it is
  // younger than the hold and the desired velocity it answered still holds.
  float avoidFor[3];    // desired velocity of the last search
  float avoidAge = -1;  // seconds since it (negative: none held)
  float disp[3];        // separation push of the current pass
  // Set by the caller before each step.
  float radius = 0.5f, height = 2.0f, range = 6.0f, maxAcceleration = 8.0f;
  int nneis = 0;
  Neighbour neis[kMaxNeighbours];
};

// Every placed agent's movement, stepped together (crowd.cpp).
class Crowd {
 public:
  Crowd();
  ~Crowd();
  Crowd(const Crowd&) = delete;
  Crowd& operator=(const Crowd&) = delete;

  // Joins an agent standing at `pos` (on the mesh, in `slot->corridor`);
  // returns its place. Removing one moves the last agent into its place
  // (and updates that agent's slot).
  int Add(AgentSlot* slot, const float* pos);
  void Remove(int index);
  // Every agent leaves (their slots no longer have a place).
  void Clear();
  CrowdAgent& agent(int index) { return agents_[size_t(index)]; }
  size_t size() const { return agents_.size(); }
  // Neighbour grid cells, metres a side (at least: they grow when the
  // agents are spread thin).
  void SetCellSize(float metres) { cellSize_ = std::max(0.1f, metres); }

  // Moves every agent by its velocity, avoiding and kept apart; each must
  // then be settled on the mesh before its position is read.
  void Step(float dt, dtNavMeshQuery* query, const dtQueryFilter* filter);
  // Moves the agent along the mesh surface, within its path corridor, to
  // where the step put it.
  void Settle(int index, dtNavMeshQuery* query, const dtQueryFilter* filter, uint32_t meshVersion);

 private:
  struct GridItem {  // an agent in the grid, with what its neighbours read
    int32_t index;
    float px, py, pz, height;
  };
  void BuildGrid();
  int32_t CellX(float x) const;  // grid column of a point, clamped to the grid
  int32_t CellZ(float z) const;
  void FindNeighbours(CrowdAgent& a, int self);
  // True when the agent, moving at its desired velocity, would come within
  // reach of a neighbour (moving at its velocity) inside the avoidance
  // horizon. Only then is the avoiding-velocity search worth its cost: a
  // neighbour walking alongside, away or well past leaves the desired
  // velocity the best choice. The test uses the desired velocity, not the
  // avoiding one, so an agent avoids for as long as its own way is blocked
  // and does not flip between the two from step to step.
  bool OnCollisionCourse(const CrowdAgent& a) const;
  void Avoid(CrowdAgent& a, dtNavMeshQuery* query, const dtQueryFilter* filter);
  // True when the agent's last avoiding velocity may be aimed for again
  // this step instead of a new search (see kAvoidHold).
  static bool HoldsAvoidance(CrowdAgent& a, float dt);

  std::vector<CrowdAgent> agents_;
  dtObstacleAvoidanceQuery* avoidance_ = nullptr;
  dtObstacleAvoidanceParams params_;
  float cellSize_ = 3.0f;
  // The neighbour grid of the current step: cells in rows from its corner.
  float gridMinX_ = 0, gridMinZ_ = 0, gridCell_ = 3.0f;
  int32_t gridWidth_ = 1, gridHeight_ = 1;
  std::vector<uint32_t> cellStart_, fill_;  // first item of each cell (and one past the last)
  std::vector<uint32_t> cellOf_;            // each agent's cell
  std::vector<GridItem> items_;
};

// The two ends of a path search: the agent's polygon and point, and the
// target's nearest polygon and point on the agent's part of the mesh.
struct PlanEnds {
  dtPolyRef startRef = 0;
  dtPolyRef endRef = 0;
  Vector3 start;
  Vector3 target;            // as asked for
  Vector3 endPos;            // the mesh point found for it
  bool unreachable = false;  // the target's part of the mesh is not the agent's
};

// A path from a mesh point toward a target.
struct PlannedPath {
  std::vector<dtPolyRef> polys;
  Vector3 end;  // the target's nearest reachable point
  NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
};

// Counts agents that were enabled with no navigation system to join, or
// lost theirs while enabled: a refresh looks for agents to register only
// after this changed (or at its first bake), since every other agent joins
// through its own OnEnable.
extern uint64_t agentsLeftOut;

// Everything behind NavigationSystem.
struct World {
  // Mesh and queries.
  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;
  Crowd crowd;
  int maxTiles = 0;      // tile slots of the mesh
  int maxPolys = 0;      // polygons per tile the refs can address
  dtQueryFilter filter;  // all areas
  // Changes with every tile added or taken away and every mesh freed: what
  // the corridors copied of the mesh holds while it stays the same.
  uint32_t meshVersion = 1;

  // Sources: geometry by source id, and the set the mesh was baked from.
  std::map<uint64_t, SourceGeometry> geometry;
  std::vector<uint64_t> bakedSet;          // ids, creation order
  std::map<TileKey, int> tilePolys;        // tiles in the mesh and their polygon counts
  std::map<TileKey, uint64_t> tileHashes;  // input hash of each tile in the mesh
  // Connected part of the mesh each polygon belongs to, by tile slot and
  // polygon index; worked out when first needed after a bake.
  std::vector<std::vector<int>> components;
  bool componentsStale = true;
  uint64_t seenHierarchy = 0;
  uint64_t seenSources = 0;     // engine's version of the source type at the last set read
  uint64_t seenLeftOut = 0;     // agentsLeftOut at the last agent scan
  bool settingsChanged = true;  // the next refresh bakes everything
  bool refreshing = false;
  bool agentsWaiting = false;  // some agent waits to be placed
  NavigationSystem::BakeStats stats;

  // Agents in registration order, their slots from the pool (which goes
  // after them).
  SlotPool slotPool;
  std::vector<SlotPool::Ptr> agents;
  // Agents that were given a destination since their last plan, in the
  // order they were: the requests a step answers, without a look at every
  // agent.
  std::vector<AgentSlot*> requests;

  World();
  ~World();
  void FreeMesh();

  // --- queries (query.cpp) ---------------------------------------------------
  // Nearest polygon within the placement reach of `point`.
  dtPolyRef NearestNear(const Vector3& point, const NavigationSettings& st, const dtQueryFilter& f,
                        Vector3& nearest) const;
  // Nearest polygon anywhere on the mesh (widening search).
  dtPolyRef NearestAnywhere(const Vector3& point, const NavigationSettings& st,
                            const dtQueryFilter& f, Vector3& nearest) const;
  // Nearest polygon to `point` among those connected to `component`.
  dtPolyRef NearestInComponent(const Vector3& point, int component, const dtQueryFilter& f,
                               Vector3& nearest);
  int ComponentOf(dtPolyRef ref);
  PlannedPath Plan(dtPolyRef startRef, const Vector3& start, const Vector3& target,
                   const NavigationSettings& st, const dtQueryFilter& f);
  // Plan in two halves, for searches spread over frames: the ends (false
  // when there is no path to look for), then the path from what a search
  // found (`n` polygons in pathScratch).
  bool FindEnds(dtPolyRef startRef, const Vector3& start, const Vector3& target,
                const NavigationSettings& st, const dtQueryFilter& f, PlanEnds& ends);
  PlannedPath FinishPlan(const PlanEnds& ends, int n, dtStatus status,
                         const NavigationSettings& st);
  std::vector<dtPolyRef> pathScratch;  // Plan's search buffer

  // Agents' path requests are searched with a query of their own, a
  // bounded number of search steps a frame (planStepsPerFrame): a search
  // that does not finish goes on in the next frame, before any other.
  dtNavMeshQuery* planQuery = nullptr;
  int planStepsPerFrame = kPlanStepsPerFrame;
  struct Search {
    AgentSlot* slot = nullptr;  // whose request; none when no search is under way
    PlanEnds ends;
    int64_t startedFrame = 0;
  } search;
  // Ends the search under way (its agent's request stays, to be searched
  // again from the start).
  void CancelSearch() { search = Search{}; }

  // --- agents (agent.cpp) ----------------------------------------------
  // Snaps the agent to the mesh near `meshPoint`; false (warning when `warn`)
  // when there is no mesh within reach.
  bool Place(AgentSlot& slot, const Vector3& meshPoint, const NavigationSettings& st, bool warn);
  void Unplace(AgentSlot& slot);
  // Every agent placed again on the current mesh where it was, and paths
  // planned again.
  void ResetAgents(const NavigationSettings& st);
  void PlaceWaiting(const NavigationSettings& st);
  void AnswerRequests(int64_t frame, const NavigationSettings& st);
  // Plans the agent's path to its destination at once.
  void PlanAgentPath(AgentSlot& slot, const NavigationSettings& st);
  // Searches for the agent's request within `steps` (which it lowers): true
  // when answered (a path, or none, for `answeredFor`), false while the
  // search goes on.
  bool SearchRequest(AgentSlot& slot, int64_t frame, const NavigationSettings& st, int& steps,
                     Vector3& answeredFor);
  bool KeepsPlan(const AgentSlot& slot) const;
  dtPolyRef SearchStart(AgentSlot& slot, const NavigationSettings& st, Vector3& start);
  // Puts the planned path (none when empty) in the agent's corridor from
  // startRef/start, as the plan for `plannedFor`.
  void TakePath(AgentSlot& slot, PlannedPath& planned, const Vector3& plannedFor,
                dtPolyRef startRef, const Vector3& start);
  // Makes a path searched from where the agent stood begin where it stands
  // now; false when it moved too far off it.
  bool StartPathFromAgent(AgentSlot& slot, std::vector<dtPolyRef>& polys, const PlanEnds& ends);
  void MoveAgents(float dt, const NavigationSettings& st);
  float MeasureRemaining(AgentSlot& slot);
  std::vector<Vector3> Corners(AgentSlot& slot, int maxCorners);

 private:
  Vector3 Steer(AgentSlot& slot, CrowdAgent& crowdAgent, float dt);
};

// Polygon flags carry the area as a bit so that an area mask is a filter.
inline unsigned short AreaFlag(int area) { return static_cast<unsigned short>(1u << area); }
inline unsigned short MaskFlags(int areaMask) {
  return static_cast<unsigned short>(areaMask & 0xffff);
}

inline void ToDt(const Vector3& v, float* out) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}
inline Vector3 FromDt(const float* v) { return {v[0], v[1], v[2]}; }
inline bool Finite(const Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace cm::nav
