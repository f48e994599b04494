#pragma once
// Internals of the physics world, shared by the physics_*.cpp files only.
//
// Bullet layout:
//   - a static collider (no body) or any trigger collider is one
//     btCollisionObject of its own (triggers never respond to contacts; a
//     trigger on a body follows the body's pose);
//   - a Rigidbody is one btRigidBody whose btCompoundShape holds the shapes
//     of its solid (non-trigger) colliders; each such collider also keeps a
//     "query proxy" object that never collides and only answers queries, so
//     every query sees exactly one object per collider;
//   - queries walk the broadphase themselves and test boxes, spheres and
//     capsules exactly; meshes go through Bullet.
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "platform/physics.h"

namespace cm::detail {

enum class ShapeKind : uint8_t { Box, Sphere, Capsule, Mesh };

// The shape fields of a concrete collider, as it states them.
struct ShapeDesc {
  ShapeKind kind = ShapeKind::Box;
  Vector3 size;       // box: full edge lengths
  float radius = 0;   // sphere, capsule
  float height = 0;   // capsule, end to end
  int direction = 1;  // capsule axis
  const Mesh* mesh = nullptr;
  bool convex = false;

  bool SameAs(const ShapeDesc& o) const {
    return kind == o.kind && std::memcmp(&size, &o.size, sizeof size) == 0 &&
           std::memcmp(&radius, &o.radius, sizeof radius) == 0 &&
           std::memcmp(&height, &o.height, sizeof height) == 0 && direction == o.direction &&
           mesh == o.mesh && convex == o.convex;
  }
};

// A collider's shape in world units, as the queries and the simulation use it.
enum class GeomKind : uint8_t { Box, Sphere, Capsule, TriangleMesh, ConvexHull };
struct Geometry {
  GeomKind kind = GeomKind::Box;
  btVector3 halfExtents{0, 0, 0};  // box
  btScalar radius = 0;             // sphere, capsule
  btScalar halfHeight = 0;         // capsule: half the distance between the cap centres
  int axis = 1;                    // capsule
  Vector3 offset;                  // shape centre in the transform's local (unscaled) frame
  Vector3 scale{1, 1, 1};          // the transform's lossy scale
  const Mesh* mesh = nullptr;
  float volume = 0;  // m³, weights the centre of mass
};

// Builds the geometry from the collider's fields and scale. Anything but Ok
// comes with a reason: the collider then stays out of the simulation.
// Errors are bad values (non-finite numbers, broken meshes); warnings are
// colliders with nothing to collide with (zero size, no mesh).
enum class GeometryStatus { Ok, Warning, Error };
GeometryStatus ComputeGeometry(const Collider& collider, const ShapeDesc& desc,
                               const Vector3& lossyScale, Geometry& out, std::string& problem);
// World pose of the shape centre from the live transform.
btTransform ShapeWorldPose(const Collider& collider, const Geometry& g);
btTransform ShapeWorldPose(const Transform& transform, const Geometry& g);  // the collider's

inline btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
inline btQuaternion ToBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
bool Finite(const Vector3& v);
bool Finite(const Quaternion& q);

// Snapshot of the local poses from a transform up to (not including) `stop`
// or the root. Matching it again is how moves made from code are found: the
// engine's transforms keep no change flag, so every sync compares.
struct Chain {
  struct Link {
    const Transform* t = nullptr;
    Vector3 p;
    Quaternion r;
    Vector3 s;
  };
  std::vector<Link> links;
  const Transform* stop = nullptr;
  bool captured = false;

  void Capture(const Transform* t, const Transform* stopAt);
  bool Matches(const Transform* t) const;
};

// What a collider or body watches: its own transform's local pose and
// parent, and the shared chain of ancestors above it (up to its body's
// transform, or the root). Siblings share the ancestor chain, which is
// compared once per sync however many colliders hang below it.
//
// One cache line: every step's sync of a moved collider compares and
// rewrites its watch. The watch's stop (the body's transform, or none) is
// not kept: with a chain it is the chain's, without one the parent is none
// or the stop itself (see SameWatch).
inline constexpr int32_t kNotWatched = -2;  // PoseWatch::ancestors: nothing captured
inline constexpr int32_t kNoChain = -1;     // captured, with no ancestors to compare
struct alignas(64) PoseWatch {
  const Transform* t = nullptr;       // the component's transform
  const Transform* parent = nullptr;  // t's parent when captured
  Vector3 p;
  Quaternion r;
  Vector3 s;
  // The shared chain from parent up to the stop (an index), kNoChain when
  // there is none to compare, kNotWatched before the first capture.
  int32_t ancestors = kNotWatched;
  uint32_t chainVersion = 0;  // the shared chain's version when captured
  bool captured() const { return ancestors != kNotWatched; }
};
static_assert(sizeof(PoseWatch) == 64);

struct SharedChain {
  Chain chain;  // from `parent` up to `stop`
  const Transform* parent = nullptr;
  const Transform* stop = nullptr;
  uint32_t users = 0;
  uint32_t version = 0;  // +1 whenever the snapshot is retaken
  uint64_t stamp = 0;    // sync that last compared it
  bool matches = false;  // result of that comparison
};

struct BodyRec;

struct ColliderRec {
  // What every step's sync of a moved collider reads comes first, together
  // in the record's first cache lines.
  Collider* collider = nullptr;
  const Transform* transform = nullptr;  // the collider's, for collidersOn
  ColliderRec* nextOn = nullptr;         // the next collider on the same transform
  size_t index = 0;                      // position in scene.colliders
  BodyRec* body = nullptr;               // attached body
  // A standalone object (static collider, trigger) or the query proxy of a
  // solid collider on a body.
  std::unique_ptr<btCollisionObject> object;
  uint32_t transformIndex = 0;  // the transform's object index (collidersOn)
  bool valid = false;           // has a shape in the simulation
  bool needsRebuild = true;
  bool fieldsWritten = false;  // listed in scene.writtenColliders
  bool objectInWorld = false;
  Geometry geom;
  // What the simulation uses now.
  bool isTrigger = false;
  Vector3 center;
  ShapeDesc desc;
  int layer = 0;
  PhysicsScene* scene = nullptr;
  uint64_t seq = 0;
  std::string problem;  // last reported problem (reported once)
  std::unique_ptr<btCollisionShape> shape;
  std::vector<btScalar> meshVertices;
  std::vector<int> meshIndices;
  std::unique_ptr<btTriangleIndexVertexArray> meshData;
  int childIndex = -1;                                   // in the body's compound
  btTransform localInBody = btTransform::getIdentity();  // shape pose in the body's frame
  // Its PoseWatch is scene.colliderWatches[index]: kept apart so that the
  // per-query check walks one compact array.

  // The object goes before the shape it points at, and the shape before the
  // mesh data it reads (the fields' order puts the object first).
  ~ColliderRec() {
    object.reset();
    shape.reset();
    meshData.reset();
  }
};

struct BodyRec {
  Rigidbody* rb = nullptr;
  PhysicsScene* scene = nullptr;
  size_t index = 0;
  std::vector<ColliderRec*> attached;  // by creation order
  std::vector<ColliderRec*> solids;    // compound child order
  // A body with one solid collider: that collider, which queries find
  // through the body's own broadphase entry (its query object then stays
  // out of the broadphase; its pose is still kept for the exact tests).
  ColliderRec* querySolid = nullptr;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  bool inWorld = false;
  bool shapeDirty = true;   // compound, centre of mass and mass need rebuilding
  bool childMoved = false;  // an attached collider moved relative to the body
  Vector3 com;              // centre of mass from the transform origin, in its rotation frame (m)
  Vector3 scale{1, 1, 1};   // lossy scale when built
  float mass = 1;           // applied
  bool kinematic = false;
  RigidbodyConstraints constraints = RigidbodyConstraints::None;
  std::string problem;
  PoseWatch watch;
  btTransform synced = btTransform::getIdentity();  // Bullet pose when last synced or written back
  // Forces waiting for the next step (world axes), by how they act: mass
  // and inertia are applied at the step, so a mass change in between counts.
  btVector3 force{0, 0, 0};                  // N, over the step
  btVector3 impulse{0, 0, 0};                // N·s, at once
  btVector3 acceleration{0, 0, 0};           // m/s², over the step
  btVector3 velocityChange{0, 0, 0};         // m/s, at once
  btVector3 torque{0, 0, 0};                 // N·m, over the step
  btVector3 angularImpulse{0, 0, 0};         // N·m·s, at once
  btVector3 angularAcceleration{0, 0, 0};    // rad/s², over the step
  btVector3 angularVelocityChange{0, 0, 0};  // rad/s, at once
  bool hasMovePosition = false;
  bool hasMoveRotation = false;
  Vector3 movePosition;
  Quaternion moveRotation;
  btVector3 stepVelocity{0, 0, 0};  // linear velocity the step started with
};

// Touching pair at the last step; `a` has the lower creation number.
struct PairState {
  uint64_t seqA = 0, seqB = 0;
  bool trigger = false;
  ColliderRec* a = nullptr;
  ColliderRec* b = nullptr;
  std::vector<ContactPoint> contacts;  // as seen from a

  bool operator<(const PairState& o) const {
    if (trigger != o.trigger) return trigger > o.trigger;  // triggers first
    if (seqA != o.seqA) return seqA < o.seqA;
    return seqB < o.seqB;
  }
  bool SameKey(const PairState& o) const {
    return trigger == o.trigger && seqA == o.seqA && seqB == o.seqB;
  }
};

struct SeqPair {
  uint64_t lo = 0, hi = 0;
  bool operator==(const SeqPair&) const = default;
};
struct SeqPairHash {
  size_t operator()(const SeqPair& p) const {
    return std::hash<uint64_t>()(p.lo * 0x9E3779B97F4A7C15ull ^ p.hi);
  }
};
inline SeqPair MakeSeqPair(uint64_t a, uint64_t b) { return a < b ? SeqPair{a, b} : SeqPair{b, a}; }

// Tags in btCollisionObject::getUserIndex().
enum ObjectTag : int { kTagNone = 0, kTagCollider = 1, kTagBody = 2 };
// The collider a query meets in a broadphase entry: a collider's own
// object, or a one-solid body's solid; null for anything else.
inline const ColliderRec* QueryTarget(const btCollisionObject* obj);

// Broadphase groups: simulation objects pair with each other; query proxies
// with nothing.
inline constexpr int kGroupSim = 1;
inline constexpr int kGroupQuery = 2;

// Bullet's dynamics world, with its loops over every collision object
// narrowed. Each step Bullet reads every object to find the kinematic
// bodies whose velocity it derives from their motion, again to find the
// awake objects whose boxes it brings up to date, and twice more for the
// simulation islands (Islands below). A city has thousands of colliders
// and few bodies: only bodies can be kinematic, and every body is on the
// world's list of bodies that are not static (none is made static); the
// colliders sleep for good (a moved one's box is brought up to date when it
// moves), save triggers, which stay awake, and are listed here when added.
class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  DynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                btConstraintSolver* solver, btCollisionConfiguration* config);
  void addCollisionObject(btCollisionObject* object, int group, int mask) override;
  void removeCollisionObject(btCollisionObject* object) override;

 protected:
  void saveKinematicState(btScalar timeStep) override;
  // Brings the boxes of the awake objects up to date, in the order of the
  // world's array, as Bullet's own loop over every object does.
  void updateAabbs() override;

 private:
  // Bullet's simulation islands, with its two loops over every object
  // narrowed to the bodies: the rest, static colliders, take the island
  // and solver marks of objects that are not simulated when they join
  // (they never change), kinematic bodies each step.
  class Islands : public btSimulationIslandManager {
   public:
    explicit Islands(DynamicsWorld& world) : world_(world) {}
    void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override;
    void storeIslandActivationState(btCollisionWorld* world) override;

   private:
    DynamicsWorld& world_;
    std::vector<btCollisionObject*> simulated_;  // this step's, in the world's order
  };
  Islands islands_{*this};
  std::vector<btCollisionObject*> awakeColliders_;  // added awake, not bodies
  std::vector<btCollisionObject*> awake_;           // scratch of updateAabbs
};

struct PairFilter : btOverlapFilterCallback {
  PhysicsScene* scene = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

struct PhysicsScene {
  PhysicsScene(PhysicsWorld& owner, Engine& engine);
  ~PhysicsScene();

  PhysicsWorld& owner;
  Engine& engine;

  // --- settings ---
  Vector3 gravity{0, -9.81f, 0};
  bool queriesHitTriggers = true;
  bool autoSync = true;
  uint32_t layerCollides[32];  // bit b of entry a: layers a and b collide

  // --- Bullet ---
  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<DynamicsWorld> world;
  PairFilter filter;

  // --- members ---
  std::vector<std::unique_ptr<ColliderRec>> colliders;
  std::vector<PoseWatch> colliderWatches;  // parallel to colliders
  std::vector<std::unique_ptr<BodyRec>> bodies;
  std::vector<SharedChain> sharedChains;
  std::vector<uint32_t> freeChains;
  struct ChainKeyHash {
    size_t operator()(const std::pair<const Transform*, const Transform*>& k) const {
      return std::hash<const void*>()(k.first) * 31 + std::hash<const void*>()(k.second);
    }
  };
  std::unordered_map<std::pair<const Transform*, const Transform*>, uint32_t, ChainKeyHash>
      chainIndex;
  uint64_t syncStamp = 0;
  bool rebuildPending = false;  // some collider waits for RebuildCollider
  std::unordered_set<SeqPair, SeqPairHash> ignored;
  std::vector<PairState> pairs;  // sorted
  uint64_t seenHierarchy = 0;
  bool attachDirty = true;
  bool refreshPairs = false;  // pair filters changed: drop cached contacts
  bool delivering = false;
  std::unordered_set<std::string> reported;  // problems logged once

  // --- membership (world.cpp) ---
  void AddCollider(Collider* c);
  void RemoveCollider(Collider* c);
  void AddBody(Rigidbody* rb);
  void RemoveBody(Rigidbody* rb);
  bool Accepts(const Component* c) const;

  // --- change detection (world.cpp) ---
  void Watch(PoseWatch& w, const Transform* t, const Transform* stop);
  // `w` was captured for t, with t's parent `parent`, up to `stop`.
  bool SameWatch(const PoseWatch& w, const Transform* t, const Transform* parent,
                 const Transform* stop) const;
  void Unwatch(PoseWatch& w);
  bool Unchanged(const PoseWatch& w);
  PoseWatch& WatchOf(const ColliderRec& r) { return colliderWatches[r.index]; }

  // --- sync (world.cpp) and bodies and the step (bodies.cpp) ---
  void Sync(bool full);
  uint64_t seenMoves = ~uint64_t(0);  // Transform::moveCount() at the last sync
  // Transforms moved since the last sync, and the colliders on each
  // transform: a sync after moves visits the moved transforms and the
  // colliders below them, not every collider.
  Transform::MoveLog moveLog;
  // The colliders on each transform, by the transform's object index: the
  // first here, the others through ColliderRec::nextOn. (One read of an
  // array for each moved transform, where a map took three.)
  std::vector<ColliderRec*> collidersOn;
  void LinkOn(ColliderRec& r);
  void UnlinkOn(ColliderRec& r);
  // Lists the colliders on and below the moved transforms in `touched`;
  // SyncTouched carries them (and whatever else was added) over.
  void CollectMoved(const std::vector<ObjectId>& moved);
  void AddCollidersOn(size_t transformIndex);  // lists the colliders on that transform in touched
  void SyncTouched();
  std::vector<const Transform*> walk;  // scratch of CollectMoved
  std::vector<size_t> touched;         // collider indices to sync
  std::vector<uint64_t> touchedBits;   // scratch of SyncTouched: one bit a collider
  void Step(float dt);
  void ResolveAttachments();
  void CheckColliderFields(ColliderRec& r);
  void CheckColliderShape(ColliderRec& r);
  void CheckColliderLayer(ColliderRec& r);
  // Colliders whose fields were written since the last step, and the layer
  // count seen.
  void NoteFieldWritten(ColliderRec& r);
  void CheckChangedFields();
  std::vector<ColliderRec*> writtenColliders;
  uint64_t seenLayerChanges = ~uint64_t(0);
  void SyncCollider(ColliderRec& r);
  void RebuildCollider(ColliderRec& r);
  void DetachFromSimulation(ColliderRec& r);
  void SyncBody(BodyRec& b, bool full);
  void ApplyBodySettings(BodyRec& b);
  void RebuildBody(BodyRec& b);
  void UpdateAttachedLocals(BodyRec& b);
  void PlaceAttachedObjects(BodyRec& b);
  void ChooseQuerySolid(BodyRec& b);
  void Teleport(BodyRec& b, const Vector3& p, const Quaternion& q, bool keepKinematicVelocity);
  btTransform BodyFrame(const BodyRec& b, const Vector3& p, const Quaternion& q) const;
  void PreStep(BodyRec& b, float dt);
  void WriteBack(BodyRec& b);
  void CleanPairCaches();

  // --- pair rules (world.cpp) ---
  bool LayersCollide(int a, int b) const { return (layerCollides[a & 31] >> (b & 31)) & 1u; }
  bool MayInteract(const ColliderRec& a, const ColliderRec& b) const;

  // --- contacts and messages (contacts.cpp) ---
  void ScanContacts(std::vector<PairState>& out) const;
  void UpdatePairsAndDeliver();
  void DropPairsOf(const ColliderRec& r);

  // --- reporting ---
  // Logs an error once per distinct text.
  void ReportOnce(const std::string& text);
  void ReportWarningOnce(const std::string& text);
  // Builds the body (and the colliders it needs) now, for getters called
  // between a change and the next sync.
  void EnsureBuilt(BodyRec& b);

  static ColliderRec* RecOf(const Collider* c) { return c->rec_; }
  static BodyRec* RecOf(const Rigidbody* rb) { return rb->rec_; }
  static uint64_t& SequenceOf(Collider* c) { return c->sequence_; }
  static Vector3& StoredVelocity(Rigidbody* rb) { return rb->velocity_; }
  static Vector3& StoredAngularVelocity(Rigidbody* rb) { return rb->angularVelocity_; }
};

// --- geometry (geometry.cpp) ---
// Exact for boxes, spheres and capsules (in the collider's simulated pose);
// meshes go through Bullet. Rays and sweeps start outside what they hit: a
// shape containing the start is not reported. `d` is a unit direction.
struct RayHitInfo {
  btScalar t = 0;             // distance along d
  btVector3 point{0, 0, 0};   // on the collider's surface
  btVector3 normal{0, 0, 0};  // surface normal there
};
bool RayVsCollider(const ColliderRec& r, const btVector3& o, const btVector3& d, btScalar maxT,
                   RayHitInfo& out);
bool SphereSweepVsCollider(const ColliderRec& r, const btVector3& o, btScalar radius,
                           const btVector3& d, btScalar maxT, RayHitInfo& out);
bool SphereOverlapsCollider(const ColliderRec& r, const btVector3& c, btScalar radius);
// World box around a shape placed at `pose`.
void ShapeAabb(const Geometry& g, const btTransform& pose, btVector3& mn, btVector3& mx);
btVector3 ClosestPointOnShape(const Geometry& g, const btTransform& pose, const btVector3& p);
// Creates the Bullet shape of a geometry (mesh data kept in the record).
std::unique_ptr<btCollisionShape> CreateShape(ColliderRec& r);

// Velocity of a body at the start of the step's contacts, for collision messages.
btVector3 StepVelocity(const ColliderRec* r);

inline const ColliderRec* QueryTarget(const btCollisionObject* obj) {
  if (obj->getUserIndex() == kTagCollider)
    return static_cast<const ColliderRec*>(obj->getUserPointer());
  if (obj->getUserIndex() == kTagBody)
    return static_cast<const BodyRec*>(obj->getUserPointer())->querySolid;
  return nullptr;
}

PhysicsScene* CurrentScene();
std::string DescribeObject(const Component* c);

}  // namespace cm::detail
