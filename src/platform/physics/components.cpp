// Physics components (bodies, colliders), the world's settings and the
// static Physics access for game code.
#include "platform/physics.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/physics/internal.h"

namespace cm {

using detail::FromBt;
using detail::PhysicsScene;
using detail::ToBt;

namespace {

// Incremented before it is read, so the first collider constructed gets 1 and 0 is never a
// collider's number.
uint64_t gColliderSequence = 0;

// Returns true when the value must be dropped, so setters can test it and return at once. That
// keeps a NaN or infinity out of the stored velocities and the force sums, where it would spoil
// every later addition.
bool RefuseNonFinite(const Component* c, const char* what, const Vector3& v) {
  if (detail::Finite(v)) return false;
  log::Errorf("Rigidbody.{} on {}: non-finite value {} ignored", what, detail::DescribeObject(c),
              ToString(v, "G"));
  return true;
}

struct ConstraintName {
  const char* name;
  RigidbodyConstraints value;
};
// The order matters: Codec::Write uses a bit number as an index here, so entries 1 to 6 must be
// the single flags in bit order. The combined names have to stay behind them.
constexpr ConstraintName kConstraintNames[] = {
    {"None", RigidbodyConstraints::None},
    {"FreezePositionX", RigidbodyConstraints::FreezePositionX},
    {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
    {"FreezePositionZ", RigidbodyConstraints::FreezePositionZ},
    {"FreezeRotationX", RigidbodyConstraints::FreezeRotationX},
    {"FreezeRotationY", RigidbodyConstraints::FreezeRotationY},
    {"FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ},
    {"FreezePosition", RigidbodyConstraints::FreezePosition},
    {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
    {"FreezeAll", RigidbodyConstraints::FreezeAll},
};
// Mask of the accepted flag bits; Read refuses a number with a bit outside it.
constexpr int32_t kConstraintBits = int32_t(RigidbodyConstraints::FreezeAll);

}  // namespace

// ---------------------------------------------------------------------------
// Constraints codec

Json Codec<RigidbodyConstraints>::Write(RigidbodyConstraints c) {
  // An exact match goes first, so None and the combined values are written as one name instead of
  // a list.
  for (const auto& n : kConstraintNames)
    if (n.value == c) return n.name;
  Json list = Json::array();
  // Other mixtures become a list of single flags. FreezePositionX with FreezeRotationY has bits 1
  // and 5 set (2 + 32 = 34) and gives the names at indices 1 and 5.
  for (int bit = 1; bit <= 6; ++bit)
    if (int32_t(c) & (1 << bit)) list.push_back(kConstraintNames[bit].name);
  return list;
}

// Accepts what Write produces, a name or a list of names, and also a plain number of flag bits. On
// failure the problem is reported and c keeps its old value.
bool Codec<RigidbodyConstraints>::Read(const Json& j, RigidbodyConstraints& c, ValueReader& r) {
  auto byName = [](const Json& e, int32_t& out) {
    if (!e.is_string()) return false;
    // The comma expression merges the flag into out and then returns true. Because it merges with
    // OR, repeated or overlapping names in a list do no harm.
    for (const auto& n : kConstraintNames)
      if (e.get<std::string>() == n.name) return out |= int32_t(n.value), true;
    return false;
  };
  const char* expected = "a constraint name, a list of names or a whole number of flag bits";
  int32_t bits = 0;
  if (j.is_number_integer()) {
    int64_t v = j.get<int64_t>();
    // Tested in 64 bits before narrowing, so a large number cannot lose its high bits and pass as
    // a valid mask.
    if (v < 0 || (v & ~int64_t(kConstraintBits))) return r.Problem(expected, j), false;
    bits = int32_t(v);
  } else if (j.is_string()) {
    if (!byName(j, bits)) return r.Problem(expected, j), false;
  } else if (j.is_array()) {
    // One bad element rejects the whole list. An empty list passes with no bits set, which equals
    // None.
    for (const Json& e : j)
      if (!byName(e, bits)) return r.Problem(expected, j), false;
  } else {
    return r.Problem(expected, j), false;
  }
  c = RigidbodyConstraints(bits);
  return true;
}

// ---------------------------------------------------------------------------
// Bounds

bool Bounds::Contains(const Vector3& p) const {
  Vector3 lo = min(), hi = max();
  // The faces belong to the box, so a point exactly on the boundary counts as inside.
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

bool Bounds::Intersects(const Bounds& o) const {
  Vector3 a0 = min(), a1 = max(), b0 = o.min(), b1 = o.max();
  // Boxes are apart as soon as their ranges miss each other on one axis. The comparisons include
  // equality, so boxes that merely touch do intersect.
  return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z &&
         a1.z >= b0.z;
}

Vector3 Bounds::ClosestPoint(const Vector3& p) const {
  // Clamps each axis on its own. With a box from -1 to 1 on all axes, (3, 0.5, -2) becomes (1,
  // 0.5, -1), and a point already inside comes back unchanged.
  return Vector3::Min(Vector3::Max(p, min()), max());
}

// ---------------------------------------------------------------------------
// Colliders

Collider::Collider() : sequence_(++gColliderSequence) {}

// Destruction normally passes through OnDisable; this covers a world that
// outlived a component destroyed some other way.
Collider::~Collider() {
  if (rec_) rec_->scene->RemoveCollider(this);
}

// Without a current scene the collider is not registered and gets no record here, which is why the
// other methods test rec_ before using it.
void Collider::OnEnable() {
  if (PhysicsScene* s = detail::CurrentScene()) s->AddCollider(this);
}

void Collider::OnDisable() {
  if (rec_) rec_->scene->RemoveCollider(this);
}

void Collider::FieldWritten() {
  if (rec_) rec_->scene->NoteFieldWritten(*rec_);
}

// Searches from the collider's own object up through its parents and returns the nearest active
// body. A disabled Rigidbody does not stop the search. This reads the live hierarchy, not the
// scene's record, so it also answers for a collider that is not registered.
Rigidbody* Collider::attachedRigidbody() const {
  for (const Transform* t = transform(); t; t = t->parent()) {
    for (Component* c : t->gameObject()->components()) {
      // Compares for the exact type, which is what makes the static_cast below valid.
      if (&c->GetType() != &Rigidbody::StaticType()) continue;
      if (c->isActiveAndEnabled()) return static_cast<Rigidbody*>(c);
    }
  }
  return nullptr;
}

namespace {
// Builds the shape from the present fields and transform instead of the scene's record, so
// bounds() and ClosestPoint() see unsynced edits and work on disabled colliders. On false the
// outputs must not be used; the problem text is dropped and nothing is logged here.
bool LiveGeometry(const Collider& c, detail::Geometry& g, btTransform& pose) {
  detail::ShapeDesc d;
  c.DescribeShape(d);
  std::string problem;
  if (detail::ComputeGeometry(c, d, c.transform()->lossyScale(), g, problem) !=
      detail::GeometryStatus::Ok)
    return false;
  pose = detail::ShapeWorldPose(c, g);
  // One test covers all three coordinates, since a NaN or infinity in any of them carries into the
  // sum of squares. Coordinates so large that their squares overflow fail as well.
  return std::isfinite(pose.getOrigin().length2());
}
}  // namespace

Bounds Collider::bounds() const {
  detail::Geometry g;
  btTransform pose;
  // A collider without usable geometry reports a box of zero size at its transform's position.
  if (!LiveGeometry(*this, g, pose)) return {transform()->position(), {}};
  btVector3 mn, mx;
  detail::ShapeAabb(g, pose, mn, mx);
  // Turns corners into centre and half size: a range from 1 to 5 on one axis gives centre 3 and
  // extent 2.
  return {FromBt((mn + mx) * 0.5f), FromBt((mx - mn) * 0.5f)};
}

Vector3 Collider::ClosestPoint(const Vector3& position) const {
  detail::Geometry g;
  btTransform pose;
  // When there is no usable answer the caller gets its own point back, so a result equal to the
  // input does not prove that the point lies inside.
  if (!detail::Finite(position) || !LiveGeometry(*this, g, pose)) return position;
  return FromBt(detail::ClosestPointOnShape(g, pose, ToBt(position)));
}

void BoxCollider::DescribeShape(detail::ShapeDesc& out) const {
  // Clears the description first, so a reused one keeps no fields from another kind of shape. The
  // other DescribeShape overrides do the same.
  out = {};
  out.kind = detail::ShapeKind::Box;
  out.size = size;
}

void SphereCollider::DescribeShape(detail::ShapeDesc& out) const {
  out = {};
  out.kind = detail::ShapeKind::Sphere;
  out.radius = radius;
}

void CapsuleCollider::DescribeShape(detail::ShapeDesc& out) const {
  out = {};
  out.kind = detail::ShapeKind::Capsule;
  out.radius = radius;
  out.height = height;
  out.direction = direction;
}

void MeshCollider::DescribeShape(detail::ShapeDesc& out) const {
  out = {};
  out.kind = detail::ShapeKind::Mesh;
  out.mesh = sharedMesh;
  out.convex = convex;
}

// ---------------------------------------------------------------------------
// Rigidbody

Rigidbody::~Rigidbody() {
  if (rec_) rec_->scene->RemoveBody(this);
}

void Rigidbody::OnEnable() {
  if (PhysicsScene* s = detail::CurrentScene()) s->AddBody(this);
}

void Rigidbody::OnDisable() {
  if (rec_) rec_->scene->RemoveBody(this);
}

// The simulated body's value wins once a body exists; until then the last value set is returned.
// Reading does not force a build.
Vector3 Rigidbody::velocity() const {
  return rec_ && rec_->body ? FromBt(rec_->body->getLinearVelocity()) : velocity_;
}

void Rigidbody::setVelocity(const Vector3& v) {
  if (RefuseNonFinite(this, "velocity", v)) return;
  // Stored even without a record or for a kinematic body, where nothing is handed to Bullet.
  velocity_ = v;
  if (!rec_) return;
  // The body may not be built yet, so it is brought into being before the pointer is tested.
  rec_->scene->EnsureBuilt(*rec_);
  if (rec_->body && !isKinematic) {
    rec_->body->setLinearVelocity(ToBt(v));
    // Bullet does not wake a sleeping body when its velocity is set, so it would stay still
    // without this call.
    rec_->body->activate(true);
  }
}

Vector3 Rigidbody::angularVelocity() const {
  return rec_ && rec_->body ? FromBt(rec_->body->getAngularVelocity()) : angularVelocity_;
}

void Rigidbody::setAngularVelocity(const Vector3& w) {
  if (RefuseNonFinite(this, "angularVelocity", w)) return;
  angularVelocity_ = w;
  if (!rec_) return;
  rec_->scene->EnsureBuilt(*rec_);
  if (rec_->body && !isKinematic) {
    rec_->body->setAngularVelocity(ToBt(w));
    rec_->body->activate(true);
  }
}

Vector3 Rigidbody::position() const { return transform()->position(); }

void Rigidbody::setPosition(const Vector3& p) {
  if (RefuseNonFinite(this, "position", p)) return;
  transform()->setPosition(p);  // the next sync teleports the body
}

Quaternion Rigidbody::rotation() const { return transform()->rotation(); }

void Rigidbody::setRotation(const Quaternion& q) {
  if (!detail::Finite(q)) {
    log::Errorf("Rigidbody.rotation on {}: non-finite rotation ignored",
                detail::DescribeObject(this));
    return;
  }
  transform()->setRotation(q);
}

Vector3 Rigidbody::centerOfMass() const {
  if (!rec_) return {};
  // The centre is kept in the record, so the body must be built before it is read. A const getter
  // can therefore trigger a build.
  rec_->scene->EnsureBuilt(*rec_);
  return rec_->com;
}

Vector3 Rigidbody::worldCenterOfMass() const {
  const Transform* t = transform();
  // The local centre is rotated and moved but not scaled here.
  return t->position() + t->rotation() * centerOfMass();
}

Vector3 Rigidbody::GetPointVelocity(const Vector3& worldPoint) const {
  // Adds the part due to spin, angular velocity cross arm. Turning at (0, 2, 0), a point 1 m along
  // x from the centre gains (0, 0, -2).
  return velocity() + Vector3::Cross(angularVelocity(), worldPoint - worldCenterOfMass());
}

// Only adds to a sum in the record, one for each mode, so several calls accumulate and velocity()
// reads the same right after the call. Without a record the force is dropped.
void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
  if (RefuseNonFinite(this, "AddForce", force) || !rec_) return;
  btVector3 f = ToBt(force);
  switch (mode) {
    case ForceMode::Force:
      rec_->force += f;
      break;
    case ForceMode::Acceleration:
      rec_->acceleration += f;
      break;
    case ForceMode::Impulse:
      rec_->impulse += f;
      break;
    case ForceMode::VelocityChange:
      rec_->velocityChange += f;
      break;
  }
}

void Rigidbody::AddRelativeForce(const Vector3& force, ForceMode mode) {
  // Checked before the rotation so that the log names this method and shows the caller's own
  // value.
  if (RefuseNonFinite(this, "AddRelativeForce", force)) return;
  AddForce(transform()->TransformDirection(force), mode);
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
  if (RefuseNonFinite(this, "AddTorque", torque) || !rec_) return;
  btVector3 t = ToBt(torque);
  switch (mode) {
    case ForceMode::Force:
      rec_->torque += t;
      break;
    case ForceMode::Acceleration:
      rec_->angularAcceleration += t;
      break;
    case ForceMode::Impulse:
      rec_->angularImpulse += t;
      break;
    case ForceMode::VelocityChange:
      rec_->angularVelocityChange += t;
      break;
  }
}

void Rigidbody::AddRelativeTorque(const Vector3& torque, ForceMode mode) {
  if (RefuseNonFinite(this, "AddRelativeTorque", torque)) return;
  AddTorque(transform()->TransformDirection(torque), mode);
}

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode) {
  if (RefuseNonFinite(this, "AddForceAtPosition", force) ||
      RefuseNonFinite(this, "AddForceAtPosition", position) || !rec_)
    return;
  // An off-centre push is split into the same force through the centre of mass plus a torque.
  AddForce(force, mode);
  // The off-centre part of the push turns the body, in the same mode.
  Vector3 arm = position - worldCenterOfMass();
  // With an arm of (1, 0, 0) and a force of (0, 10, 0) the torque is (0, 0, 10). A push through
  // the centre has a zero arm and adds no turn.
  AddTorque(Vector3::Cross(arm, force), mode);
}

void Rigidbody::AddExplosionForce(float explosionForce, const Vector3& explosionPosition,
                                  float explosionRadius, float upwardsModifier, ForceMode mode) {
  if (!std::isfinite(explosionForce) || !detail::Finite(explosionPosition) ||
      !std::isfinite(explosionRadius) || !std::isfinite(upwardsModifier)) {
    log::Errorf("Rigidbody.AddExplosionForce on {}: non-finite argument ignored",
                detail::DescribeObject(this));
    return;
  }
  if (!rec_ || !gameObject()->activeInHierarchy()) return;  // only bodies in the world are pushed
  Vector3 p = worldCenterOfMass();
  float dist = Vector3::Distance(p, explosionPosition);
  if (explosionRadius > 0 && dist > explosionRadius) return;
  // Strength falls off linearly: at distance 4 with radius 10 the scale is 0.6, and at the edge it
  // reaches 0. A radius of zero or less means no limit and full strength everywhere.
  float scale = explosionRadius > 0 ? 1 - dist / explosionRadius : 1;
  // Lowering the origin tilts the push upwards. Only the direction uses it; the falloff above is
  // measured from the real explosion position.
  Vector3 origin = explosionPosition - Vector3{0, upwardsModifier, 0};
  Vector3 dir = (p - origin).normalized();
  // Applied at the centre of mass, so the explosion moves the body without turning it.
  AddForceAtPosition(dir * (explosionForce * scale), p, mode);
}

// Records a request and leaves the transform alone, unlike setPosition. A second call before the
// request is taken up replaces the first.
void Rigidbody::MovePosition(const Vector3& position) {
  if (RefuseNonFinite(this, "MovePosition", position) || !rec_) return;
  rec_->hasMovePosition = true;
  rec_->movePosition = position;
}

void Rigidbody::MoveRotation(const Quaternion& rotation) {
  if (!detail::Finite(rotation)) {
    log::Errorf("Rigidbody.MoveRotation on {}: non-finite rotation ignored",
                detail::DescribeObject(this));
    return;
  }
  if (!rec_) return;
  rec_->hasMoveRotation = true;
  rec_->moveRotation = Quaternion::Normalize(rotation);
}

void Rigidbody::Sleep() {
  if (!rec_ || isKinematic) return;
  // Builds the body if needed, so that a newly enabled one can be put to sleep too.
  rec_->scene->EnsureBuilt(*rec_);
  if (!rec_->body) return;
  // Velocities are cleared first, otherwise the body would carry on with its old motion when
  // woken.
  rec_->body->setLinearVelocity(btVector3(0, 0, 0));
  rec_->body->setAngularVelocity(btVector3(0, 0, 0));
  rec_->body->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
  // Does not build a body, unlike Sleep; without one there is nothing to wake.
  if (rec_ && rec_->body) rec_->body->activate(true);
}

bool Rigidbody::IsSleeping() const {
  return rec_ && rec_->body && rec_->body->getActivationState() == ISLAND_SLEEPING;
}

// ---------------------------------------------------------------------------
// Settings

void PhysicsWorld::ApplySettings(const Json& section, std::vector<std::string>& problems) {
  // Each bad entry adds a line to problems and is skipped while the rest still apply. Settings
  // absent from the section keep their present values.
  if (!section.is_object()) {
    problems.push_back(std::string("physics: expected an object, found ") +
                       detail::JsonTypeName(section));
    return;
  }
  for (auto it = section.begin(); it != section.end(); ++it) {
    const std::string& key = it.key();
    const Json& v = it.value();
    std::string where = "physics." + key;
    if (key == "gravity") {
      bool ok = v.is_array() && v.size() == 3;
      // The loop stops at the first bad element, and the size test before it keeps the indexing in
      // range.
      for (size_t i = 0; ok && i < 3; ++i)
        ok = v[i].is_number() && std::isfinite(v[i].get<double>());
      if (!ok) {
        problems.push_back(where + ": expected [x, y, z] with finite numbers, found " + v.dump());
        continue;
      }
      setGravity({v[0].get<float>(), v[1].get<float>(), v[2].get<float>()});
    } else if (key == "queriesHitTriggers" || key == "autoSyncTransforms") {
      if (!v.is_boolean()) {
        problems.push_back(where + ": expected true or false, found " + v.dump());
        continue;
      }
      if (key == "queriesHitTriggers")
        setQueriesHitTriggers(v.get<bool>());
      else
        setAutoSyncTransforms(v.get<bool>());
    } else if (key == "ignoreLayerCollisions") {
      if (!v.is_array()) {
        problems.push_back(where + ": expected a list of [layerA, layerB] pairs, found " +
                           v.dump());
        continue;
      }
      // The list replaces the earlier rules instead of adding to them, so every pair is switched
      // back on first. An empty list thus makes all layers collide, while a value that is not a
      // list was rejected above and changes nothing.
      for (int a = 0; a < 32; ++a)
        for (int b = 0; b < 32; ++b) SetLayerCollision(a, b, true);
      for (size_t i = 0; i < v.size(); ++i) {
        const Json& e = v[i];
        auto layer = [](const Json& n) {
          // The range is checked in 64 bits, before the values are narrowed to int below.
          return n.is_number_integer() && n.get<int64_t>() >= 0 && n.get<int64_t>() <= 31;
        };
        if (!e.is_array() || e.size() != 2 || !layer(e[0]) || !layer(e[1])) {
          problems.push_back(where + "[" + std::to_string(i) +
                             "]: expected [layerA, layerB] with layers 0 to 31, found " + e.dump());
          continue;
        }
        SetLayerCollision(e[0].get<int>(), e[1].get<int>(), false);
      }
    } else {
      problems.push_back(
          where +
          ": unknown setting (known: gravity, queriesHitTriggers, autoSyncTransforms, "
          "ignoreLayerCollisions)");
    }
  }
}

// ---------------------------------------------------------------------------
// Static access

namespace Physics {
namespace {
PhysicsWorld* World(const char* what) {
  PhysicsWorld* w = PhysicsWorld::Current();
  // Shared by all callers and never reset, so only the first call without a world is logged, under
  // that caller's name.
  static bool reported = false;
  if (!w && !reported) {
    log::Errorf("Physics.{}: no PhysicsWorld in the engine", what);
    reported = true;
  }
  return w;
}
}  // namespace

Vector3 gravity() {
  PhysicsWorld* w = World("gravity");
  // Without a world the getters fall back to fixed values and the setters do nothing.
  return w ? w->gravity() : Vector3{0, -9.81f, 0};
}
void setGravity(const Vector3& g) {
  if (PhysicsWorld* w = World("gravity")) w->setGravity(g);
}
bool queriesHitTriggers() {
  PhysicsWorld* w = World("queriesHitTriggers");
  return w ? w->queriesHitTriggers() : true;
}
void setQueriesHitTriggers(bool on) {
  if (PhysicsWorld* w = World("queriesHitTriggers")) w->setQueriesHitTriggers(on);
}
bool autoSyncTransforms() {
  PhysicsWorld* w = World("autoSyncTransforms");
  return w ? w->autoSyncTransforms() : true;
}
void setAutoSyncTransforms(bool on) {
  if (PhysicsWorld* w = World("autoSyncTransforms")) w->setAutoSyncTransforms(on);
}
void SyncTransforms() {
  if (PhysicsWorld* w = World("SyncTransforms")) w->SyncTransforms();
}

void IgnoreCollision(Collider* a, Collider* b, bool ignore) {
  if (!a || !b) {
    log::Error("Physics.IgnoreCollision: a collider is missing");
    return;
  }
  detail::ColliderRec* ra = PhysicsScene::RecOf(a);
  detail::ColliderRec* rb = PhysicsScene::RecOf(b);
  // The rule lives in a scene's set and is keyed by the records' sequence numbers, so both
  // colliders must be registered in the same scene.
  if (!ra || !rb || ra->scene != rb->scene) {
    log::Warnf("Physics.IgnoreCollision: {} and {} must both be active colliders; ignored",
               detail::DescribeObject(a), detail::DescribeObject(b));
    return;
  }
  PhysicsScene& s = *ra->scene;
  detail::SeqPair key = detail::MakeSeqPair(ra->seq, rb->seq);
  // insert and erase both tell whether the set really changed, so repeating a call does not ask
  // for another pair refresh.
  bool changed = ignore ? s.ignored.insert(key).second : s.ignored.erase(key) > 0;
  if (changed) s.refreshPairs = true;
}

bool GetIgnoreCollision(Collider* a, Collider* b) {
  if (!a || !b) return false;
  detail::ColliderRec* ra = PhysicsScene::RecOf(a);
  detail::ColliderRec* rb = PhysicsScene::RecOf(b);
  // Unregistered colliders simply give false here, with no warning, unlike IgnoreCollision.
  if (!ra || !rb || ra->scene != rb->scene) return false;
  return ra->scene->ignored.count(detail::MakeSeqPair(ra->seq, rb->seq)) > 0;
}

void IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
  if (PhysicsWorld* w = World("IgnoreLayerCollision"))
    w->SetLayerCollision(layerA, layerB, !ignore);
}

bool GetIgnoreLayerCollision(int layerA, int layerB) {
  PhysicsWorld* w = World("GetIgnoreLayerCollision");
  // Without a world no layer pair counts as ignored.
  return w && w->GetIgnoreLayerCollision(layerA, layerB);
}

}  // namespace Physics

void RegisterPhysicsTypes() {
  Register<Rigidbody>();
  Register<BoxCollider>();
  Register<SphereCollider>();
  Register<CapsuleCollider>();
  Register<MeshCollider>();
}

}  // namespace cm
