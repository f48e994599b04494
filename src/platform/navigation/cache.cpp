// Tiles kept between bakes: the process-wide cache keyed by each tile's
// input hash, and its file form in the content.
//
// File layout (little-endian, as the machines the game runs on):
//   "CMNAVTL1"                  8 bytes, magic and layout version
//   u32 detourVersion           DT_NAVMESH_VERSION of the writer
//   u32 count                   tiles that follow
//   count x { u64 inputHash, u64 dataHash, u32 polygons, u32 size, size bytes }
// The file is our own content, written by our bake. `dataHash` and a check
// of each tile's header against its size and polygon count catch accidental
// damage (a cut or changed file); they do not make a deliberately crafted
// file safe to load.
#include <DetourAlloc.h>
#include <DetourNavMesh.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <unordered_map>

#include "platform/content.h"
#include "platform/log.h"
#include "platform/navigation/internal.h"

namespace cm {
namespace nav {

namespace {

constexpr char kMagic[8] = {'C', 'M', 'N', 'A', 'V', 'T', 'L', '1'};
// The cache forgets everything when it would grow past this.
constexpr size_t kMaxCacheBytes = size_t(256) << 20;
// A tile larger than this in a file is damage, not a tile.
constexpr uint32_t kMaxTileBytes = 64u << 20;

struct Fnv {
  uint64_t h = 1469598103934665603ull;
  void bytes(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) {
      h ^= b[i];
      h *= 1099511628211ull;
    }
  }
  template <typename T>
  void value(const T& v) {
    bytes(&v, sizeof v);
  }
  template <typename T>
  void vec(const std::vector<T>& v) {
    value(uint64_t(v.size()));
    if (!v.empty()) bytes(v.data(), v.size() * sizeof(T));
  }
};

struct Entry {
  std::vector<unsigned char> data;
  int polygons = 0;
};

struct Cache {
  std::mutex mutex;
  std::unordered_map<uint64_t, Entry> tiles;
  size_t bytes = 0;
  // Tile files whose tiles the cache holds, with the file time read; emptied
  // whenever the cache forgets its tiles.
  std::map<std::string, std::filesystem::file_time_type> filesRead;
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

uint64_t DataHash(const unsigned char* data, size_t size) {
  Fnv f;
  f.bytes(data, size);
  return f.h;
}

int64_t Align4(int64_t n) { return (n + 3) & ~int64_t(3); }

// The tile's Detour header, when `data` starts with one whose counts fit in
// `size` bytes (the layout the mesh reads when the tile is added).
bool ReadTileHeader(const unsigned char* data, size_t size, dtMeshHeader& h) {
  if (size < sizeof(dtMeshHeader)) return false;
  std::memcpy(&h, data, sizeof h);
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return false;
  const int counts[] = {h.vertCount,       h.polyCount,      h.maxLinkCount, h.detailMeshCount,
                        h.detailVertCount, h.detailTriCount, h.bvNodeCount,  h.offMeshConCount};
  for (int c : counts)
    if (c < 0) return false;
  const int64_t need =
      Align4(int64_t(sizeof(dtMeshHeader))) + Align4(int64_t(sizeof(float)) * 3 * h.vertCount) +
      Align4(int64_t(sizeof(dtPoly)) * h.polyCount) +
      Align4(int64_t(sizeof(dtLink)) * h.maxLinkCount) +
      Align4(int64_t(sizeof(dtPolyDetail)) * h.detailMeshCount) +
      Align4(int64_t(sizeof(float)) * 3 * h.detailVertCount) +
      Align4(int64_t(4) * h.detailTriCount) + Align4(int64_t(sizeof(dtBVNode)) * h.bvNodeCount) +
      Align4(int64_t(sizeof(dtOffMeshConnection)) * h.offMeshConCount);
  return need <= int64_t(size);
}

}  // namespace

uint64_t TileInputHash(const TileJob& job, const NavigationSettings& st) {
  Fnv f;
  f.value(uint32_t(DT_NAVMESH_VERSION));
  f.value(uint32_t(1));  // the tile builder's own version: raise it when building changes
  f.value(st.agentRadius);
  f.value(st.agentHeight);
  f.value(st.agentMaxClimb);
  f.value(st.agentMaxSlope);
  f.value(st.cellSize);
  f.value(st.cellHeight);
  f.value(st.tileSize);
  f.value(job.key.x);
  f.value(job.key.y);
  f.value(uint64_t(job.sources.size()));
  for (const SourceGeometry* g : job.sources) {
    f.vec(g->verts);
    f.vec(g->tris);
    f.vec(g->areas);
    f.vec(g->hull);
  }
  return f.h;
}

namespace tile_cache {

bool Take(TileJob& job) {
  Cache& c = TheCache();
  std::lock_guard lock(c.mutex);
  auto it = c.tiles.find(job.inputHash);
  if (it == c.tiles.end()) return false;
  const Entry& e = it->second;
  // The tile's own place must be the job's (a hash collision is not a tile).
  dtMeshHeader h;
  if (!ReadTileHeader(e.data.data(), e.data.size(), h) || h.x != job.key.x || h.y != job.key.y)
    return false;
  auto* data = static_cast<unsigned char*>(dtAlloc(int(e.data.size()), DT_ALLOC_PERM));
  if (!data) return false;
  std::memcpy(data, e.data.data(), e.data.size());
  job.data = data;
  job.size = int(e.data.size());
  job.polygons = e.polygons;
  job.reused = true;
  return true;
}

void Put(uint64_t hash, const unsigned char* data, int size, int polygons) {
  if (!data || size <= 0) return;
  Cache& c = TheCache();
  std::lock_guard lock(c.mutex);
  if (c.tiles.count(hash)) return;
  if (c.bytes + size_t(size) > kMaxCacheBytes) {
    c.tiles.clear();
    c.bytes = 0;
    c.filesRead.clear();
  }
  Entry& e = c.tiles[hash];
  e.data.assign(data, data + size);
  e.polygons = polygons;
  c.bytes += size_t(size);
}

size_t bytes() {
  Cache& c = TheCache();
  std::lock_guard lock(c.mutex);
  return c.bytes;
}

void Clear() {
  Cache& c = TheCache();
  std::lock_guard lock(c.mutex);
  c.tiles.clear();
  c.bytes = 0;
  c.filesRead.clear();
}

}  // namespace tile_cache
}  // namespace nav

bool NavigationSystem::SaveTileCache(const std::filesystem::path& file, std::string* error) const {
  const nav::World& w = *world_;
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  const std::filesystem::path temp = file.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return fail("cannot write " + temp.string());
    auto put = [&out](const auto& v) { out.write(reinterpret_cast<const char*>(&v), sizeof v); };
    out.write(nav::kMagic, 8);
    put(uint32_t(DT_NAVMESH_VERSION));
    uint32_t count = 0;
    for (const auto& [key, hash] : w.tileHashes)
      if (w.mesh && w.mesh->getTileAt(key.x, key.y, 0)) ++count;
    put(count);
    for (const auto& [key, hash] : w.tileHashes) {
      const dtMeshTile* tile = w.mesh ? w.mesh->getTileAt(key.x, key.y, 0) : nullptr;
      if (!tile || !tile->data) continue;
      auto polygons = uint32_t(w.tilePolys.count(key) ? w.tilePolys.at(key) : 0);
      put(hash);
      put(nav::DataHash(tile->data, size_t(tile->dataSize)));
      put(polygons);
      put(uint32_t(tile->dataSize));
      out.write(reinterpret_cast<const char*>(tile->data), tile->dataSize);
    }
    if (!out.flush()) return fail("cannot write " + temp.string());
  }
  std::filesystem::rename(temp, file, ec);
  if (ec) return fail("cannot replace " + file.string() + ": " + ec.message());
  return true;
}

int NavigationSystem::LoadTileCache(const std::filesystem::path& file) {
  // Read whole, as every content file: a pipe or a device in its place is
  // refused instead of blocking or filling memory.
  std::string bytes, unreadable;
  if (!ReadInputFile(file, bytes, unreadable)) {
    log::Warnf(
        "Navigation tile file '{}' cannot be read (it {}); its scene's mesh is baked instead",
        file.string(), unreadable);
    return 0;
  }
  std::istringstream in(std::move(bytes));
  auto damaged = [&](const char* why) {
    log::Warnf("Navigation tile file '{}' is damaged ({}); its scene's mesh is baked instead",
               file.string(), why);
    return 0;
  };
  char magic[8];
  uint32_t version = 0, count = 0;
  auto get = [&in](auto& v) { return bool(in.read(reinterpret_cast<char*>(&v), sizeof v)); };
  if (!in.read(magic, 8) || std::memcmp(magic, nav::kMagic, 8) != 0)
    return damaged("not a navigation tile file");
  if (!get(version) || !get(count)) return damaged("truncated header");
  if (version != uint32_t(DT_NAVMESH_VERSION)) {
    log::Infof("Navigation tile file '{}' was written for mesh version {}; it is not used",
               file.string(), version);
    return 0;
  }
  struct Read {
    uint64_t hash;
    uint32_t polygons;
    std::vector<unsigned char> data;
  };
  std::vector<Read> tiles;
  for (uint32_t i = 0; i < count; ++i) {
    Read r;
    uint64_t dataHash = 0;
    uint32_t size = 0;
    if (!get(r.hash) || !get(dataHash) || !get(r.polygons) || !get(size))
      return damaged("truncated tile");
    if (size == 0 || size > nav::kMaxTileBytes) return damaged("impossible tile size");
    r.data.resize(size);
    if (!in.read(reinterpret_cast<char*>(r.data.data()), std::streamsize(size)))
      return damaged("truncated tile");
    if (nav::DataHash(r.data.data(), size) != dataHash) return damaged("a tile's check failed");
    dtMeshHeader h;
    if (!nav::ReadTileHeader(r.data.data(), size, h))
      return damaged("a tile's header does not fit its size");
    if (uint32_t(h.polyCount) != r.polygons)
      return damaged("a tile's polygon count does not match its header");
    tiles.push_back(std::move(r));
  }
  for (const Read& r : tiles)
    nav::tile_cache::Put(r.hash, r.data.data(), int(r.data.size()), int(r.polygons));
  return int(tiles.size());
}

void NavigationSystem::ClearTileCache() { nav::tile_cache::Clear(); }

void NavigationSystem::LoadTileCacheOnce(const std::filesystem::path& file) {
  std::error_code ec;
  const auto stamp = std::filesystem::last_write_time(file, ec);
  if (ec) return;  // no baked tiles for this scene
  {
    nav::Cache& c = nav::TheCache();
    std::lock_guard lock(c.mutex);
    auto it = c.filesRead.find(file.string());
    if (it != c.filesRead.end() && it->second == stamp) return;
    c.filesRead[file.string()] = stamp;
  }
  LoadTileCache(file);
}

}  // namespace cm
