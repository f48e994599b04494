// The navigation system: the module, its settings, and keeping the mesh in
// step with the sources (full and partial bakes).
#include "platform/navigation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "platform/log.h"
#include "platform/navigation/internal.h"

namespace cm {
namespace {

// Caches the system that Current() last found or that was constructed last. It is only trusted
// after its engine is compared with the current one, and the destructor clears it so that it never
// points at a destroyed system.
NavigationSystem* gLastSystem = nullptr;

// Beyond this many tiles a bake is refused: the geometry is either far
// larger than a level or broken (a stray far-away vertex).
constexpr long kMaxGridTiles = 1L << 18;
// Detour polygon refs hold tile and polygon indices in 22 bits together.
constexpr int kRefIndexBits = 22;

// A source is part of the mesh when its component is enabled and its object
// and every ancestor are switched on. Waking order does not matter: during a
// scene load a query made by the first object already sees the floor that
// wakes after it.
bool InSourceSet(const NavMeshSource* s) {
  if (!s->enabled()) return false;
  for (Transform* t = s->transform(); t; t = t->parent())
    if (!t->gameObject()->activeSelf()) return false;
  return true;
}

// Compares the floats exactly, so the smallest change counts. bakeThreads is left out because
// SetSettings uses the result to decide whether the mesh is stale; a new setting that shapes the
// tiles has to be added here, or changing it would leave the old mesh in use.
bool SameBakeSettings(const NavigationSettings& a, const NavigationSettings& b) {
  return a.agentRadius == b.agentRadius && a.agentHeight == b.agentHeight &&
         a.agentMaxClimb == b.agentMaxClimb && a.agentMaxSlope == b.agentMaxSlope &&
         a.cellSize == b.cellSize && a.cellHeight == b.cellHeight && a.tileSize == b.tileSize;
}

// Smallest number of bits whose power of two is at least v: 64 gives 6, 65 gives 7, and 1 or less
// gives 0.
int Log2Ceil(long v) {
  int bits = 0;
  while ((1L << bits) < v) ++bits;
  return bits;
}

}  // namespace

// ---------------------------------------------------------------------------
// World: mesh ownership

nav::World::World() {
  // Detour accepts a polygon when it shares at least one flag with the include mask and none with
  // the exclude mask, so this filter takes every polygon that has a flag set at all.
  filter.setIncludeFlags(0xffff);
  filter.setExcludeFlags(0);
}

// Goes up when a world is destroyed while agents are still registered in it. Refresh compares it
// with the value it saw last and, on a difference, looks for enabled agents that have no slot.
uint64_t nav::agentsLeftOut = 0;

nav::World::~World() {
  if (!agents.empty()) ++agentsLeftOut;
  for (auto& slot : agents) {
    // The agents outlive this world, while their slots do not. Register returns early for an agent
    // with a slot, so a pointer left here would dangle and also keep the agent from joining
    // another system.
    slot->agent->slot_ = nullptr;
    slot->agent->onMesh_ = false;
  }
  crowd.Clear();
  agents.clear();
  FreeMesh();
}

// Returns the world to the state without a mesh. Detour's free functions accept null, so this also
// works when nothing was built or when only some of the allocations succeeded. Baked geometry,
// statistics and the crowd are left to the caller.
void nav::World::FreeMesh() {
  CancelSearch();
  // Both queries point at the mesh, so they go before it.
  dtFreeNavMeshQuery(planQuery);
  dtFreeNavMeshQuery(query);
  dtFreeNavMesh(mesh);
  planQuery = nullptr;
  query = nullptr;
  mesh = nullptr;
  ++meshVersion;
  tilePolys.clear();
  tileHashes.clear();
  maxTiles = maxPolys = 0;
  componentsStale = true;
}

// ---------------------------------------------------------------------------
// Baking

namespace {

// The pointer is borrowed and serves only during the refresh or bake that collected it; between
// bakes the world remembers just the ids, in bakedSet.
struct SourceEntry {
  uint64_t id;
  const NavMeshSource* source;
};

// The order is the one the engine returns, and Refresh compares it position by position with
// bakedSet. A mere reordering therefore reaches PartialBake, which rebuilds no tiles then but
// records the new order.
std::vector<SourceEntry> CurrentSources(Engine& engine) {
  std::vector<SourceEntry> out;
  for (NavMeshSource* s : engine.FindObjectsOfType<NavMeshSource>(true))
    if (InSourceSet(s)) out.push_back({s->id().value(), s});
  return out;
}

// Hands built tiles to the mesh (which then owns their data) and counts
// their polygons; a tile the mesh refuses is logged and freed.
void AddBuiltTiles(nav::World& w, std::vector<nav::TileJob>& jobs) {
  ++w.meshVersion;
  for (auto& j : jobs) {
    if (!j.data) continue;
    if (dtStatusFailed(w.mesh->addTile(j.data, j.size, DT_TILE_FREE_DATA, 0, nullptr))) {
      log::Errorf("Navigation bake: tile ({}, {}) could not be added", j.key.x, j.key.y);
      dtFree(j.data);
    } else {
      w.tilePolys[j.key] = j.polygons;
      w.tileHashes[j.key] = j.inputHash;
      // Adds to the running total: Bake sets it to zero beforehand, and PartialBake subtracts the
      // polygons of the tiles it removes.
      w.stats.polygons += j.polygons;
    }
    // The mesh owns the data by now or it has been freed, so the job must not keep a pointer that
    // FreeJobs could free again.
    j.data = nullptr;
  }
}

// What a bake's jobs came to: built (reused ones included), reused, failed.
void CountBuilt(const std::vector<nav::TileJob>& jobs, NavigationSystem::BakeStats& stats) {
  // Every job counts, including those that failed or ended without data, so this can be larger
  // than stats.tiles. An empty list sets all three counts to zero.
  stats.tilesBuilt = int(jobs.size());
  stats.tilesReused = stats.tilesFailed = 0;
  for (const nav::TileJob& j : jobs) {
    stats.tilesReused += j.reused ? 1 : 0;
    stats.tilesFailed += j.failed ? 1 : 0;
  }
}

// For bakes that give up before AddBuiltTiles has taken over the tile data.
void FreeJobs(std::vector<nav::TileJob>& jobs) {
  for (auto& j : jobs) {
    dtFree(j.data);
    j.data = nullptr;
  }
}

// Geometry for every source of the set that has none yet; drops the rest.
void UpdateGeometry(nav::World& w, const std::vector<SourceEntry>& set,
                    const NavigationSettings& st) {
  // Entries of staying sources are moved over, not read again, so a source whose shape changed
  // keeps its old geometry until Bake clears the map. Replacing the map drops the geometry of
  // sources that left.
  std::map<uint64_t, nav::SourceGeometry> kept;
  for (const SourceEntry& e : set) {
    auto it = w.geometry.find(e.id);
    if (it != w.geometry.end()) {
      kept.emplace(e.id, std::move(it->second));
    } else {
      nav::SourceGeometry g;
      nav::CollectSourceGeometry(*e.source, st, g);  // an unusable source keeps an empty entry
      kept.emplace(e.id, std::move(g));
    }
  }
  w.geometry = std::move(kept);
}

// The pointers lead into w.geometry and hold only until that map is changed. UpdateGeometry must
// have run for the same set first, because at() throws on an unknown id. Sources without usable
// geometry are skipped.
std::vector<const nav::SourceGeometry*> SetGeometry(const nav::World& w,
                                                    const std::vector<SourceEntry>& set) {
  std::vector<const nav::SourceGeometry*> out;
  for (const SourceEntry& e : set) {
    const nav::SourceGeometry& g = w.geometry.at(e.id);
    if (!g.empty()) out.push_back(&g);
  }
  return out;
}

// Collects each source whose bounds overlap the tile. The list may come out empty, and both bakes
// sort out such jobs before building.
nav::TileJob JobFor(nav::TileKey key, const std::vector<const nav::SourceGeometry*>& all,
                    const nav::TileGrid& grid) {
  nav::TileJob job;
  job.key = key;
  for (const nav::SourceGeometry* g : all)
    if (grid.Overlaps(key, g->bmin, g->bmax)) job.sources.push_back(g);
  return job;
}

}  // namespace

// Rebuilds everything from the sources. The old mesh is freed before the new tiles are built, so
// an error on the way leaves no mesh at all. False means there is no mesh afterwards, whether
// because of an error or because there was nothing to bake.
bool NavigationSystem::Bake() {
  nav::World& w = *world_;
  w.geometry.clear();  // an explicit bake reads every source afresh
  std::vector<SourceEntry> set = CurrentSources(engine_);
  // Recording both versions here keeps the next Refresh from baking the same state again.
  w.seenHierarchy = engine_.hierarchyVersion();
  w.seenSources = engine_.typeVersion(TypeOf<NavMeshSource>());
  UpdateGeometry(w, set, settings_);
  std::vector<const nav::SourceGeometry*> all = SetGeometry(w, set);
  const nav::TileGrid grid = nav::MakeGrid(settings_);

  w.settingsChanged = false;
  w.bakedSet.clear();
  for (const SourceEntry& e : set) w.bakedSet.push_back(e.id);
  w.crowd.Clear();
  w.FreeMesh();
  w.stats.sources = int(all.size());
  w.stats.tiles = w.stats.polygons = 0;
  CountBuilt({}, w.stats);
  w.stats.partial = false;
  ++w.stats.bakes;

  // Tiles under any source, in grid order.
  std::set<nav::TileKey> keys;
  if (!all.empty()) {
    long count = 0;
    for (const nav::SourceGeometry* g : all) {
      int x0, y0, x1, y1;
      grid.Range(g->bmin, g->bmax, x0, y0, x1, y1);
      // Sums the ranges of all sources, so shared tiles count repeatedly: two sources over the
      // same 10 by 10 tiles add 200. The check comes before the insertion, so one huge source
      // cannot fill the set first.
      count += long(x1 - x0 + 1) * long(y1 - y0 + 1);
      if (count > kMaxGridTiles) break;
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) keys.insert({x, y});
    }
    if (count > kMaxGridTiles) {
      log::Errorf(
          "Navigation bake: the walkable geometry covers more than {} tiles of {} m; raise "
          "navigation.tileSize or navigation.cellSize",
          kMaxGridTiles, grid.tileWorld);
      keys.clear();
    }
  }
  std::vector<nav::TileJob> jobs;
  jobs.reserve(keys.size());
  for (nav::TileKey k : keys) jobs.push_back(JobFor(k, all, grid));
  std::erase_if(jobs, [](const nav::TileJob& j) { return j.sources.empty(); });
  nav::BuildTiles(jobs, settings_, nav::BakeThreadCount(settings_, jobs.size()));
  CountBuilt(jobs, w.stats);

  int tiles = 0, mostPolys = 0;
  for (const auto& j : jobs) {
    if (!j.data) continue;
    ++tiles;
    mostPolys = std::max(mostPolys, j.polygons);
  }
  if (tiles > 0) {
    // Room for tiles that later partial bakes add, when the refs allow it.
    int polyBits = Log2Ceil(std::max(mostPolys * 2, 64));
    // With 100 tiles of at most 300 polygons, 600 needs 10 bits and 200 needs 8. That makes 18 of
    // the 22 bits, and the mesh gets room for 256 tiles of 1024 polygons.
    int tileBits = Log2Ceil(std::max(tiles * 2, 16));
    // Spare polygon room is given up first, then spare tile room. For 3000 tiles of at most 900
    // polygons the doubled sizes need 13 + 11 = 24 bits; polygons drop to 10 bits, which is still
    // 23, then tiles drop to 12, which just fits.
    if (tileBits + polyBits > kRefIndexBits) polyBits = Log2Ceil(mostPolys);
    if (tileBits + polyBits > kRefIndexBits) tileBits = Log2Ceil(tiles);
    if (tileBits + polyBits > kRefIndexBits) {
      log::Errorf(
          "Navigation bake: {} tiles with up to {} polygons each do not fit one mesh; raise "
          "navigation.tileSize or navigation.cellSize",
          tiles, mostPolys);
      FreeJobs(jobs);
      tiles = 0;
    } else {
      dtNavMeshParams params;
      // Zeroing leaves the mesh origin at 0, 0, 0.
      std::memset(&params, 0, sizeof params);
      params.tileWidth = grid.tileWorld;
      params.tileHeight = grid.tileWorld;
      params.maxTiles = 1 << tileBits;
      params.maxPolys = 1 << polyBits;
      w.mesh = dtAllocNavMesh();
      // Each query has its own node pool and search state, so using one does not disturb a search
      // under way in the other.
      w.query = dtAllocNavMeshQuery();
      w.planQuery = dtAllocNavMeshQuery();
      // The order matters: nothing is initialised unless all three allocations succeeded, and the
      // queries are initialised from a mesh that is already set up.
      if (!w.mesh || !w.query || !w.planQuery || dtStatusFailed(w.mesh->init(&params)) ||
          dtStatusFailed(w.query->init(w.mesh, nav::kQueryNodes)) ||
          dtStatusFailed(w.planQuery->init(w.mesh, nav::kQueryNodes))) {
        log::Error("Navigation bake: out of memory for the mesh");
        FreeJobs(jobs);
        w.FreeMesh();
        tiles = 0;
      } else {
        // Kept as the budget that PartialBake must stay within, since a Detour mesh cannot grow
        // after init.
        w.maxTiles = params.maxTiles;
        w.maxPolys = params.maxPolys;
        AddBuiltTiles(w, jobs);
        w.stats.tiles = int(w.tilePolys.size());
      }
    }
  }
  // If the mesh refused every tile, an empty one is not kept: a null mesh is how hasMesh and the
  // queries recognise that there is nothing to walk on.
  if (w.mesh && w.tilePolys.empty()) w.FreeMesh();
  if (w.stats.tilesBuilt > 0)
    log::Infof("Navigation: baked {} tiles ({} from the tile cache), {} polygons",
               w.stats.tilesBuilt, w.stats.tilesReused, w.stats.polygons);
  w.componentsStale = true;
  // Reached on every path through the bake, errors included, because the mesh the agents were on
  // is gone in each case.
  w.ResetAgents(settings_);
  return w.mesh != nullptr;
}

namespace {

// Rebuilds only the tiles under sources that joined or left the set. False
// when the change does not fit the mesh's layout (a full bake is needed).
bool PartialBake(nav::World& w, const std::vector<SourceEntry>& set, const NavigationSettings& st) {
  // Whenever this function returns false the mesh is still untouched, though the geometry map may
  // already have changed. The caller then has to run Bake, which clears that map.
  if (!w.mesh) return false;
  const nav::TileGrid grid = nav::MakeGrid(st);
  std::set<uint64_t> now, before(w.bakedSet.begin(), w.bakedSet.end());
  for (const SourceEntry& e : set) now.insert(e.id);
  std::set<nav::TileKey> keys;
  long count = 0;
  // Marks all tiles under one source. The count runs on across calls, and past the limit no more
  // keys are added; the check after both loops then turns the partial bake down.
  auto touch = [&](const nav::SourceGeometry& g) {
    if (g.empty()) return;
    int x0, y0, x1, y1;
    grid.Range(g.bmin, g.bmax, x0, y0, x1, y1);
    count += long(x1 - x0 + 1) * long(y1 - y0 + 1);
    if (count > kMaxGridTiles) return;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) keys.insert({x, y});
  };
  // Sources that left must be handled before UpdateGeometry, which discards the only record of
  // where they were. Those that joined come after it, because only then do they have geometry.
  for (uint64_t id : w.bakedSet) {
    auto it = w.geometry.find(id);
    if (!now.count(id) && it != w.geometry.end()) touch(it->second);
  }
  UpdateGeometry(w, set, st);
  for (const SourceEntry& e : set)
    if (!before.count(e.id)) touch(w.geometry.at(e.id));
  if (count > kMaxGridTiles) return false;

  // A touched tile is rebuilt from every source over it, not just the changed ones; otherwise the
  // unchanged floor in that tile would vanish.
  std::vector<const nav::SourceGeometry*> all = SetGeometry(w, set);
  std::vector<nav::TileJob> jobs;
  for (nav::TileKey k : keys) jobs.push_back(JobFor(k, all, grid));
  std::vector<nav::TileJob> build;
  // Tiles with no source left are not built, but they stay in keys so that the removal loop below
  // takes them off the mesh.
  for (auto& j : jobs)
    if (!j.sources.empty()) build.push_back(j);
  nav::BuildTiles(build, st, nav::BakeThreadCount(st, build.size()));

  // Does the result fit the mesh's tile and polygon budget?
  long tilesAfter = long(w.tilePolys.size());
  // With 40 tiles on the mesh, 5 of them touched and 4 rebuilt with data, the result is 40 - 5 + 4
  // = 39.
  for (nav::TileKey k : keys) tilesAfter -= long(w.tilePolys.count(k));
  for (const auto& j : build) {
    if (!j.data) continue;
    ++tilesAfter;
    // One tile with more polygons than the refs can number rules out this mesh, so the count is
    // pushed over the budget; later tiles only raise it further.
    if (j.polygons > w.maxPolys) tilesAfter = long(w.maxTiles) + 1;
  }
  if (tilesAfter > w.maxTiles) {
    FreeJobs(build);
    return false;
  }
  // Old tiles have to go first, since Detour refuses a tile at a position that is already
  // occupied.
  for (nav::TileKey k : keys) {
    auto it = w.tilePolys.find(k);
    if (it == w.tilePolys.end()) continue;
    // The null outputs are fine because the tiles were added with DT_TILE_FREE_DATA, so the mesh
    // frees their data itself.
    w.mesh->removeTile(w.mesh->getTileRefAt(k.x, k.y, 0), nullptr, nullptr);
    ++w.meshVersion;
    w.stats.polygons -= it->second;
    w.tilePolys.erase(it);
    w.tileHashes.erase(k);
  }
  AddBuiltTiles(w, build);
  w.bakedSet.clear();
  for (const SourceEntry& e : set) w.bakedSet.push_back(e.id);
  w.stats.sources = int(all.size());
  w.stats.tiles = int(w.tilePolys.size());
  CountBuilt(build, w.stats);
  w.stats.partial = true;
  ++w.stats.bakes;
  // Still a success: the last tile has gone. The next source to join finds no mesh here and so
  // leads to a full bake, which picks a new layout.
  if (w.tilePolys.empty()) {
    w.crowd.Clear();
    w.FreeMesh();
  }
  w.componentsStale = true;
  w.ResetAgents(st);
  return true;
}

}  // namespace

// Brings mesh and agents up to date before a query or an update step. With an unchanged hierarchy
// and unchanged settings it costs little more than a version comparison. The refreshing flag makes
// a nested call return at once.
void NavigationSystem::Refresh() {
  nav::World& w = *world_;
  if (w.refreshing) return;
  w.refreshing = true;
  const uint64_t version = engine_.hierarchyVersion();
  if (w.settingsChanged || version != w.seenHierarchy) {
    w.seenHierarchy = version;
    const bool firstBake = w.settingsChanged || w.stats.bakes == 0;
    const uint64_t sources = engine_.typeVersion(TypeOf<NavMeshSource>());
    if (firstBake) {
      // The first bake (and one after new settings) reads every source.
      w.refreshing = false;
      Bake();
      w.refreshing = true;
    } else if (sources != w.seenSources) {
      // Only a change on or above a source can change the set.
      w.seenSources = sources;
      std::vector<SourceEntry> set = CurrentSources(engine_);
      bool same = set.size() == w.bakedSet.size() &&
                  std::equal(set.begin(), set.end(), w.bakedSet.begin(),
                             [](const SourceEntry& e, uint64_t id) { return e.id == id; });
      if (!same && !PartialBake(w, set, settings_)) {
        w.refreshing = false;
        Bake();
        w.refreshing = true;
      }
    }
    // Agents enabled before this module was added (or while no system was
    // found) join now; the others registered in their OnEnable.
    if (firstBake || w.seenLeftOut != nav::agentsLeftOut) {
      // Stored before the scan, so the search through all agents is not repeated until another
      // world leaves agents behind or a first bake runs.
      w.seenLeftOut = nav::agentsLeftOut;
      for (NavMeshAgent* a : engine_.FindObjectsOfType<NavMeshAgent>())
        if (a->isActiveAndEnabled() && !a->slot_) Register(a);
    }
  }
  // Stands outside the version check, so agents still waiting are tried again even when nothing in
  // the hierarchy has changed.
  if (w.agentsWaiting) w.PlaceWaiting(settings_);
  w.refreshing = false;
}

// ---------------------------------------------------------------------------
// The module

NavigationSystem::NavigationSystem(Engine& engine)
    : engine_(engine), world_(std::make_unique<nav::World>()) {
  RegisterNavigationTypes();
  gLastSystem = this;
}

NavigationSystem::~NavigationSystem() {
  // Another system may have been recorded since, and its entry must survive.
  if (gLastSystem == this) gLastSystem = nullptr;
}

NavigationSystem* NavigationSystem::Current() {
  Engine* e = Engine::Current();
  if (!e) return nullptr;
  // Comparing the engine keeps a system that belongs to a different engine from being returned; in
  // that case the module is looked up and cached anew.
  if (gLastSystem && &gLastSystem->engine_ == e) return gLastSystem;
  NavigationSystem* found = e->GetModule<NavigationSystem>();
  if (found) gLastSystem = found;
  return found;
}

// Only marks the mesh as stale; the bake happens in the next Refresh, so several changes in a row
// cost one bake. The flag is not lowered here, so changing a value and back still causes one.
void NavigationSystem::SetSettings(const NavigationSettings& settings) {
  if (!SameBakeSettings(settings, settings_)) world_->settingsChanged = true;
  settings_ = settings;
}

// Works on a copy of the current settings and judges each key by itself. A bad or unknown key adds
// a problem and leaves the old value, while the good keys of the same section still apply.
void NavigationSystem::ApplySettings(const Json& section, std::vector<std::string>& problems) {
  if (!section.is_object()) {
    problems.push_back(std::string("navigation: expected an object of settings, found ") +
                       section.dump());
    return;
  }
  // The member pointer lets one loop check and store every float setting. The inclusive flags tell
  // closed limits from open ones: agentMaxSlope accepts 0 but not 90.
  struct FloatSetting {
    const char* name;
    float NavigationSettings::*field;
    float min;
    bool minInclusive;
    float max;
    bool maxInclusive;
  };
  static const FloatSetting floats[] = {
      {"agentRadius", &NavigationSettings::agentRadius, 0, false, 100, true},
      {"agentHeight", &NavigationSettings::agentHeight, 0, false, 100, true},
      {"agentMaxClimb", &NavigationSettings::agentMaxClimb, 0, true, 100, true},
      {"agentMaxSlope", &NavigationSettings::agentMaxSlope, 0, true, 90, false},
      {"cellSize", &NavigationSettings::cellSize, 0.01f, true, 10, true},
      {"cellHeight", &NavigationSettings::cellHeight, 0.01f, true, 10, true},
  };
  struct IntSetting {
    const char* name;
    int NavigationSettings::*field;
    int min, max;
  };
  static const IntSetting ints[] = {
      {"tileSize", &NavigationSettings::tileSize, 16, 1024},
      {"bakeThreads", &NavigationSettings::bakeThreads, 0, 64},
  };
  auto bound = [](float v, bool inclusive, bool lower) {
    std::string s = fmt::format("{}", v);
    if (lower) return (inclusive ? "at least " : "above ") + s;
    return (inclusive ? "at most " : "below ") + s;
  };
  NavigationSettings s = settings_;
  for (auto it = section.begin(); it != section.end(); ++it) {
    const std::string& key = it.key();
    const Json& v = it.value();
    std::string where = "navigation." + key + ": ";
    bool known = false;
    for (const FloatSetting& f : floats) {
      if (key != f.name) continue;
      known = true;
      // Anything that is not a number becomes NaN, fails isfinite and so ends in the same message
      // as a value out of range.
      double d = v.is_number() ? v.get<double>() : std::nan("");
      bool ok = std::isfinite(d) && (f.minInclusive ? d >= f.min : d > f.min) &&
                (f.maxInclusive ? d <= f.max : d < f.max);
      if (ok) {
        s.*f.field = float(d);
      } else {
        problems.push_back(where + "expected a number " + bound(f.min, f.minInclusive, true) +
                           " and " + bound(f.max, f.maxInclusive, false) + ", found " + v.dump());
      }
    }
    for (const IntSetting& f : ints) {
      if (key != f.name) continue;
      known = true;
      // The range is tested at 64 bits before narrowing: 4294967360 would turn into 64 as a 32-bit
      // int and pass for a valid tileSize.
      bool ok = v.is_number_integer() && v.get<int64_t>() >= f.min && v.get<int64_t>() <= f.max;
      if (ok) {
        s.*f.field = int(v.get<int64_t>());
      } else {
        problems.push_back(fmt::format("{}expected a whole number from {} to {}, found {}", where,
                                       f.min, f.max, v.dump()));
      }
    }
    if (!known) {
      problems.push_back(where +
                         "unknown setting (known: agentRadius, agentHeight, agentMaxClimb, "
                         "agentMaxSlope, cellSize, cellHeight, tileSize, bakeThreads)");
    }
  }
  SetSettings(s);
}

int NavigationSystem::pathStepsPerFrame() const { return world_->planStepsPerFrame; }

void NavigationSystem::setPathStepsPerFrame(int steps) {
  world_->planStepsPerFrame = std::max(1, steps);
}

const NavigationSystem::BakeStats& NavigationSystem::bakeStats() const { return world_->stats; }

bool NavigationSystem::hasMesh() const {
  // The mesh is a cache of the sources: looking at it brings it up to date.
  const_cast<NavigationSystem*>(this)->Refresh();
  return world_->mesh != nullptr;
}

// Refreshes first, so that requests are answered on the mesh as the sources stand now.
void NavigationSystem::PreUpdate() {
  Refresh();
  world_->AnswerRequests(engine_.time().frameCount, settings_);
}

// Refreshes again because objects may have been switched on or off since PreUpdate in the same
// frame.
void NavigationSystem::PreLateUpdate() {
  Refresh();
  world_->MoveAgents(engine_.time().deltaTime, settings_);
}

void NavigationSystem::Register(NavMeshAgent* agent) {
  // Makes a second registration harmless, so an agent may come both from its OnEnable and from the
  // scan in Refresh.
  if (agent->slot_) return;
  nav::SlotPool::Ptr slot = world_->slotPool.Make();
  slot->owner = this;
  slot->agent = agent;
  slot->transform = agent->transform();
  // The agent only borrows the slot, which the world owns; Unregister or the world's destructor
  // must reset this pointer before the slot goes.
  agent->slot_ = slot.get();
  world_->agents.push_back(std::move(slot));
  // Registering does not put the agent on the mesh; the next Refresh does that through
  // PlaceWaiting.
  world_->agentsWaiting = true;
}

void NavigationSystem::Unregister(NavMeshAgent* agent) {
  nav::World& w = *world_;
  auto it = std::find_if(w.agents.begin(), w.agents.end(),
                         [agent](const auto& s) { return s->agent == agent; });
  if (it == w.agents.end()) return;
  // The request list and the running search hold plain pointers to the slot, so both must let go
  // of it before the erase below destroys it.
  if ((*it)->requested) std::erase(w.requests, it->get());
  if (w.search.slot == it->get()) w.CancelSearch();
  w.Unplace(**it);
  agent->slot_ = nullptr;
  agent->hasDestination_ = false;
  agent->stopped_ = false;
  w.agents.erase(it);
}

void RegisterNavigationTypes() {
  Register<NavMeshSource>();
  Register<NavMeshAgent>();
}

}  // namespace cm
