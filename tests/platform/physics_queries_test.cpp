// Scene queries: ray casts (first and all hits) with layer masks and trigger
// settings, exact shape hits, sphere casts, sphere overlaps, and queries
// seeing colliders moved from code.
#include <algorithm>
#include <cmath>

#include "physics_test_support.h"

namespace cm::test {
namespace {

// Tests build their scene with the inherited Object and Box helpers and then ask the static
// Physics calls about it. A Box given no size is 1 m a side, so its near face lies 0.5 m before
// its centre: a box at z = 5 is hit from the origin at 4.5. The expected distances below rest on
// that.
class PhysicsQueriesTest : public PhysicsSceneTest {
 protected:
  // Keeps the order of the hits, so comparing the result with a list of names checks sorting as
  // well as content. Each hit must carry a collider, as it is dereferenced without a test.
  static std::vector<std::string> NamesOf(const std::vector<RaycastHit>& hits) {
    std::vector<std::string> out;
    for (const RaycastHit& h : hits) out.push_back(h.collider->gameObject()->name());
    return out;
  }
};

using Names = std::vector<std::string>;

// Each row runs the same ray through RaycastAll and Raycast, so the two must agree on filtering
// and on which hit is nearest.
TEST_F(PhysicsQueriesTest, RaycastAndRaycastAllHonourLayerMasksAndTriggerSettings) {
  // It stands nearest to the origin, so a mask that failed to drop it would put it at the front of
  // both answers.
  Box("ignored", {0, 0, 2}, {1, 1, 1}, 2);  // layer 2: left out of the default mask
  Box("trigger", {0, 0, 3}, {1, 1, 1}, 0, true);
  Box("near", {0, 0, 5});
  Box("far", {0, 0, 10}, {1, 1, 1}, 8);
  using Q = QueryTriggerInteraction;
  struct Case {
    const char* name;
    int mask;
    Q triggers;
    bool globalTriggers;
    float maxDistance;
    Names all;  // sorted by distance; the first is Raycast's answer
  };
  const float inf = Mathf::Infinity;
  // The global trigger setting counts only for UseGlobal rows: "per call: collide" turns it off
  // and still expects the trigger. The last two rows pin the reach. Length 4 gets to the trigger's
  // face at 2.5 but not to "near" at 4.5, while length 4.5 ends exactly on that face and still
  // counts as a hit.
  const Case cases[] = {
      {"defaults",
       Physics::DefaultRaycastLayers,
       Q::UseGlobal,
       true,
       inf,
       {"trigger", "near", "far"}},
      {"global setting off",
       Physics::DefaultRaycastLayers,
       Q::UseGlobal,
       false,
       inf,
       {"near", "far"}},
      {"per call: ignore", Physics::DefaultRaycastLayers, Q::Ignore, true, inf, {"near", "far"}},
      {"per call: collide",
       Physics::DefaultRaycastLayers,
       Q::Collide,
       false,
       inf,
       {"trigger", "near", "far"}},
      {"all layers",
       Physics::AllLayers,
       Q::Collide,
       true,
       inf,
       {"ignored", "trigger", "near", "far"}},
      {"layer 8 only", 1 << 8, Q::UseGlobal, true, inf, {"far"}},
      {"no layers", 0, Q::UseGlobal, true, inf, {}},
      {"short ray", Physics::DefaultRaycastLayers, Q::UseGlobal, true, 4, {"trigger"}},
      {"ray ending on a face", Physics::DefaultRaycastLayers, Q::Ignore, true, 4.5f, {"near"}},
  };
  for (const Case& c : cases) {
    // This is state of the world and outlives a query, so each row sets it afresh instead of
    // inheriting the previous row's value.
    world->setQueriesHitTriggers(c.globalTriggers);
    auto all = Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, c.maxDistance, c.mask, c.triggers);
    EXPECT_EQ(NamesOf(all), c.all) << c.name;
    RaycastHit hit;
    bool any = Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, c.maxDistance, c.mask, c.triggers);
    // Has to be an assertion that stops the test: a hit where none is expected would go on to call
    // front() on an empty list.
    ASSERT_EQ(any, !c.all.empty()) << c.name;
    if (any) {
      EXPECT_EQ(hit.collider->gameObject()->name(), c.all.front()) << c.name;
    }
  }
  // Makes the default-argument call below independent of whichever row ran last.
  world->setQueriesHitTriggers(true);
  auto all = Physics::RaycastAll({0, 0, 0}, {0, 0, 1});
  // Three and not four, because the default mask leaves out layer 2. The distances are the near
  // faces: 3 - 0.5, 5 - 0.5 and 10 - 0.5.
  ASSERT_EQ(all.size(), 3u);
  EXPECT_FLOAT_EQ(all[0].distance, 2.5f);
  EXPECT_FLOAT_EQ(all[1].distance, 4.5f);
  EXPECT_FLOAT_EQ(all[2].distance, 9.5f);
}

// The shapes stand 100 m apart along x, so each ray can meet just its own shape. The expected
// distances follow from the sizes set below.
TEST_F(PhysicsQueriesTest, RaysHitEachShapeExactly) {
  struct Case {
    const char* name;
    Vector3 origin, direction;
    float distance;
    Vector3 normal;
  };
  // Every shape stands alone at x = 100 * i, z = 10.
  const Case cases[] = {
      {"sphere", {0, 0, 0}, {0, 0, 1}, 9, {0, 0, -1}},
      {"capsule side", {100, 0, 0}, {0, 0, 1}, 9.5f, {0, 0, -1}},
      {"capsule cap", {100, 5, 10}, {0, -1, 0}, 3.5f, {0, 1, 0}},
      {"capsule along x, cap", {205, 0, 10}, {-1, 0, 0}, 3.5f, {1, 0, 0}},
      {"scaled box", {300, 0, 0}, {0, 0, 1}, 8, {0, 0, -1}},
      {"rotated box", {400, 0, 0}, {0, 0, 1}, 8.5f, {0, 0, -1}},
      {"offset centre under a scaled parent", {500, 0, 0}, {0, 0, 1}, 11, {0, 0, -1}},
      {"mesh front face", {600, 0, 0}, {0, 0, 1}, 10, {0, 0, -1}},
      {"mesh bounds box", {700, 0, 0}, {0, 0, 1}, 9, {0, 0, -1}},
      {"diagonal onto a box face", {800, -5, 5.5f}, {0, 1, 1}, 4.5f * std::sqrt(2.0f), {0, -1, 0}},
  };
  // The surface facing the origin is at 10 - 1 = 9.
  Object("sphere", {0, 0, 10})->AddComponent<SphereCollider>()->radius = 1;
  auto* cap = Object("capsule", {100, 0, 10})->AddComponent<CapsuleCollider>();
  // Height counts the round caps, so the capsule reaches 1.5 above its centre. A ray coming down
  // from y = 5 therefore travels 3.5, and one from the side meets the 0.5 radius at 9.5.
  cap->height = 3;
  auto* capX = Object("capsuleX", {200, 0, 10})->AddComponent<CapsuleCollider>();
  capX->height = 3;
  // Direction 0 lays the capsule along x. Its end is at 201.5, which is 3.5 from the ray's start
  // at 205.
  capX->direction = 0;
  GameObject* scaled = Object("scaled", {300, 0, 10});
  // A unit box scaled by 4 in z is 2 deep on either side of its centre, which puts the near face
  // at 8.
  scaled->transform()->setLocalScale({2, 2, 4});
  scaled->AddComponent<BoxCollider>();
  GameObject* rotated = Object("rotated", {400, 0, 10});
  // A quarter turn about x brings the 3 m side onto z, so the near face is at 10 - 1.5 = 8.5.
  rotated->transform()->setRotation(Quaternion::Euler(90, 0, 0));
  rotated->AddComponent<BoxCollider>()->size = {1, 3, 1};
  GameObject* parent = Object("parent", {500, 0, 10});
  parent->transform()->setLocalScale({2, 2, 2});
  GameObject* child = engine.CreateGameObject("child", parent->transform());
  // The parent's scale acts on the centre offset as well as on the size: the offset of 1 becomes
  // 2, the half size becomes 1, and the face lands at 10 + 2 - 1 = 11. Scaling the size alone
  // would give 10.
  child->AddComponent<BoxCollider>()->center = {0, 0, 1};
  Mesh quad;
  quad.name = "quad";
  quad.vertices = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
  // The winding decides which side can be hit. The cross product of the first triangle's edges,
  // (0, 2, 0) x (2, 2, 0), is (0, 0, -4), so the front faces -z, towards the origin. The second
  // triangle winds the same way.
  quad.indices = {0, 1, 2, 0, 2, 3};
  Object("mesh", {600, 0, 10})->AddComponent<MeshCollider>()->sharedMesh = &quad;
  // With no vertices or indices, the mesh collider falls back to a box of boundsSize, whose near
  // face is at 10 - 1 = 9.
  Mesh boundsOnly;
  boundsOnly.name = "crate";
  boundsOnly.boundsSize = {2, 2, 2};
  Object("bounds", {700, 0, 10})->AddComponent<MeshCollider>()->sharedMesh = &boundsOnly;
  // The diagonal ray starts at y = -5, z = 5.5 and climbs equally in y and z. After 4.5 along each
  // axis it reaches y = -0.5, z = 10, the middle of the bottom face, so the normal is -y. The path
  // is 4.5 times the square root of 2.
  Box("diagonal", {800, 0, 10}, {1, 1, 1});

  engine.Step(0.02);
  for (const Case& c : cases) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(c.origin, c.direction, hit)) << c.name;
    EXPECT_NEAR(hit.distance, c.distance, 1e-4f) << c.name;
    EXPECT_NEAR(hit.normal.x, c.normal.x, 1e-4f) << c.name;
    EXPECT_NEAR(hit.normal.y, c.normal.y, 1e-4f) << c.name;
    EXPECT_NEAR(hit.normal.z, c.normal.z, 1e-4f) << c.name;
    // The diagonal row passes a direction of length greater than 1, so it is normalised here:
    // hit.distance is in world units and not in multiples of the given direction. The tolerance is
    // wider than above; near x = 800 neighbouring floats are already about 6e-5 apart.
    Vector3 expectedPoint = c.origin + c.direction.normalized() * c.distance;
    EXPECT_LT(Vector3::Distance(hit.point, expectedPoint), 1e-3f) << c.name;
  }
  // Same quad, approached from z = 20 towards its +z side.
  EXPECT_FALSE(Physics::Raycast({600, 0, 20}, {0, 0, -1})) << "mesh back faces are not hit";
}

// The ray leaves both shapes through their far sides, and that exit must not be reported either:
// the whole list is just "beyond".
TEST_F(PhysicsQueriesTest, RaysStartingInsideAColliderDoNotHitIt) {
  Box("around", {0, 0, 0}, {4, 4, 4});
  Object("ball", {0, 0, 0})->AddComponent<SphereCollider>()->radius = 0.5f;
  Box("beyond", {0, 0, 10});
  EXPECT_EQ(NamesOf(Physics::RaycastAll({0, 0, 0}, {0, 0, 1})), (Names{"beyond"}));
}

// The body sits on the parent and the collider on a child, which separates three things a hit
// reports: the collider that was struck, the body it belongs to and the transform.
TEST_F(PhysicsQueriesTest, HitsReportTheBodyAndItsTransform) {
  GameObject* car = Object("car", {0, 0, 10});
  auto* rb = car->AddComponent<Rigidbody>();
  rb->isKinematic = true;
  GameObject* door = engine.CreateGameObject("door", car->transform());
  door->transform()->setLocalPosition({0, 0, -1});
  auto* col = door->AddComponent<BoxCollider>();
  GameObject* post = Object("post", {5, 0, 10});
  post->AddComponent<BoxCollider>();
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider, col);
  EXPECT_EQ(hit.rigidbody, rb);
  // With a body involved, the transform is the body's and not the door's, although the door was
  // struck. Without one, as for the post below, it is the collider's own.
  EXPECT_EQ(hit.transform, car->transform());
  // The door's centre is at 10 - 1 = 9 in the world, so its face is at 8.5.
  EXPECT_FLOAT_EQ(hit.distance, 8.5f);
  // The same hit is used again, so the null check below also shows that the car's body does not
  // linger from the previous query.
  ASSERT_TRUE(Physics::Raycast({5, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.rigidbody, nullptr);
  EXPECT_EQ(hit.transform, post->transform());
}

TEST_F(PhysicsQueriesTest, QueriesSeeCollidersMovedFromCodeSinceTheLastStep) {
  BoxCollider* box = Box("mover", {0, 0, 5});
  engine.Step(0.02);
  RaycastHit hit;
  // No step runs between this move and the ray, so the query itself has to pick up the new place:
  // 20 - 0.5 = 19.5.
  box->transform()->setPosition({0, 0, 20});
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_FLOAT_EQ(hit.distance, 19.5f) << "synced on query";

  // With this off, queries answer from the last synced poses until SyncTransforms or a step brings
  // them up to date.
  world->setAutoSyncTransforms(false);
  box->transform()->setPosition({0, 0, 30});
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_FLOAT_EQ(hit.distance, 19.5f) << "without auto sync: the last synced place";
  Physics::SyncTransforms();
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_FLOAT_EQ(hit.distance, 29.5f);
  // Must be back on before the rows below, which move the parent and query without an explicit
  // sync.
  world->setAutoSyncTransforms(true);

  // Siblings under a moved parent all move (their ancestors are compared
  // once for all of them).
  GameObject* row = Object("row", {100, 0, 0});
  for (float x : {0.0f, 10.0f, 20.0f}) {
    GameObject* b = engine.CreateGameObject("in row", row->transform());
    b->transform()->setLocalPosition({x, 0, 5});
    b->AddComponent<BoxCollider>();
  }
  engine.Step(0.02);
  // Only the parent is written. The children's centres go from z = 5 to z = 15, so each face is at
  // 14.5.
  row->transform()->setPosition({100, 0, 10});
  for (float x : {100.0f, 110.0f, 120.0f}) {
    ASSERT_TRUE(Physics::Raycast({x, 0, 0}, {0, 0, 1}, hit)) << x;
    EXPECT_FLOAT_EQ(hit.distance, 14.5f) << x;
  }

  // A collider added since the step is there too, and a moving body is
  // found where the step left it.
  Box("new", {0, 0, 3});
  // The new box's face at 2.5 lies in front of "mover", which now stands at z = 30, so finding
  // "new" proves it joined without a step.
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider->gameObject()->name(), "new");
  GameObject* ball = Object("ball", {50, 10, 0});
  ball->AddComponent<SphereCollider>();
  ball->AddComponent<Rigidbody>();
  // Half a second of simulated time for the body to move in.
  for (int i = 0; i < 25; ++i) engine.Step(0.02);
  ASSERT_TRUE(Physics::Raycast({50, -10, 0}, {0, 1, 0}, hit));
  // Measured against the ball's own transform and not a fixed number, so the check does not depend
  // on how the fall is integrated. The ray starts at y = -10 and meets the underside, 0.5 below
  // the centre.
  EXPECT_NEAR(hit.distance, ball->transform()->position().y + 10 - 0.5f, 1e-4f);
}

// A sync after moves visits what lies below the moved transforms: a
// collider two levels under a moved object with no collider of its own, and
// moves whose transform is destroyed before the query.
TEST_F(PhysicsQueriesTest, QueriesFollowMovesBelowMovedAncestorsAndSkipDestroyedOnes) {
  GameObject* top = Object("top", {0, 0, 0});
  GameObject* middle = engine.CreateGameObject("middle", top->transform());
  GameObject* leaf = engine.CreateGameObject("leaf", middle->transform());
  leaf->transform()->setLocalPosition({0, 0, 5});
  leaf->AddComponent<BoxCollider>();
  BoxCollider* other = Box("other", {50, 0, 5});
  GameObject* doomed = Box("doomed", {80, 0, 5})->gameObject();
  engine.Step(0.02);

  RaycastHit hit;
  top->transform()->setPosition({0, 0, 10});
  doomed->transform()->setPosition({80, 0, 20});
  other->transform()->setPosition({50, 0, 25});
  // Destroyed after its move but before any query, so the move is still waiting for a sync when
  // its transform goes away. The order of these lines is what sets up the case.
  engine.DestroyImmediate(doomed);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  // The leaf's centre is at 10 + 5 = 15, carried there by an ancestor that has no collider.
  EXPECT_FLOAT_EQ(hit.distance, 14.5f) << "moved with its grandparent";
  ASSERT_TRUE(Physics::Raycast({50, 0, 0}, {0, 0, 1}, hit));
  EXPECT_FLOAT_EQ(hit.distance, 24.5f);
  // Found neither at its old place, z = 5, nor at the one it was moved to, z = 20.
  EXPECT_FALSE(Physics::Raycast({80, 0, 0}, {0, 0, 1}, hit)) << "destroyed";

  // Moved again after a query: the next query sees the new place.
  middle->transform()->setLocalRotation(Quaternion::Euler(0, 90, 0));
  // The middle object stands at z = 10, and a quarter turn about y swings the leaf's +z offset
  // onto +x, to (5, 0, 10). The ray coming from x = 20 meets the face at 5.5 after 14.5.
  ASSERT_TRUE(Physics::Raycast({20, 0, 10}, {-1, 0, 0}, hit));
  EXPECT_NEAR(hit.distance, 14.5f, 1e-4f) << "turned a quarter about the middle object";
}

// A long ray is walked stretch by stretch: a collider whose box reaches into
// an early stretch but which is hit further on must not win over a nearer
// one in a later stretch; far hits are found however long the ray.
TEST_F(PhysicsQueriesTest, LongRaysFindTheNearestHitWhateverTheStretch) {
  // Turned by 45 degrees, its bounds reach from about z = 15.5 to 44.5, but along x = 0 the slab
  // itself begins at 30 - 0.5 / cos 45°, about 29.3. So its bounds start before the "near" face at
  // 24.5 while its real hit comes after it.
  BoxCollider* slant = Box("slant", {0, 0, 30}, {1, 1, 40});
  slant->transform()->setRotation(Quaternion::Euler(0, 45, 0));
  Box("near", {0, 0, 25});
  Box("far", {50, 0, 500});
  engine.Step(0.02);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100));
  EXPECT_EQ(hit.collider->gameObject()->name(), "near");
  EXPECT_FLOAT_EQ(hit.distance, 24.5f);
  // The swept sphere has the same trap: it touches "near" at 24.25 and would touch the slant at
  // about 28.9.
  ASSERT_TRUE(Physics::SphereCast({0, 0, 0}, 0.25f, {0, 0, 1}, hit, 100));
  EXPECT_EQ(hit.collider->gameObject()->name(), "near");
  ASSERT_TRUE(Physics::Raycast({50, 0, 0}, {0, 0, 1}, hit));
  EXPECT_FLOAT_EQ(hit.distance, 499.5f);
  // The same ray with a reach of 400 stops about 100 m short of the face at 499.5.
  EXPECT_FALSE(Physics::Raycast({50, 0, 0}, {0, 0, 1}, hit, 400));
}

TEST_F(PhysicsQueriesTest, RaycastFirstAcceptedAnswersAsAWalkThroughRaycastAll) {
  // Near hits, two at the same distance (creation order breaks the tie), one
  // across the first stretches of the walk, and one beyond the ray's reach.
  Box("a", {0, 0, 2});
  // Both ties have their near face at 9.5 and differ only in width, which a ray through the middle
  // does not notice.
  Box("tie1", {0, 0, 10}, {4, 1, 1});
  Box("tie2", {0, 0, 10}, {2, 1, 1});
  Box("masked", {0, 0, 20}, {1, 1, 1}, 8);
  Box("b", {0, 0, 90});
  Box("beyond", {0, 0, 400});
  engine.Step(0.02);
  struct Case {
    const char* name;
    Names refused;
    const char* expected;  // null: no hit
  };
  const Case cases[] = {
      {"everything taken", {}, "a"},
      {"first refused", {"a"}, "tie1"},
      {"tie: the earlier collider refused", {"a", "tie1"}, "tie2"},
      {"far hit behind refused near ones", {"a", "tie1", "tie2"}, "b"},
      {"all refused within reach", {"a", "tie1", "tie2", "b"}, nullptr},
  };
  // Every layer but 8, so "masked" is out before the filter has a say.
  const int mask = Physics::AllLayers & ~(1 << 8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes any hit whose name is not on the row's refused list. The same function serves the walk
    // and the call under test, so the two can differ only in how they visit the hits.
    auto accept = [&](const RaycastHit& h) {
      const std::string& n = h.collider->gameObject()->name();
      return std::find(c.refused.begin(), c.refused.end(), n) == c.refused.end();
    };
    const RaycastHit* walked = nullptr;
    auto all = Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 200, mask);
    // The reference answer: the first accepted entry of the sorted list. The pointer leads into
    // `all`, which therefore has to stay alive and unchanged until the checks below.
    for (const RaycastHit& h : all)
      if (!walked && accept(h)) walked = &h;
    RaycastHit hit;
    bool found = Physics::RaycastFirstAccepted({0, 0, 0}, {0, 0, 1}, hit, 200, mask, accept);
    ASSERT_EQ(found, c.expected != nullptr);
    // Besides comparing the two answers, this guarantees that walked is not null when it is
    // dereferenced further down.
    ASSERT_EQ(found, walked != nullptr);
    if (!found) continue;
    EXPECT_EQ(hit.collider->gameObject()->name(), c.expected);
    EXPECT_EQ(hit.collider, walked->collider);
    // Compared exactly and not within a tolerance: both calls must arrive at the same numbers for
    // the same collider.
    EXPECT_EQ(hit.distance, walked->distance);
    EXPECT_EQ(hit.point, walked->point);
  }
}

TEST_F(PhysicsQueriesTest, SphereCastSkipsWhatItStartsInAndHitsRoundedEdges) {
  // Its face is at z = 0.3, inside the 0.5 radius of the starting sphere, so it overlaps at the
  // start and is passed over.
  Box("touching at start", {0, 0, 0.8f});
  Box("wall", {0, 0, 5});
  RaycastHit hit;
  ASSERT_TRUE(Physics::SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider->gameObject()->name(), "wall");
  // The distance is how far the sphere's centre travels: the wall's face at 4.5 less the radius.
  // The point, in contrast, lies on the face itself.
  EXPECT_NEAR(hit.distance, 4, 1e-4f);
  EXPECT_LT(Vector3::Distance(hit.point, {0, 0, 4.5f}), 1e-4f);
  EXPECT_LT(Vector3::Distance(hit.normal, {0, 0, -1}), 1e-4f);

  struct Case {
    const char* name;
    Vector3 origin;
    bool hits;
    float distance;
    Vector3 normal;
  };
  // The block spans x from 19.5 to 20.5. From 21.2 the centre passes 0.7 from the edge, more than
  // the radius. From 20.9 it passes 0.4 from it, so contact comes when the centre is still 0.3
  // short of the face (0.4, 0.3, 0.5 form a right triangle): 4.5 - 0.3 = 4.2. The normal runs from
  // the edge to the centre, (0.4, 0, -0.3) / 0.5.
  const Case cases[] = {
      {"passes beside the edge", {21.2f, 0, 0}, false, 0, {}},
      {"clips the edge", {20.9f, 0, 0}, true, 4.2f, {0.8f, 0, -0.6f}},
      {"square on", {20, 0, 0}, true, 4, {0, 0, -1}},
  };
  Box("block", {20, 0, 5});
  for (const Case& c : cases) {
    bool any = Physics::SphereCast(c.origin, 0.5f, {0, 0, 1}, hit, 20);
    ASSERT_EQ(any, c.hits) << c.name;
    if (!any) continue;
    EXPECT_NEAR(hit.distance, c.distance, 1e-4f) << c.name;
    EXPECT_LT(Vector3::Distance(hit.normal, c.normal), 1e-4f) << c.name;
  }
  auto sphere = Object("sphere", {40, 0, 5})->AddComponent<SphereCollider>();
  ASSERT_TRUE(Physics::SphereCast({40, 0, 0}, 0.5f, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider, sphere);
  // Two radii of 0.5 come off the centre distance of 5.
  EXPECT_NEAR(hit.distance, 4, 1e-4f);
  EXPECT_EQ(NamesOf(Physics::SphereCastAll({40, 0, -10}, 0.5f, {0, 0, 1}, 100)), (Names{"sphere"}));
}

// The shapes are set just inside or just outside a sphere of radius 1 about the origin: the box
// face at x = 0.9 and the capsule's tip at z = -0.9 count, and the lone sphere, whose lowest point
// is y = 1.2, does not.
TEST_F(PhysicsQueriesTest, OverlapSphereFindsTouchingAndInsideColliders) {
  Box("box face inside", {1.4f, 0, 0});
  Object("sphere just apart", {0, 2.2f, 0})->AddComponent<SphereCollider>()->radius = 1;
  auto* cap = Object("capsule touching", {0, 0, -2.4f})->AddComponent<CapsuleCollider>();
  cap->direction = 2;
  cap->height = 3;  // its near cap centre at z = -1.4, radius 0.5
  Box("trigger inside", {0, 0, 0}, {0.2f, 0.2f, 0.2f}, 0, true);
  Box("other layer", {0, -1, 0}, {1, 1, 1}, 5);
  Box("far", {0, 0, 10});
  using Q = QueryTriggerInteraction;
  auto names = [](std::vector<Collider*> cs) {
    Names out;
    for (Collider* c : cs) out.push_back(c->gameObject()->name());
    return out;
  };
  EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 0}, 1)),
            (Names{"box face inside", "capsule touching", "trigger inside", "other layer"}))
      << "every layer by default, in creation order";
  // Two filters at once: the mask drops layer 5 and Ignore drops the trigger.
  EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 0}, 1, ~(1 << 5), Q::Ignore)),
            (Names{"box face inside", "capsule touching"}));
  // The query sphere lies wholly within the 0.2 m box and touches none of its faces, so overlap
  // means shared volume and not crossing a surface.
  EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 0}, 0.05f)), (Names{"trigger inside"}));
  EXPECT_TRUE(Physics::CheckSphere({0, 0, 10}, 0.1f));
  EXPECT_FALSE(Physics::CheckSphere({0, 0, 20}, 0.1f));
}

TEST_F(PhysicsQueriesTest, LinecastStopsAtItsEnd) {
  Box("wall", {0, 0, 5});
  RaycastHit hit;
  // The line ends 0.5 m before the wall's face. The next one goes past the face and reports the
  // distance from its start.
  EXPECT_FALSE(Physics::Linecast({0, 0, 0}, {0, 0, 4}));
  ASSERT_TRUE(Physics::Linecast({0, 0, 0}, {0, 0, 6}, hit));
  EXPECT_FLOAT_EQ(hit.distance, 4.5f);
  EXPECT_FALSE(Physics::Linecast({0, 0, 0}, {0, 0, 0})) << "start == end";
}

TEST_F(PhysicsQueriesTest, DegenerateQueriesGiveNoHitAndBadNumbersAreLogged) {
  Box("wall", {0, 0, 5});
  const float nan = std::nanf("");
  RaycastHit hit;
  // Drops whatever the setup logged, so the silence and the count of three below concern the
  // queries alone.
  logLines.clear();
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}, hit)) << "zero direction";
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 0)) << "zero distance";
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, -3)) << "negative distance";
  // The centre lies inside the wall, so a negative radius treated as a point or as its absolute
  // value would find something.
  EXPECT_TRUE(Physics::OverlapSphere({0, 0, 5}, -1).empty()) << "negative radius";
  EXPECT_TRUE(logLines.empty()) << "degenerate but valid: silent";
  EXPECT_FALSE(Physics::Raycast({nan, 0, 0}, {0, 0, 1}, hit));
  EXPECT_FALSE(Physics::SphereCast({0, 0, 0}, nan, {0, 0, 1}, hit));
  EXPECT_TRUE(Physics::OverlapSphere({0, nan, 0}, 1).empty());
  // One line for each of the three queries with a NaN, whichever argument carried it.
  EXPECT_EQ(logLines.size(), 3u);
}

// Bounds and closest points are asked for without a step having run, so they must follow the
// transform as it stands.
TEST_F(PhysicsQueriesTest, ColliderBoundsAndClosestPoint) {
  GameObject* o = Object("crate", {10, 0, 0});
  o->transform()->setRotation(Quaternion::Euler(0, 90, 0));
  auto* box = o->AddComponent<BoxCollider>();
  box->size = {4, 2, 2};
  Bounds b = box->bounds();
  EXPECT_LT(Vector3::Distance(b.center, {10, 0, 0}), 1e-5f);
  EXPECT_LT(Vector3::Distance(b.extents, {1, 1, 2}), 1e-5f) << "the long side turned onto z";
  // The point is straight out along z, where the turned box ends at half its 4 m side.
  EXPECT_LT(Vector3::Distance(box->ClosestPoint({10, 0, 10}), {10, 0, 2}), 1e-5f);
  EXPECT_EQ(box->ClosestPoint({10, 0.5f, 0}), (Vector3{10, 0.5f, 0})) << "inside: the point itself";
  auto* cap = Object("pill", {0, 0, 0})->AddComponent<CapsuleCollider>();
  // An untouched capsule is 2 m high along y with radius 0.5, which gives y = 1 at the top and x =
  // 0.5 at the side.
  EXPECT_LT(Vector3::Distance(cap->ClosestPoint({0, 10, 0}), {0, 1, 0}), 1e-5f);
  EXPECT_LT(Vector3::Distance(cap->ClosestPoint({3, 0, 0}), {0.5f, 0, 0}), 1e-5f);
}

}  // namespace
}  // namespace cm::test
