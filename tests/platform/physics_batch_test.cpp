// Rays cast in a batch against the same rays cast one by one, and fixed
// steps that carry over only what changed among many still colliders.
#include <cmath>
#include <cstring>

#include "physics_test_support.h"

namespace cm::test {
namespace {

class PhysicsBatchTest : public PhysicsSceneTest {};

bool SameBits(const Vector3& a, const Vector3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

RayQuery Ray(Vector3 origin, Vector3 direction, float maxDistance) {
  RayQuery q;
  q.origin = origin;
  q.direction = direction;
  q.maxDistance = maxDistance;
  return q;
}

TEST_F(PhysicsBatchTest, ABatchAnswersEveryRayAsRaycastAloneDoes) {
  Box("ground", {0, -0.5f, 0}, {40, 1, 40});
  Box("low wall", {0, 0.5f, 3}, {4, 1, 0.2f}, 2);  // out of the default mask
  Box("zone", {0, 0.5f, -3}, {2, 1, 2}, 0, true);
  Box("twin a", {5, 0.25f, 0}, {1, 0.5f, 1});  // the same top as twin b: the older wins
  Box("twin b", {5.5f, 0.25f, 0}, {1, 0.5f, 1});
  Object("ball", {-4, 0.5f, 0})->AddComponent<SphereCollider>();
  auto* pill = Object("pill", {-4, 0.5f, 4})->AddComponent<CapsuleCollider>();
  pill->direction = 0;
  pill->radius = 0.3f;
  GameObject* car = Object("car", {8, 0, 8});
  car->AddComponent<Rigidbody>()->isKinematic = true;
  car->AddComponent<BoxCollider>()->center = {0, 1, 0};
  auto* sensor = Object("sensor", {8, 1, 11}, 0, car->transform())->AddComponent<BoxCollider>();
  sensor->isTrigger = true;
  engine.Step(0.02);

  const Vector3 down{0, -1, 0};
  const float inf = Mathf::Infinity;
  const std::vector<RayQuery> rays = {
      Ray({0, 2, 0}, down, 3),                // the ground
      Ray({0, 2, 3}, down, 3),                // the wall on layer 2, then the ground
      Ray({0, 2, -3}, down, 3),               // the trigger zone over the ground
      Ray({5.25f, 2, 0}, down, 3),            // on the seam of the twins
      Ray({-4, 2, 0}, {0.1f, -1, 0}, 3),      // the ball, slanted
      Ray({-4.2f, 2, 4}, down, 3),            // the capsule
      Ray({8.2f, 1, 8}, down, 2),             // from inside the car: the ground below it
      Ray({8.5f, 3, 11}, down, 3),            // the car's sensor over the ground
      Ray({8.5f, 3, 8}, down, 3),             // the car's top
      Ray({0, 2, 0}, down, 2),                // ends exactly on the ground
      Ray({0, 2, 0}, down, 1.5f),             // ends short of it
      Ray({0, 2, 0}, {0, -3, 0}, 3),          // a direction that is not unit length
      Ray({30, 2, 30}, down, 3),              // off the ground
      Ray({0, 2, 0}, {0, 0, 0}, 3),           // no direction
      Ray({0, 2, 0}, down, 0),                // no length
      Ray({0, 30, 0}, down, 40),              // long: cast on its own
      Ray({-15, 0.5f, -10}, {1, 0, 1}, inf),  // infinite
  };
  struct Mode {
    int mask;
    QueryTriggerInteraction triggers;
  };
  const Mode modes[] = {{Physics::DefaultRaycastLayers, QueryTriggerInteraction::UseGlobal},
                        {Physics::AllLayers, QueryTriggerInteraction::Collide},
                        {Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore}};
  for (int round = 0; round < 2; ++round) {
    if (round == 1) car->transform()->setPosition({-4, 0, 0.5f});  // onto the ball, from code
    for (const Mode& m : modes) {
      std::vector<RayQuery> batch = rays;
      int hits = Physics::RaycastBatch(batch, m.mask, m.triggers);
      int expectedHits = 0;
      for (size_t i = 0; i < rays.size(); ++i) {
        const RayQuery& q = rays[i];
        RaycastHit alone;
        bool found =
            Physics::Raycast(q.origin, q.direction, alone, q.maxDistance, m.mask, m.triggers);
        expectedHits += found ? 1 : 0;
        const RaycastHit& got = batch[i].hit;
        std::string what = "round " + std::to_string(round) + ", ray " + std::to_string(i) +
                           ", mask " + std::to_string(m.mask);
        ASSERT_EQ(batch[i].found, found) << what;
        if (!found) continue;
        EXPECT_EQ(got.collider, alone.collider) << what;
        EXPECT_EQ(got.rigidbody, alone.rigidbody) << what;
        EXPECT_EQ(got.transform, alone.transform) << what;
        EXPECT_EQ(std::memcmp(&got.distance, &alone.distance, sizeof got.distance), 0) << what;
        EXPECT_TRUE(SameBits(got.point, alone.point)) << what;
        EXPECT_TRUE(SameBits(got.normal, alone.normal)) << what;
      }
      EXPECT_EQ(hits, expectedHits);
    }
  }
  // The fixture means something: the seam goes to the older twin, the car
  // is hit through its body.
  std::vector<RayQuery> probe = {rays[3], rays[8]};
  car->transform()->setPosition({8, 0, 8});
  Physics::RaycastBatch(probe);
  ASSERT_TRUE(probe[0].found && probe[1].found);
  EXPECT_EQ(probe[0].hit.collider->gameObject()->name(), "twin a");
  EXPECT_EQ(probe[1].hit.rigidbody, car->GetComponent<Rigidbody>());
}

TEST_F(PhysicsBatchTest, BadRaysInABatchAreLoggedAsRaycastLogsThem) {
  Box("ground", {0, -0.5f, 0}, {10, 1, 10});
  engine.Step(0.02);
  const float nan = std::nanf("");
  std::vector<RayQuery> batch = {Ray({0, 1, 0}, {0, -1, 0}, 2), Ray({nan, 1, 0}, {0, -1, 0}, 2)};
  logLines.clear();
  EXPECT_EQ(Physics::RaycastBatch(batch), 1);
  EXPECT_TRUE(batch[0].found);
  EXPECT_FALSE(batch[1].found);
  EXPECT_EQ(logLines.size(), 1u);
}

// A fixed step among many colliders that stay still: a field change, a
// move from code of a body, of a body's child and of a parent, and a new
// scale each reach the world, whoever else stands still.
TEST_F(PhysicsBatchTest, AStepCarriesOverWhatChangedAmongStillColliders) {
  Box("ground", {0, -0.5f, 0}, {200, 1, 200});
  for (int i = 0; i < 60; ++i) Box("still", {float(i % 10) * 6 - 60, 1, float(i / 10) * 6 - 60});
  BoxCollider* grown = Box("grown", {20, 0.5f, 0});
  BoxCollider* opened = Box("opened", {24, 0.5f, 0});
  auto* ball = Object("ball", {28, 0.5f, 0})->AddComponent<SphereCollider>();
  auto* post = Object("post", {32, 1, 0})->AddComponent<CapsuleCollider>();
  GameObject* group = Object("group", {0, 0, 30});
  Object("member", {0, 0.5f, 30}, 0, group->transform())->AddComponent<SphereCollider>();
  GameObject* car = Object("car", {0, 0, -30});
  car->AddComponent<Rigidbody>()->isKinematic = true;
  car->AddComponent<BoxCollider>()->center = {0, 0.5f, 0};
  auto* roof = Object("roof", {0, 2, -30}, 0, car->transform())->AddComponent<BoxCollider>();
  roof->size = {1, 0.2f, 1};
  engine.Step(0.02);

  auto topAt = [&](Vector3 xz) {
    RaycastHit hit;
    Vector3 from{xz.x, 10, xz.z};
    bool found = Physics::Raycast(from, {0, -1, 0}, hit, 20, Physics::DefaultRaycastLayers,
                                  QueryTriggerInteraction::Ignore);
    return found ? hit.point.y : -1.0f;
  };
  grown->size = {1, 3, 1};
  opened->isTrigger = true;
  ball->radius = 1;
  post->height = 3;
  EXPECT_FLOAT_EQ(topAt({20, 0, 0}), 1) << "fields take effect at the next step";
  EXPECT_FLOAT_EQ(topAt({24, 0, 0}), 1);
  engine.Step(0.02);
  EXPECT_FLOAT_EQ(topAt({20, 0, 0}), 2);
  EXPECT_FLOAT_EQ(topAt({24, 0, 0}), 0) << "a trigger now: the ray goes through to the ground";
  EXPECT_NEAR(topAt({28, 0, 0}), 1.5f, 1e-5f);
  EXPECT_NEAR(topAt({32, 0, 0}), 2.5f, 1e-5f);
  post->height = 1;  // one more change, and one written back to the value it has
  ball->radius = float(ball->radius);
  engine.Step(0.02);
  EXPECT_NEAR(topAt({32, 0, 0}), 1.5f, 1e-5f) << "a sphere: height below twice the radius";
  EXPECT_NEAR(topAt({28, 0, 0}), 1.5f, 1e-5f);

  group->transform()->setPosition({10, 0, 30});  // the member moves with its parent
  car->transform()->setPosition({0, 0, -40});    // the body, its own box and its roof
  roof->transform()->setLocalPosition({3, 2, 0});
  engine.Step(0.02);
  EXPECT_FLOAT_EQ(topAt({0, 0, 30}), 0);
  EXPECT_FLOAT_EQ(topAt({10, 0, 30}), 1);
  EXPECT_FLOAT_EQ(topAt({0, 0, -30}), 0);
  EXPECT_NEAR(topAt({0, 0, -40}), 1, 1e-5f);
  EXPECT_NEAR(topAt({3, 0, -40}), 2.1f, 1e-5f);

  car->transform()->setLocalScale({2, 2, 2});
  engine.Step(0.02);
  EXPECT_NEAR(topAt({0, 0, -40}), 2, 1e-5f) << "the body's own box scaled with it";
}

// A body's solid colliders are each found once by every kind of query,
// while the body gains and loses colliders and moves.
TEST_F(PhysicsBatchTest, QueriesFindEachSolidOfABodyOnceAsItsCollidersComeAndGo) {
  GameObject* cart = Object("cart", {0, 0, 0});
  auto* rb = cart->AddComponent<Rigidbody>();
  rb->isKinematic = true;
  cart->AddComponent<BoxCollider>()->center = {0, 0.5f, 0};
  GameObject* crate = Object("crate", {0, 0, 3}, 0, cart->transform());
  auto* crateBox = crate->AddComponent<BoxCollider>();
  crateBox->center = {0, 0.5f, 0};
  crate->SetActive(false);
  engine.Step(0.02);

  auto namesAlong = [&] {
    std::vector<std::string> out;
    for (const RaycastHit& h : Physics::RaycastAll({0, 0.5f, -5}, {0, 0, 1}, 20))
      out.push_back(h.collider->gameObject()->name());
    return out;
  };
  auto overlapping = [&] { return Physics::OverlapSphere({0, 0.5f, 1.5f}, 2).size(); };
  using Names = std::vector<std::string>;
  EXPECT_EQ(namesAlong(), (Names{"cart"}));
  EXPECT_EQ(overlapping(), 1u);

  crate->SetActive(true);  // two solids now
  engine.Step(0.02);
  EXPECT_EQ(namesAlong(), (Names{"cart", "crate"}));
  EXPECT_EQ(overlapping(), 2u);

  cart->GetComponent<BoxCollider>()->setEnabled(false);  // the crate alone again
  cart->transform()->setPosition({0, 0, 2});
  EXPECT_EQ(namesAlong(), (Names{"crate"}));
  engine.Step(0.02);
  EXPECT_EQ(namesAlong(), (Names{"crate"}));
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0.5f, -5}, {0, 0, 1}, hit, 20));
  EXPECT_FLOAT_EQ(hit.distance, 9.5f) << "the crate moved with its body";
  EXPECT_EQ(hit.rigidbody, rb);
  EXPECT_EQ(overlapping(), 0u);
}

}  // namespace
}  // namespace cm::test
