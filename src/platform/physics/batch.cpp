// Rays cast together: one walk of the broadphase over the box around short
// rays that lie close together (a car's wheels), each ray then tested
// exactly against what that walk found. Any collider a ray hits has its
// broadphase box across the ray, so inside the walked box: every ray gets
// the hit it would get alone.
#include <algorithm>
#include <cmath>

#include "platform/physics/internal.h"

namespace cm {
namespace detail {
namespace {

// Rays longer than this (and any ray Raycast would refuse or log) go to
// Raycast one by one: a long ray's box would hold half the world.
constexpr float kLongestBatched = 16;

struct CandidateList : btBroadphaseAabbCallback {
  bool triggers = true;
  std::vector<const ColliderRec*>* out = nullptr;
  bool process(const btBroadphaseProxy* proxy) override {
    const ColliderRec* r =
        QueryTarget(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    if (r && r->valid && (!r->isTrigger || triggers)) out->push_back(r);
    return true;
  }
};

struct Prepared {
  RayQuery* query = nullptr;
  btVector3 o, d;
  btScalar length = 0;
  const ColliderRec* best = nullptr;
  RayHitInfo hit;
};

}  // namespace
}  // namespace detail

namespace Physics {

int RaycastBatch(std::span<RayQuery> rays, int layerMask, QueryTriggerInteraction queryTriggers) {
  using namespace detail;
  PhysicsScene* s = CurrentScene();
  thread_local std::vector<Prepared> plain;
  thread_local std::vector<const ColliderRec*> candidates;
  plain.clear();
  int hits = 0;
  for (RayQuery& q : rays) {
    q.found = false;
    q.hit = RaycastHit{};
    // Normalised as Raycast does it, in double.
    const Vector3& v = q.direction;
    const double n = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
    if (!s || !Finite(q.origin) || !Finite(q.direction) || !(q.maxDistance > 0) ||
        !(q.maxDistance <= kLongestBatched) || n == 0) {
      q.found = Raycast(q.origin, q.direction, q.hit, q.maxDistance, layerMask, queryTriggers);
      hits += q.found ? 1 : 0;
      continue;
    }
    Prepared p;
    p.query = &q;
    p.o = ToBt(q.origin);
    p.d = btVector3(btScalar(v.x / n), btScalar(v.y / n), btScalar(v.z / n));
    p.length = q.maxDistance;
    plain.push_back(p);
  }
  if (plain.empty()) return hits;
  if (s->autoSync) s->Sync(false);

  btVector3 mn(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), mx = -mn;
  for (const Prepared& p : plain) {
    // As far as Raycast's walk reaches (a hit at exactly maxDistance counts).
    btScalar reach = p.length + std::max(btScalar(1e-4), p.length * btScalar(1e-6));
    btVector3 end = p.o + p.d * reach;
    mn.setMin(p.o);
    mn.setMin(end);
    mx.setMax(p.o);
    mx.setMax(end);
  }
  candidates.clear();
  CandidateList cb;
  cb.triggers = queryTriggers == QueryTriggerInteraction::Collide ||
                (queryTriggers == QueryTriggerInteraction::UseGlobal && s->queriesHitTriggers);
  cb.out = &candidates;
  s->broadphase->aabbTest(mn, mx, cb);

  for (Prepared& p : plain) {
    for (const ColliderRec* r : candidates) {
      RayHitInfo h;
      if (!RayVsCollider(*r, p.o, p.d, p.best ? p.hit.t : p.length, h)) continue;
      if (!((uint32_t(layerMask) >> uint32_t(r->collider->gameObject()->layer())) & 1u)) continue;
      // The nearest; at equal distance the older collider, as Raycast picks.
      if (!p.best || h.t < p.hit.t || (h.t == p.hit.t && r->seq < p.best->seq)) {
        p.best = r;
        p.hit = h;
      }
    }
    if (!p.best) continue;
    RaycastHit& out = p.query->hit;
    out.point = FromBt(p.hit.point);
    out.normal = FromBt(p.hit.normal);
    out.distance = p.hit.t;
    out.collider = p.best->collider;
    out.rigidbody = p.best->body ? p.best->body->rb : nullptr;
    out.transform = out.rigidbody ? out.rigidbody->transform() : p.best->collider->transform();
    p.query->found = true;
    ++hits;
  }
  return hits;
}

}  // namespace Physics
}  // namespace cm
