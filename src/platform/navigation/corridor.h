#pragma once
// An agent's corridor: where it stands on the mesh and the polygons it
// follows to its target, the first being the one underfoot.
//
// It moves as Detour's path corridor does (along the surface, the polygons
// crossed merged into the path's start, the height taken from the polygon's
// detail mesh) and finds the same corners, so paths walked are the same to
// the bit. What it adds is a copy of the polygon underfoot: a move that
// stays on a flat polygon, most moves of a walk, is answered from that copy
// with the answer the mesh query gives, without reading the mesh. An agent's
// step then reads its own record, not the tile data under it, which lies at
// as many scattered places as there are agents.
#include <cstdint>
#include <vector>

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

namespace cm::nav {

// Longest polygon path a query or an agent keeps.
inline constexpr int kMaxPathPolys = 1024;
// A corridor's path starts with room for this many polygons and doubles
// as longer paths are planned, up to room for the longest path. Most paths
// are a few dozen polygons: a buffer sized for the longest would put each
// agent's path on a page of its own.
inline constexpr int kFirstCorridorRoom = 64;
inline constexpr int kMaxCorridorRoom = kMaxPathPolys + 1;
// Polygons a corridor's path can gain in one move along the surface (the
// polygons visited on the way are merged into its start).
inline constexpr int kMoveVisited = 16;

class Corridor {
 public:
  // Room for `room` polygons (a path holds one less); the path is empty.
  explicit Corridor(int room = kFirstCorridorRoom);

  // Stands at `pos` on `ref`, with the target there too and a path of that
  // polygon alone.
  void Reset(dtPolyRef ref, const float* pos);
  // Follows `path` (`count` polygons, fewer than the room, the first the
  // one underfoot) to `target`; the position stays.
  void SetPath(const float* target, const dtPolyRef* path, int count);
  // Makes room for `polys` polygons, keeping position, target and path.
  void Reserve(int polys);

  // Moves toward `npos` along the mesh surface, as far as the mesh allows;
  // polygons crossed join the path's start (its room grows for them).
  // False (nothing moved) when the move is refused: a polygon not on the
  // mesh, a position that is not a number. `meshVersion` changes with every
  // change of the mesh's tiles.
  bool Move(const float* npos, const dtNavMeshQuery* query, const dtQueryFilter* filter,
            uint32_t meshVersion);
  // The path's next corners, from here toward the target (at most `max`):
  // points closer than a centimetre dropped, the list cut after an
  // off-mesh link.
  int FindCorners(float* verts, unsigned char* flags, dtPolyRef* polys, int max,
                  const dtNavMeshQuery* query) const;

  const float* pos() const { return pos_; }
  const float* target() const { return target_; }
  dtPolyRef first() const { return first_; }
  const dtPolyRef* path() const { return path_.data(); }
  int count() const { return count_; }
  int room() const { return int(path_.size()); }
  // True while the polygon underfoot is known to be on the mesh of
  // `meshVersion` (it was when its copy was taken, and the mesh has not
  // changed since): no need to ask the mesh.
  bool KnowsFirstOn(uint32_t meshVersion) const {
    return under_.ref == first_ && under_.ref != 0 && under_.meshVersion == meshVersion;
  }

  // Moves answered from the polygon's copy and by the mesh query, for the
  // benchmarks' notes.
  static uint64_t movesFromCopy, movesFromMesh;

 private:
  // The polygon underfoot as the mesh held it when it was copied.
  struct Underfoot {
    dtPolyRef ref = 0;
    uint32_t meshVersion = 0;
    int vertCount = 0;
    // The polygon's detail surface lies at this one height (every vertex
    // of it at the same height): the height under any point of it.
    bool flat = false;
    float height = 0;
    float verts[DT_VERTS_PER_POLYGON * 3];
  };
  void PathChanged();
  void CopyUnderfoot(const dtNavMesh& mesh, uint32_t meshVersion);
  bool MovesOnCopy(const float* npos) const;

  float pos_[3] = {0, 0, 0};
  dtPolyRef first_ = 0;  // path_[0] while there is a path
  int count_ = 0;
  // The first polygon appears again further along the path: a move then
  // cuts the path to that later place, which the copy does not know.
  bool firstRecurs_ = false;
  Underfoot under_;
  float target_[3] = {0, 0, 0};
  std::vector<dtPolyRef> path_;  // as long as the room
};

}  // namespace cm::nav
