// Rigid bodies: force modes, explosion falloff, gravity, kinematic bodies,
// constraints, bad input and the world's settings.
#include <cmath>
#include <functional>

#include "engine_test_support.h"
#include "platform/physics.h"

namespace cm::test {
namespace {

constexpr float kStep = 0.02f;  // the engine's default fixed step

// Gives each test an engine with a physics world and builders for the two usual objects. Changes
// made by a test reach the simulation when Step runs, so the typical order is to build, act, Step
// and then read back.
class PhysicsTest : public EngineTest {
 protected:
  PhysicsTest() {
    RegisterPhysicsTypes();
    // The engine takes ownership of the module. The world member is a plain pointer for the tests
    // to use and must not be deleted.
    world = engine.AddModule(std::make_unique<PhysicsWorld>(engine));
  }

  // One frame of exactly one fixed step.
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) engine.Step(kStep);
  }

  // A dynamic 0.5 m sphere at `pos`.
  Rigidbody* Ball(const char* name, Vector3 pos, float mass = 1, bool gravity = false) {
    // Gravity is off unless asked for, so the velocities read in the tests come from the forces
    // applied there. The collider keeps its default radius of 0.5, which the inertia and resting
    // heights below count on.
    GameObject* o = engine.CreateGameObject(name);
    o->transform()->setPosition(pos);
    o->AddComponent<SphereCollider>();
    auto* rb = o->AddComponent<Rigidbody>();
    rb->mass = mass;
    rb->useGravity = gravity;
    return rb;
  }

  // Static because it gets a collider and no Rigidbody.
  BoxCollider* StaticBox(const char* name, Vector3 pos, Vector3 size) {
    GameObject* o = engine.CreateGameObject(name);
    o->transform()->setPosition(pos);
    auto* box = o->AddComponent<BoxCollider>();
    box->size = size;
    return box;
  }

  PhysicsWorld* world = nullptr;
};

bool IsFinite(const Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// True when some problem begins with the member's path. Searching backwards from position 0 can
// match just at the start, so a path quoted in the middle of another message does not count.
bool Mentions(const std::vector<std::string>& problems, const std::string& member) {
  for (const auto& p : problems)
    if (p.rfind(member, 0) == 0) return true;
  return false;
}

// The tolerance applies to each axis separately and not to the length of the difference.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance,
                const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

TEST_F(PhysicsTest, ForceModesChangeVelocityAsTabulatedAfterOneStep) {
  // Mass 2, a value of 3 along x, one 0.02 s step.
  struct Case {
    ForceMode mode;
    bool angular;
    float expected;  // m/s or rad/s after the step
  };
  // Two fifths of m r²: 0.4 * 2 * 0.25 = 0.2.
  const float inertia = 0.4f * 2 * 0.5f * 0.5f;  // solid sphere, r 0.5, m 2
  // Force and Acceleration are spread over the step and so are multiplied by 0.02; Force and
  // Impulse are divided by mass or inertia. For the linear rows that gives 0.03, 0.06, 1.5 and 3
  // m/s, for the angular ones 0.3, 0.06, 15 and 3 rad/s.
  const Case cases[] = {
      {ForceMode::Force, false, 3 * kStep / 2},      {ForceMode::Acceleration, false, 3 * kStep},
      {ForceMode::Impulse, false, 3.0f / 2},         {ForceMode::VelocityChange, false, 3},
      {ForceMode::Force, true, 3 * kStep / inertia}, {ForceMode::Acceleration, true, 3 * kStep},
      {ForceMode::Impulse, true, 3 / inertia},       {ForceMode::VelocityChange, true, 3},
  };
  int i = 0;
  for (const Case& c : cases) {
    const int n = i++;
    Rigidbody* rb = Ball(("b" + std::to_string(n)).c_str(), {float(n) * 10, 0, 0}, 2);
    // The default limit of 7 rad/s would cut off the 15 rad/s that the angular impulse produces.
    rb->maxAngularVelocity = 1000;
    // Drag would eat into the spin during both steps, and the table assumes none.
    rb->angularDrag = 0;
    if (c.angular)
      rb->AddTorque({3, 0, 0}, c.mode);
    else
      rb->AddForce({3, 0, 0}, c.mode);
    // Forces wait for the step: the velocity still reads the old value.
    EXPECT_EQ(rb->velocity(), Vector3::zero());
    Step();
    Vector3 v = c.angular ? rb->angularVelocity() : rb->velocity();
    EXPECT_NEAR(v.x, c.expected, 1e-4f) << EnumName(c.mode) << (c.angular ? " angular" : " linear");
    EXPECT_NEAR(v.y, 0, 1e-6f);
    // A force acts for one step only.
    Step();
    // Had the force stayed queued, the second step would have doubled the value.
    Vector3 after = c.angular ? rb->angularVelocity() : rb->velocity();
    EXPECT_NEAR(after.x, c.expected, 1e-4f) << EnumName(c.mode) << " stays after the step";
    // Takes the finished body out of the simulation before the next row steps the world.
    rb->gameObject()->SetActive(false);
  }
}

TEST_F(PhysicsTest, ExplosionForceFallsOffLinearlyWithinTheRadius) {
  // Force 10 as an impulse on a 2 kg ball: full push is 5 m/s.
  struct Case {
    const char* name;
    Vector3 offset;  // ball centre from the blast centre
    float radius;
    float upwards;
    Vector3 expected;  // velocity after the step
  };
  // One component of a 2.5 m/s push at 45 degrees, about 1.77.
  const float k = 2.5f / std::sqrt(2.0f);
  // Halfway out the push halves to 2.5. At the very centre there is no direction to push in, so
  // nothing happens. Radius 0 means no falloff and not no effect. In the last row the direction is
  // taken from a point 2 below the centre, so the ball at (2, 0, 0) is pushed at 45 degrees, while
  // the strength still follows the true distance of 2 out of 4.
  const Case cases[] = {
      {"at the centre", {0, 0, 0}, 4, 0, {0, 0, 0}},
      {"half the radius", {2, 0, 0}, 4, 0, {2.5f, 0, 0}},
      {"at the radius", {4, 0, 0}, 4, 0, {0, 0, 0}},
      {"beyond the radius", {5, 0, 0}, 4, 0, {0, 0, 0}},
      {"radius zero pushes fully at any distance", {10, 0, 0}, 0, 0, {5, 0, 0}},
      {"upwards modifier lifts, falloff from the true centre", {2, 0, 0}, 4, 2, {k, k, 0}},
  };
  for (const Case& c : cases) {
    Vector3 centre{0, 100, 0};
    Rigidbody* rb = Ball(c.name, centre + c.offset, 2);
    rb->AddExplosionForce(10, centre, c.radius, c.upwards, ForceMode::Impulse);
    Step();
    ExpectNear(rb->velocity(), c.expected, 1e-4f, c.name);
    EXPECT_EQ(rb->angularVelocity(), Vector3::zero())
        << c.name << ": pushed through the centre of mass";
    // The rows place their balls around the same centre, so a leftover one could collide with the
    // next.
    engine.DestroyImmediate(rb->gameObject());
  }
}

TEST_F(PhysicsTest, ExplosionIgnoresBodiesOnInactiveObjects) {
  Rigidbody* rb = Ball("b", {1, 0, 0}, 1);
  rb->gameObject()->SetActive(false);
  // On an active body this would give 8 m/s, since the ball is at a fifth of the radius. The
  // object is active again before the step, so a push that was merely queued would show up in the
  // velocity.
  rb->AddExplosionForce(10, {0, 0, 0}, 5, 0, ForceMode::Impulse);
  rb->gameObject()->SetActive(true);
  Step();
  EXPECT_EQ(rb->velocity(), Vector3::zero());
}

TEST_F(PhysicsTest, GravityFallsAboutHalfGTSquaredInOneSecond) {
  Rigidbody* rb = Ball("falling", {0, 100, 0}, 1, true);
  // 50 steps of 0.02 s make one second.
  Step(50);
  EXPECT_NEAR(rb->velocity().y, -9.81f, 1e-3f);
  // Adding gravity to the velocity before moving gives 9.81 * 0.0004 * (1 + 2 + ... + 50), about
  // 5.003, which falls between the two bounds.
  float fallen = 100 - rb->transform()->position().y;
  EXPECT_GT(fallen,
            4.8f);  // 0.5 * 9.81 * 1² = 4.905, one step of lead from the fixed-step integration
  EXPECT_LT(fallen, 5.1f);
  // The transform was written back at every step: FixedUpdate/Update see it.
  EXPECT_EQ(rb->position(), rb->transform()->position());
}

TEST_F(PhysicsTest, GravitySettingAndUseGravity) {
  // Points along +z, so a pull still fixed to -y would show at once. One step adds 5 * 0.02 = 0.1
  // m/s.
  world->setGravity({0, 0, 5});
  Rigidbody* pulled = Ball("pulled", {0, 0, 0}, 1, true);
  Rigidbody* floating = Ball("floating", {5, 0, 0}, 1, false);
  Step();
  ExpectNear(pulled->velocity(), {0, 0, 5 * kStep}, 1e-5f, "pulled");
  EXPECT_EQ(floating->velocity(), Vector3::zero());
  // The static accessor reads the setting of this same world.
  EXPECT_EQ(Physics::gravity(), (Vector3{0, 0, 5}));
}

TEST_F(PhysicsTest, KinematicBodiesIgnoreGravityAndForcesAndFollowMovePosition) {
  Rigidbody* rb = Ball("platform", {0, 10, 0}, 1, true);
  rb->isKinematic = true;
  // VelocityChange does not depend on mass, so a body that took it would have moved 2 m in its
  // first step. The position is compared exactly.
  rb->AddForce({100, 0, 0}, ForceMode::VelocityChange);
  Step(10);
  EXPECT_EQ(rb->transform()->position(), (Vector3{0, 10, 0}));

  rb->MovePosition({1, 10, 0});
  rb->MoveRotation(Quaternion::Euler(0, 90, 0));
  EXPECT_EQ(rb->transform()->position(), (Vector3{0, 10, 0}))
      << "moves at the step, not at the call";
  Step();
  ExpectNear(rb->transform()->position(), {1, 10, 0}, 1e-5f, "arrived");
  EXPECT_LT(Quaternion::Angle(rb->transform()->rotation(), Quaternion::Euler(0, 90, 0)), 0.01f);
  // It travelled there over the step, with the velocity that takes.
  ExpectNear(rb->velocity(), {1 / kStep, 0, 0}, 1e-2f, "kinematic velocity");
  Step();
  // The target holds for one step: without a new call the body stops there and does not carry on
  // at 50 m/s.
  ExpectNear(rb->transform()->position(), {1, 10, 0}, 1e-5f, "stays");
}

TEST_F(PhysicsTest, KinematicPlatformCarriesADynamicBodyUpwards) {
  Rigidbody* platform = engine.CreateGameObject("platform")->AddComponent<Rigidbody>();
  platform->gameObject()->AddComponent<BoxCollider>()->size = {4, 1, 4};
  // Set before the first step, so the platform never gets to fall.
  platform->isKinematic = true;
  // The platform's top is at 0.5 and the ball's radius is 0.5, so the ball starts just in contact.
  Rigidbody* ball = Ball("ball", {0, 1.0f, 0}, 1, true);
  Step(20);  // settle on the platform
  float settled = ball->transform()->position().y;
  EXPECT_NEAR(settled, 1.0f, 0.05f);
  for (int i = 1; i <= 25; ++i) {
    // 4 cm a step is 2 m/s, and 25 steps add up to 1 m. A target that jumped the whole way at once
    // would not test carrying.
    platform->MovePosition({0, 0.04f * float(i), 0});
    Step();
  }
  EXPECT_NEAR(ball->transform()->position().y, settled + 1.0f, 0.1f);
}

TEST_F(PhysicsTest, ConstraintsFreezeAxes) {
  struct Case {
    RigidbodyConstraints constraints;
    Vector3 expectedVelocity;
    Vector3 expectedSpin;
  };
  // Every row gets the same push and spin, so a zero in the expected values can come only from the
  // frozen axis. The third row combines flags from the position and rotation groups and leaves
  // rotation about x and y free.
  const Case cases[] = {
      {RigidbodyConstraints::None, {1, 1, 0}, {0, 0, 2}},
      {RigidbodyConstraints::FreezePositionY, {1, 0, 0}, {0, 0, 2}},
      {RigidbodyConstraints::FreezePosition | RigidbodyConstraints::FreezeRotationZ,
       {0, 0, 0},
       {0, 0, 0}},
      {RigidbodyConstraints::FreezeRotation, {1, 1, 0}, {0, 0, 0}},
  };
  int i = 0;
  for (const Case& c : cases) {
    const int n = i++;
    Rigidbody* rb = Ball(("c" + std::to_string(n)).c_str(), {float(n) * 10, 50, 0});
    rb->constraints = c.constraints;
    // With drag the unfrozen spin would fall below the 2 rad/s in the table.
    rb->angularDrag = 0;
    rb->AddForce({1, 1, 0}, ForceMode::VelocityChange);
    rb->AddTorque({0, 0, 2}, ForceMode::VelocityChange);
    Step();
    ExpectNear(rb->velocity(), c.expectedVelocity, 1e-5f, "velocity");
    ExpectNear(rb->angularVelocity(), c.expectedSpin, 1e-5f, "spin");
  }
}

TEST_F(PhysicsTest, DragAndMaxAngularVelocity) {
  Rigidbody* rb = Ball("dragged", {0, 0, 0});
  rb->drag = 5;
  rb->setVelocity({10, 0, 0});
  Step();
  // Drag takes the fraction drag * step off the velocity each step: 10 * (1 - 0.1) = 9.
  EXPECT_NEAR(rb->velocity().x, 10 * (1 - 5 * kStep), 1e-4f);
  rb->angularDrag = 0;
  // Far above the limit, so the result shows the clamp and not the torque.
  rb->AddTorque({0, 100, 0}, ForceMode::VelocityChange);
  Step();
  EXPECT_NEAR(rb->angularVelocity().magnitude(), 7, 1e-4f) << "default limit 7 rad/s";
}

TEST_F(PhysicsTest, BodyComesToRestOnTheGroundAndSleeps) {
  // The ground's top is at y = 0, so a resting ball has its centre at 0.5.
  StaticBox("ground", {0, -0.5f, 0}, {20, 1, 20});
  Rigidbody* rb = Ball("ball", {0, 2, 0}, 1, true);
  Step(250);  // 5 s: land, settle, sleep after two quiet seconds
  EXPECT_NEAR(rb->transform()->position().y, 0.5f, 0.03f);
  EXPECT_TRUE(rb->IsSleeping());
  rb->WakeUp();
  EXPECT_FALSE(rb->IsSleeping());
  rb->AddForce({0, 5, 0}, ForceMode::VelocityChange);
  Step();
  // 5 m/s lifts the ball about 0.1 m in one step, clear of the 0.03 allowed for the resting height
  // above.
  EXPECT_GT(rb->transform()->position().y, 0.55f);
  rb->Sleep();
  EXPECT_TRUE(rb->IsSleeping());
  // Putting the body to sleep by hand also wipes the upward speed it still had.
  EXPECT_EQ(rb->velocity(), Vector3::zero());
}

TEST_F(PhysicsTest, CentreOfMassIsTheVolumeWeightedCentreOfTheSolidColliders) {
  GameObject* o = engine.CreateGameObject("car");
  o->transform()->setPosition({10, 0, 0});
  auto* rb = o->AddComponent<Rigidbody>();
  auto* body = o->AddComponent<BoxCollider>();
  body->size = {2, 1, 2};  // 4 m³ at the origin
  body->center = {0, 1, 0};
  auto* trigger = o->AddComponent<SphereCollider>();
  // Counted by volume, this sphere of about 0.52 m³ at y = 5 would raise the centre from 1 to
  // about 1.46.
  trigger->isTrigger = true;  // triggers weigh nothing
  trigger->center = {0, 5, 0};
  // Read before any step, so the centre is worked out on demand from the colliders as they are
  // now.
  ExpectNear(rb->centerOfMass(), {0, 1, 0}, 1e-5f, "local");
  ExpectNear(rb->worldCenterOfMass(), {10, 1, 0}, 1e-5f, "world");
  // Pushed off-centre: a spin about the centre of mass.
  rb->useGravity = false;
  // The point is 1 m along +x from the centre of mass at (10, 1, 0). The torque is (1, 0, 0) x (0,
  // 0, 1) = (0, -1, 0), and the linear part is the same as for a push through the centre.
  rb->AddForceAtPosition({0, 0, 1}, {11, 1, 0}, ForceMode::Impulse);
  Step();
  EXPECT_NEAR(rb->velocity().z, 1, 1e-4f);
  EXPECT_LT(rb->angularVelocity().y, -1e-3f) << "arm +x, push +z: turns about -y";
}

TEST_F(PhysicsTest, NonFiniteInputIsRefusedWithAnErrorNamingTheObject) {
  const float nan = std::nanf("");
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::function<void(Rigidbody*)> act;
  };
  // The rows cover bad numbers passed in calls as well as ones written to the transform, the mass
  // and the collider's size. The test treats them alike: the error may come at the call or during
  // the steps that follow.
  const Case cases[] = {
      {"AddForce",
       [&](Rigidbody* rb) {
         rb->AddForce({nan, 0, 0});
       }},
      {"AddTorque",
       [&](Rigidbody* rb) {
         rb->AddTorque({0, inf, 0}, ForceMode::Impulse);
       }},
      {"AddForceAtPosition",
       [&](Rigidbody* rb) {
         rb->AddForceAtPosition({1, 0, 0}, {nan, 0, 0});
       }},
      {"AddExplosionForce",
       [&](Rigidbody* rb) {
         rb->AddExplosionForce(nan, {0, 0, 0}, 5);
       }},
      {"velocity",
       [&](Rigidbody* rb) {
         rb->setVelocity({inf, 0, 0});
       }},
      {"MovePosition",
       [&](Rigidbody* rb) {
         rb->MovePosition({0, nan, 0});
       }},
      {"transform position",
       [&](Rigidbody* rb) {
         rb->transform()->setPosition({nan, 0, 0});
       }},
      {"mass", [&](Rigidbody* rb) { rb->mass = nan; }},
      {"collider size", [&](Rigidbody* rb) { rb->GetComponent<SphereCollider>()->radius = inf; }},
  };
  for (const Case& c : cases) {
    logLines.clear();
    // The name differs from row to row and is looked for in the log, so an error that left out the
    // object would not pass.
    std::string name = std::string("victim-") + c.name;
    Rigidbody* rb = Ball(name.c_str(), {0, 0, 0}, 1);
    Rigidbody* bystander = Ball("bystander", {5, 0, 0}, 1, true);
    // One step with good values first, so the bad input meets a body already in the simulation.
    Step();
    c.act(rb);
    Step(3);
    EXPECT_TRUE(Logged(name)) << c.name << ": error names the object";
    // The transform row is exempt because the test itself wrote the NaN there. The body's velocity
    // must stay finite even then.
    EXPECT_TRUE(IsFinite(rb->transform()->position()) ||
                std::string(c.name) == "transform position")
        << c.name;
    EXPECT_TRUE(IsFinite(rb->velocity())) << c.name;
    // A second falling body shows that the bad number neither spread nor stopped the simulation.
    EXPECT_LT(bystander->velocity().y, 0) << c.name << ": the world keeps going";
    engine.DestroyImmediate(rb->gameObject());
    engine.DestroyImmediate(bystander->gameObject());
  }
}

TEST_F(PhysicsTest, ZeroSizeCollidersStayOutOfTheWorldUntilTheyHaveASize) {
  BoxCollider* box = StaticBox("flat nothing", {0, 0, 5}, {0, 0, 0});
  Step();
  EXPECT_TRUE(Logged("flat nothing")) << "one warning naming the object";
  // The count is of colliders in the simulation, not of components: the box component exists but
  // has not joined.
  EXPECT_EQ(world->colliderCount(), 0u);
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
  // The first warning is cleared away, so anything logged in the next three steps would be a
  // repeat.
  logLines.clear();
  Step(3);
  EXPECT_TRUE(logLines.empty()) << "warned once, not every step";
  // Changing the size is enough; the collider joins at the next step without being added again.
  box->size = {1, 1, 1};
  Step();
  EXPECT_EQ(world->colliderCount(), 1u);
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
}

TEST_F(PhysicsTest, TemplatesInHiddenScenesStayOutOfTheWorld) {
  // The prefab below is created in this scene by passing its id. The copy further down names no
  // scene.
  int templates = engine.CreateScene("templates", -1, true);
  GameObject* prefab = engine.CreateGameObject("crate", nullptr, templates);
  prefab->AddComponent<BoxCollider>();
  prefab->AddComponent<Rigidbody>();
  Step();
  EXPECT_EQ(world->colliderCount(), 0u);
  EXPECT_EQ(world->bodyCount(), 0u);
  GameObject* copy = engine.Instantiate(prefab, Vector3{0, 0, 5}, Quaternion::identity());
  Step();
  EXPECT_EQ(world->colliderCount(), 1u) << "the copy in the active scene joins";
  EXPECT_EQ(world->bodyCount(), 1u);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  // Checks which object was hit and not just that something was: the body must belong to the copy
  // and not to the template.
  EXPECT_EQ(hit.rigidbody->gameObject(), copy);
}

TEST_F(PhysicsTest, ApplySettingsReadsThePhysicsSectionAndNamesBadMembers) {
  std::vector<std::string> problems;
  world->ApplySettings(Json::parse(R"({"gravity": [0, -20, 0], "queriesHitTriggers": false,
                                       "ignoreLayerCollisions": [[8, 9], [3, 3]]})"),
                       problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(world->gravity(), (Vector3{0, -20, 0}));
  EXPECT_FALSE(world->queriesHitTriggers());
  // Set as 8, 9 and asked as 9, 8: a pair works in both orders. A layer may also be paired with
  // itself, as 3 is, and the pairs do not mix, so 8 and 3 still collide.
  EXPECT_TRUE(world->GetIgnoreLayerCollision(9, 8));
  EXPECT_TRUE(world->GetIgnoreLayerCollision(3, 3));
  EXPECT_FALSE(world->GetIgnoreLayerCollision(8, 3));

  // One fault per member: gravity is too short and holds a string, a number stands where a boolean
  // belongs, 40 is not a layer, and "bounce" is unknown. The list of problems was empty before, so
  // the count of four belongs to this call.
  world->ApplySettings(Json::parse(R"({"gravity": [0, "down"], "queriesHitTriggers": 1,
                                       "ignoreLayerCollisions": [[1, 40], [2, 4]], "bounce": 3})"),
                       problems);
  EXPECT_EQ(problems.size(), 4u);
  for (const char* member : {"physics.gravity:", "physics.queriesHitTriggers:",
                             "physics.ignoreLayerCollisions[0]:", "physics.bounce:"})
    EXPECT_TRUE(Mentions(problems, member)) << member;
  // A vector with one bad part is refused as a whole, so not even its valid first number is taken
  // over.
  EXPECT_EQ(world->gravity(), (Vector3{0, -20, 0})) << "bad values leave the setting alone";
  EXPECT_FALSE(world->queriesHitTriggers());
  EXPECT_TRUE(world->GetIgnoreLayerCollision(2, 4)) << "the good pair of the list applies";
  EXPECT_FALSE(world->GetIgnoreLayerCollision(8, 9)) << "the list replaces the matrix";
}

TEST_F(PhysicsTest, ConstraintsReadFromNamesListsAndBits) {
  // The smallest reader the codec can run with: it counts problems, keeps no path and resolves no
  // references or assets, which constraints do not need.
  struct Reader : ValueReader {
    int problems = 0;
    void Problem(std::string_view, const Json&) override { ++problems; }
    void PushMember(std::string_view) override {}
    void PushIndex(size_t) override {}
    void Pop() override {}
    bool ResolveReference(const Json&, const TypeInfo*, Object*&) override { return false; }
    bool ResolveAsset(const Json&, AssetKind, const Asset*&) override { return false; }
  };
  struct Case {
    const char* json;
    bool ok;
    RigidbodyConstraints expected;
  };
  // Three forms are accepted: one name, a list of names that are combined, and a number holding
  // the bits. 112 gives the same flags as the name FreezeRotation. A number or a name that matches
  // no constraint is refused.
  const Case cases[] = {
      {R"("FreezeRotation")", true, RigidbodyConstraints::FreezeRotation},
      {R"(["FreezePositionY", "FreezeRotationX"])", true,
       RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotationX},
      {"112", true, RigidbodyConstraints::FreezeRotation},
      {"1", false, RigidbodyConstraints::None},
      {R"("Frozen")", false, RigidbodyConstraints::None},
  };
  for (const Case& c : cases) {
    Reader r;
    // Starts as None, the value the refused rows expect, so a failed read must not leave stray
    // flags behind.
    RigidbodyConstraints v = RigidbodyConstraints::None;
    EXPECT_EQ(Codec<RigidbodyConstraints>::Read(Json::parse(c.json), v, r), c.ok) << c.json;
    EXPECT_EQ(v, c.expected) << c.json;
    if (!c.ok) continue;
    RigidbodyConstraints back = RigidbodyConstraints::None;
    // Reads back what Write produced, whichever form that takes, so the check is on the value
    // surviving and not on how the JSON looks.
    EXPECT_TRUE(Codec<RigidbodyConstraints>::Read(Codec<RigidbodyConstraints>::Write(v), back, r))
        << c.json;
    EXPECT_EQ(back, v) << "round trip of " << c.json;
  }
}

}  // namespace
}  // namespace cm::test
