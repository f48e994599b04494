// Scene queries: rays, sphere casts and sphere overlaps. The broadphase tree
// picks the candidates; each candidate is tested exactly (see
// geometry.cpp). With autoSyncTransforms every query first carries
// transforms moved from code into the world.
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "platform/log.h"
#include "platform/physics/internal.h"

namespace cm {
namespace detail {
namespace {

// Longest ray handed to the broadphase; infinite rays are cut where they
// leave the box around everything in the world.
constexpr btScalar kFarthest = 1e7f;

void NoWorld() {
  static bool reported = false;
  if (!reported) log::Error("Physics query with no PhysicsWorld in the engine: nothing is hit");
  reported = true;
}

bool HitsTriggers(const PhysicsScene& s, QueryTriggerInteraction q) {
  return q == QueryTriggerInteraction::Collide ||
         (q == QueryTriggerInteraction::UseGlobal && s.queriesHitTriggers);
}

// A collider the query may test; its layer is checked apart (InMask), after
// the shape test: reading it reaches into the component and its game
// object, memory that a big scene mostly has out of cache, and most
// candidates of a query are missed anyway.
const ColliderRec* Candidate(const btBroadphaseProxy* proxy, bool triggers) {
  const ColliderRec* r = QueryTarget(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  if (!r || !r->valid || (r->isTrigger && !triggers)) return nullptr;
  return r;
}

bool InMask(const ColliderRec& r, int mask) {
  return (uint32_t(mask) >> uint32_t(r.collider->gameObject()->layer())) & 1u;
}

void Fill(RaycastHit& hit, const ColliderRec& r, const RayHitInfo& h) {
  hit.point = FromBt(h.point);
  hit.normal = FromBt(h.normal);
  hit.distance = h.t;
  hit.collider = r.collider;
  hit.rigidbody = r.body ? r.body->rb : nullptr;
  hit.transform = hit.rigidbody ? hit.rigidbody->transform() : r.collider->transform();
}

// Distance at which a ray from o along d leaves the world's box (grown by
// `pad`); negative when it never meets it.
btScalar WorldExit(const PhysicsScene& s, const btVector3& o, const btVector3& d, btScalar pad) {
  btVector3 mn, mx;
  s.broadphase->getBroadphaseAabb(mn, mx);
  btVector3 grow(pad + 1, pad + 1, pad + 1);
  mn -= grow;
  mx += grow;
  btScalar tNear = 0, tFar = kFarthest;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(d[i]) < 1e-12f) {
      if (o[i] < mn[i] || o[i] > mx[i]) return -1;
      continue;
    }
    btScalar t1 = (mn[i] - o[i]) / d[i], t2 = (mx[i] - o[i]) / d[i];
    if (t1 > t2) std::swap(t1, t2);
    tNear = std::max(tNear, t1);
    tFar = std::min(tFar, t2);
  }
  return tNear <= tFar ? tFar : -1;
}

struct Found {
  const ColliderRec* r;
  RayHitInfo h;
};

// Walks the broadphase along a ray (grown by radius for sweeps) and keeps
// the nearest hit, or every hit.
struct SweepCollector : btBroadphaseRayCallback {
  btVector3 origin, dir;
  btScalar radius = 0;  // 0: a ray
  btScalar maxT = 0;
  int mask = 0;
  bool triggers = true;
  bool all = false;
  // Nearest-hit walks only: hits it refuses are passed over (see
  // Physics::RaycastFirstAccepted).
  const std::function<bool(const RaycastHit&)>* accept = nullptr;
  std::vector<Found> hits;

  SweepCollector(const btVector3& o, const btVector3& d, btScalar length)
      : origin(o), dir(d), maxT(length) {
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] =
          d[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / d[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    m_lambda_max = length;
  }

  bool process(const btBroadphaseProxy* proxy) override {
    const ColliderRec* r = Candidate(proxy, triggers);
    if (!r) return true;
    btScalar limit = (!all && !hits.empty()) ? hits.front().h.t : maxT;
    RayHitInfo h;
    bool hit;
    if (radius > 0) {
      // Already touching at the start: not reported.
      if (SphereOverlapsCollider(*r, origin, radius)) return true;
      hit = SphereSweepVsCollider(*r, origin, radius, dir, limit, h);
    } else {
      hit = RayVsCollider(*r, origin, dir, limit, h);
    }
    if (!hit || !InMask(*r, mask)) return true;
    if (accept) {
      // Decided before the nearest-so-far comparison below, so a refused hit
      // never hides an accepted one behind it.
      if (!all && !hits.empty() &&
          (h.t > hits.front().h.t || (h.t == hits.front().h.t && r->seq > hits.front().r->seq)))
        return true;
      RaycastHit candidate;
      Fill(candidate, *r, h);
      if (!(*accept)(candidate)) return true;
    }
    if (all) {
      hits.push_back({r, h});
    } else if (hits.empty()) {
      hits.push_back({r, h});
    } else if (h.t < hits.front().h.t ||
               (h.t == hits.front().h.t && r->seq < hits.front().r->seq)) {
      hits.front() = {r, h};
    }
    return true;
  }
};

// Where a ray (from o, with 1/d per axis in `inv`) enters a box grown by
// `ext`; negative when it misses the box or enters it beyond `reach`.
btScalar EntryDistance(const btDbvtVolume& box, const btVector3& ext, const btVector3& o,
                       const btVector3& inv, const btVector3& d, btScalar reach) {
  const btVector3 mn = box.Mins() - ext, mx = box.Maxs() + ext;
  btScalar tNear = 0, tFar = reach;
  for (int i = 0; i < 3; ++i) {
    if (d[i] == btScalar(0)) {
      if (o[i] < mn[i] || o[i] > mx[i]) return -1;
      continue;
    }
    btScalar t1 = (mn[i] - o[i]) * inv[i], t2 = (mx[i] - o[i]) * inv[i];
    if (t1 > t2) std::swap(t1, t2);
    tNear = std::max(tNear, t1);
    tFar = std::min(tFar, t2);
    if (tNear > tFar) return -1;
  }
  return tNear;
}

// Walks one broadphase tree along a nearest-hit ray, nearer boxes first,
// and passes over every box the ray enters beyond the nearest hit found so
// far (with a little room for rounding: a hit inside a box is never nearer
// than where the ray enters it). The collector sees every leaf that could
// hold a hit as near as its best, so the answer is the one a walk of every
// box along the ray gives, ties included; the cost follows the distance to
// the hit and the depth of the tree, not the ray's length.
void WalkNearestFirst(const btDbvt& tree, SweepCollector& cb, btScalar reach, const btVector3& ext,
                      std::vector<std::pair<const btDbvtNode*, btScalar>>& stack) {
  if (!tree.m_root) return;
  const btVector3& o = cb.origin;
  const btVector3& d = cb.dir;
  const btVector3& inv = cb.m_rayDirectionInverse;
  auto beyondBest = [&cb](btScalar entry) {
    if (cb.hits.empty()) return false;
    const btScalar best = cb.hits.front().h.t;
    return entry > best + std::max(btScalar(1e-4), best * btScalar(1e-6));
  };
  stack.clear();
  const btScalar rootEntry = EntryDistance(tree.m_root->volume, ext, o, inv, d, reach);
  if (rootEntry < 0) return;
  stack.emplace_back(tree.m_root, rootEntry);
  while (!stack.empty()) {
    const auto [node, entry] = stack.back();
    stack.pop_back();
    if (beyondBest(entry)) continue;
    if (node->isleaf()) {
      cb.process(static_cast<const btBroadphaseProxy*>(node->data));
      continue;
    }
    const btScalar e0 = EntryDistance(node->childs[0]->volume, ext, o, inv, d, reach);
    const btScalar e1 = EntryDistance(node->childs[1]->volume, ext, o, inv, d, reach);
    // The nearer child goes on top, to be walked first.
    const bool firstNearer = e0 >= 0 && (e1 < 0 || e0 <= e1);
    const btDbvtNode* nearNode = firstNearer ? node->childs[0] : node->childs[1];
    const btDbvtNode* farNode = firstNearer ? node->childs[1] : node->childs[0];
    const btScalar nearEntry = firstNearer ? e0 : e1, farEntry = firstNearer ? e1 : e0;
    if (farEntry >= 0) stack.emplace_back(farNode, farEntry);
    if (nearEntry >= 0) stack.emplace_back(nearNode, nearEntry);
  }
}

struct OverlapCollector : btBroadphaseAabbCallback {
  btVector3 centre;
  btScalar radius = 0;
  int mask = 0;
  bool triggers = true;
  std::vector<const ColliderRec*> found;
  bool process(const btBroadphaseProxy* proxy) override {
    const ColliderRec* r = Candidate(proxy, triggers);
    if (r && SphereOverlapsCollider(*r, centre, radius) && InMask(*r, mask)) found.push_back(r);
    return true;
  }
};

// Shared argument checks of the casts. Returns false when the query has
// nothing to do (after logging a non-finite argument).
bool PrepareCast(const char* what, const Vector3& origin, const Vector3& direction,
                 float maxDistance, float radius, btVector3& o, btVector3& d) {
  if (!Finite(origin) || !Finite(direction) || std::isnan(maxDistance) || !std::isfinite(radius)) {
    log::Errorf("Physics.{}: non-finite origin, direction, distance or radius; nothing is hit",
                what);
    return false;
  }
  if (radius < 0) {
    log::Errorf("Physics.{}: negative radius {}; nothing is hit", what, radius);
    return false;
  }
  if (!(maxDistance > 0)) return false;
  double len = std::sqrt(double(direction.x) * direction.x + double(direction.y) * direction.y +
                         double(direction.z) * direction.z);
  if (len == 0) return false;  // a zero direction points nowhere: no hit
  o = ToBt(origin);
  d = btVector3(btScalar(direction.x / len), btScalar(direction.y / len),
                btScalar(direction.z / len));
  return true;
}

std::vector<Found> Cast(PhysicsScene& s, const btVector3& o, const btVector3& d, btScalar radius,
                        float maxDistance, int mask, QueryTriggerInteraction q, bool all,
                        const std::function<bool(const RaycastHit&)>* accept = nullptr) {
  if (s.autoSync) s.Sync(false);
  btScalar length = std::min<btScalar>(maxDistance, kFarthest);
  btScalar exit = WorldExit(s, o, d, radius);
  if (exit < 0) return {};
  length = std::min(length, exit);
  // The tree walk rejects boxes that begin exactly at its far end; reach a
  // little further so a hit at exactly maxDistance still counts.
  auto reachOf = [](btScalar t) { return t + std::max(btScalar(1e-4), t * btScalar(1e-6)); };
  btScalar reach = reachOf(length);
  SweepCollector cb(o, d, reach);
  cb.maxT = length;
  cb.radius = radius;
  cb.mask = mask;
  cb.triggers = HitsTriggers(s, q);
  cb.all = all;
  cb.accept = accept;
  btVector3 ext(radius, radius, radius);
  if (all) {
    s.broadphase->rayTest(o, o + d * reach, cb, -ext, ext);
  } else {
    // The nearest hit: the tree of resting boxes first (the city, mostly,
    // where a hit usually comes soon), then that of moving ones.
    static thread_local std::vector<std::pair<const btDbvtNode*, btScalar>> stack;
    WalkNearestFirst(s.broadphase->m_sets[1], cb, reach, ext, stack);
    WalkNearestFirst(s.broadphase->m_sets[0], cb, reach, ext, stack);
  }
  if (all)
    std::sort(cb.hits.begin(), cb.hits.end(), [](const Found& a, const Found& b) {
      return a.h.t != b.h.t ? a.h.t < b.h.t : a.r->seq < b.r->seq;
    });
  return std::move(cb.hits);
}

}  // namespace
}  // namespace detail

using namespace detail;

namespace Physics {

bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
             int layerMask, QueryTriggerInteraction queryTriggers) {
  PhysicsScene* s = CurrentScene();
  if (!s) return NoWorld(), false;
  btVector3 o, d;
  if (!PrepareCast("Raycast", origin, direction, maxDistance, 0, o, d)) return false;
  auto found = Cast(*s, o, d, 0, maxDistance, layerMask, queryTriggers, false);
  if (found.empty()) return false;
  Fill(hit, *found.front().r, found.front().h);
  return true;
}

bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
             QueryTriggerInteraction queryTriggers) {
  RaycastHit hit;
  return Raycast(origin, direction, hit, maxDistance, layerMask, queryTriggers);
}

std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                   float maxDistance, int layerMask,
                                   QueryTriggerInteraction queryTriggers) {
  std::vector<RaycastHit> out;
  PhysicsScene* s = CurrentScene();
  if (!s) return NoWorld(), out;
  btVector3 o, d;
  if (!PrepareCast("RaycastAll", origin, direction, maxDistance, 0, o, d)) return out;
  for (const Found& f : Cast(*s, o, d, 0, maxDistance, layerMask, queryTriggers, true)) {
    RaycastHit h;
    Fill(h, *f.r, f.h);
    out.push_back(h);
  }
  return out;
}

bool RaycastFirstAccepted(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                          float maxDistance, int layerMask,
                          const std::function<bool(const RaycastHit&)>& accept,
                          QueryTriggerInteraction queryTriggers) {
  PhysicsScene* s = CurrentScene();
  if (!s) return NoWorld(), false;
  btVector3 o, d;
  if (!PrepareCast("RaycastFirstAccepted", origin, direction, maxDistance, 0, o, d)) return false;
  auto found = Cast(*s, o, d, 0, maxDistance, layerMask, queryTriggers, false, &accept);
  if (found.empty()) return false;
  Fill(hit, *found.front().r, found.front().h);
  return true;
}

bool Linecast(const Vector3& start, const Vector3& end, RaycastHit& hit, int layerMask,
              QueryTriggerInteraction queryTriggers) {
  Vector3 delta = end - start;
  return Raycast(start, delta, hit, delta.magnitude(), layerMask, queryTriggers);
}

bool Linecast(const Vector3& start, const Vector3& end, int layerMask,
              QueryTriggerInteraction queryTriggers) {
  RaycastHit hit;
  return Linecast(start, end, hit, layerMask, queryTriggers);
}

bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                float maxDistance, int layerMask, QueryTriggerInteraction queryTriggers) {
  PhysicsScene* s = CurrentScene();
  if (!s) return NoWorld(), false;
  btVector3 o, d;
  if (!PrepareCast("SphereCast", origin, direction, maxDistance, radius, o, d)) return false;
  auto found = Cast(*s, o, d, radius, maxDistance, layerMask, queryTriggers, false);
  if (found.empty()) return false;
  Fill(hit, *found.front().r, found.front().h);
  return true;
}

std::vector<RaycastHit> SphereCastAll(const Vector3& origin, float radius, const Vector3& direction,
                                      float maxDistance, int layerMask,
                                      QueryTriggerInteraction queryTriggers) {
  std::vector<RaycastHit> out;
  PhysicsScene* s = CurrentScene();
  if (!s) return NoWorld(), out;
  btVector3 o, d;
  if (!PrepareCast("SphereCastAll", origin, direction, maxDistance, radius, o, d)) return out;
  for (const Found& f : Cast(*s, o, d, radius, maxDistance, layerMask, queryTriggers, true)) {
    RaycastHit h;
    Fill(h, *f.r, f.h);
    out.push_back(h);
  }
  return out;
}

std::vector<Collider*> OverlapSphere(const Vector3& center, float radius, int layerMask,
                                     QueryTriggerInteraction queryTriggers) {
  std::vector<Collider*> out;
  PhysicsScene* s = CurrentScene();
  if (!s) return NoWorld(), out;
  if (!Finite(center) || !std::isfinite(radius)) {
    log::Error("Physics.OverlapSphere: non-finite centre or radius; nothing overlaps");
    return out;
  }
  if (radius < 0) return out;
  if (s->autoSync) s->Sync(false);
  OverlapCollector cb;
  cb.centre = ToBt(center);
  cb.radius = radius;
  cb.mask = layerMask;
  cb.triggers = HitsTriggers(*s, queryTriggers);
  btVector3 ext(radius, radius, radius);
  s->broadphase->aabbTest(cb.centre - ext, cb.centre + ext, cb);
  std::sort(cb.found.begin(), cb.found.end(), [](auto* a, auto* b) { return a->seq < b->seq; });
  for (const ColliderRec* r : cb.found) out.push_back(r->collider);
  return out;
}

bool CheckSphere(const Vector3& center, float radius, int layerMask,
                 QueryTriggerInteraction queryTriggers) {
  return !OverlapSphere(center, radius, layerMask, queryTriggers).empty();
}

}  // namespace Physics

bool Collider::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                       float maxDistance) const {
  btVector3 o, d;
  if (!PrepareCast("Collider.Raycast", origin, direction, maxDistance, 0, o, d)) return false;
  ColliderRec* r = rec_;
  if (!r) return false;
  if (r->scene->autoSync) r->scene->Sync(false);
  r = rec_;
  if (!r || !r->valid) return false;
  RayHitInfo h;
  if (!RayVsCollider(*r, o, d, std::min<btScalar>(maxDistance, kFarthest), h)) return false;
  Fill(hit, *r, h);
  return true;
}

}  // namespace cm
