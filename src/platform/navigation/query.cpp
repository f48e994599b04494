// Mesh queries: nearest points, connected parts, path planning, and the
// public SamplePosition / CalculatePath / Raycast.
#include <DetourCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/navigation/internal.h"

namespace cm {

dtPolyRef nav::World::NearestNear(const Vector3& point, const NavigationSettings& st,
                                  const dtQueryFilter& f, Vector3& nearest) const {
  if (!query || !Finite(point)) return 0;
  // Placement reach: a little more than an agent's width sideways, its
  // height up and down.
  const float side = std::max(1.0f, 2.0f * st.agentRadius);
  const float ext[3] = {side, std::max(1.0f, st.agentHeight), side};
  float p[3], out[3];
  nav::ToDt(point, p);
  dtPolyRef ref = 0;
  query->findNearestPoly(p, ext, &f, &ref, out);
  if (ref) nearest = nav::FromDt(out);
  return ref;
}

dtPolyRef nav::World::NearestAnywhere(const Vector3& point, const NavigationSettings& st,
                                      const dtQueryFilter& f, Vector3& nearest) const {
  if (!query || !Finite(point)) return 0;
  dtPolyRef ref = NearestNear(point, st, f, nearest);
  // Widen the box until something is inside; the nearest point of a
  // polygon inside the box may still lie a bit outside it, which is fine
  // for a target that is off the mesh anyway.
  for (float e = 8.0f; !ref && e <= nav::kMaxQueryExtent; e *= 4.0f) {
    const float ext[3] = {e, e, e};
    float p[3], out[3];
    nav::ToDt(point, p);
    query->findNearestPoly(p, ext, &f, &ref, out);
    if (ref) nearest = nav::FromDt(out);
  }
  return ref;
}

int nav::World::ComponentOf(dtPolyRef ref) {
  if (!mesh || !ref) return -1;
  if (componentsStale) {
    // Flood fill over polygon links, tiles in slot order.
    componentsStale = false;
    const dtNavMesh& m = *mesh;
    components.assign(size_t(m.getMaxTiles()), {});
    for (int i = 0; i < m.getMaxTiles(); ++i) {
      const dtMeshTile* t = m.getTile(i);
      if (t && t->header) components[size_t(i)].assign(size_t(t->header->polyCount), -1);
    }
    int next = 0;
    std::vector<dtPolyRef> stack;
    for (int i = 0; i < m.getMaxTiles(); ++i) {
      const dtMeshTile* t = m.getTile(i);
      if (!t || !t->header) continue;
      for (int j = 0; j < t->header->polyCount; ++j) {
        if (components[size_t(i)][size_t(j)] >= 0) continue;
        const int id = next++;
        components[size_t(i)][size_t(j)] = id;
        stack.push_back(m.getPolyRefBase(t) | dtPolyRef(j));
        while (!stack.empty()) {
          dtPolyRef r = stack.back();
          stack.pop_back();
          const dtMeshTile* rt = nullptr;
          const dtPoly* rp = nullptr;
          m.getTileAndPolyByRefUnsafe(r, &rt, &rp);
          for (unsigned int k = rp->firstLink; k != DT_NULL_LINK; k = rt->links[k].next) {
            unsigned int salt, it, ip;
            m.decodePolyId(rt->links[k].ref, salt, it, ip);
            int& c = components[it][ip];
            if (c >= 0) continue;
            c = id;
            stack.push_back(rt->links[k].ref);
          }
        }
      }
    }
  }
  unsigned int salt, it, ip;
  mesh->decodePolyId(ref, salt, it, ip);
  if (it >= components.size() || ip >= components[it].size()) return -1;
  return components[it][ip];
}

dtPolyRef nav::World::NearestInComponent(const Vector3& point, int component,
                                         const dtQueryFilter& f, Vector3& nearest) {
  if (!query || !Finite(point)) return 0;
  constexpr int kBatch = 4096;
  std::vector<dtPolyRef> polys(kBatch);
  float p[3];
  ToDt(point, p);
  dtPolyRef best = 0;
  float bestDistance = Mathf::Infinity;
  for (float e = 2.0f; e <= nav::kMaxQueryExtent; e *= 4.0f) {
    const float ext[3] = {e, e, e};
    int n = 0;
    query->queryPolygons(p, ext, &f, polys.data(), &n, kBatch);
    for (int i = 0; i < n; ++i) {
      if (ComponentOf(polys[size_t(i)]) != component) continue;
      float c[3];
      if (dtStatusFailed(query->closestPointOnPoly(polys[size_t(i)], p, c, nullptr))) continue;
      float d = dtVdist(c, p);
      if (d < bestDistance) {
        bestDistance = d;
        best = polys[size_t(i)];
        nearest = FromDt(c);
      }
    }
    // Polygons outside the box are all farther than e.
    if (best && bestDistance <= e) break;
  }
  return best;
}

bool nav::World::FindEnds(dtPolyRef startRef, const Vector3& start, const Vector3& target,
                          const NavigationSettings& st, const dtQueryFilter& f, PlanEnds& ends) {
  ends = PlanEnds{};
  if (!query || !startRef) return false;
  ends.startRef = startRef;
  ends.start = start;
  ends.target = target;
  ends.endRef = NearestAnywhere(target, st, f, ends.endPos);
  if (!ends.endRef) return false;
  const int startComponent = ComponentOf(startRef);
  if (ComponentOf(ends.endRef) != startComponent) {
    // The target's part of the mesh is not connected to the agent's: head
    // for the point of the agent's part nearest the target instead.
    ends.unreachable = true;
    ends.endRef = NearestInComponent(target, startComponent, f, ends.endPos);
    if (!ends.endRef) return false;
  }
  return true;
}

nav::PlannedPath nav::World::FinishPlan(const PlanEnds& ends, int n, dtStatus status,
                                        const NavigationSettings& st) {
  PlannedPath out;
  if (dtStatusFailed(status) || n == 0) return out;
  std::vector<dtPolyRef> polys(pathScratch.begin(), pathScratch.begin() + n);
  bool reached = polys.back() == ends.endRef;
  out.end = ends.endPos;
  if (!reached) {
    // The search ran out of room: stop at the point of the last polygon
    // nearest the target.
    float e[3], c[3];
    ToDt(ends.endPos, e);
    if (dtStatusSucceed(query->closestPointOnPoly(polys.back(), e, c, nullptr)))
      out.end = FromDt(c);
  }
  // The target counts as reached when the mesh point found for it is within
  // an agent's radius sideways and its height up or down.
  Vector3 d = ends.endPos - ends.target;
  bool nearTarget = std::sqrt(d.x * d.x + d.z * d.z) <= st.agentRadius + st.cellSize &&
                    std::fabs(d.y) <= st.agentHeight;
  out.status =
      !ends.unreachable && reached && nearTarget && !dtStatusDetail(status, DT_PARTIAL_RESULT)
          ? NavMeshPathStatus::PathComplete
          : NavMeshPathStatus::PathPartial;
  out.polys = std::move(polys);
  return out;
}

nav::PlannedPath nav::World::Plan(dtPolyRef startRef, const Vector3& start, const Vector3& target,
                                  const NavigationSettings& st, const dtQueryFilter& f) {
  PlanEnds ends;
  if (!FindEnds(startRef, start, target, st, f, ends)) return {};
  // The search writes into a buffer kept for all plans: a fresh one of
  // the longest path's size, zeroed, cost more than a short search.
  pathScratch.resize(kMaxPathPolys);
  int n = 0;
  float s[3], e[3];
  ToDt(ends.start, s);
  ToDt(ends.endPos, e);
  dtStatus status =
      query->findPath(ends.startRef, ends.endRef, s, e, &f, pathScratch.data(), &n, kMaxPathPolys);
  return FinishPlan(ends, n, status, st);
}

// ---------------------------------------------------------------------------
// Queries

namespace {
dtQueryFilter MaskFilter(int areaMask) {
  dtQueryFilter f;
  f.setIncludeFlags(nav::MaskFlags(areaMask));
  f.setExcludeFlags(0);
  return f;
}
}  // namespace

bool NavigationSystem::SamplePosition(const Vector3& source, NavMeshHit& hit, float maxDistance,
                                      int areaMask) {
  Refresh();
  hit = NavMeshHit{};
  nav::World& w = *world_;
  if (!w.query || !(maxDistance >= 0) || !nav::Finite(source)) return false;
  dtQueryFilter f = MaskFilter(areaMask);
  const float e = std::min(maxDistance, nav::kMaxQueryExtent);
  const float ext[3] = {e, e, e};
  float p[3], out[3];
  nav::ToDt(source, p);
  dtPolyRef ref = 0;
  w.query->findNearestPoly(p, ext, &f, &ref, out);
  if (!ref) return false;
  Vector3 nearest = nav::FromDt(out);
  float d = Vector3::Distance(nearest, source);
  if (d > maxDistance) return false;
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = nullptr;
  w.mesh->getTileAndPolyByRefUnsafe(ref, &tile, &poly);
  hit.position = nearest;
  hit.normal = Vector3::up();
  hit.distance = d;
  hit.mask = poly ? 1 << poly->getArea() : 0;
  hit.hit = true;
  return true;
}

bool NavigationSystem::CalculatePath(const Vector3& source, const Vector3& target, int areaMask,
                                     NavMeshPath& path) {
  Refresh();
  path = NavMeshPath{};
  nav::World& w = *world_;
  dtQueryFilter f = MaskFilter(areaMask);
  Vector3 start;
  dtPolyRef startRef = w.NearestNear(source, settings_, f, start);
  if (!startRef) return false;
  nav::PlannedPath planned = w.Plan(startRef, start, target, settings_, f);
  if (planned.polys.empty()) return false;
  std::vector<float> verts(size_t(nav::kMaxPathPolys) * 3);
  int n = 0;
  float s[3], e[3];
  nav::ToDt(start, s);
  nav::ToDt(planned.end, e);
  w.query->findStraightPath(s, e, planned.polys.data(), int(planned.polys.size()), verts.data(),
                            nullptr, nullptr, &n, nav::kMaxPathPolys, 0);
  for (int i = 0; i < n; ++i) path.corners.push_back(nav::FromDt(&verts[size_t(i) * 3]));
  path.status = planned.status;
  return true;
}

bool NavigationSystem::Raycast(const Vector3& source, const Vector3& target, NavMeshHit& hit,
                               int areaMask) {
  Refresh();
  hit = NavMeshHit{};
  nav::World& w = *world_;
  dtQueryFilter f = MaskFilter(areaMask);
  Vector3 start;
  dtPolyRef startRef = w.NearestNear(source, settings_, f, start);
  if (!startRef || !nav::Finite(target)) {
    // No mesh under the start: the ray stops where it begins.
    hit.position = source;
    hit.distance = 0;
    hit.hit = true;
    return true;
  }
  float s[3], e[3], t = 0, normal[3] = {0, 0, 0};
  nav::ToDt(start, s);
  nav::ToDt(target, e);
  dtPolyRef visited[256];
  int nvisited = 0;
  w.query->raycast(startRef, s, e, &f, &t, normal, visited, &nvisited, 256);
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = nullptr;
  if (nvisited > 0) w.mesh->getTileAndPolyByRefUnsafe(visited[nvisited - 1], &tile, &poly);
  hit.mask = poly ? 1 << poly->getArea() : 0;
  if (t >= 1.0f) {
    // Reached the target: report it at the mesh's height there.
    Vector3 end = target;
    float h = 0;
    if (nvisited > 0 && dtStatusSucceed(w.query->getPolyHeight(visited[nvisited - 1], e, &h)))
      end.y = h;
    hit.position = end;
    hit.distance = Vector3::Distance(start, end);
    return false;
  }
  Vector3 at = Vector3::Lerp(start, target, t);
  float h = 0;
  float a[3];
  nav::ToDt(at, a);
  if (nvisited > 0 && dtStatusSucceed(w.query->getPolyHeight(visited[nvisited - 1], a, &h)))
    at.y = h;
  hit.position = at;
  hit.normal = nav::FromDt(normal);
  hit.distance = Vector3::Distance(start, at);
  hit.hit = true;
  return true;
}

}  // namespace cm
