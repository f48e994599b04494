// The physics world: membership of colliders and bodies, finding moves made
// from code, and syncing colliders into Bullet (bodies and the step itself
// are in bodies.cpp).
#include <algorithm>
#include <bit>
#include <cmath>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include "platform/cache.h"
#include "platform/log.h"
#include "platform/physics/internal.h"

namespace cm {
namespace detail {
namespace {

// Compound children are filtered one collider pair at a time (layers,
// ignored pairs): Bullet asks before colliding two child shapes.
bool ChildShapesMayInteract(const btCollisionShape* s0, const btCollisionShape* s1) {
  auto* a = static_cast<const ColliderRec*>(s0->getUserPointer());
  auto* b = static_cast<const ColliderRec*>(s1->getUserPointer());
  if (!a || !b) return true;
  return a->scene->MayInteract(*a, *b);
}

// Pairs of standalone objects get the same filter each step before their
// narrow phase.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                  const btDispatcherInfo& info) {
  auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  if (o0->getUserIndex() == kTagCollider && o1->getUserIndex() == kTagCollider) {
    auto* a = static_cast<ColliderRec*>(o0->getUserPointer());
    auto* b = static_cast<ColliderRec*>(o1->getUserPointer());
    if (!a->scene->MayInteract(*a, *b)) return;
  }
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

struct Side {
  const BodyRec* body = nullptr;
  bool trigger = false;
};
Side SideOf(const btCollisionObject* o) {
  if (o->getUserIndex() == kTagBody)
    return {static_cast<const BodyRec*>(o->getUserPointer()), false};
  if (o->getUserIndex() == kTagCollider) {
    auto* r = static_cast<const ColliderRec*>(o->getUserPointer());
    return {r->body, r->isTrigger};
  }
  return {};
}

struct PairCleaner : btOverlapCallback {
  btOverlappingPairCache* cache = nullptr;
  btDispatcher* dispatcher = nullptr;
  bool processOverlap(btBroadphasePair& pair) override {
    cache->cleanOverlappingPair(pair, dispatcher);
    return false;
  }
};

BodyRec* FindBody(PhysicsScene& scene, const Collider* c) {
  const TypeInfo& rbType = Rigidbody::StaticType();
  for (const Transform* t = c->transform(); t; t = t->parent()) {
    for (Component* comp : t->gameObject()->components()) {
      if (&comp->GetType() != &rbType) continue;
      BodyRec* b = PhysicsScene::RecOf(static_cast<Rigidbody*>(comp));
      if (b && b->scene == &scene) return b;
    }
  }
  return nullptr;
}

void InsertBySeq(std::vector<ColliderRec*>& v, ColliderRec* r) {
  v.insert(
      std::upper_bound(v.begin(), v.end(), r, [](auto* a, auto* b) { return a->seq < b->seq; }), r);
}

}  // namespace

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
      !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
    return false;
  Side a = SideOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
  Side b = SideOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
  if (a.body && a.body == b.body) return false;
  if (!a.body && !b.body) return false;  // nothing moves: no contact and no message
  if (a.trigger || b.trigger) return true;
  // Solid pairs only matter when something in them is simulated.
  return (a.body && !a.body->kinematic) || (b.body && !b.body->kinematic);
}

std::string DescribeObject(const Component* c) {
  return c && c->gameObject() ? "'" + c->gameObject()->Path() + "'" : std::string("'?'");
}

btVector3 StepVelocity(const ColliderRec* r) {
  return r && r->body ? r->body->stepVelocity : btVector3(0, 0, 0);
}

// ---------------------------------------------------------------------------
// Construction

void DynamicsWorld::saveKinematicState(btScalar timeStep) {
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject())
      body->saveKinematicState(timeStep);
  }
}

DynamicsWorld::DynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                             btConstraintSolver* solver, btCollisionConfiguration* config)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config) {
  // Bullet made an island manager of its own: ours takes its place.
  if (m_ownsIslandManager) {
    m_islandManager->~btSimulationIslandManager();
    btAlignedFree(m_islandManager);
  }
  m_islandManager = &islands_;
  m_ownsIslandManager = false;
}

namespace {

// What Bullet's loops give every object that is static or kinematic, each
// step: no island, no solver body, the whole step to move in.
void MarkNotSimulated(btCollisionObject* o) {
  o->setIslandTag(-1);
  o->setCompanionId(-2);
  o->setHitFraction(1);
}

// In the order of the world's array, the order Bullet's own loops take.
void SortInWorldOrder(std::vector<btCollisionObject*>& objects) {
  std::sort(objects.begin(), objects.end(),
            [](const btCollisionObject* a, const btCollisionObject* b) {
              return a->getWorldArrayIndex() < b->getWorldArrayIndex();
            });
}

}  // namespace

void DynamicsWorld::Islands::updateActivationState(btCollisionWorld* world,
                                                   btDispatcher* dispatcher) {
  simulated_.clear();
  const auto& bodies = world_.m_nonStaticRigidBodies;
  for (int i = 0; i < bodies.size(); ++i) {
    btRigidBody* b = bodies[i];
    if (!b->isStaticOrKinematicObject()) {
      simulated_.push_back(b);
    } else {
      b->setCompanionId(-1);
      b->setHitFraction(1);
    }
  }
  SortInWorldOrder(simulated_);
  int index = 0;
  for (btCollisionObject* o : simulated_) {
    o->setIslandTag(index++);
    o->setCompanionId(-1);
    o->setHitFraction(1);
  }
  initUnionFind(index);
  findUnions(dispatcher, world);
}

void DynamicsWorld::Islands::storeIslandActivationState(btCollisionWorld* world) {
  int index = 0;
  for (btCollisionObject* o : simulated_) {
    o->setIslandTag(getUnionFind().find(index));
    // Where the island's object is in the world's array.
    getUnionFind().getElement(index).m_sz = o->getWorldArrayIndex();
    o->setCompanionId(-1);
    ++index;
  }
  const auto& bodies = world_.m_nonStaticRigidBodies;
  for (int i = 0; i < bodies.size(); ++i)
    if (bodies[i]->isStaticOrKinematicObject()) {
      bodies[i]->setIslandTag(-1);
      bodies[i]->setCompanionId(-2);
    }
#ifndef NDEBUG
  // Builds with assertions check every object as Bullet's loop would set it.
  const btCollisionObjectArray& all = world->getCollisionObjectArray();
  size_t next = 0;
  for (int i = 0; i < all.size(); ++i) {
    const btCollisionObject* o = all[i];
    if (!o->isStaticOrKinematicObject()) {
      assert(next < simulated_.size() && simulated_[next] == o);
      assert(getUnionFind().getElement(int(next)).m_sz == i);
      ++next;
    } else {
      assert(o->getIslandTag() == -1 && o->getCompanionId() == -2 && o->getHitFraction() == 1);
    }
  }
  assert(next == simulated_.size());
#else
  (void)world;
#endif
}

void DynamicsWorld::addCollisionObject(btCollisionObject* object, int group, int mask) {
  btDiscreteDynamicsWorld::addCollisionObject(object, group, mask);
  // Bodies come here too (Bullet adds them so), and are on the bodies' list.
  if (btRigidBody::upcast(object)) return;
  MarkNotSimulated(object);
  if (object->getActivationState() != ISLAND_SLEEPING) awakeColliders_.push_back(object);
}

void DynamicsWorld::removeCollisionObject(btCollisionObject* object) {
  std::erase(awakeColliders_, object);
  btDiscreteDynamicsWorld::removeCollisionObject(object);
}

void DynamicsWorld::updateAabbs() {
  if (m_forceUpdateAllAabbs) return btDiscreteDynamicsWorld::updateAabbs();
  awake_.clear();
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
    if (m_nonStaticRigidBodies[i]->isActive()) awake_.push_back(m_nonStaticRigidBodies[i]);
  for (btCollisionObject* o : awakeColliders_)
    if (o->isActive()) awake_.push_back(o);
  SortInWorldOrder(awake_);
#ifndef NDEBUG
  // Builds with assertions check that no awake object went unlisted.
  int seen = 0;
  for (int i = 0; i < m_collisionObjects.size(); ++i)
    if (m_collisionObjects[i]->isActive()) {
      assert(size_t(seen) < awake_.size() && awake_[size_t(seen)] == m_collisionObjects[i]);
      ++seen;
    }
  assert(size_t(seen) == awake_.size());
#endif
  for (btCollisionObject* o : awake_) updateSingleAabb(o);
}

PhysicsScene::PhysicsScene(PhysicsWorld& o, Engine& e) : owner(o), engine(e) {
  for (uint32_t& m : layerCollides) m = ~0u;
  config = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
  dispatcher->setNearCallback(NearCallback);
  broadphase = std::make_unique<btDbvtBroadphase>();
  // A moving box is stored half its size longer in the way it moves, so a
  // walker's box is re-inserted (and tested for new pairs) every few steps
  // instead of every step. Queries and contacts still test the exact shapes.
  broadphase->setVelocityPrediction(0.5f);
  // The tree of moving boxes is tidied by 5 % of its leaves each step
  // (Bullet's default: one), so that with thousands of walkers it stays
  // shallow for the rays and pair tests that walk it.
  broadphase->m_dupdates = 5;
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  world = std::make_unique<DynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                          config.get());
  // Gravity is a velocity change of ours (see PreStep), so Bullet has none.
  world->setGravity(btVector3(0, 0, 0));
  // Static colliders are moved (and their boxes updated) only by the sync.
  world->setForceUpdateAllAabbs(false);
  moveLog.epoch = engine.epoch();
  Transform::AddMoveLog(&moveLog);
  filter.scene = this;
  world->getPairCache()->setOverlapFilterCallback(&filter);
  gCompoundChildShapePairCallback = ChildShapesMayInteract;
  gCompoundCompoundChildShapePairCallback = ChildShapesMayInteract;
}

PhysicsScene::~PhysicsScene() {
  Transform::RemoveMoveLog(&moveLog);
  for (auto& b : bodies) {
    if (b->inWorld) world->removeRigidBody(b->body.get());
    b->inWorld = false;
    if (b->body) {
      StoredVelocity(b->rb) = FromBt(b->body->getLinearVelocity());
      StoredAngularVelocity(b->rb) = FromBt(b->body->getAngularVelocity());
    }
    b->rb->rec_ = nullptr;
  }
  for (auto& r : colliders) {
    if (r->objectInWorld) world->removeCollisionObject(r->object.get());
    r->objectInWorld = false;
    r->collider->rec_ = nullptr;
  }
  bodies.clear();
  colliders.clear();
}

void PhysicsScene::ReportOnce(const std::string& text) {
  if (reported.insert(text).second) log::Error(text);
}

void PhysicsScene::ReportWarningOnce(const std::string& text) {
  if (reported.insert(text).second) log::Warn(text);
}

// ---------------------------------------------------------------------------
// Membership

bool PhysicsScene::Accepts(const Component* c) const {
  // Templates (hidden scenes) never take part in the simulation.
  const SceneInfo* s = engine.scene(c->gameObject()->sceneHandle());
  return !(s && s->hidden);
}

void PhysicsScene::AddCollider(Collider* c) {
  if (c->rec_ || !Accepts(c)) return;
  auto r = std::make_unique<ColliderRec>();
  r->collider = c;
  r->transform = c->transform();
  r->scene = this;
  r->seq = c->sequence_;
  r->index = colliders.size();
  c->rec_ = r.get();
  LinkOn(*r);
  colliders.push_back(std::move(r));
  colliderWatches.emplace_back();
  attachDirty = true;
  rebuildPending = true;
}

void PhysicsScene::LinkOn(ColliderRec& r) {
  r.transformIndex = r.transform->id().index;
  const size_t i = r.transformIndex;
  if (i >= collidersOn.size()) collidersOn.resize(std::max(i + 1, 2 * collidersOn.size()), nullptr);
  r.nextOn = collidersOn[i];
  collidersOn[i] = &r;
}

void PhysicsScene::UnlinkOn(ColliderRec& r) {
  // The transform may be gone by now: only the index kept is read.
  const size_t i = r.transformIndex;
  if (i >= collidersOn.size()) return;
  for (ColliderRec** link = &collidersOn[i]; *link; link = &(*link)->nextOn) {
    if (*link == &r) {
      *link = r.nextOn;
      break;
    }
  }
  r.nextOn = nullptr;
}

void PhysicsScene::RemoveCollider(Collider* c) {
  ColliderRec* r = c->rec_;
  if (!r || r->scene != this) return;
  DropPairsOf(*r);
  // An ignored pair is forgotten once either collider leaves the world.
  for (auto it = ignored.begin(); it != ignored.end();)
    it = (it->lo == r->seq || it->hi == r->seq) ? ignored.erase(it) : std::next(it);
  DetachFromSimulation(*r);
  if (r->body) {
    auto& v = r->body->attached;
    v.erase(std::remove(v.begin(), v.end(), r), v.end());
    r->body->shapeDirty = true;
  }
  c->rec_ = nullptr;
  if (r->fieldsWritten)
    writtenColliders.erase(std::remove(writtenColliders.begin(), writtenColliders.end(), r),
                           writtenColliders.end());
  Unwatch(WatchOf(*r));
  UnlinkOn(*r);
  size_t i = r->index;
  std::swap(colliders[i], colliders.back());
  std::swap(colliderWatches[i], colliderWatches.back());
  colliders[i]->index = i;
  colliders.pop_back();
  colliderWatches.pop_back();
}

void PhysicsScene::AddBody(Rigidbody* rb) {
  if (rb->rec_ || !Accepts(rb)) return;
  auto b = std::make_unique<BodyRec>();
  b->rb = rb;
  b->scene = this;
  b->index = bodies.size();
  b->mass = rb->mass;
  b->kinematic = rb->isKinematic;
  b->constraints = rb->constraints;
  rb->rec_ = b.get();
  bodies.push_back(std::move(b));
  attachDirty = true;
}

void PhysicsScene::RemoveBody(Rigidbody* rb) {
  BodyRec* b = rb->rec_;
  if (!b || b->scene != this) return;
  if (b->body) {
    rb->velocity_ = FromBt(b->body->getLinearVelocity());
    rb->angularVelocity_ = FromBt(b->body->getAngularVelocity());
  }
  for (ColliderRec* r : b->attached) {
    DetachFromSimulation(*r);
    r->body = nullptr;
    r->needsRebuild = true;
    for (auto it = ignored.begin(); it != ignored.end();)
      it = (it->lo == r->seq || it->hi == r->seq) ? ignored.erase(it) : std::next(it);
  }
  if (b->inWorld) world->removeRigidBody(b->body.get());
  rb->rec_ = nullptr;
  Unwatch(b->watch);
  rebuildPending = true;
  size_t i = b->index;
  std::swap(bodies[i], bodies.back());
  bodies[i]->index = i;
  bodies.pop_back();
  attachDirty = true;
}

void PhysicsScene::DetachFromSimulation(ColliderRec& r) {
  if (r.body && r.body->querySolid == &r) r.body->querySolid = nullptr;
  if (r.objectInWorld) {
    world->removeCollisionObject(r.object.get());
    r.objectInWorld = false;
  }
  if (r.childIndex >= 0 && r.body && r.body->compound) {
    // The compound must not keep a shape that is about to go away; the
    // body is rebuilt (children renumbered) at the next sync.
    r.body->compound->removeChildShape(r.shape.get());
    for (ColliderRec* s : r.body->solids) s->childIndex = -1;
    r.body->solids.clear();
    r.body->shapeDirty = true;
  }
  r.childIndex = -1;
  r.valid = false;
}

void PhysicsScene::ResolveAttachments() {
  seenHierarchy = engine.hierarchyVersion();
  attachDirty = false;
  for (auto& rp : colliders) {
    ColliderRec& r = *rp;
    BodyRec* nb = FindBody(*this, r.collider);
    if (nb == r.body) continue;
    DetachFromSimulation(r);
    if (r.body) {
      auto& v = r.body->attached;
      v.erase(std::remove(v.begin(), v.end(), &r), v.end());
      r.body->shapeDirty = true;
    }
    r.body = nb;
    if (nb) {
      InsertBySeq(nb->attached, &r);
      nb->shapeDirty = true;
    }
    r.needsRebuild = true;
    rebuildPending = true;
  }
}

bool PhysicsScene::MayInteract(const ColliderRec& a, const ColliderRec& b) const {
  if (&a == &b) return false;
  if (a.body && a.body == b.body) return false;
  if (!LayersCollide(a.collider->gameObject()->layer(), b.collider->gameObject()->layer()))
    return false;
  if (!ignored.empty() && ignored.count(MakeSeqPair(a.seq, b.seq))) return false;
  return true;
}

void PhysicsScene::CleanPairCaches() {
  PairCleaner cleaner;
  cleaner.cache = world->getPairCache();
  cleaner.dispatcher = dispatcher.get();
  world->getPairCache()->processAllOverlappingPairs(&cleaner, dispatcher.get());
  refreshPairs = false;
}

// ---------------------------------------------------------------------------
// Sync

void PhysicsScene::Sync(bool full) {
  // A query-time sync with no pose change anywhere since the last one has
  // nothing to do.
  if (!full && !rebuildPending && !attachDirty && engine.hierarchyVersion() == seenHierarchy &&
      Transform::moveCount() == seenMoves)
    return;
  ++syncStamp;
  std::vector<ObjectId> moved;
  moved.swap(moveLog.moved);
  moveLog.NextRound();
  const bool hierarchyChanged = attachDirty || engine.hierarchyVersion() != seenHierarchy;
  if (hierarchyChanged) ResolveAttachments();
  if (!hierarchyChanged && (full || rebuildPending)) {
    // The colliders whose fields changed or that wait for a rebuild, and
    // those below the transforms that moved; nothing else has anything to
    // carry over.
    const bool added = rebuildPending;  // colliders new to the world or to a body
    rebuildPending = false;
    CollectMoved(moved);
    if (full) CheckChangedFields();
    if (added)
      for (size_t i = 0; i < colliders.size(); ++i)
        if (colliders[i]->needsRebuild) touched.push_back(i);
    SyncTouched();
  } else if (full || rebuildPending) {
    rebuildPending = false;
    if (full) {
      for (ColliderRec* r : writtenColliders) r->fieldsWritten = false;
      writtenColliders.clear();
      seenLayerChanges = GameObject::layerChanges();
    }
    for (size_t i = 0; i < colliders.size(); ++i) {
      ColliderRec& r = *colliders[i];
      if (full) CheckColliderFields(r);
      SyncCollider(r);
    }
  } else if (!hierarchyChanged) {
    // Only poses changed: what lies below the transforms that moved.
    CollectMoved(moved);
    SyncTouched();
  } else {
    // Query-time sync after a change of the hierarchy: every watch is
    // compared. The transforms are scattered in memory: fetch a few ahead.
    constexpr size_t kAhead = 8;
    const size_t n = colliderWatches.size();
    for (size_t i = 0; i < n; ++i) {
      if (i + kAhead < n) {
        const char* next = reinterpret_cast<const char*>(colliderWatches[i + kAhead].t);
        __builtin_prefetch(next);
        __builtin_prefetch(next + 64);
      }
      if (!Unchanged(colliderWatches[i])) SyncCollider(*colliders[i]);
    }
  }
  for (size_t i = 0; i < bodies.size(); ++i) SyncBody(*bodies[i], full);
  if (full && refreshPairs) CleanPairCaches();
  seenMoves = Transform::moveCount();
  if (moveLog.moved.empty()) {  // keeps the list's memory for the next round
    moved.clear();
    moveLog.moved.swap(moved);
  }
}

void PhysicsScene::AddCollidersOn(size_t transformIndex) {
  if (transformIndex < collidersOn.size())
    for (const ColliderRec* r = collidersOn[transformIndex]; r; r = r->nextOn)
      touched.push_back(r->index);
}

void PhysicsScene::CollectMoved(const std::vector<ObjectId>& moved) {
  touched.clear();
  const size_t count = moved.size();
  for (size_t k = 0; k < count; ++k) {
    // The transforms are scattered in memory: fetch ahead along the chain,
    // the slot, then the transform (its children) and its entry of the
    // collider table, then the collider records.
    constexpr size_t kSlotAhead = 8, kAhead = 4, kRecordAhead = 2;
    if (k + kSlotAhead < count) engine.PrefetchSlot(moved[k + kSlotAhead]);
    if (k + kAhead < count) {
      const ObjectId ahead = moved[k + kAhead];
      if (const Object* o = engine.Resolve(ahead))
        __builtin_prefetch(reinterpret_cast<const char*>(o) + 64);
      if (ahead.index < collidersOn.size()) __builtin_prefetch(&collidersOn[ahead.index]);
    }
    if (k + kRecordAhead < count && moved[k + kRecordAhead].index < collidersOn.size())
      if (const ColliderRec* r = collidersOn[moved[k + kRecordAhead].index]) __builtin_prefetch(r);
    auto* t = static_cast<const Transform*>(engine.Resolve(moved[k]));
    if (!t) continue;  // destroyed since it moved
    // The moved transform's index is the logged one: its first line, with
    // the id, need not be read (its children are on its second).
    AddCollidersOn(moved[k].index);
    if (t->children().empty()) continue;
    walk.clear();
    for (const Transform* child : t->children()) walk.push_back(child);
    while (!walk.empty()) {
      const Transform* n = walk.back();
      walk.pop_back();
      AddCollidersOn(n->id().index);
      for (const Transform* child : n->children()) walk.push_back(child);
    }
  }
}

void PhysicsScene::SyncTouched() {
  // In the order of the collider table, as a sync of every collider would
  // visit them: the broadphase sees its updates in the same order. Put in
  // order through a bitmap, in time linear in the colliders (a sort of a
  // frame's thousands of moved colliders was not).
  touchedBits.assign(colliders.size() / 64 + 1, 0);
  for (size_t i : touched) touchedBits[i >> 6] |= uint64_t(1) << (i & 63);
  touched.clear();
  for (size_t w = 0; w < touchedBits.size(); ++w)
    for (uint64_t bits = touchedBits[w]; bits; bits &= bits - 1)
      touched.push_back(w * 64 + size_t(std::countr_zero(bits)));
  // The records, their transforms and Bullet's pieces are scattered in
  // memory: fetch ahead along the chain, each link two steps after the one
  // that points at it (record; transform, watch and Bullet object; the
  // object's shape and broadphase proxy; the proxy's tree leaf). Moving an
  // object's bounds reads most of its lines, its shape, proxy and leaf.
  constexpr size_t kRecordAhead = 8, kTargetsAhead = 6, kProxyAhead = 4, kLeafAhead = 2;
  const size_t n = touched.size();
  for (size_t k = 0; k < n; ++k) {
    if (k + kRecordAhead < n)
      PrefetchLines(colliders[touched[k + kRecordAhead]].get(), 2);  // the sync's fields
    if (k + kTargetsAhead < n) {
      const ColliderRec& ahead = *colliders[touched[k + kTargetsAhead]];
      PrefetchLines(ahead.transform, 2);
      __builtin_prefetch(&colliderWatches[ahead.index]);
      if (const btCollisionObject* o = ahead.object.get())
        PrefetchLines(o, int(sizeof *o + 63) / 64);
    }
    if (k + kProxyAhead < n) {
      if (const btCollisionObject* o = colliders[touched[k + kProxyAhead]]->object.get()) {
        PrefetchLines(o->getCollisionShape(), 2);
        PrefetchLines(o->getBroadphaseHandle(), 2);
      }
    }
    if (k + kLeafAhead < n) {
      if (const btCollisionObject* o = colliders[touched[k + kLeafAhead]]->object.get())
        // The world's broadphase is a btDbvtBroadphase: its proxies are btDbvtProxy.
        if (const auto* proxy = static_cast<const btDbvtProxy*>(o->getBroadphaseHandle()))
          __builtin_prefetch(proxy->leaf);
    }
    SyncCollider(*colliders[touched[k]]);
  }
}

bool PhysicsScene::SameWatch(const PoseWatch& w, const Transform* t, const Transform* parent,
                             const Transform* stop) const {
  if (!w.captured() || w.t != t || w.parent != parent) return false;
  // The stop it was captured with: its chain's, or (with no chain) one that
  // left none: no parent, or the parent itself.
  if (w.ancestors >= 0) return sharedChains[size_t(w.ancestors)].stop == stop;
  return !parent || parent == stop;
}

void PhysicsScene::Watch(PoseWatch& w, const Transform* t, const Transform* stop) {
  const Transform* parent = t->parent();
  if (!SameWatch(w, t, parent, stop)) {
    Unwatch(w);
    w.t = t;
    w.parent = parent;
    w.ancestors = kNoChain;
    if (parent && parent != stop) {
      auto key = std::make_pair(parent, stop);
      auto it = chainIndex.find(key);
      if (it != chainIndex.end()) {
        w.ancestors = int32_t(it->second);
        ++sharedChains[it->second].users;
      } else {
        uint32_t index;
        if (!freeChains.empty()) {
          index = freeChains.back();
          freeChains.pop_back();
        } else {
          index = uint32_t(sharedChains.size());
          sharedChains.emplace_back();
        }
        SharedChain& c = sharedChains[index];
        c.parent = parent;
        c.stop = stop;
        c.users = 1;
        c.chain.captured = false;
        chainIndex.emplace(key, index);
        w.ancestors = int32_t(index);
      }
    }
  }
  w.p = t->localPosition();
  w.r = t->localRotation();
  w.s = t->localScale();
  if (w.ancestors >= 0) {
    // Ancestors that moved get a new snapshot and version: every watch
    // below them still holding the old version reads as changed.
    SharedChain& c = sharedChains[size_t(w.ancestors)];
    if (!c.chain.Matches(parent)) {
      c.chain.Capture(parent, stop);
      ++c.version;
    }
    c.stamp = syncStamp;
    c.matches = true;
    w.chainVersion = c.version;
  }
}

void PhysicsScene::Unwatch(PoseWatch& w) {
  if (w.ancestors >= 0) {
    SharedChain& c = sharedChains[size_t(w.ancestors)];
    if (--c.users == 0) {
      chainIndex.erase(std::make_pair(c.parent, c.stop));
      c.chain.links.clear();
      c.chain.captured = false;
      c.parent = c.stop = nullptr;
      freeChains.push_back(uint32_t(w.ancestors));
    }
  }
  w = PoseWatch{};
}

bool PhysicsScene::Unchanged(const PoseWatch& w) {
  if (!w.captured()) return false;
  const Transform* t = w.t;
  if (t->parent() != w.parent) return false;
  Vector3 p = t->localPosition();
  Quaternion r = t->localRotation();
  Vector3 s = t->localScale();
  // Bit equality: a NaN written once is one change, not a change per step.
  if (std::memcmp(&p, &w.p, sizeof p) != 0 || std::memcmp(&r, &w.r, sizeof r) != 0 ||
      std::memcmp(&s, &w.s, sizeof s) != 0)
    return false;
  if (w.ancestors < 0) return true;
  // The parent is alive (it is t's parent now), so its chain can be walked.
  SharedChain& c = sharedChains[size_t(w.ancestors)];
  if (c.stamp != syncStamp) {
    c.stamp = syncStamp;
    c.matches = c.chain.Matches(w.parent);
  }
  return c.matches && w.chainVersion == c.version;
}

void PhysicsScene::NoteFieldWritten(ColliderRec& r) {
  if (r.fieldsWritten) return;
  r.fieldsWritten = true;
  writtenColliders.push_back(&r);
}

void PhysicsScene::CheckChangedFields() {
  // What a step must re-read: the colliders written since the last one,
  // and every layer once any object's layer changed.
  // Those that now need a rebuild join the colliders to sync.
  auto check = [this](ColliderRec& r) {
    CheckColliderShape(r);
    if (r.needsRebuild) touched.push_back(r.index);
  };
  for (ColliderRec* r : writtenColliders) {
    r->fieldsWritten = false;
    check(*r);
  }
  writtenColliders.clear();
  if (GameObject::layerChanges() != seenLayerChanges) {
    seenLayerChanges = GameObject::layerChanges();
    for (auto& r : colliders) CheckColliderLayer(*r);
  }
}

void PhysicsScene::CheckColliderFields(ColliderRec& r) {
  CheckColliderShape(r);
  CheckColliderLayer(r);
}

void PhysicsScene::CheckColliderShape(ColliderRec& r) {
  const Collider& c = *r.collider;
  ShapeDesc d;
  c.DescribeShape(d);
  if (!d.SameAs(r.desc) || c.isTrigger != r.isTrigger || !SameBits<Vector3>(c.center, r.center))
    r.needsRebuild = true;
}

void PhysicsScene::CheckColliderLayer(ColliderRec& r) {
  int layer = r.collider->gameObject()->layer();
  if (layer != r.layer) {
    r.layer = layer;
    refreshPairs = true;  // cached contacts were made under the old layer
  }
}

void PhysicsScene::SyncCollider(ColliderRec& r) {
  if (r.needsRebuild) return RebuildCollider(r);
  const Transform* t = r.transform;  // the collider's, kept in the record
  // On its body's own object it cannot move relative to the body: the body
  // carries it, and a change of scale rebuilds the body with its colliders.
  if (r.valid && r.body && t == r.body->rb->transform()) return;
  if (Unchanged(WatchOf(r))) return;
  if (!r.valid || !SameBits(t->lossyScale(), r.geom.scale)) return RebuildCollider(r);
  if (r.body) {
    // Moved relative to its body: the body updates its children.
    r.body->childMoved = true;
    Watch(WatchOf(r), t, r.body->rb->transform());
    return;
  }
  Watch(WatchOf(r), t, nullptr);
  btTransform pose = ShapeWorldPose(*t, r.geom);
  if (!std::isfinite(pose.getOrigin().length2()) || !std::isfinite(pose.getRotation().length2())) {
    ReportOnce("Collider on " + DescribeObject(r.collider) +
               " has a non-finite pose; it stays where it was");
    return;
  }
  r.object->setWorldTransform(pose);
  world->updateSingleAabb(r.object.get());
}

void PhysicsScene::RebuildCollider(ColliderRec& r) {
  Collider& c = *r.collider;
  DetachFromSimulation(r);
  r.needsRebuild = false;
  if (r.body) r.body->shapeDirty = true;
  c.DescribeShape(r.desc);
  r.isTrigger = c.isTrigger;
  r.center = c.center;
  r.layer = c.gameObject()->layer();
  const Transform* t = c.transform();
  Watch(WatchOf(r), t, r.body ? r.body->rb->transform() : nullptr);

  ShapeDesc desc = r.desc;
  bool hasVertices = desc.kind == ShapeKind::Mesh && desc.mesh && !desc.mesh->vertices.empty();
  if (hasVertices && !desc.convex && r.body && !r.body->rb->isKinematic) {
    ReportOnce("Non-convex MeshCollider with a non-kinematic Rigidbody on " + DescribeObject(&c) +
               ": its convex hull is used instead");
    desc.convex = true;
  }
  std::string problem;
  GeometryStatus status = ComputeGeometry(c, desc, t->lossyScale(), r.geom, problem);
  if (status != GeometryStatus::Ok) {
    std::string text = c.GetType().name + " on " + DescribeObject(&c) +
                       " is left out of the physics world: " + problem;
    if (text != r.problem) {
      r.problem = text;
      if (status == GeometryStatus::Error)
        log::Error(text);
      else
        log::Warn(text);
    }
    r.shape.reset();
    r.object.reset();
    return;
  }
  r.problem.clear();
  btTransform pose = ShapeWorldPose(c, r.geom);
  if (!std::isfinite(pose.getOrigin().length2()) || !std::isfinite(pose.getRotation().length2())) {
    ReportOnce("Collider on " + DescribeObject(&c) +
               " has a non-finite pose; it is left out of the physics world");
    r.shape.reset();
    r.object.reset();
    return;
  }
  // The old object and shape go only now: the compound no longer refers to them.
  r.object.reset();
  r.shape = CreateShape(r);
  r.shape->setUserPointer(&r);
  r.object = std::make_unique<btCollisionObject>();
  r.object->setCollisionShape(r.shape.get());
  r.object->setUserIndex(kTagCollider);
  r.object->setUserPointer(&r);
  r.object->setWorldTransform(pose);
  bool proxy = r.body && !r.isTrigger;  // a solid on a body: its compound child collides
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (r.isTrigger || proxy) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  r.object->setCollisionFlags(flags);
  // Triggers stay awake so that a sleeping body inside one is still seen.
  r.object->forceActivationState(r.isTrigger ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  world->addCollisionObject(r.object.get(), proxy ? kGroupQuery : kGroupSim, proxy ? 0 : kGroupSim);
  r.objectInWorld = true;
  r.valid = true;
}

}  // namespace detail

// ---------------------------------------------------------------------------
// PhysicsWorld

namespace {
std::vector<PhysicsWorld*>& Worlds() {
  static std::vector<PhysicsWorld*> worlds;
  return worlds;
}
}  // namespace

PhysicsWorld::PhysicsWorld(Engine& engine)
    : scene_(std::make_unique<detail::PhysicsScene>(*this, engine)) {
  Worlds().push_back(this);
  // Colliders and bodies that were running before the world existed join now.
  for (GameObject* o : engine.AllObjects()) {
    for (Component* c : o->components()) {
      if (!c->isActiveAndEnabled()) continue;
      if (auto* col = dynamic_cast<Collider*>(c))
        scene_->AddCollider(col);
      else if (auto* rb = dynamic_cast<Rigidbody*>(c))
        scene_->AddBody(rb);
    }
  }
}

PhysicsWorld::~PhysicsWorld() {
  auto& w = Worlds();
  w.erase(std::remove(w.begin(), w.end(), this), w.end());
}

PhysicsWorld* PhysicsWorld::Current() {
  Engine* e = Engine::Current();
  if (!e) return nullptr;
  for (PhysicsWorld* w : Worlds())
    if (&w->engine() == e) return w;
  return nullptr;
}

namespace detail {
PhysicsScene* CurrentScene() {
  PhysicsWorld* w = PhysicsWorld::Current();
  return w ? &w->scene() : nullptr;
}
}  // namespace detail

void PhysicsWorld::FixedStep(float fixedDeltaTime) { scene_->Step(fixedDeltaTime); }

Engine& PhysicsWorld::engine() const { return scene_->engine; }
Vector3 PhysicsWorld::gravity() const { return scene_->gravity; }

void PhysicsWorld::setGravity(const Vector3& g) {
  if (!detail::Finite(g)) {
    log::Errorf("Physics gravity must be finite (was {}); unchanged", ToString(g, "G"));
    return;
  }
  if (!(g == scene_->gravity))
    for (auto& b : scene_->bodies)
      if (b->body) b->body->activate(true);
  scene_->gravity = g;
}

bool PhysicsWorld::queriesHitTriggers() const { return scene_->queriesHitTriggers; }
void PhysicsWorld::setQueriesHitTriggers(bool on) { scene_->queriesHitTriggers = on; }
bool PhysicsWorld::autoSyncTransforms() const { return scene_->autoSync; }
void PhysicsWorld::setAutoSyncTransforms(bool on) { scene_->autoSync = on; }

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    log::Errorf("Layer numbers must be in the range 0 to 31 (got {} and {})", a, b);
    return;
  }
  uint32_t& ab = scene_->layerCollides[a];
  uint32_t& ba = scene_->layerCollides[b];
  bool before = (ab >> b) & 1u;
  if (collide) {
    ab |= 1u << b;
    ba |= 1u << a;
  } else {
    ab &= ~(1u << b);
    ba &= ~(1u << a);
  }
  if (before != collide) scene_->refreshPairs = true;
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    log::Errorf("Layer numbers must be in the range 0 to 31 (got {} and {})", a, b);
    return false;
  }
  return !scene_->LayersCollide(a, b);
}

void PhysicsWorld::SyncTransforms() { scene_->Sync(false); }

size_t PhysicsWorld::colliderCount() const {
  size_t n = 0;
  for (auto& r : scene_->colliders) n += r->valid ? 1 : 0;
  return n;
}

size_t PhysicsWorld::bodyCount() const {
  size_t n = 0;
  for (auto& b : scene_->bodies) n += b->inWorld ? 1 : 0;
  return n;
}

}  // namespace cm
