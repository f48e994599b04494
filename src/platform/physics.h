#pragma once
// Rigid-body physics: bodies, colliders, scene queries and contact messages.
//
// The host adds one PhysicsWorld per engine:
//   engine.AddModule(std::make_unique<PhysicsWorld>(engine));
// Colliders and bodies join the world while their component runs (enabled
// and on an active object) and leave it on disable, deactivation or destroy.
//
// One fixed step (PhysicsWorld::FixedStep, right after FixedUpdate):
//   1. sync: colliders and bodies moved from code since the last step (their
//      Transform changed) are carried into the simulation; kinematic bodies
//      teleport, MovePosition/MoveRotation targets are set up
//   2. velocity changes: gravity, the forces added since the last step (see
//      ForceMode), drag, constraints
//   3. exactly one simulation step of fixedDeltaTime
//   4. dynamic bodies write their pose back to their Transform
//   5. trigger and collision pairs are compared with the previous step and
//      the enter / stay / exit messages go out (exits, then enters, then
//      stays; trigger messages before collision messages; pairs in the order
//      of the colliders' creation), with a trace event for every enter and
//      exit
//
// Queries (Physics::Raycast and friends) see colliders moved from code since
// the last step: they first carry over the colliders on and below the moved
// transforms (autoSyncTransforms, on by default). Collider field changes
// (size, radius, isTrigger...) and layer changes take effect at the next
// step, whose sync costs what changed: moved transforms, colliders whose
// fields were written (ColliderField tells its collider), every layer once
// any object's layer changed.
//
// Who hears about a pair: on a trigger collider's side, every component of
// the collider's object and of its body's object; on a solid collider's side
// of a trigger pair, its body's object (its own object when it has no body);
// in a collision pair, the collider's object and its body's object. Disabled
// components hear too; inactive objects do not. A trigger pair needs a body
// (kinematic counts) on either side; a collision pair a non-kinematic body.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/assets.h"
#include "platform/engine.h"
#include "platform/gameobject.h"
#include "platform/math.h"
#include "platform/reflect.h"

namespace cm {

class Rigidbody;
class Collider;
class PhysicsWorld;

namespace detail {
struct PhysicsScene;
struct ColliderRec;
struct BodyRec;
struct ShapeDesc;
}  // namespace detail

// How a force's value turns into a velocity change over one step of dt, for
// a body of mass m (angular: with the inertia tensor in place of m).
//   Force           F * dt / m     (newtons)
//   Acceleration    a * dt         (m/s², mass ignored)
//   Impulse         J / m          (newton-seconds)
//   VelocityChange  dv             (m/s, mass ignored)
CM_ENUM(ForceMode, int32_t, Force = 0, Impulse = 1, VelocityChange = 2, Acceleration = 5)

// Whether a query reports trigger colliders: as the world's
// queriesHitTriggers setting says, never, or always.
CM_ENUM(QueryTriggerInteraction, int32_t, UseGlobal = 0, Ignore = 1, Collide = 2)

// Accepted for scene data; poses are only read between steps here, so there
// is nothing to interpolate.
CM_ENUM(RigidbodyInterpolation, int32_t, None = 0, Interpolate = 1, Extrapolate = 2)

// Axes a body may not move along or turn about (world axes). A flag set:
// combine with |.
enum class RigidbodyConstraints : int32_t {
  None = 0,
  FreezePositionX = 2,
  FreezePositionY = 4,
  FreezePositionZ = 8,
  FreezeRotationX = 16,
  FreezeRotationY = 32,
  FreezeRotationZ = 64,
  FreezePosition = 14,
  FreezeRotation = 112,
  FreezeAll = 126,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return RigidbodyConstraints(int32_t(a) | int32_t(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
  return RigidbodyConstraints(int32_t(a) & int32_t(b));
}
constexpr bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
  return (int32_t(set) & int32_t(flag)) == int32_t(flag);
}

// Scene data writes constraints as one name ("FreezeRotation"), a list of
// names (["FreezePositionY", "FreezeRotation"]) or the plain bit number.
template <>
struct Codec<RigidbodyConstraints> : NoRemap<RigidbodyConstraints> {
  static std::string TypeName() { return "flags RigidbodyConstraints"; }
  static Json Write(RigidbodyConstraints c);
  static bool Read(const Json& j, RigidbodyConstraints& c, ValueReader& r);
};

// An axis-aligned box in world space.
struct Bounds {
  Vector3 center;
  Vector3 extents;  // half the size along each axis

  Vector3 size() const { return extents * 2.0f; }
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
  bool Contains(const Vector3& p) const;
  bool Intersects(const Bounds& other) const;
  Vector3 ClosestPoint(const Vector3& p) const;
};

struct RaycastHit {
  Vector3 point;       // world, on the collider's surface
  Vector3 normal;      // world, unit, the surface normal at point
  float distance = 0;  // metres along the ray (the sphere's travel for sphere casts)
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // the collider's attached body, or null
  Transform* transform = nullptr;  // the body's transform, or the collider's when it has no body
};

// One ray of a RaycastBatch: what to cast, and what it hit.
struct RayQuery {
  Vector3 origin;
  Vector3 direction;
  float maxDistance = Mathf::Infinity;
  RaycastHit hit;      // filled when found
  bool found = false;  // Raycast's answer
};

struct ContactPoint {
  Vector3 point;   // world, midway between the two surfaces
  Vector3 normal;  // world, unit, from the other collider towards this one
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
  float separation = 0;  // metres; negative while the shapes overlap
};

// What a collision message tells one side about the other side.
struct Collision {
  Collider* collider = nullptr;      // the other collider
  Rigidbody* rigidbody = nullptr;    // the other collider's body, or null
  Transform* transform = nullptr;    // the other body's transform, or the other collider's
  GameObject* gameObject = nullptr;  // the other body's object, or the other collider's
  Vector3
      relativeVelocity;  // m/s: other side's velocity minus this side's, before the step's contacts
  std::vector<ContactPoint> contacts;  // empty in exit messages
};

// ---------------------------------------------------------------------------
// Bodies

class Rigidbody final : public Component {
  CM_COMPONENT(Rigidbody, Component)
 public:
  // --- authored ---
  float mass = 1;             // kg, > 0
  float drag = 0;             // 1/s: the step scales velocity by max(0, 1 - drag * dt)
  float angularDrag = 0.05f;  // 1/s, the same for angular velocity
  bool useGravity = true;
  bool isKinematic = false;  // moved by code only; pushes dynamic bodies, triggers pairs
  RigidbodyConstraints constraints = RigidbodyConstraints::None;
  RigidbodyInterpolation interpolation = RigidbodyInterpolation::None;  // no effect
  float maxAngularVelocity = 7;  // rad/s, the spin is clamped to it after the forces

  static void Reflect(Reflector<Rigidbody>& r) {
    r.CM_FIELD(mass, "kg")
        .CM_FIELD(drag, "1/s")
        .CM_FIELD(angularDrag, "1/s")
        .CM_FIELD(useGravity)
        .CM_FIELD(isKinematic)
        .CM_FIELD(constraints)
        .CM_FIELD(interpolation, "accepted, no effect")
        .CM_FIELD(maxAngularVelocity, "rad/s")
        .property(
            "velocity", [](const Rigidbody& b) { return b.velocity(); }, "m/s")
        .property(
            "angularVelocity", [](const Rigidbody& b) { return b.angularVelocity(); }, "rad/s")
        .property("isSleeping", [](const Rigidbody& b) { return b.IsSleeping(); })
        .CM_METHOD(Sleep)
        .CM_METHOD(WakeUp);
  }

  // --- run-time state ---
  Vector3 velocity() const;  // m/s, world
  void setVelocity(const Vector3& v);
  Vector3 angularVelocity() const;  // rad/s, world
  void setAngularVelocity(const Vector3& w);

  // Pose. Setting it teleports the body (its Transform moves at once).
  Vector3 position() const;
  void setPosition(const Vector3& p);
  Quaternion rotation() const;
  void setRotation(const Quaternion& q);
  // Centre of mass: the volume-weighted centre of the body's solid colliders
  // (the transform's origin when it has none).
  Vector3 worldCenterOfMass() const;
  Vector3 centerOfMass() const;  // the same, in the transform's local frame
  // Velocity of a world point fixed to the body.
  Vector3 GetPointVelocity(const Vector3& worldPoint) const;

  // Forces act in the next step (reading velocity right after adding one
  // still shows the old value). Non-finite values are refused with an error.
  void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
  void AddForce(float x, float y, float z, ForceMode mode = ForceMode::Force) {
    AddForce({x, y, z}, mode);
  }
  void AddRelativeForce(const Vector3& force, ForceMode mode = ForceMode::Force);
  void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const Vector3& force, const Vector3& position,
                          ForceMode mode = ForceMode::Force);
  // Push away from `explosionPosition` with the force falling off linearly
  // to 0 at `explosionRadius` (radius 0: full force at any distance; bodies
  // beyond the radius are not touched). The direction is taken from a point
  // `upwardsModifier` below the centre, which lifts bodies; the falloff
  // always uses the true centre. A body exactly at that point is not pushed.
  void AddExplosionForce(float explosionForce, const Vector3& explosionPosition,
                         float explosionRadius, float upwardsModifier = 0,
                         ForceMode mode = ForceMode::Force);

  // Kinematic bodies travel to the target during the next step (pushing what
  // they meet); dynamic bodies are placed there at the start of the step.
  void MovePosition(const Vector3& position);
  void MoveRotation(const Quaternion& rotation);

  void Sleep();
  void WakeUp();
  bool IsSleeping() const;

  ~Rigidbody() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend struct detail::PhysicsScene;
  detail::BodyRec* rec_ = nullptr;  // while in a world
  // Kept while the body is out of the world.
  Vector3 velocity_;
  Vector3 angularVelocity_;
};

// ---------------------------------------------------------------------------
// Colliders

// A collider field that tells its collider when it is written, so that a
// step re-reads the fields of the colliders written since the last one
// instead of every collider's. Reads as the plain value; a copy taken out
// of a collider belongs to no collider.
template <typename T>
class ColliderField {
 public:
  explicit ColliderField(Collider* owner, T value = T{}) : value_(value), owner_(owner) {}
  ColliderField(const ColliderField& other) : value_(other.value_) {}
  ColliderField& operator=(const ColliderField& other) { return *this = other.value_; }
  ColliderField& operator=(const T& value);

  operator const T&() const { return value_; }
  const T& get() const { return value_; }
  const T& operator->() const requires std::is_pointer_v<T> { return value_; }

 private:
  T value_;
  Collider* owner_ = nullptr;
};

template <typename T>
struct Codec<ColliderField<T>> {
  static std::string TypeName() { return Codec<T>::TypeName(); }
  static Json Write(const ColliderField<T>& f) { return Codec<T>::Write(f.get()); }
  static bool Read(const Json& j, ColliderField<T>& f, ValueReader& r) {
    T v = f.get();
    bool ok = Codec<T>::Read(j, v, r);
    f = v;
    return ok;
  }
  static void Remap(ColliderField<T>& f, const RefRemap& m) {
    T v = f.get();
    Codec<T>::Remap(v, m);
    f = v;
  }
};

// Base of every collider. The shape is placed at `center` in the object's
// local frame and scales with the transform's lossyScale. A collider with no
// volume (zero size or radius), or with non-finite fields, stays out of the
// world with one logged message until its fields are fixed. A collider on a
// child object that moves relative to its body moves with it; the body's
// centre of mass is only recomputed when its set of colliders or their
// fields change.
class Collider : public Component {
  CM_COMPONENT(Collider, Component)
 public:
  // --- authored ---
  ColliderField<bool> isTrigger{this, false};  // reports overlaps, takes no part in contacts
  ColliderField<Vector3> center{this};         // local offset of the shape

  static void Reflect(Reflector<Collider>& r) { r.CM_FIELD(isTrigger).CM_FIELD(center); }

  Collider();
  ~Collider() override;
  // The body this collider moves with: a running Rigidbody on its object or
  // the nearest ancestor that has one.
  Rigidbody* attachedRigidbody() const;
  // World-space box around the shape, from the current fields and transform
  // (centre at the transform, zero size when the shape is not valid).
  Bounds bounds() const;
  // Closest point of the shape to `position` (the position itself when it
  // is inside). Exact for boxes, spheres and capsules; mesh colliders
  // answer with their bounds.
  Vector3 ClosestPoint(const Vector3& position) const;
  // This collider alone; the same rules as Physics::Raycast.
  bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
               float maxDistance) const;

  void OnEnable() override;
  void OnDisable() override;

  // Stable creation number: orders contact pairs and messages.
  uint64_t creationSequence() const { return sequence_; }

  // Shape fields of the concrete collider, read by the world at each sync.
  virtual void DescribeShape(detail::ShapeDesc& out) const = 0;

 private:
  friend struct detail::PhysicsScene;
  template <typename T>
  friend class ColliderField;
  void FieldWritten();
  detail::ColliderRec* rec_ = nullptr;  // while in a world
  uint64_t sequence_ = 0;
};

class BoxCollider final : public Collider {
  CM_COMPONENT(BoxCollider, Collider)
 public:
  ColliderField<Vector3> size{this, Vector3::one()};  // m, full edge lengths before scaling

  static void Reflect(Reflector<BoxCollider>& r) { r.CM_FIELD(size, "m"); }
  void DescribeShape(detail::ShapeDesc& out) const override;
};

class SphereCollider final : public Collider {
  CM_COMPONENT(SphereCollider, Collider)
 public:
  ColliderField<float> radius{this, 0.5f};  // m, scaled by the largest axis of the lossy scale

  static void Reflect(Reflector<SphereCollider>& r) { r.CM_FIELD(radius, "m"); }
  void DescribeShape(detail::ShapeDesc& out) const override;
};

class CapsuleCollider final : public Collider {
  CM_COMPONENT(CapsuleCollider, Collider)
 public:
  ColliderField<float> radius{this, 0.5f};  // m
  ColliderField<float> height{this,
                              2};  // m, end to end including the caps (a sphere when < 2 * radius)
  ColliderField<int> direction{this, 1};  // axis of the height: 0 = X, 1 = Y, 2 = Z

  static void Reflect(Reflector<CapsuleCollider>& r) {
    r.CM_FIELD(radius, "m").CM_FIELD(height, "m").CM_FIELD(direction, "0 = X, 1 = Y, 2 = Z");
  }
  void DescribeShape(detail::ShapeDesc& out) const override;
};

// A triangle mesh (static surface) or, with convex, the mesh's convex hull.
// A mesh without vertices stands for its bounds box. A non-convex mesh on a
// non-kinematic body is used as its convex hull (with an error).
class MeshCollider final : public Collider {
  CM_COMPONENT(MeshCollider, Collider)
 public:
  ColliderField<const Mesh*> sharedMesh{this, nullptr};
  ColliderField<bool> convex{this, false};

  static void Reflect(Reflector<MeshCollider>& r) { r.CM_FIELD(sharedMesh).CM_FIELD(convex); }
  void DescribeShape(detail::ShapeDesc& out) const override;
};

template <typename T>
ColliderField<T>& ColliderField<T>::operator=(const T& value) {
  value_ = value;
  if (owner_) owner_->FieldWritten();
  return *this;
}

// ---------------------------------------------------------------------------
// The world

class PhysicsWorld : public EngineModule {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The world of Engine::Current(), or null.
  static PhysicsWorld* Current();

  void FixedStep(float fixedDeltaTime) override;

  // --- settings ---
  Vector3 gravity() const;  // m/s², default (0, -9.81, 0)
  void setGravity(const Vector3& g);
  bool queriesHitTriggers() const;  // default true
  void setQueriesHitTriggers(bool on);
  // Default true: queries first carry over transforms moved from code. Off,
  // a query sees the poses of the last step or SyncTransforms(): cheaper
  // with many colliders and many queries a frame.
  bool autoSyncTransforms() const;
  void setAutoSyncTransforms(bool on);
  // Layers 0..31; every pair collides by default. Also governs triggers.
  void SetLayerCollision(int layerA, int layerB, bool collide);
  bool GetIgnoreLayerCollision(int layerA, int layerB) const;
  // Reads the content's "physics" section:
  //   {"gravity": [x, y, z], "queriesHitTriggers": bool,
  //    "autoSyncTransforms": bool, "ignoreLayerCollisions": [[a, b], ...]}
  // The layer list replaces the whole matrix (unlisted pairs collide). Bad
  // members are skipped and reported in `problems`, naming the member.
  void ApplySettings(const Json& section, std::vector<std::string>& problems);

  // Carries transforms changed from code into the simulation now.
  void SyncTransforms();

  // For tests and tools.
  size_t colliderCount() const;  // colliders in the simulation
  size_t bodyCount() const;
  Engine& engine() const;

  detail::PhysicsScene& scene() const { return *scene_; }

 private:
  std::unique_ptr<detail::PhysicsScene> scene_;
};

// ---------------------------------------------------------------------------
// Static access for game code; every call goes to PhysicsWorld::Current()
// (no world: no hits, and an error once).

namespace Physics {
inline constexpr int IgnoreRaycastLayer = 1 << 2;
inline constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;
inline constexpr int AllLayers = ~0;

Vector3 gravity();
void setGravity(const Vector3& g);
bool queriesHitTriggers();
void setQueriesHitTriggers(bool on);
bool autoSyncTransforms();
void setAutoSyncTransforms(bool on);
void SyncTransforms();

// A collider is considered iff (layerMask >> its layer) & 1. Rays start
// outside what they hit: a collider containing the origin is not reported.
// A zero direction, a zero or negative maxDistance give no hit (silently);
// non-finite input is an error and gives no hit.
bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
             float maxDistance = Mathf::Infinity, int layerMask = DefaultRaycastLayers,
             QueryTriggerInteraction queryTriggers = QueryTriggerInteraction::UseGlobal);
bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = Mathf::Infinity,
             int layerMask = DefaultRaycastLayers,
             QueryTriggerInteraction queryTriggers = QueryTriggerInteraction::UseGlobal);
// Several rays at once, each answered exactly as Raycast answers it alone.
// Short rays close together (a car's wheels) share one walk of the
// broadphase; long ones are cast one by one. Returns how many hit.
int RaycastBatch(std::span<RayQuery> rays, int layerMask = DefaultRaycastLayers,
                 QueryTriggerInteraction queryTriggers = QueryTriggerInteraction::UseGlobal);
// Every collider along the ray, sorted by distance (ties: creation order).
std::vector<RaycastHit> RaycastAll(
    const Vector3& origin, const Vector3& direction, float maxDistance = Mathf::Infinity,
    int layerMask = DefaultRaycastLayers,
    QueryTriggerInteraction queryTriggers = QueryTriggerInteraction::UseGlobal);
// The first hit of RaycastAll's list (distance, then creation order) that
// `accept` takes; the hits it refuses are passed over. The answer is the one
// a walk through RaycastAll's list gives, but the ray is walked only as far
// as that hit.
bool RaycastFirstAccepted(
    const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
    int layerMask, const std::function<bool(const RaycastHit&)>& accept,
    QueryTriggerInteraction queryTriggers = QueryTriggerInteraction::UseGlobal);
// From start towards end, hits up to end.
bool Linecast(const Vector3& start, const Vector3& end, RaycastHit& hit,
              int layerMask = DefaultRaycastLayers,
              QueryTriggerInteraction queryTriggers = QueryTriggerInteraction::UseGlobal);
bool Linecast(const Vector3& start, const Vector3& end, int layerMask = DefaultRaycastLayers,
              QueryTriggerInteraction queryTriggers = QueryTriggerInteraction::UseGlobal);
// A sphere swept along the ray; colliders it already touches at the start
// are not reported. hit.distance is the sphere's travel; hit.point lies on
// the collider.
bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                float maxDistance = Mathf::Infinity, int layerMask = DefaultRaycastLayers,
                QueryTriggerInteraction queryTriggers = QueryTriggerInteraction::UseGlobal);
std::vector<RaycastHit> SphereCastAll(
    const Vector3& origin, float radius, const Vector3& direction,
    float maxDistance = Mathf::Infinity, int layerMask = DefaultRaycastLayers,
    QueryTriggerInteraction queryTriggers = QueryTriggerInteraction::UseGlobal);
// Colliders touching or inside the sphere, in creation order. A negative
// radius gives nothing.
std::vector<Collider*> OverlapSphere(
    const Vector3& center, float radius, int layerMask = AllLayers,
    QueryTriggerInteraction queryTriggers = QueryTriggerInteraction::UseGlobal);
bool CheckSphere(const Vector3& center, float radius, int layerMask = DefaultRaycastLayers,
                 QueryTriggerInteraction queryTriggers = QueryTriggerInteraction::UseGlobal);

// The two colliders stop colliding and stop reporting to each other (a pair
// touching now gets its exit in the next step; un-ignoring a touching pair
// gives an enter). Forgotten when either collider leaves the world.
void IgnoreCollision(Collider* a, Collider* b, bool ignore = true);
bool GetIgnoreCollision(Collider* a, Collider* b);
void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
bool GetIgnoreLayerCollision(int layerA, int layerB);
}  // namespace Physics

// Registers the physics component types (before content is loaded).
void RegisterPhysicsTypes();

}  // namespace cm
