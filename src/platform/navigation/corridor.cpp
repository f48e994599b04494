#include "platform/navigation/corridor.h"

#include <DetourCommon.h>
#include <DetourPathCorridor.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/math.h"

namespace cm::nav {
namespace {

// Metres: a first corner closer than this is taken as reached.
constexpr float kCornerReached = 0.01f;

}  // namespace

uint64_t Corridor::movesFromCopy = 0;
uint64_t Corridor::movesFromMesh = 0;

Corridor::Corridor(int room) : path_(size_t(std::clamp(room, 2, kMaxCorridorRoom))) {}

void Corridor::Reset(dtPolyRef ref, const float* pos) {
  dtVcopy(pos_, pos);
  dtVcopy(target_, pos);
  path_[0] = ref;
  count_ = 1;
  PathChanged();
}

void Corridor::SetPath(const float* target, const dtPolyRef* path, int count) {
  count = std::clamp(count, 0, room() - 1);
  dtVcopy(target_, target);
  std::copy(path, path + count, path_.begin());
  count_ = count;
  PathChanged();
}

void Corridor::Reserve(int polys) {
  polys = std::min(polys, kMaxPathPolys) + 1;
  if (polys <= room()) return;
  int room = std::max(this->room(), kFirstCorridorRoom);
  while (room < polys) room *= 2;
  path_.resize(size_t(std::min(room, kMaxCorridorRoom)));
}

void Corridor::PathChanged() {
  first_ = count_ > 0 ? path_[0] : 0;
  firstRecurs_ = count_ > 1 && std::find(path_.begin() + 1, path_.begin() + count_, first_) !=
                                   path_.begin() + count_;
}

void Corridor::CopyUnderfoot(const dtNavMesh& mesh, uint32_t meshVersion) {
  under_.ref = 0;
  under_.flat = false;
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = nullptr;
  if (dtStatusFailed(mesh.getTileAndPolyByRef(first_, &tile, &poly))) return;
  under_.ref = first_;
  under_.meshVersion = meshVersion;
  under_.vertCount = poly->vertCount;
  for (int i = 0; i < poly->vertCount; ++i)
    dtVcopy(&under_.verts[i * 3], &tile->verts[poly->verts[i] * 3]);
  if (poly->getType() != DT_POLYTYPE_GROUND) return;
  const dtPolyDetail& detail = tile->detailMeshes[poly - tile->polys];
  if (detail.triCount == 0) return;
  // Heights under a point are found on the detail triangles as a corner's
  // height plus differences of heights times weights: on a surface whose
  // every vertex has the same height that is the height itself, exactly.
  // (Save for a height of minus zero, which an added zero makes plus zero.)
  const float h = under_.verts[1];
  if (!std::isfinite(h) || (h == 0 && std::signbit(h))) return;
  for (int i = 0; i < poly->vertCount; ++i)
    if (!SameBits(under_.verts[i * 3 + 1], h)) return;
  for (int i = 0; i < detail.vertCount; ++i)
    if (!SameBits(tile->detailVerts[(detail.vertBase + unsigned(i)) * 3 + 1], h)) return;
  under_.flat = true;
  under_.height = h;
}

bool Corridor::MovesOnCopy(const float* npos) const {
  // A move along the surface that ends on the polygon it starts from goes
  // straight to its end and crosses nothing; the merge then keeps the path
  // as it is unless the polygon comes again further along it.
  return under_.flat && !firstRecurs_ && dtVisfinite(npos) && dtVisfinite(pos_) &&
         dtPointInPolygon(npos, under_.verts, under_.vertCount);
}

bool Corridor::Move(const float* npos, const dtNavMeshQuery* query, const dtQueryFilter* filter,
                    uint32_t meshVersion) {
  if (count_ == 0) return false;
  if (!KnowsFirstOn(meshVersion)) CopyUnderfoot(*query->getAttachedNavMesh(), meshVersion);
  if (MovesOnCopy(npos)) {
    ++movesFromCopy;
    pos_[0] = npos[0];
    pos_[1] = under_.height;
    pos_[2] = npos[2];
    return true;
  }
  ++movesFromMesh;
  // Room for the polygons the move may add to the path's start.
  Reserve(count_ + kMoveVisited);
  float result[3];
  dtPolyRef visited[kMoveVisited];
  int nvisited = 0;
  const dtStatus status =
      query->moveAlongSurface(first_, pos_, npos, filter, result, visited, &nvisited, kMoveVisited);
  if (!dtStatusSucceed(status)) return false;
  count_ = dtMergeCorridorStartMoved(path_.data(), count_, room(), visited, nvisited);
  // Stay on the surface: the height of the detail mesh under the point
  // (kept as it was where there is none).
  float h = pos_[1];
  query->getPolyHeight(path_[0], result, &h);
  result[1] = h;
  dtVcopy(pos_, result);
  PathChanged();
  return true;
}

int Corridor::FindCorners(float* verts, unsigned char* flags, dtPolyRef* polys, int max,
                          const dtNavMeshQuery* query) const {
  if (count_ == 0 || max <= 0) return 0;
  int n = 0;
  query->findStraightPath(pos_, target_, path_.data(), count_, verts, flags, polys, &n, max);
  // Drop corners at the start that are already reached.
  int drop = 0;
  while (drop < n && !(flags[drop] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) &&
         dtVdist2DSqr(&verts[drop * 3], pos_) <= kCornerReached * kCornerReached)
    ++drop;
  if (drop > 0) {
    n -= drop;
    std::memmove(flags, flags + drop, size_t(n));
    std::memmove(polys, polys + drop, sizeof(dtPolyRef) * size_t(n));
    std::memmove(verts, verts + drop * 3, sizeof(float) * 3 * size_t(n));
  }
  // An off-mesh link ends what can be steered for.
  for (int i = 0; i < n; ++i) {
    if (flags[i] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) {
      n = i + 1;
      break;
    }
  }
  return n;
}

}  // namespace cm::nav
