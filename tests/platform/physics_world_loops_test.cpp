// Our dynamics world narrows Bullet's loops over every collision object
// (kinematic state, box updates, simulation islands) to the objects that
// take part. Here it steps beside a plain Bullet world holding the same
// objects — static colliders as the engine makes them (asleep for good, a
// trigger awake), a stack that comes to rest and sleeps as one island,
// separate falling bodies, a pair joined by a constraint, a kinematic body
// sweeping through and waking what it touches — and every step both must
// agree to the bit on every body's pose, velocity, sleep and island.
#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/physics/internal.h"

namespace cm::test {
namespace {

bool SameBits(const btTransform& a, const btTransform& b) {
  btTransformFloatData x, y;
  a.serializeFloat(x);
  b.serializeFloat(y);
  return std::memcmp(&x, &y, sizeof x) == 0;
}
bool SameBits(const btVector3& a, const btVector3& b) {
  return std::memcmp(a.m_floats, b.m_floats, sizeof(btScalar) * 3) == 0;
}

// One world and what it owns.
struct Scene {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> statics;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btTypedConstraint>> constraints;

  explicit Scene(bool ours) {
    if (ours)
      world = std::make_unique<detail::DynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
    else
      world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
    world->setForceUpdateAllAabbs(false);
    world->setGravity(btVector3(0, -9.81f, 0));
    // The ground, pillars in a row and a trigger volume, as the engine
    // makes colliders: static, asleep (the trigger awake, no response).
    AddStatic(new btBoxShape(btVector3(50, 0.5f, 50)), btVector3(0, -0.5f, 0), false);
    for (int i = 0; i < 40; ++i)
      AddStatic(new btBoxShape(btVector3(0.5f, 2, 0.5f)), btVector3(-20.0f + float(i), 2, -15),
                false);
    AddStatic(new btBoxShape(btVector3(2, 2, 2)), btVector3(8, 2, 8), true);
    // A stack of four boxes, three loose spheres, a pair on a joint.
    for (int i = 0; i < 4; ++i)
      AddBody(new btBoxShape(btVector3(0.5f, 0.5f, 0.5f)), 1,
              btVector3(0.02f * float(i), 0.5f + 1.01f * float(i), 0));
    for (int i = 0; i < 3; ++i)
      AddBody(new btSphereShape(0.4f), 2, btVector3(-6.0f + 6.0f * float(i), 3.0f + float(i), 5));
    btRigidBody* a = AddBody(new btBoxShape(btVector3(0.3f, 0.3f, 0.3f)), 1, btVector3(6, 4, -4));
    btRigidBody* b = AddBody(new btBoxShape(btVector3(0.3f, 0.3f, 0.3f)), 1, btVector3(7, 4, -4));
    auto joint = std::make_unique<btPoint2PointConstraint>(*a, *b, btVector3(0.5f, 0, 0),
                                                           btVector3(-0.5f, 0, 0));
    world->addConstraint(joint.get());
    constraints.push_back(std::move(joint));
    // A kinematic box that later sweeps through the stack.
    AddBody(new btBoxShape(btVector3(0.5f, 0.5f, 2)), 0, btVector3(-10, 0.6f, 0), true);
  }

  ~Scene() {
    for (auto& c : constraints) world->removeConstraint(c.get());
    for (auto& b : bodies) world->removeRigidBody(b.get());
    for (auto& s : statics) world->removeCollisionObject(s.get());
  }

  void AddStatic(btCollisionShape* shape, const btVector3& at, bool trigger) {
    shapes.emplace_back(shape);
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(shape);
    o->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o->setCollisionFlags(flags);
    o->forceActivationState(trigger ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    world->addCollisionObject(o.get(), 1, 1);
    statics.push_back(std::move(o));
  }

  // As the engine makes bodies: never static, a kinematic one flagged so
  // before it joins the world.
  btRigidBody* AddBody(btCollisionShape* shape, btScalar mass, const btVector3& at,
                       bool kinematic = false) {
    shapes.emplace_back(shape);
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), at);
    auto b = std::make_unique<btRigidBody>(info);
    int flags = b->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT;
    if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    b->setCollisionFlags(flags);
    world->addRigidBody(b.get(), 1, 1);
    if (kinematic) b->forceActivationState(DISABLE_DEACTIVATION);
    bodies.push_back(std::move(b));
    return bodies.back().get();
  }

  void Step(int step) {
    btRigidBody& k = *bodies.back();
    if (step >= 150) {  // the kinematic box sweeps through the resting stack
      btTransform t = k.getWorldTransform();
      t.setOrigin(t.getOrigin() + btVector3(0.1f, 0, 0));
      k.getMotionState() ? k.getMotionState()->setWorldTransform(t) : k.setWorldTransform(t);
    }
    world->stepSimulation(1.0f / 60, 0);
  }
};

TEST(PhysicsWorldLoopsTest, StepsAsBulletsOwnWorldToTheBit) {
  Scene bullet(false), ours(true);
  int slept = 0, woke = 0;
  for (int step = 0; step < 400; ++step) {
    bullet.Step(step);
    ours.Step(step);
    for (size_t i = 0; i < ours.bodies.size(); ++i) {
      const btRigidBody& x = *bullet.bodies[i];
      const btRigidBody& y = *ours.bodies[i];
      const std::string at = "step " + std::to_string(step) + ", body " + std::to_string(i);
      ASSERT_TRUE(SameBits(x.getWorldTransform(), y.getWorldTransform())) << at;
      ASSERT_TRUE(SameBits(x.getLinearVelocity(), y.getLinearVelocity())) << at;
      ASSERT_TRUE(SameBits(x.getAngularVelocity(), y.getAngularVelocity())) << at;
      ASSERT_EQ(x.getActivationState(), y.getActivationState()) << at;
      ASSERT_EQ(x.getIslandTag(), y.getIslandTag()) << at;
    }
    for (size_t i = 0; i < ours.statics.size(); ++i) {
      ASSERT_EQ(bullet.statics[i]->getIslandTag(), ours.statics[i]->getIslandTag()) << step;
      ASSERT_EQ(bullet.statics[i]->getCompanionId(), ours.statics[i]->getCompanionId()) << step;
    }
    // The stack's bottom box: asleep before the sweep, woken by it.
    const int state = ours.bodies[0]->getActivationState();
    if (step < 150 && state == ISLAND_SLEEPING) ++slept;
    if (step > 150 && slept > 0 && state == ACTIVE_TAG) ++woke;
  }
  EXPECT_GT(slept, 0) << "the stack never slept: the islands' sleeping went untested";
  EXPECT_GT(woke, 0) << "the sweep never woke the stack";
}

}  // namespace
}  // namespace cm::test
