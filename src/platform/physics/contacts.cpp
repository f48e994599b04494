// Contact pairs after a step and the trigger / collision messages.
//
// A pair is "touching" when one of Bullet's contact points between the two
// colliders is close enough: overlapping for trigger pairs, within the
// contact offset for solid pairs (resting contacts hover around zero).
// Comparing the pairs of this step with the last step's gives enter, stay
// and exit. Colliders leaving the world take their pairs with them, so
// deactivation and destruction send no exit.
#include <algorithm>
#include <unordered_map>

#include "platform/log.h"
#include "platform/physics/internal.h"

namespace cm::detail {
namespace {

constexpr btScalar kTriggerSlop = 0;        // m: trigger pairs must overlap
constexpr btScalar kContactOffset = 0.01f;  // m: solid pairs this close count as touching

enum class Phase { Enter, Stay, Exit };

const char* PhaseName(Phase p) {
  return p == Phase::Enter ? "enter" : p == Phase::Stay ? "stay" : "exit";
}

ColliderRec* ResolveSide(const btCollisionObject* o, int childIndex) {
  if (o->getUserIndex() == kTagCollider) return static_cast<ColliderRec*>(o->getUserPointer());
  if (o->getUserIndex() != kTagBody) return nullptr;
  auto* b = static_cast<BodyRec*>(o->getUserPointer());
  if (b->solids.size() == 1) return b->solids[0];
  if (childIndex >= 0 && size_t(childIndex) < b->solids.size())
    return b->solids[size_t(childIndex)];
  return nullptr;
}

struct Event {
  Phase phase = Phase::Stay;
  bool trigger = false;
  Ref<Collider> a, b;
  std::vector<ContactPoint> contacts;  // as seen from a
  Vector3 velocityA, velocityB;
};

struct KeyHash {
  size_t operator()(const std::pair<SeqPair, bool>& k) const {
    return SeqPairHash()(k.first) ^ size_t(k.second);
  }
};

// Objects that hear about a pair on one side. A trigger collider speaks
// through its own object and its body's; a solid collider in a trigger pair
// through its body's object (its own when it has no body); in a collision
// pair through its own object and its body's.
Rigidbody* BodyOf(const Collider* c) {
  const ColliderRec* r = PhysicsScene::RecOf(c);
  return r && r->body ? r->body->rb : nullptr;
}

std::vector<Ref<GameObject>> Recipients(const Collider* c, bool triggerPair) {
  std::vector<Ref<GameObject>> out;
  Rigidbody* rb = BodyOf(c);
  GameObject* own = c->gameObject();
  GameObject* bodyObject = rb ? rb->gameObject() : nullptr;
  if (triggerPair && !c->isTrigger) {
    out.emplace_back(bodyObject ? bodyObject : own);
    return out;
  }
  out.emplace_back(own);
  if (bodyObject && bodyObject != own) out.emplace_back(bodyObject);
  return out;
}

Collision MakeCollision(const Collider* other, const Vector3& relativeVelocity,
                        std::vector<ContactPoint> contacts) {
  Collision c;
  c.collider = const_cast<Collider*>(other);
  c.rigidbody = BodyOf(other);
  c.transform = c.rigidbody ? c.rigidbody->transform() : other->transform();
  c.gameObject = c.rigidbody ? c.rigidbody->gameObject() : other->gameObject();
  c.relativeVelocity = relativeVelocity;
  c.contacts = std::move(contacts);
  return c;
}

}  // namespace

void PhysicsScene::ScanContacts(std::vector<PairState>& out) const {
  out.clear();
  std::unordered_map<std::pair<SeqPair, bool>, size_t, KeyHash> index;
  int manifolds = dispatcher->getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    int n = m->getNumContacts();
    if (n == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    for (int j = 0; j < n; ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      ColliderRec* r0 = ResolveSide(o0, pt.m_index0);
      ColliderRec* r1 = ResolveSide(o1, pt.m_index1);
      if (!r0 || !r1 || !r0->valid || !r1->valid) continue;
      // Rules may have changed since Bullet made the point (ignore, layers).
      if (!MayInteract(*r0, *r1)) continue;
      bool trigger = r0->isTrigger || r1->isTrigger;
      if (pt.getDistance() > (trigger ? kTriggerSlop : kContactOffset)) continue;
      bool swapped = r1->seq < r0->seq;
      ColliderRec* a = swapped ? r1 : r0;
      ColliderRec* b = swapped ? r0 : r1;
      auto key = std::make_pair(SeqPair{a->seq, b->seq}, trigger);
      auto [it, fresh] = index.try_emplace(key, out.size());
      if (fresh) {
        PairState s;
        s.seqA = a->seq;
        s.seqB = b->seq;
        s.trigger = trigger;
        s.a = a;
        s.b = b;
        out.push_back(std::move(s));
      }
      if (trigger) continue;
      ContactPoint cp;
      cp.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
      // Bullet's normal lies on body 1 and points at body 0.
      btVector3 n0 = pt.m_normalWorldOnB;
      cp.normal = FromBt(swapped ? -n0 : n0);
      cp.thisCollider = a->collider;
      cp.otherCollider = b->collider;
      cp.separation = pt.getDistance();
      out[it->second].contacts.push_back(cp);
    }
  }
  std::sort(out.begin(), out.end());
}

void PhysicsScene::DropPairsOf(const ColliderRec& r) {
  pairs.erase(
      std::remove_if(pairs.begin(), pairs.end(),
                     [&](const PairState& p) { return p.seqA == r.seq || p.seqB == r.seq; }),
      pairs.end());
}

void PhysicsScene::UpdatePairsAndDeliver() {
  std::vector<PairState> current;
  ScanContacts(current);

  // Merge the sorted lists: exits, enters, stays, trigger pairs first.
  std::vector<Event> buckets[2][3];
  auto add = [&](Phase phase, const PairState& s) {
    Event e;
    e.phase = phase;
    e.trigger = s.trigger;
    e.a = s.a->collider;
    e.b = s.b->collider;
    e.contacts = s.contacts;
    e.velocityA = FromBt(StepVelocity(s.a));
    e.velocityB = FromBt(StepVelocity(s.b));
    buckets[s.trigger ? 0 : 1][phase == Phase::Exit    ? 0
                               : phase == Phase::Enter ? 1
                                                       : 2]
        .push_back(std::move(e));
  };
  size_t i = 0, j = 0;
  while (i < pairs.size() || j < current.size()) {
    if (j == current.size() || (i < pairs.size() && pairs[i] < current[j])) {
      PairState gone = pairs[i++];
      gone.contacts.clear();
      add(Phase::Exit, gone);
    } else if (i == pairs.size() || current[j] < pairs[i]) {
      add(Phase::Enter, current[j++]);
    } else {
      add(Phase::Stay, current[j++]);
      ++i;
    }
  }
  pairs = std::move(current);

  delivering = true;
  for (auto& byKind : buckets)
    for (auto& list : byKind)
      for (Event& e : list) {
        Collider* a = e.a.get();
        Collider* b = e.b.get();
        // A collider a handler took out of the world hears nothing more.
        if (!a || !b || !RecOf(a) || !RecOf(b)) continue;
        if (e.phase != Phase::Stay)
          engine.events().PublishWith(e.trigger ? "physics.trigger" : "physics.collision", [&] {
            return Json{{"phase", PhaseName(e.phase)},
                        {"a", a->gameObject()->Path()},
                        {"b", b->gameObject()->Path()}};
          });
        for (int side = 0; side < 2; ++side) {
          Ref<Collider> self = side == 0 ? e.a : e.b;
          Ref<Collider> other = side == 0 ? e.b : e.a;
          Collider* me = self.get();
          if (!me) break;
          std::vector<ContactPoint> contacts;
          if (!e.trigger) {
            contacts = e.contacts;
            if (side == 1)
              for (ContactPoint& cp : contacts) {
                std::swap(cp.thisCollider, cp.otherCollider);
                cp.normal = -cp.normal;
              }
          }
          Vector3 relative = side == 0 ? e.velocityB - e.velocityA : e.velocityA - e.velocityB;
          for (const Ref<GameObject>& target : Recipients(me, e.trigger)) {
            GameObject* g = target.get();
            if (!g || !g->activeInHierarchy()) continue;
            std::vector<Ref<Component>> components(g->components().begin(), g->components().end());
            for (const Ref<Component>& ref : components) {
              Component* c = ref.get();
              Collider* o = other.get();
              Collider* still = self.get();
              if (!c || !o || !still || !target.get() || !g->activeInHierarchy() || !RecOf(still) ||
                  !RecOf(o))
                continue;
              const char* name = nullptr;
              try {
                if (e.trigger) {
                  name = e.phase == Phase::Enter  ? "OnTriggerEnter"
                         : e.phase == Phase::Stay ? "OnTriggerStay"
                                                  : "OnTriggerExit";
                  if (e.phase == Phase::Enter)
                    c->OnTriggerEnter(o);
                  else if (e.phase == Phase::Stay)
                    c->OnTriggerStay(o);
                  else
                    c->OnTriggerExit(o);
                } else {
                  name = e.phase == Phase::Enter  ? "OnCollisionEnter"
                         : e.phase == Phase::Stay ? "OnCollisionStay"
                                                  : "OnCollisionExit";
                  Collision col = MakeCollision(o, relative, contacts);
                  if (e.phase == Phase::Enter)
                    c->OnCollisionEnter(col);
                  else if (e.phase == Phase::Stay)
                    c->OnCollisionStay(col);
                  else
                    c->OnCollisionExit(col);
                }
              } catch (const std::exception& ex) {
                engine.ReportException(c, name, ex);
              }
            }
          }
        }
      }
  delivering = false;
}

}  // namespace cm::detail
