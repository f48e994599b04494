// Baking: source shapes to world triangles, and world triangles to Detour
// tiles with Recast. Tiles are built independently (and in parallel): the
// pipeline of one tile reads only the sources over it and its own border.
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#include "platform/log.h"
#include "platform/navigation/internal.h"

namespace cm::nav {
namespace {

// Polygon edges longer than this are split, so that long corridors still
// have vertices to turn at.
constexpr float kMaxEdgeMetres = 12.0f;
// Regions smaller than this many voxels are dropped (specks on props).
constexpr int kMinRegionVoxels = 8 * 8;
constexpr float kMaxSimplificationError = 1.3f;  // voxels
// Detour tiles hold at most six vertices per polygon, and dtCreateNavMeshData refuses a larger
// value.
constexpr int kVertsPerPoly = 6;

// Convex hull of points on the x/z plane (monotone chain), counter-clockwise.
std::vector<std::pair<float, float>> Hull2D(std::vector<std::pair<float, float>> p) {
  // The chain walks the points in order of x, then z. The sort also puts equal points side by
  // side, which std::unique needs.
  std::sort(p.begin(), p.end());
  p.erase(std::unique(p.begin(), p.end()), p.end());
  // Such a result gives fewer than nine floats in SourceGeometry::hull, so BuildTile skips it when
  // carving.
  if (p.size() < 3) return p;
  // Positive when b lies to the left of the line from o to a: o (0,0), a (1,0), b (1,1) gives 1.
  // The loops pop on zero as well, so points in the middle of a straight edge are dropped.
  auto cross = [](const std::pair<float, float>& o, const std::pair<float, float>& a,
                  const std::pair<float, float>& b) {
    return (a.first - o.first) * (b.second - o.second) -
           (a.second - o.second) * (b.first - o.first);
  };
  // The first pass pushes at most n points and the second at most n - 1, so k never runs past 2n.
  std::vector<std::pair<float, float>> h(2 * p.size());
  size_t k = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  // t keeps the second pass from popping the finished first chain, whose last point is also the
  // start of this one.
  for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
    h[k++] = p[i - 1];
  }
  // The second pass ends by pushing p[0] again, so the last entry is cut off. Points all on one
  // line leave just their two ends.
  h.resize(k - 1);
  return h;
}

// Appends eight corners and twelve triangles. Bits 0, 1 and 2 of a corner's number choose its +x,
// +y and +z side, so corner 5 is (+x, -y, +z); the face table relies on this numbering.
void AddBox(const Matrix4x4& m, const Vector3& center, const Vector3& size, SourceGeometry& g) {
  int base = int(g.verts.size() / 3);
  for (int i = 0; i < 8; ++i) {
    Vector3 local{center.x + ((i & 1) ? 0.5f : -0.5f) * size.x,
                  center.y + ((i & 2) ? 0.5f : -0.5f) * size.y,
                  center.z + ((i & 4) ? 0.5f : -0.5f) * size.z};
    Vector3 w = m.MultiplyPoint3x4(local);
    g.verts.insert(g.verts.end(), {w.x, w.y, w.z});
  }
  // Faces as corner cycles with their outward axis in the unit cube.
  struct Face {
    int c[4];
    int axis;  // 0 x, 1 y, 2 z
    float sign;
  };
  static const Face faces[6] = {{{0, 2, 6, 4}, 0, -1}, {{1, 3, 7, 5}, 0, 1},  {{0, 1, 5, 4}, 1, -1},
                                {{2, 3, 7, 6}, 1, 1},  {{0, 1, 3, 2}, 2, -1}, {{4, 5, 7, 6}, 2, 1}};
  // A mirroring transform (or a negative size) turns every face inside out.
  Vector3 s = size;
  // Each negative factor turns the winding once, so two of them cancel out: a mirroring matrix
  // with one negative size needs no correction.
  bool mirrored =
      (m.determinant() * (s.x < 0 ? -1 : 1) * (s.y < 0 ? -1 : 1) * (s.z < 0 ? -1 : 1)) < 0;
  auto unit = [](int i) {
    return Vector3{(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f};
  };
  for (const Face& f : faces) {
    // Recast takes cross(b - a, c - a) as a triangle's up side; keep it
    // pointing out of the box.
    Vector3 n = Vector3::Cross(unit(f.c[1]) - unit(f.c[0]), unit(f.c[2]) - unit(f.c[0]));
    // The winding is judged on the unit cube, so a flat or tiny box cannot upset it. For face {0,
    // 2, 6, 4} the cross product points to +x while its outward side is -x, so it is flipped
    // unless the box is mirrored.
    bool flip = (n[f.axis] * f.sign < 0) != mirrored;
    int a = base + f.c[0], b = base + f.c[1], c = base + f.c[2], d = base + f.c[3];
    if (flip) {
      g.tris.insert(g.tris.end(), {a, c, b, a, d, c});
    } else {
      g.tris.insert(g.tris.end(), {a, b, c, a, c, d});
    }
  }
}

// Walkable area for triangles facing up within the slope limit.
void MarkAreas(SourceGeometry& g, bool walkable, float maxSlopeDeg) {
  // The y part of a unit normal is the cosine of the slope, so a limit of 45 degrees asks for more
  // than about 0.707. A triangle exactly at the limit does not pass.
  const float walkableThr = std::cos(maxSlopeDeg * Mathf::Deg2Rad);
  size_t n = g.tris.size() / 3;
  // Triangles of an unwalkable source keep this area but are still rasterized, so they take up
  // space and block what is below them.
  g.areas.assign(n, RC_NULL_AREA);
  if (!walkable) return;
  for (size_t t = 0; t < n; ++t) {
    const float* v0 = &g.verts[size_t(g.tris[t * 3]) * 3];
    const float* v1 = &g.verts[size_t(g.tris[t * 3 + 1]) * 3];
    const float* v2 = &g.verts[size_t(g.tris[t * 3 + 2]) * 3];
    Vector3 e0{v1[0] - v0[0], v1[1] - v0[1], v1[2] - v0[2]};
    Vector3 e1{v2[0] - v0[0], v2[1] - v0[1], v2[2] - v0[2]};
    Vector3 nrm = Vector3::Cross(e0, e1);
    float len = nrm.magnitude();
    // A triangle without area has no normal; the length test comes first to avoid dividing by
    // zero.
    if (len > 0 && nrm.y / len > walkableThr) g.areas[t] = RC_WALKABLE_AREA;
  }
}

// Collects Recast's error lines of one tile so the main thread can log them.
class TileContext : public rcContext {
 public:
  TileContext() : rcContext(true) {}
  std::string errors;

 protected:
  void doLog(const rcLogCategory category, const char* msg, const int) override {
    if (category == RC_LOG_ERROR) errors += std::string(errors.empty() ? "" : "; ") + msg;
  }
};

// Owns the Recast intermediates of one tile, so that each early return in BuildTile frees whatever
// was allocated by then.
struct TileBuffers {
  rcHeightfield* hf = nullptr;
  rcCompactHeightfield* chf = nullptr;
  rcContourSet* cset = nullptr;
  rcPolyMesh* pmesh = nullptr;
  rcPolyMeshDetail* dmesh = nullptr;
  ~TileBuffers() {
    rcFreeHeightField(hf);
    rcFreeCompactHeightfield(chf);
    rcFreeContourSet(cset);
    rcFreePolyMesh(pmesh);
    rcFreePolyMeshDetail(dmesh);
  }
};

// Runs one tile from triangles to Detour data and has three outcomes: data filled in, `failed`
// set, or neither when nothing is walkable. It writes only to its own job and context, which lets
// BuildTiles run it on several threads.
void BuildTile(TileContext& ctx, TileJob& job, const NavigationSettings& st, const TileGrid& grid) {
  rcConfig c;
  std::memset(&c, 0, sizeof c);
  c.cs = st.cellSize;
  c.ch = st.cellHeight;
  c.walkableSlopeAngle = st.agentMaxSlope;
  // Height and radius round up and climb rounds down, so the voxel agent is never smaller or more
  // able than the real one: with 0.2 voxels, a height of 1.9 becomes 10 and a climb of 0.5 becomes
  // 2. Recast needs a height of at least 3.
  c.walkableHeight = std::max(3, int(std::ceil(st.agentHeight / c.ch)));
  c.walkableClimb = int(std::floor(st.agentMaxClimb / c.ch));
  c.walkableRadius = int(std::ceil(st.agentRadius / c.cs));
  c.maxEdgeLen = int(kMaxEdgeMetres / c.cs);
  c.maxSimplificationError = kMaxSimplificationError;
  c.minRegionArea = kMinRegionVoxels;
  c.mergeRegionArea = 20 * 20;
  c.maxVertsPerPoly = kVertsPerPoly;
  c.tileSize = st.tileSize;
  // MakeGrid works out the same border to pick the sources of a tile; change both together, or
  // tiles will miss geometry at their edges. A radius of 0.5 with 0.2 cells gives 3 + 3 = 6, so a
  // 64-cell tile is built 76 cells wide.
  c.borderSize = c.walkableRadius + 3;
  c.width = c.tileSize + c.borderSize * 2;
  c.height = c.width;
  c.detailSampleDist = c.cs * 6;
  c.detailSampleMaxError = c.ch;

  // The job must have at least one source, as front() is read without a check.
  float minY = job.sources.front()->bmin[1], maxY = job.sources.front()->bmax[1];
  for (const SourceGeometry* s : job.sources) {
    minY = std::min(minY, s->bmin[1]);
    maxY = std::max(maxY, s->bmax[1]);
  }
  // Heights are measured from a multiple of the voxel height so that
  // neighbouring tiles quantise the same surface alike.
  c.bmin[0] = float(job.key.x) * grid.tileWorld - float(c.borderSize) * c.cs;
  // With minY 1.1 and a voxel height of 0.2 this gives 1.0, less one voxel of margin: 0.8.
  c.bmin[1] = std::floor(minY / c.ch) * c.ch - c.ch;
  c.bmin[2] = float(job.key.y) * grid.tileWorld - float(c.borderSize) * c.cs;
  c.bmax[0] = float(job.key.x + 1) * grid.tileWorld + float(c.borderSize) * c.cs;
  c.bmax[1] = maxY + c.ch;
  c.bmax[2] = float(job.key.y + 1) * grid.tileWorld + float(c.borderSize) * c.cs;

  TileBuffers b;
  b.hf = rcAllocHeightfield();
  if (!b.hf || !rcCreateHeightfield(&ctx, *b.hf, c.width, c.height, c.bmin, c.bmax, c.cs, c.ch)) {
    job.failed = true;
    return;
  }
  for (const SourceGeometry* s : job.sources) {
    if (!rcRasterizeTriangles(&ctx, s->verts.data(), int(s->verts.size() / 3), s->tris.data(),
                              s->areas.data(), int(s->tris.size() / 3), *b.hf, c.walkableClimb)) {
      job.failed = true;
      return;
    }
  }
  // This filter can make spans walkable again (low kerbs within climbing reach), while the next
  // two only take spans away, so it has to run first.
  rcFilterLowHangingWalkableObstacles(&ctx, c.walkableClimb, *b.hf);
  rcFilterLedgeSpans(&ctx, c.walkableHeight, c.walkableClimb, *b.hf);
  rcFilterWalkableLowHeightSpans(&ctx, c.walkableHeight, *b.hf);

  b.chf = rcAllocCompactHeightfield();
  if (!b.chf ||
      !rcBuildCompactHeightfield(&ctx, c.walkableHeight, c.walkableClimb, *b.hf, *b.chf)) {
    job.failed = true;
    return;
  }
  rcFreeHeightField(b.hf);
  // Cleared so that the destructor of TileBuffers does not free it a second time.
  b.hf = nullptr;
  // Obstacles carve their footprint even where they are too thin to cover
  // the floor's voxels; done before erosion so agents keep their radius
  // from the carved edge too.
  for (const SourceGeometry* s : job.sources) {
    // Three floats per point: anything below nine is no polygon. Only unwalkable boxes get a hull.
    if (s->hull.size() < 9) continue;
    // Span floors are rounded up to whole voxels: reach one voxel above the top.
    rcMarkConvexPolyArea(&ctx, s->hull.data(), int(s->hull.size() / 3),
                         s->bmin[1] - st.agentMaxClimb, s->bmax[1] + c.ch, RC_NULL_AREA, *b.chf);
  }
  // Layer regions need no distance field, so none is built. Erosion must come first, so that
  // regions cover only ground where the agent's centre can stand.
  if (!rcErodeWalkableArea(&ctx, c.walkableRadius, *b.chf) ||
      !rcBuildLayerRegions(&ctx, *b.chf, c.borderSize, c.minRegionArea)) {
    job.failed = true;
    return;
  }
  b.cset = rcAllocContourSet();
  if (!b.cset || !rcBuildContours(&ctx, *b.chf, c.maxSimplificationError, c.maxEdgeLen, *b.cset)) {
    job.failed = true;
    return;
  }
  if (b.cset->nconts == 0) return;  // nothing walkable here
  b.pmesh = rcAllocPolyMesh();
  if (!b.pmesh || !rcBuildPolyMesh(&ctx, *b.cset, c.maxVertsPerPoly, *b.pmesh)) {
    job.failed = true;
    return;
  }
  if (b.pmesh->npolys == 0) return;
  b.dmesh = rcAllocPolyMeshDetail();
  if (!b.dmesh || !rcBuildPolyMeshDetail(&ctx, *b.pmesh, *b.chf, c.detailSampleDist,
                                         c.detailSampleMaxError, *b.dmesh)) {
    job.failed = true;
    return;
  }
  for (int i = 0; i < b.pmesh->npolys; ++i) {
    // Recast's walkable id becomes area 0 ("Walkable").
    if (b.pmesh->areas[i] == RC_WALKABLE_AREA) b.pmesh->areas[i] = 0;
    // Must follow the change of area above, since the flag is derived from the final area id.
    b.pmesh->flags[i] = AreaFlag(b.pmesh->areas[i]);
  }
  dtNavMeshCreateParams p;
  std::memset(&p, 0, sizeof p);
  p.verts = b.pmesh->verts;
  p.vertCount = b.pmesh->nverts;
  p.polys = b.pmesh->polys;
  p.polyAreas = b.pmesh->areas;
  p.polyFlags = b.pmesh->flags;
  p.polyCount = b.pmesh->npolys;
  p.nvp = b.pmesh->nvp;
  p.detailMeshes = b.dmesh->meshes;
  p.detailVerts = b.dmesh->verts;
  p.detailVertsCount = b.dmesh->nverts;
  p.detailTris = b.dmesh->tris;
  p.detailTriCount = b.dmesh->ntris;
  // These three are in world units, unlike the voxel counts in `c`.
  p.walkableHeight = st.agentHeight;
  p.walkableRadius = st.agentRadius;
  p.walkableClimb = st.agentMaxClimb;
  p.tileX = job.key.x;
  p.tileY = job.key.y;
  p.tileLayer = 0;
  // The mesh's own bounds are used, not those in `c`: Recast has already taken the border off
  // them.
  rcVcopy(p.bmin, b.pmesh->bmin);
  rcVcopy(p.bmax, b.pmesh->bmax);
  p.cs = c.cs;
  p.ch = c.ch;
  p.buildBvTree = true;
  // Detour allocates the data with dtAlloc and the job receives it, as it does when
  // tile_cache::Take fills the job.
  if (!dtCreateNavMeshData(&p, &job.data, &job.size)) {
    ctx.errors += "tile data could not be created (too many vertices in one tile)";
    job.failed = true;
    return;
  }
  job.polygons = b.pmesh->npolys;
}

}  // namespace

// Returns false when the source adds nothing to the mesh; `out` is then not to be used. Otherwise
// `out` holds world-space triangles, their bounds and areas, and a footprint for unwalkable boxes.
bool CollectSourceGeometry(const NavMeshSource& source, const NavigationSettings& settings,
                           SourceGeometry& out) {
  out = SourceGeometry{};
  const Matrix4x4 m = source.transform()->localToWorldMatrix();
  const std::string& name = source.gameObject()->name();
  bool isBox = source.shape == NavMeshSourceShape::Box;
  Vector3 boxCenter = source.center, boxSize = source.size;
  if (source.shape == NavMeshSourceShape::Mesh) {
    const Mesh* mesh = source.mesh;
    if (!mesh) {
      log::Warnf(
          "NavMeshSource on '{}' has shape Mesh but no mesh; it is left out of the navigation mesh",
          name);
      return false;
    }
    // A mesh without vertices is stood in for by the box of its bounds, and from here on is
    // treated as a box, footprint included.
    if (mesh->vertices.empty()) {
      isBox = true;
      boxCenter = mesh->boundsCenter;
      boxSize = mesh->boundsSize;
    } else {
      for (const Vector3& v : mesh->vertices) {
        Vector3 w = m.MultiplyPoint3x4(v);
        out.verts.insert(out.verts.end(), {w.x, w.y, w.z});
      }
      bool mirrored = m.determinant() < 0;
      size_t bad = 0;
      const int nv = int(mesh->vertices.size());
      // Stops before an incomplete last triple: seven indices give two triangles, and the one left
      // over is counted as one bad triangle in the warning.
      for (size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
        int a = mesh->indices[i], b = mesh->indices[i + 1], c = mesh->indices[i + 2];
        if (a < 0 || b < 0 || c < 0 || a >= nv || b >= nv || c >= nv) {
          ++bad;
          continue;
        }
        // A mirroring transform reverses the winding, which would make floors face down and fail
        // the slope test in MarkAreas.
        if (mirrored) std::swap(b, c);
        out.tris.insert(out.tris.end(), {a, b, c});
      }
      if (bad || mesh->indices.size() % 3)
        log::Warnf(
            "NavMeshSource on '{}': mesh '{}' has {} triangle(s) with bad indices; they are "
            "skipped",
            name, mesh->name, bad + (mesh->indices.size() % 3 ? 1 : 0));
    }
  }
  if (isBox) AddBox(m, boxCenter, boxSize, out);
  for (size_t i = 0; i < out.verts.size(); i += 3) {
    // Checked after the transform, so bad values in either the shape or the matrix are caught
    // before they reach the bounds and the tile ranges.
    if (!Finite(Vector3{out.verts[i], out.verts[i + 1], out.verts[i + 2]})) {
      log::Warnf(
          "NavMeshSource on '{}' has a non-finite position; it is left out of the navigation mesh",
          name);
      out = SourceGeometry{};
      return false;
    }
  }
  if (out.tris.empty()) return false;
  rcCalcBounds(out.verts.data(), int(out.verts.size() / 3), out.bmin, out.bmax);
  MarkAreas(out, source.walkable, settings.agentMaxSlope);
  // A box's outline seen from above is convex, so the hull fits it exactly. The hull of a concave
  // mesh would also carve ground that the mesh leaves open.
  if (!source.walkable && isBox) {
    std::vector<std::pair<float, float>> pts;
    for (size_t i = 0; i < out.verts.size(); i += 3)
      pts.emplace_back(out.verts[i], out.verts[i + 2]);
    for (auto& [x, z] : Hull2D(std::move(pts)))
      out.hull.insert(out.hull.end(), {x, out.bmin[1], z});
  }
  return true;
}

TileGrid MakeGrid(const NavigationSettings& st) {
  TileGrid g;
  g.tileWorld = float(st.tileSize) * st.cellSize;
  int border = int(std::ceil(st.agentRadius / st.cellSize)) + 3;
  // One voxel more than the tile reads, so float rounding never misses a source.
  g.borderWorld = float(border + 1) * st.cellSize;
  return g;
}

// Gives the inclusive range of tiles whose bordered area the box may touch; world z maps to tile
// y. With 10 m tiles and a 1 m border, x from 9.5 to 12 gives tiles 0 to 1. Floor, unlike a plain
// cast, also puts -0.5 in tile -1.
void TileGrid::Range(const float* bmin, const float* bmax, int& x0, int& y0, int& x1,
                     int& y1) const {
  x0 = int(std::floor((bmin[0] - borderWorld) / tileWorld));
  y0 = int(std::floor((bmin[2] - borderWorld) / tileWorld));
  x1 = int(std::floor((bmax[0] + borderWorld) / tileWorld));
  y1 = int(std::floor((bmax[2] + borderWorld) / tileWorld));
}

// Tests one tile with the same border as Range. Boxes that merely touch the edge count as
// overlapping.
bool TileGrid::Overlaps(TileKey key, const float* bmin, const float* bmax) const {
  float tx0 = float(key.x) * tileWorld - borderWorld,
        tx1 = float(key.x + 1) * tileWorld + borderWorld;
  float tz0 = float(key.y) * tileWorld - borderWorld,
        tz1 = float(key.y + 1) * tileWorld + borderWorld;
  return bmin[0] <= tx1 && bmax[0] >= tx0 && bmin[2] <= tz1 && bmax[2] >= tz0;
}

int BakeThreadCount(const NavigationSettings& st, size_t jobs) {
  int n = st.bakeThreads;
  // hardware_concurrency may return 0 when the count is unknown. The cap of 8 applies only to this
  // automatic choice, not to a configured number.
  if (n <= 0) n = std::min(8, int(std::max(1u, std::thread::hardware_concurrency())));
  return std::max(1, std::min(n, int(jobs)));
}

void BuildTiles(std::vector<TileJob>& jobs, const NavigationSettings& st, int threads) {
  const TileGrid grid = MakeGrid(st);
  // Tiles built before from the same inputs come from the cache.
  std::vector<size_t> toBuild;
  for (size_t i = 0; i < jobs.size(); ++i) {
    jobs[i].inputHash = TileInputHash(jobs[i], st);
    if (!tile_cache::Take(jobs[i])) toBuild.push_back(i);
  }
  // Counted again because cache hits may have left fewer tiles than threads; with nothing to build
  // it is still 1, and work() returns at once.
  threads = std::max(1, std::min(threads, int(toBuild.size())));
  // One slot per job, sized before the threads start: each worker writes only the slots of tiles
  // it has claimed, so no lock is needed.
  std::vector<std::string> errors(jobs.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (;;) {
      // Each call hands out a different position in toBuild, so no tile is built twice and quick
      // threads simply take more.
      size_t n = next.fetch_add(1);
      if (n >= toBuild.size()) return;
      size_t i = toBuild[n];
      TileContext ctx;
      BuildTile(ctx, jobs[i], st, grid);
      errors[i] = std::move(ctx.errors);
    }
  };
  std::vector<std::thread> pool;
  // Starts at 1 because the calling thread does a share of the work too.
  for (int t = 1; t < threads; ++t) {
    try {
      pool.emplace_back(work);
    } catch (const std::exception&) {
      break;  // no more threads: the ones we have (and this one) do the rest
    }
  }
  work();
  // The workers use this function's locals by reference, and the loops below read their results,
  // so all must have finished here.
  for (std::thread& t : pool) t.join();
  // Put ignores null data, so tiles left without any are not remembered and are built again in the
  // next bake.
  for (size_t i : toBuild)
    tile_cache::Put(jobs[i].inputHash, jobs[i].data, jobs[i].size, jobs[i].polygons);
  for (size_t i = 0; i < jobs.size(); ++i) {
    // Logged here, on the calling thread and in job order. A failure without a Recast error line
    // is reported as lack of memory.
    if (jobs[i].failed)
      log::Errorf("Navigation bake: tile ({}, {}) failed: {}", jobs[i].key.x, jobs[i].key.y,
                  errors[i].empty() ? "out of memory" : errors[i]);
  }
}

}  // namespace cm::nav
