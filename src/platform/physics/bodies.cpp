// Bodies in Bullet: building a body from its colliders (compound shape,
// centre of mass, inertia), settings, teleports, the velocity changes of a
// step and the write-back of poses to the transforms.
#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/physics/internal.h"

namespace cm::detail {
namespace {

// Below these speeds for Bullet's deactivation time (2 s) a body sleeps.
constexpr btScalar kLinearSleep = 0.1f;   // m/s
constexpr btScalar kAngularSleep = 0.1f;  // rad/s

// Exact comparison with no tolerance, so even the smallest drift counts as movement and slow
// motion is not lost. NaN equals nothing, so a broken pose also counts as moved.
bool SameTransform(const btTransform& a, const btTransform& b) {
  return a.getOrigin() == b.getOrigin() && a.getBasis() == b.getBasis();
}

// Linear (first bit 1) or angular (first bit 4) factors: 0 on frozen axes.
btVector3 Factors(RigidbodyConstraints c, int firstBit) {
  // FreezePositionX is 2 (bit 1) and FreezeRotationX is 16 (bit 4), with Y and Z on the next two
  // bits. Constraints 10 (position X and Z) with firstBit 1 give (0, 1, 0).
  auto free = [&](int bit) { return (int32_t(c) & (1 << bit)) ? btScalar(0) : btScalar(1); };
  return {free(firstBit), free(firstBit + 1), free(firstBit + 2)};
}

}  // namespace

// Bullet places a body by its centre of mass, the Transform by its own origin. b.com already
// includes the scale, so rotation alone carries it over; WriteBack and PreStep undo this with p =
// origin - q * com.
btTransform PhysicsScene::BodyFrame(const BodyRec& b, const Vector3& p, const Quaternion& q) const {
  return btTransform(ToBt(q), ToBt(p + q * b.com));
}

void PhysicsScene::ApplyBodySettings(BodyRec& b) {
  Rigidbody& rb = *b.rb;
  // Written as a negated test so that NaN is refused too.
  if (!(rb.mass > 0) || !std::isfinite(rb.mass)) {
    ReportOnce("Rigidbody mass must be positive and finite (" + DescribeObject(&rb) + " has " +
               std::to_string(rb.mass) + "); the last good mass is kept");
  } else if (rb.mass != b.mass) {
    b.mass = rb.mass;
    // Inertia depends on the mass, so a new mass needs the full rebuild that SyncBody starts when
    // it sees this flag.
    b.shapeDirty = true;
  }
  if (rb.isKinematic != b.kinematic) {
    b.kinematic = rb.isKinematic;
    b.shapeDirty = true;
    // Concave meshes are allowed on kinematic bodies only.
    for (ColliderRec* r : b.attached)
      if (r->desc.kind == ShapeKind::Mesh && !r->desc.convex) RebuildCollider(*r);
  }
  if (rb.constraints != b.constraints) {
    b.constraints = rb.constraints;
    if (b.body) {
      b.body->setLinearFactor(Factors(b.constraints, 1));
      b.body->setAngularFactor(Factors(b.constraints, 4));
    }
  }
}

void PhysicsScene::SyncBody(BodyRec& b, bool full) {
  const Transform* t = b.rb->transform();
  // Settings come first because they may set shapeDirty, which the next test acts on.
  if (full) ApplyBodySettings(b);
  if (b.shapeDirty || !b.body) return RebuildBody(b);
  if (!Unchanged(b.watch)) {
    // Scale is baked into the collider shapes, so a change of scale rebuilds them and then the
    // body; a plain move only needs a teleport.
    if (!SameBits(t->lossyScale(), b.scale)) {
      for (ColliderRec* r : b.attached) RebuildCollider(*r);
      return RebuildBody(b);
    }
    Watch(b.watch, t, nullptr);
    Vector3 p = t->position();
    Quaternion q = t->rotation();
    if (!Finite(p) || !Finite(q)) {
      ReportOnce("Rigidbody on " + DescribeObject(b.rb) +
                 " was given a non-finite pose; it stays where it was");
    } else {
      Teleport(b, p, q, false);
    }
  }
  // Comes after the teleport: the locals are measured against the body's current world transform,
  // which must already match its Transform.
  if (b.childMoved) {
    b.childMoved = false;
    UpdateAttachedLocals(b);
  }
}

// Works from the outside in: which colliders belong to the body, then their shapes, then the body,
// since each stage reads the result of the one before.
void PhysicsScene::EnsureBuilt(BodyRec& b) {
  if (attachDirty || engine.hierarchyVersion() != seenHierarchy) ResolveAttachments();
  for (ColliderRec* r : b.attached)
    if (r->needsRebuild) RebuildCollider(*r);
  if (b.shapeDirty || !b.body) RebuildBody(b);
}

void PhysicsScene::RebuildBody(BodyRec& b) {
  Rigidbody& rb = *b.rb;
  const Transform* t = rb.transform();
  Vector3 p = t->position();
  Quaternion q = t->rotation();
  Watch(b.watch, t, nullptr);
  if (!Finite(p) || !Finite(q)) {
    ReportOnce("Rigidbody on " + DescribeObject(&rb) +
               " has a non-finite pose; it waits outside the simulation");
    // shapeDirty is not cleared on this path, so a rebuild it asked for is tried again at the next
    // sync.
    return;
  }
  b.scale = t->lossyScale();
  b.shapeDirty = false;
  b.childMoved = false;

  // Centre of mass: the volume-weighted centre of the solid shapes, in the
  // transform's rotation frame.
  Quaternion qi = Quaternion::Inverse(q);
  b.solids.clear();
  float totalVolume = 0;
  Vector3 weighted;
  for (ColliderRec* r : b.attached) {
    // -1 means "not in the compound". Triggers and invalid colliders keep it, and
    // UpdateAttachedLocals relies on it to skip them.
    r->childIndex = -1;
    if (!r->valid) continue;
    btTransform w = ShapeWorldPose(*r->collider, r->geom);
    if (!r->isTrigger) {
      // The floor keeps totalVolume above zero whenever there is a solid, so the divisions by it
      // below stay defined.
      float v = std::max(r->geom.volume, 1e-9f);
      weighted += (qi * (FromBt(w.getOrigin()) - p)) * v;
      totalVolume += v;
      b.solids.push_back(r);
    }
  }
  // Two solids of volume 1 and 3 at x = 0 and x = 4 give (0 * 1 + 4 * 3) / 4 = 3.
  b.com = totalVolume > 0 ? weighted / totalVolume : Vector3{};
  btTransform frame = BodyFrame(b, p, q);
  btTransform inverse = frame.inverse();
  // Needs a second pass: the local poses are relative to the centre of mass, which is known only
  // once every solid has been weighed.
  for (ColliderRec* r : b.attached)
    if (r->valid) r->localInBody = inverse * ShapeWorldPose(*r->collider, r->geom);

  auto compound = std::make_unique<btCompoundShape>(true, int(b.solids.size()));
  for (size_t i = 0; i < b.solids.size(); ++i) {
    // The compound stores a plain pointer to the child shape; the collider record keeps ownership,
    // so a shape must not be freed while a compound still uses it.
    compound->addChildShape(b.solids[i]->localInBody, b.solids[i]->shape.get());
    b.solids[i]->childIndex = int(i);
  }

  // Inertia: each solid's own tensor (its share of the mass by volume),
  // moved to the centre of mass; Bullet keeps the diagonal.
  btScalar massBt = b.kinematic ? 0 : b.mass;
  btVector3 inertia(0, 0, 0);
  if (!b.kinematic) {
    if (b.solids.empty()) {
      inertia.setValue(b.mass / 6, b.mass / 6, b.mass / 6);  // a unit cube's
    } else {
      btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
      for (ColliderRec* r : b.solids) {
        // Uses the same volume floor as the total, so the shares add up to b.mass.
        btScalar m = b.mass * std::max(r->geom.volume, 1e-9f) / totalVolume;
        btVector3 li(0, 0, 0);
        // A triangle mesh keeps a zero tensor of its own and adds only the offset term below.
        if (r->geom.kind != GeomKind::TriangleMesh) r->shape->calculateLocalInertia(m, li);
        const btMatrix3x3& rot = r->localInBody.getBasis();
        btMatrix3x3 diag(li.x(), 0, 0, 0, li.y(), 0, 0, 0, li.z());
        btMatrix3x3 own = rot * diag * rot.transpose();
        const btVector3& d = r->localInBody.getOrigin();
        btScalar d2 = d.length2();
        // Parallel axis theorem. A share of m = 2 at d = (3, 0, 0) has d2 = 9: it adds 2 * (9 - 9)
        // = 0 about X and 2 * 9 = 18 about Y and Z.
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j)
            tensor[i][j] += own[i][j] + m * ((i == j ? d2 : 0) - d[i] * d[j]);
      }
      // Bullet reads a zero inertia as infinite, which would stop the body from turning about that
      // axis.
      btScalar floor = b.mass * 1e-6f;
      inertia.setValue(std::max(tensor[0][0], floor), std::max(tensor[1][1], floor),
                       std::max(tensor[2][2], floor));
    }
  }

  // Taken out of the world before its shape, mass and flags change, and added again below so that
  // Bullet files it under the new ones.
  if (b.inWorld) {
    world->removeRigidBody(b.body.get());
    b.inWorld = false;
  }
  if (!b.body) {
    btRigidBody::btRigidBodyConstructionInfo ci(massBt, nullptr, compound.get(), inertia);
    // Bullet's damping stays off because PreStep applies drag itself.
    ci.m_linearDamping = 0;
    ci.m_angularDamping = 0;
    ci.m_linearSleepingThreshold = kLinearSleep;
    ci.m_angularSleepingThreshold = kAngularSleep;
    b.body = std::make_unique<btRigidBody>(ci);
    b.body->setUserIndex(kTagBody);
    b.body->setUserPointer(&b);
    // Only a new body takes the velocities kept in the component; a rebuilt one still carries its
    // own.
    b.body->setLinearVelocity(ToBt(rb.velocity_));
    b.body->setAngularVelocity(ToBt(rb.angularVelocity_));
  } else {
    b.body->setCollisionShape(compound.get());
    b.body->setMassProps(massBt, inertia);
  }
  // The old compound is freed here, after the body has been pointed at the new one.
  b.compound = std::move(compound);
  // setMassProps marks a massless body static; a kinematic one must not be.
  int flags = b.body->getCollisionFlags() &
              ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
  if (b.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  b.body->setCollisionFlags(flags);
  // Keeps addRigidBody from giving the body the world's gravity; PreStep adds gravity per body,
  // following useGravity.
  b.body->setFlags(BT_DISABLE_WORLD_GRAVITY);
  b.body->setWorldTransform(frame);
  b.body->setInterpolationWorldTransform(frame);
  b.body->setLinearFactor(Factors(b.constraints, 1));
  b.body->setAngularFactor(Factors(b.constraints, 4));
  // PreStep reads the world-space inverse tensor, so it must match the rotation just set.
  b.body->updateInertiaTensor();
  world->addRigidBody(b.body.get(), kGroupSim, kGroupSim);
  b.inWorld = true;
  b.body->setGravity(btVector3(0, 0, 0));
  // Forced because a plain setActivationState cannot leave DISABLE_DEACTIVATION, which a body
  // turning from kinematic to dynamic has to do.
  b.body->forceActivationState(b.kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
  b.body->setDeactivationTime(0);
  b.synced = frame;
  // Must follow inWorld = true, which it tests, and precede the placing, which depends on its
  // choice.
  ChooseQuerySolid(b);
  PlaceAttachedObjects(b);
}

void PhysicsScene::UpdateAttachedLocals(BodyRec& b) {
  btTransform inverse = b.body->getWorldTransform().inverse();
  for (ColliderRec* r : b.attached) {
    if (!r->valid) continue;
    r->localInBody = inverse * ShapeWorldPose(*r->collider, r->geom);
    // The false puts off the compound's bounds update, done once after the loop. The centre of
    // mass is left as it was.
    if (r->childIndex >= 0) b.compound->updateChildTransform(r->childIndex, r->localInBody, false);
  }
  b.compound->recalculateLocalAabb();
  if (b.inWorld) world->updateSingleAabb(b.body.get());
  PlaceAttachedObjects(b);
}

void PhysicsScene::PlaceAttachedObjects(BodyRec& b) {
  const btTransform& frame = b.body->getWorldTransform();
  for (ColliderRec* r : b.attached) {
    if (r->objectInWorld) {
      r->object->setWorldTransform(frame * r->localInBody);
      world->updateSingleAabb(r->object.get());
    } else if (r == b.querySolid) {
      r->object->setWorldTransform(frame * r->localInBody);
    }
  }
}

// A body with exactly one solid answers queries through its own broadphase entry. With two or
// more, each solid gets a separate entry so that a hit can name its collider.
void PhysicsScene::ChooseQuerySolid(BodyRec& b) {
  b.querySolid = b.inWorld && b.solids.size() == 1 ? b.solids[0] : nullptr;
  for (ColliderRec* r : b.solids) {
    const bool own = r != b.querySolid;  // needs a broadphase entry of its own
    if (r->objectInWorld && !own) {
      world->removeCollisionObject(r->object.get());
      r->objectInWorld = false;
    } else if (!r->objectInWorld && own && r->object) {
      // Mask 0 pairs it with nothing during the step; it is there for queries to find.
      world->addCollisionObject(r->object.get(), kGroupQuery, 0);
      r->objectInWorld = true;
    }
  }
}

void PhysicsScene::Teleport(BodyRec& b, const Vector3& p, const Quaternion& q,
                            bool keepKinematicVelocity) {
  btTransform frame = BodyFrame(b, p, q);
  if (b.kinematic) {
    b.body->setWorldTransform(frame);
    // Without the interpolation pose moving too, Bullet would read the jump
    // as a (huge) velocity and throw what the body touches.
    if (!keepKinematicVelocity) b.body->setInterpolationWorldTransform(frame);
  } else {
    // Also moves the interpolation pose and refreshes the world inertia tensor, and leaves the
    // velocity alone.
    b.body->setCenterOfMassTransform(frame);
    b.body->activate(true);
  }
  if (b.inWorld) world->updateSingleAabb(b.body.get());
  b.synced = frame;
  PlaceAttachedObjects(b);
}

// ---------------------------------------------------------------------------
// The step

void PhysicsScene::PreStep(BodyRec& b, float dt) {
  if (!b.inWorld) return;
  btRigidBody& body = *b.body;
  Rigidbody& rb = *b.rb;
  bool moving = b.hasMovePosition || b.hasMoveRotation;
  if (moving) {
    const btTransform& cur = body.getWorldTransform();
    Quaternion q = b.hasMoveRotation ? b.moveRotation : FromBt(cur.getRotation());
    // With only a rotation target, the Transform's position is recovered from the centre of mass,
    // so the body turns about its Transform's origin and not about its centre.
    Vector3 p = b.hasMovePosition ? b.movePosition
                                  : FromBt(cur.getOrigin()) - FromBt(cur.getRotation()) * b.com;
    b.hasMovePosition = b.hasMoveRotation = false;
    if (Finite(p) && Finite(q)) {
      // Kinematic: the step travels there (with the velocity that takes);
      // dynamic: placed there, keeping its velocity.
      Teleport(b, p, q, true);
      Transform* t = rb.transform();
      t->setPosition(p);
      t->setRotation(q);
      // Renewed after our own write, so the next sync does not take it for a move made from code.
      Watch(b.watch, t, nullptr);
    }
  }
  btVector3 force = b.force, impulse = b.impulse, accel = b.acceleration, dv = b.velocityChange;
  btVector3 torque = b.torque, angImpulse = b.angularImpulse, angAccel = b.angularAcceleration,
            dw = b.angularVelocityChange;
  // Cleared before the early returns, so forces given to a kinematic body are dropped and not
  // saved up until it turns dynamic.
  b.force = b.impulse = b.acceleration = b.velocityChange = btVector3(0, 0, 0);
  b.torque = b.angularImpulse = b.angularAcceleration = b.angularVelocityChange =
      btVector3(0, 0, 0);
  if (b.kinematic) return;
  bool pending = !force.isZero() || !impulse.isZero() || !accel.isZero() || !dv.isZero() ||
                 !torque.isZero() || !angImpulse.isZero() || !angAccel.isZero() || !dw.isZero();
  if (!body.isActive()) {
    if (!pending && !moving) {
      b.stepVelocity.setValue(0, 0, 0);
      return;
    }
    body.activate(true);
  }
  btScalar invMass = btScalar(1) / b.mass;
  // With mass 2 and dt 0.02, a force of 10 adds 10 * 0.5 * 0.02 = 0.1 m/s, while an impulse of 10
  // adds 5 m/s at once.
  btVector3 v = body.getLinearVelocity() + (force * invMass + accel) * dt + impulse * invMass + dv;
  if (rb.useGravity) v += ToBt(gravity) * dt;
  float drag = std::isfinite(rb.drag) ? std::max(rb.drag, 0.0f) : 0.0f;
  // The clamp stops strong drag from reversing the motion: drag 60 at dt 0.02 gives 1 - 1.2, taken
  // as 0.
  v *= std::max(btScalar(0), btScalar(1) - drag * dt);
  // Applied last, so neither gravity nor earlier velocity survives on a frozen axis.
  v *= body.getLinearFactor();

  const btMatrix3x3& invI = body.getInvInertiaTensorWorld();
  btVector3 w =
      body.getAngularVelocity() + (invI * torque + angAccel) * dt + invI * angImpulse + dw;
  float angularDrag = std::isfinite(rb.angularDrag) ? std::max(rb.angularDrag, 0.0f) : 0.0f;
  w *= std::max(btScalar(0), btScalar(1) - angularDrag * dt);
  w *= body.getAngularFactor();
  if (std::isfinite(rb.maxAngularVelocity) && rb.maxAngularVelocity >= 0) {
    btScalar len = w.length();
    // Scales the whole vector, keeping the spin's axis: 14 rad/s with a limit of 7 is halved.
    if (len > rb.maxAngularVelocity) w *= rb.maxAngularVelocity / len;
  }
  body.setLinearVelocity(v);
  body.setAngularVelocity(w);
  // Taken before the solver runs, so it is the velocity without this step's contacts.
  b.stepVelocity = v;
}

void PhysicsScene::WriteBack(BodyRec& b) {
  if (!b.inWorld) return;
  // Bullet works out a kinematic body's velocity from its travel during the step, so it can only
  // be read afterwards.
  if (b.kinematic) b.stepVelocity = b.body->getLinearVelocity();
  const btTransform& tr = b.body->getWorldTransform();
  if (SameTransform(tr, b.synced)) return;
  Quaternion q = FromBt(tr.getRotation());
  Vector3 p = FromBt(tr.getOrigin()) - q * b.com;
  if (!Finite(p) || !Finite(q) || !std::isfinite(b.body->getLinearVelocity().length2()) ||
      !std::isfinite(b.body->getAngularVelocity().length2())) {
    ReportOnce("Rigidbody on " + DescribeObject(b.rb) +
               " left the finite world; it was put back and stopped");
    // b.synced is the last pose that was accepted, so it is finite.
    b.body->setCenterOfMassTransform(b.synced);
    b.body->setLinearVelocity(btVector3(0, 0, 0));
    b.body->setAngularVelocity(btVector3(0, 0, 0));
    world->updateSingleAabb(b.body.get());
    PlaceAttachedObjects(b);
    return;
  }
  Transform* t = b.rb->transform();
  t->setPosition(p);
  t->setRotation(q);
  Watch(b.watch, t, nullptr);
  b.synced = tr;
  PlaceAttachedObjects(b);
}

void PhysicsScene::Step(float dt) {
  if (!(dt > 0) || !std::isfinite(dt)) return;
  Sync(true);
  for (auto& b : bodies) PreStep(*b, dt);
  // Zero substeps makes Bullet advance once by exactly dt, without its own clock or interpolation.
  world->stepSimulation(dt, 0, dt);
  for (auto& b : bodies) WriteBack(*b);
  // Runs after every body has written back, so message handlers see all Transforms at their new
  // poses.
  UpdatePairsAndDeliver();
}

}  // namespace cm::detail
