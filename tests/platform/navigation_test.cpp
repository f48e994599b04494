// Navigation: baking sources into a mesh, mesh queries, and agents walking,
// stopping, avoiding each other and refusing requests off the mesh.
#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "engine_test_support.h"
#include "platform/navigation.h"

namespace cm::test {
namespace {

float Flat(const Vector3& a, const Vector3& b) {
  float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

// A scene built in code: a 40 x 40 m floor with its top at y = 0, plus
// whatever a test adds.
class NavTest : public EngineTest {
 protected:
  NavTest() {
    nav = engine.AddModule(std::make_unique<NavigationSystem>(engine));
    nav->SetSettings(NavigationSettings{});
  }

  NavMeshSource* Box(const std::string& name, Vector3 center, Vector3 size, bool walkable = true) {
    GameObject* o = engine.CreateGameObject(name);
    o->transform()->setPosition(center);
    auto* s = o->AddComponent<NavMeshSource>();
    s->size = size;
    s->walkable = walkable;
    return s;
  }
  NavMeshSource* Floor() { return Box("Floor", {0, -0.5f, 0}, {40, 1, 40}); }
  // A wall across the whole floor at x = 0: the two halves do not connect.
  NavMeshSource* Wall() { return Box("Wall", {0, 1.5f, 0}, {1, 3, 40}); }
  // Walkable island 15 m off the floor's +x edge.
  NavMeshSource* Island() { return Box("Island", {40, -0.5f, 0}, {10, 1, 10}); }

  NavMeshAgent* Agent(const std::string& name, Vector3 at,
                      const std::function<void(NavMeshAgent*)>& setup = {}) {
    GameObject* o = engine.CreateGameObject(name);
    o->transform()->setPosition(at);
    // Fields are set while the object is switched off, as a scene load does.
    o->SetActive(false);
    auto* a = o->AddComponent<NavMeshAgent>();
    if (setup) setup(a);
    o->SetActive(true);
    return a;
  }

  // Steps until `done` holds; returns the frames it took (or -1).
  int RunUntil(const std::function<bool()>& done, int maxFrames = 2000) {
    for (int i = 1; i <= maxFrames; ++i) {
      Frames(1);
      if (done()) return i;
    }
    return -1;
  }
  bool Arrived(NavMeshAgent* a) {
    return !a->pathPending() && a->hasPath() &&
           a->remainingDistance() <= a->stoppingDistance + 0.01f &&
           a->velocity().magnitude() < 1e-3f;
  }

  NavigationSystem* nav = nullptr;
};

// Names parameterised cases after their row.
struct {
  template <typename T>
  std::string operator()(const ::testing::TestParamInfo<T>& row) const {
    return row.param.name;
  }
} CaseName;

constexpr const char* kRefused =
    "\"SetDestination\" can only be called on an active agent that has been placed on a NavMesh.";

// ---------------------------------------------------------------------------
// Walking and stopping

struct StopCase {
  const char* name;
  float stoppingDistance;
  bool autoBraking;
  float maxSpeedNearEnd;  // speed when first within 0.3 m of the stopping point
  float minSpeedNearEnd;
};

class StopTest : public NavTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopTest, ReachesTheTargetAndStopsWithinStoppingDistance) {
  const StopCase& c = GetParam();
  Floor();
  NavMeshAgent* a = Agent("Walker", {-10, 0, 0}, [&](NavMeshAgent* ag) {
    ag->stoppingDistance = c.stoppingDistance;
    ag->autoBraking = c.autoBraking;
  });
  const Vector3 target{10, 0, 5};
  ASSERT_TRUE(a->isOnNavMesh());
  ASSERT_TRUE(a->SetDestination(target));
  float speedNearEnd = -1;
  int frames = RunUntil([&] {
    float left = a->remainingDistance() - c.stoppingDistance;
    if (speedNearEnd < 0 && !a->pathPending() && left < 0.3f)
      speedNearEnd = a->velocity().magnitude();
    return Arrived(a);
  });
  ASSERT_GT(frames, 0) << "never stopped";
  const float d = Flat(a->transform()->position(), target);
  EXPECT_LE(d, c.stoppingDistance + 0.02f);
  EXPECT_GE(d, c.stoppingDistance - 0.1f) << "stopped needlessly short of the stopping point";
  EXPECT_NEAR(a->transform()->position().y, 0, 0.25f);
  EXPECT_LE(speedNearEnd, c.maxSpeedNearEnd);
  EXPECT_GE(speedNearEnd, c.minSpeedNearEnd);
  // It stays put, keeping its path, once there.
  Vector3 stoppedAt = a->transform()->position();
  Frames(30);
  EXPECT_EQ(a->transform()->position(), stoppedAt);
  EXPECT_TRUE(a->hasPath());
  EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathComplete);
}

INSTANTIATE_TEST_SUITE_P(Cases, StopTest,
                         ::testing::Values(
                             // Braking: already slow just before the end (about 2.1 m/s at 0.3 m).
                             StopCase{"BrakesToTheTarget", 0, true, 2.5f, 0.5f},
                             StopCase{"BrakesToTheStoppingDistance", 2, true, 2.5f, 0.5f},
                             // No braking: full speed up to the stopping point, then a dead stop.
                             StopCase{"FullSpeedToTheTarget", 0, false, 3.501f, 3.4f},
                             StopCase{"FullSpeedToTheStoppingDistance", 1.5f, false, 3.501f, 3.4f}),
                         CaseName);

TEST_F(NavTest, SpeedAndAccelerationLimitTheMovement) {
  Floor();
  NavMeshAgent* a = Agent("Walker", {-15, 0, 0}, [](NavMeshAgent* ag) {
    ag->speed = 2;
    ag->acceleration = 4;
  });
  a->SetDestination({15, 0, 0});
  Frames(1);  // answered at frame 1's pre-update step, first step taken
  float previous = a->velocity().magnitude();
  EXPECT_NEAR(previous, 4.0f / 60.0f, 1e-4f) << "one step of acceleration";
  float fastest = 0;
  for (int i = 0; i < 120; ++i) {
    Frames(1);
    float v = a->velocity().magnitude();
    EXPECT_LE(v - previous, 4.0f / 60.0f + 1e-4f);
    previous = v;
    fastest = std::max(fastest, v);
  }
  EXPECT_NEAR(fastest, 2.0f, 1e-3f);
}

TEST_F(NavTest, TransformTurnsTowardTheVelocityAtAngularSpeed) {
  Floor();
  // Facing +z, walking toward +x: a 90 degree turn at 120 deg/s.
  NavMeshAgent* a = Agent("Walker", {-10, 0, 0});
  a->SetDestination({10, 0, 0});
  Frames(1);
  float angle = Vector3::Angle(a->transform()->forward(), Vector3::right());
  EXPECT_NEAR(angle, 88.0f, 0.05f);
  Frames(10);
  EXPECT_NEAR(Vector3::Angle(a->transform()->forward(), Vector3::right()), 68.0f, 0.05f);
  Frames(60);
  EXPECT_LT(Vector3::Angle(a->transform()->forward(), Vector3::right()), 0.5f);

  // Turned away by other code while walking straight: it turns back.
  a->transform()->setRotation(Quaternion::Euler(0, 0, 0));  // facing +z again
  Frames(11);
  EXPECT_NEAR(Vector3::Angle(a->transform()->forward(), Vector3::right()), 68.0f, 0.05f);

  // Without updateRotation the transform keeps its heading.
  NavMeshAgent* b =
      Agent("Fixed", {-10, 0, 10}, [](NavMeshAgent* ag) { ag->updateRotation = false; });
  b->SetDestination({10, 0, 10});
  Frames(30);
  EXPECT_GT(b->velocity().magnitude(), 1.0f);
  EXPECT_EQ(b->transform()->rotation(), Quaternion::identity());
}

TEST_F(NavTest, BaseOffsetRaisesTheTransformAboveTheMesh) {
  Floor();
  NavMeshAgent* a = Agent("Tall", {0, 3, 0}, [](NavMeshAgent* ag) { ag->baseOffset = 1; });
  ASSERT_TRUE(a->isOnNavMesh());
  EXPECT_NEAR(a->transform()->position().y, 1.0f, 0.25f);
  EXPECT_EQ(a->transform()->position(), a->nextPosition());
}

TEST_F(NavTest, IsStoppedHaltsAndKeepsThePathResumingContinues) {
  Floor();
  NavMeshAgent* a = Agent("Walker", {-15, 0, 0});
  const Vector3 target{15, 0, 0};
  a->SetDestination(target);
  Frames(60);
  ASSERT_GT(a->velocity().magnitude(), 3.0f);
  a->setIsStopped(true);
  Frames(60);  // braking from 3.5 m/s at 8 m/s^2 takes under 0.5 s
  const Vector3 heldAt = a->transform()->position();
  const float heldRemaining = a->remainingDistance();
  Frames(30);
  EXPECT_EQ(a->transform()->position(), heldAt);
  EXPECT_EQ(a->velocity(), Vector3::zero());
  EXPECT_EQ(a->desiredVelocity(), Vector3::zero());
  EXPECT_TRUE(a->hasPath());
  EXPECT_TRUE(a->isStopped());
  EXPECT_FLOAT_EQ(a->remainingDistance(), heldRemaining);
  EXPECT_GT(heldRemaining, 5.0f);

  // A new destination while stopped is planned but not walked.
  a->SetDestination(target + Vector3{0, 0, 2});
  Frames(30);
  EXPECT_TRUE(a->isStopped());
  EXPECT_EQ(a->transform()->position(), heldAt);

  a->setIsStopped(false);
  ASSERT_GT(RunUntil([&] { return Arrived(a); }), 0);
  EXPECT_LE(Flat(a->transform()->position(), target + Vector3{0, 0, 2}), 0.02f);
}

TEST_F(NavTest, PathIsPendingUntilTheNextFrame) {
  Floor();
  NavMeshAgent* a = Agent("Walker", {0, 0, 0});
  Frames(1);
  ASSERT_TRUE(a->SetDestination({5, 0, 0}));
  EXPECT_TRUE(a->pathPending());
  EXPECT_FALSE(a->hasPath());
  EXPECT_EQ(a->remainingDistance(), Mathf::Infinity);
  EXPECT_EQ(a->destination(), (Vector3{5, 0, 0}));
  Frames(1);
  EXPECT_FALSE(a->pathPending());
  EXPECT_TRUE(a->hasPath());
  // Answered at the start of the frame and walked in the same frame.
  EXPECT_NEAR(a->remainingDistance(), 5.0f - 8.0f / 3600.0f, 0.01f);
  auto corners = a->pathCorners();
  ASSERT_EQ(corners.size(), 2u);
  EXPECT_NEAR(corners.back().x, 5.0f, 1e-3f);
}

// A waiting request goes with its agent: switched off, reset or destroyed
// before the answer, the agent gets no path, and the others still do.
TEST_F(NavTest, ARequestGoesWithItsAgent) {
  Floor();
  NavMeshAgent* off = Agent("Off", {0, 0, 0});
  NavMeshAgent* reset = Agent("Reset", {0, 0, 2});
  NavMeshAgent* gone = Agent("Gone", {0, 0, 4});
  NavMeshAgent* kept = Agent("Kept", {0, 0, 6});
  Frames(1);
  for (NavMeshAgent* a : {off, reset, gone, kept})
    ASSERT_TRUE(a->SetDestination({5, 0, a->transform()->position().z}));
  ASSERT_TRUE(kept->SetDestination({5, 0, 6}));  // asked twice, answered once
  off->setEnabled(false);
  reset->ResetPath();
  Destroy(gone->gameObject());
  Frames(2);
  EXPECT_TRUE(kept->hasPath());
  EXPECT_FALSE(reset->hasPath());
  EXPECT_FALSE(reset->pathPending());
  off->setEnabled(true);
  Frames(1);
  EXPECT_FALSE(off->pathPending()) << "back on, it has asked for nothing";
  EXPECT_FALSE(off->hasPath());
  ASSERT_TRUE(off->SetDestination({5, 0, 0}));
  Frames(1);
  EXPECT_TRUE(off->hasPath());
}

// The navigation keeps its agents' slots for reuse: an agent that joins
// after another left starts with nothing of the one before (path, speed,
// facing, the position last written).
TEST_F(NavTest, AnAgentJoiningAfterAnotherLeftStartsAfresh) {
  Floor();
  NavMeshAgent* walker = Agent("Walker", {0, 0, 0});
  Frames(1);
  ASSERT_TRUE(walker->SetDestination({5, 0, 0}));
  Frames(10);
  ASSERT_TRUE(walker->hasPath());
  ASSERT_GT(walker->velocity().magnitude(), 0.1f);
  Destroy(walker->gameObject());
  Frames(1);
  NavMeshAgent* fresh = Agent("Fresh", {-3, 0, 4});
  Frames(3);
  EXPECT_FALSE(fresh->hasPath());
  EXPECT_FALSE(fresh->pathPending());
  EXPECT_EQ(fresh->velocity(), Vector3::zero());
  // On the ground plane: the mesh lies a little above the floor.
  auto flat = [](Vector3 p) { return Vector3{p.x, 0, p.z}; };
  EXPECT_LT(Vector3::Distance(flat(fresh->transform()->position()), {-3, 0, 4}), 0.01f);
  ASSERT_TRUE(fresh->SetDestination({-3, 0, 0}));
  Frames(120);
  EXPECT_LT(Vector3::Distance(flat(fresh->transform()->position()), {-3, 0, 0}), 0.1f);
}

// Roads 4 m wide on tiles of under 5 m: every tile a road crosses adds a
// polygon to the path along it. The short road's path is twice what an
// agent's path holds at first, and the agent walks it to the end; the long
// road's is longer than the longest path kept, and the agent walks the part
// it was given.
TEST_F(NavTest, AnAgentFollowsLongPathsAsFarAsTheyAreKept) {
  NavigationSettings small;
  small.tileSize = 16;
  nav->SetSettings(small);
  Box("Road", {0, -0.5f, 0}, {600, 1, 4});
  Box("LongRoad", {2500, -0.5f, 100}, {5200, 1, 4});
  auto runner = [&](const std::string& name, Vector3 at) {
    return Agent(name, at, [](NavMeshAgent* a) {
      a->speed = 60;
      a->acceleration = 400;
    });
  };
  NavMeshAgent* shortRun = runner("ShortRun", {-295, 0, 0});
  NavMeshAgent* longRun = runner("LongRun", {-95, 0, 100});
  Frames(1);
  ASSERT_TRUE(shortRun->SetDestination({295, 0, 0}));
  ASSERT_TRUE(longRun->SetDestination({5095, 0, 100}));
  Frames(2);
  EXPECT_EQ(shortRun->pathStatus(), NavMeshPathStatus::PathComplete);
  EXPECT_EQ(longRun->pathStatus(), NavMeshPathStatus::PathPartial);
  const Vector3 longEnd = longRun->pathEndPosition();
  EXPECT_GT(longEnd.x, 4000);
  EXPECT_LT(longEnd.x, 5095);
  EXPECT_GT(RunUntil([&] { return Arrived(shortRun); }, 1500), 0);
  EXPECT_LT(Flat(shortRun->transform()->position(), {295, 0, 0}), 0.1f);
  EXPECT_GT(RunUntil([&] { return Arrived(longRun); }, 6000), 0);
  EXPECT_LT(Flat(longRun->transform()->position(), longEnd), 0.1f);
}

// An L of roads on tiles of under 5 m: a path from the west end to the
// north end crosses some ninety polygons, and a search takes about as many
// steps. With 100 steps a frame, each request needs a frame or so of its own.
class NavBurstTest : public NavTest {
 protected:
  NavBurstTest() {
    NavigationSettings small;
    small.tileSize = 16;
    nav->SetSettings(small);
    Box("Road", {0, -0.5f, 0}, {300, 1, 4});
    Box("NorthRoad", {148, -0.5f, 60}, {4, 1, 120});
    nav->setPathStepsPerFrame(100);
  }

 public:
  static constexpr Vector3 kNorthEnd{148, 0, 118};
  // A new walkable patch beside the road: the mesh's tiles under it are baked again.
  void AddPatch() { Box("Patch", {-100, -0.5f, 3}, {4, 1, 4}); }

 protected:
  // Fast walkers, so that the roads' 400 m are walked in a few seconds.
  NavMeshAgent* Walker(const std::string& name, Vector3 at) {
    return Agent(name, at, [](NavMeshAgent* a) {
      a->speed = 40;
      a->acceleration = 200;
    });
  }
};

TEST_F(NavBurstTest, ABurstOfRequestsIsAnsweredOverFramesInTheOrderMade) {
  std::vector<NavMeshAgent*> agents;
  // In file, the first to ask in front, each to go less far than the one
  // before it: none has to pass another.
  for (int i = 0; i < 6; ++i) agents.push_back(Walker("Walker", {-140.0f - float(i), 0, 0}));
  Frames(1);
  // What the query gives from where each stands, before anyone walks.
  auto end = [](size_t i) { return kNorthEnd - Vector3{0, 0, 3.0f * float(i)}; };
  std::vector<NavMeshPath> expected(agents.size());
  for (size_t i = 0; i < agents.size(); ++i)
    ASSERT_TRUE(
        nav->CalculatePath(agents[i]->transform()->position(), end(i), AllAreas, expected[i]));
  for (size_t i = 0; i < agents.size(); ++i) ASSERT_TRUE(agents[i]->SetDestination(end(i)));
  std::vector<int> answeredAt(agents.size(), -1);
  for (int frame = 1; frame <= 60; ++frame) {
    Frames(1);
    for (size_t i = 0; i < agents.size(); ++i) {
      if (answeredAt[i] >= 0 || agents[i]->pathPending()) continue;
      answeredAt[i] = frame;
      ASSERT_TRUE(agents[i]->hasPath());
      EXPECT_EQ(agents[i]->pathStatus(), NavMeshPathStatus::PathComplete);
      const std::vector<Vector3> corners = agents[i]->pathCorners();
      // The turn at the corner of the L and the end are the query's (points
      // on the straight road before it differ with where the walker is).
      const std::vector<Vector3>& want = expected[i].corners;
      ASSERT_GE(corners.size(), 4u);
      ASSERT_GE(want.size(), 4u);
      for (size_t k = 1; k <= 3; ++k)
        EXPECT_LT(Vector3::Distance(corners[corners.size() - k], want[want.size() - k]), 1e-3f)
            << "agent " << i << ", corner " << k << " from the end";
    }
  }
  for (size_t i = 0; i < agents.size(); ++i) ASSERT_GT(answeredAt[i], 0) << "agent " << i;
  EXPECT_GE(answeredAt.back() - answeredAt.front(), 4) << "spread over frames";
  for (size_t i = 1; i < agents.size(); ++i) EXPECT_GE(answeredAt[i], answeredAt[i - 1]);
  // Each walks its path to the end.
  EXPECT_GT(RunUntil(
                [&] {
                  return std::all_of(agents.begin(), agents.end(),
                                     [&](NavMeshAgent* a) { return Arrived(a); });
                },
                3000),
            0);
}

// A walker given a new destination walks on along its old path while the
// new one is searched over several frames, and the new path starts where it
// stands when the answer comes: cut to there when the walker is on it
// already, joined to it when it walked the other way.
struct WalkOnCase {
  const char* name;
  float oldX;      // the first destination, on the road
  bool backAgain;  // the new path leads back past where it was asked
};

class WalkOnTest : public NavBurstTest, public ::testing::WithParamInterface<WalkOnCase> {};

TEST_P(WalkOnTest, AWalkerWalksOnWhileItsNewPathIsSearched) {
  const WalkOnCase& c = GetParam();
  nav->setPathStepsPerFrame(10);
  NavMeshAgent* a = Walker("Walker", {-120, 0, 0});
  Frames(1);
  ASSERT_TRUE(a->SetDestination({c.oldX, 0, 0}));
  EXPECT_GT(RunUntil([&] { return !a->pathPending(); }, 20), 0);
  Frames(5);
  const float askedAt = a->transform()->position().x;
  const float way = c.oldX > askedAt ? 1.0f : -1.0f;
  ASSERT_TRUE(a->SetDestination(kNorthEnd));
  int frames = 0;
  float last = askedAt;
  while (a->pathPending() && frames < 200) {
    Frames(1);
    ++frames;
    EXPECT_GE(way * (a->transform()->position().x - last), -1e-4f) << "frame " << frames;
    last = a->transform()->position().x;
  }
  ASSERT_FALSE(a->pathPending());
  EXPECT_GT(frames, 3) << "the search took several frames";
  EXPECT_GT(way * (last - askedAt), 1.0f) << "walked on meanwhile";
  const std::vector<Vector3> corners = a->pathCorners();
  ASSERT_GE(corners.size(), 2u);
  EXPECT_LT(Flat(corners.front(), a->transform()->position()), 0.01f);
  EXPECT_GT(corners[1].x, last) << "the path leads east, to the north road";
  EXPECT_LT(Flat(corners.back(), kNorthEnd), 0.5f);
  EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathComplete);
  EXPECT_GT(RunUntil([&] { return Arrived(a); }, 3000), 0);
  EXPECT_EQ(c.backAgain, askedAt > last);
}

INSTANTIATE_TEST_SUITE_P(Navigation, WalkOnTest,
                         ::testing::Values(WalkOnCase{"AlongItsWay", 100, false},
                                           WalkOnCase{"AwayFromIt", -148, true}),
                         CaseName);

// What can happen to an agent while its search goes on; the agent asking
// after it is answered in every case.
enum class AfterSearch { Gone, NoPath, Arrives };
struct MidSearchCase {
  const char* name;
  std::function<void(NavBurstTest&, NavMeshAgent*)> change;
  AfterSearch after;         // what the first agent has in the end
  Vector3 destinationAfter;  // where it arrives
};

class MidSearchTest : public NavBurstTest, public ::testing::WithParamInterface<MidSearchCase> {};

TEST_P(MidSearchTest, TheSearchEndsWellAndTheNextAgentIsAnswered) {
  const MidSearchCase& c = GetParam();
  NavMeshAgent* first = Walker("First", {-145, 0, 0});
  NavMeshAgent* next = Walker("Next", {-140, 0, 0});
  Frames(1);
  ASSERT_TRUE(first->SetDestination(kNorthEnd));
  ASSERT_TRUE(next->SetDestination(kNorthEnd - Vector3{0, 0, 3}));
  Frames(1);
  ASSERT_TRUE(first->pathPending()) << "the search is under way";
  c.change(*this, first);
  EXPECT_GT(RunUntil([&] { return !next->pathPending(); }, 60), 0);
  EXPECT_EQ(next->pathStatus(), NavMeshPathStatus::PathComplete);
  if (c.after == AfterSearch::Gone) return;
  if (c.after == AfterSearch::NoPath) {
    EXPECT_FALSE(first->hasPath());
    EXPECT_FALSE(first->pathPending());
    return;
  }
  EXPECT_GT(RunUntil([&] { return Arrived(first); }, 3000), 0);
  EXPECT_LT(Flat(first->transform()->position(), c.destinationAfter), 0.5f);
}

INSTANTIATE_TEST_SUITE_P(
    Navigation, MidSearchTest,
    ::testing::Values(
        MidSearchCase{"Destroyed",
                      [](NavBurstTest&, NavMeshAgent* a) { Destroy(a->gameObject()); },
                      AfterSearch::Gone,
                      {}},
        MidSearchCase{"SwitchedOff",
                      [](NavBurstTest&, NavMeshAgent* a) { a->setEnabled(false); },
                      AfterSearch::NoPath,
                      {}},
        MidSearchCase{"PathReset",
                      [](NavBurstTest&, NavMeshAgent* a) { a->ResetPath(); },
                      AfterSearch::NoPath,
                      {}},
        MidSearchCase{"Warped",
                      [](NavBurstTest&, NavMeshAgent* a) {
                        a->Warp({60, 0, 0});
                      },
                      AfterSearch::NoPath,
                      {}},
        MidSearchCase{"SentElsewhere",
                      [](NavBurstTest&, NavMeshAgent* a) {
                        a->SetDestination({100, 0, 0});
                      },
                      AfterSearch::Arrives,
                      {100, 0, 0}},
        MidSearchCase{"CarriedAhead",
                      [](NavBurstTest&, NavMeshAgent* a) {
                        a->transform()->setPosition({100, 0, 0});
                      },
                      AfterSearch::Arrives, NavBurstTest::kNorthEnd},
        MidSearchCase{"MeshRebaked", [](NavBurstTest& t, NavMeshAgent*) { t.AddPatch(); },
                      AfterSearch::Arrives, NavBurstTest::kNorthEnd}),
    CaseName);

// Requests from a script's Update: pending through that frame's late update.
class NavRequester : public Component {
  CM_COMPONENT(NavRequester, Component)
 public:
  NavMeshAgent* agent = nullptr;
  int requestFrame = 2;
  std::vector<std::string> seen;
  void Update() override {
    if (Time::frameCount() == requestFrame) agent->SetDestination({5, 0, 0});
    if (Time::frameCount() >= requestFrame) note("Update");
  }
  void LateUpdate() override {
    if (Time::frameCount() >= requestFrame) note("LateUpdate");
  }

 private:
  void note(const char* phase) {
    seen.push_back(std::to_string(Time::frameCount()) + phase +
                   (agent->pathPending() ? " pending" : "") + (agent->hasPath() ? " path" : ""));
  }
};

TEST_F(NavTest, RequestMadeInUpdateIsAnsweredAtTheStartOfTheNextFrame) {
  Floor();
  NavMeshAgent* a = Agent("Walker", {0, 0, 0});
  auto* r = a->gameObject()->AddComponent<NavRequester>();
  r->agent = a;
  Frames(3);
  EXPECT_EQ(r->seen, (std::vector<std::string>{"2Update pending", "2LateUpdate pending",
                                               "3Update path", "3LateUpdate path"}));
}

// Checks its agent the moment it is enabled, as enemy set-up does.
class NavPlacementProbe : public Component {
  CM_COMPONENT(NavPlacementProbe, Component)
 public:
  bool sawMesh = false;
  void OnEnable() override { sawMesh = GetComponent<NavMeshAgent>()->isOnNavMesh(); }
};

TEST_F(NavTest, AgentCheckedDuringASceneLoadSeesTheFloorThatWakesAfterIt) {
  engine.BeginBatch();
  GameObject* enemy = engine.CreateGameObject("Enemy");
  enemy->transform()->setPosition({3, 0.2f, 3});
  enemy->AddComponent<NavMeshAgent>();
  auto* probe = enemy->AddComponent<NavPlacementProbe>();
  Floor();  // created after the enemy: it wakes after it too
  engine.EndBatch();
  EXPECT_TRUE(probe->sawMesh);
  EXPECT_NEAR(enemy->transform()->position().y, 0, 0.25f);  // snapped onto the floor
  Frames(2);
  EXPECT_EQ(nav->bakeStats().bakes, 1) << "the floor waking later changes nothing";
}

// ---------------------------------------------------------------------------
// Refusals and the empty mesh

TEST_F(NavTest, SetDestinationIsRefusedOffTheMesh) {
  Floor();
  NavMeshAgent* far = Agent("Far", {100, 0, 100});
  NavMeshAgent* off = Agent("Off", {0, 0, 0});
  off->setEnabled(false);
  std::vector<Json> events;
  engine.events().Subscribe([&](const EngineEvent& e) {
    if (e.kind == "nav.destination") events.push_back(e.data);
  });

  EXPECT_FALSE(far->isOnNavMesh());
  EXPECT_TRUE(Logged("NavMeshAgent on 'Far' is not close enough to a navigation mesh"));
  EXPECT_FALSE(far->SetDestination({0, 0, 0}));
  EXPECT_FALSE(off->SetDestination({0, 0, 0}));
  EXPECT_EQ(LoggedCount(kRefused), 2);
  EXPECT_FALSE(far->pathPending());
  Frames(5);
  EXPECT_EQ(far->transform()->position(), (Vector3{100, 0, 100}));  // left where it was

  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0],
            (Json{{"path", "Far"}, {"destination", {0.0, 0.0, 0.0}}, {"accepted", false}}));
  EXPECT_EQ(events[1]["path"], "Off");

  // An accepted request is traced too.
  NavMeshAgent* on = Agent("On", {1, 0, 1});
  EXPECT_TRUE(on->SetDestination({2, 0, 3}));
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[2],
            (Json{{"path", "On"}, {"destination", {2.0, 0.0, 3.0}}, {"accepted", true}}));
}

TEST_F(NavTest, EmptySceneHasNoMeshAndNothingBreaks) {
  // Only an obstacle: nothing walkable comes out.
  Box("Rock", {0, 0, 0}, {4, 4, 4}, false);
  NavMeshAgent* a = Agent("Walker", {0, 0, 0});
  Frames(3);
  EXPECT_FALSE(nav->hasMesh());
  EXPECT_FALSE(a->isOnNavMesh());
  EXPECT_FALSE(a->SetDestination({1, 0, 1}));
  EXPECT_FALSE(a->Warp({1, 0, 1}));
  EXPECT_EQ(a->remainingDistance(), 0);
  NavMeshHit hit;
  EXPECT_FALSE(nav->SamplePosition({0, 0, 0}, hit, 100));
  EXPECT_FALSE(hit.hit);
  NavMeshPath path;
  EXPECT_FALSE(nav->CalculatePath({0, 0, 0}, {1, 0, 1}, AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathInvalid);
  Frames(3);

  // A floor appearing later places the waiting agent.
  Floor();
  EXPECT_TRUE(a->isOnNavMesh());
  EXPECT_TRUE(nav->hasMesh());
}

// ---------------------------------------------------------------------------
// Partial paths

struct ReachCase {
  const char* name;
  Vector3 target;
  NavMeshPathStatus status;
  Vector3 end;  // where the path ends (x, z checked)
  float tolerance;
};

class ReachTest : public NavTest, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(ReachTest, PathEndsAtTheNearestReachablePoint) {
  const ReachCase& c = GetParam();
  Floor();
  Island();
  NavMeshAgent* a = Agent("Walker", {0, 0, 0});
  ASSERT_TRUE(a->SetDestination(c.target));
  ASSERT_GT(RunUntil([&] { return Arrived(a); }), 0);
  EXPECT_EQ(a->pathStatus(), c.status);
  EXPECT_NEAR(a->pathEndPosition().x, c.end.x, c.tolerance);
  EXPECT_NEAR(a->pathEndPosition().z, c.end.z, c.tolerance);
  EXPECT_LE(Flat(a->transform()->position(), a->pathEndPosition()), 0.02f);
  EXPECT_EQ(a->destination(), c.target);  // the request is kept as given

  NavMeshPath path;
  ASSERT_TRUE(nav->CalculatePath({0, 0, 0}, c.target, AllAreas, path));
  EXPECT_EQ(path.status, c.status);
  EXPECT_NEAR(path.corners.back().x, c.end.x, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReachTest,
    ::testing::Values(
        ReachCase{"OnTheFloor", {12, 0, -7}, NavMeshPathStatus::PathComplete, {12, 0, -7}, 0.01f},
        // The floor's walkable edge is half a radius in from x = 20.
        ReachCase{"OnAnUnconnectedIsland",
                  {40, 0, 0},
                  NavMeshPathStatus::PathPartial,
                  {19.5f, 0, 0},
                  0.35f},
        ReachCase{
            "FarOffTheMesh", {5, 0, 80}, NavMeshPathStatus::PathPartial, {5, 0, 19.5f}, 0.35f}),
    CaseName);

// ---------------------------------------------------------------------------
// Warp and SamplePosition

TEST_F(NavTest, WarpMovesOntoTheMeshOrFails) {
  Floor();
  NavMeshAgent* a = Agent("Walker", {0, 0, 0});
  a->SetDestination({10, 0, 0});
  Frames(20);
  ASSERT_TRUE(a->hasPath());

  EXPECT_TRUE(a->Warp({-5, 0.5f, 7}));
  EXPECT_TRUE(a->isOnNavMesh());
  EXPECT_FALSE(a->hasPath());
  EXPECT_FALSE(a->pathPending());
  EXPECT_NEAR(a->transform()->position().x, -5, 1e-3f);
  EXPECT_NEAR(a->transform()->position().z, 7, 1e-3f);
  EXPECT_NEAR(a->transform()->position().y, 0, 0.25f);
  Frames(10);
  EXPECT_EQ(Flat(a->transform()->position(), {-5, 0, 7}), 0.0f) << "no path: stays where warped";

  EXPECT_FALSE(a->Warp({200, 0, 0}));
  EXPECT_FALSE(a->isOnNavMesh());
  EXPECT_FALSE(a->SetDestination({0, 0, 0}));
  EXPECT_TRUE(a->Warp({1, 0, 1}));
  EXPECT_TRUE(a->isOnNavMesh());
}

TEST_F(NavTest, MovingTheTransformMovesTheAgentAndKeepsItsDestination) {
  Floor();
  NavMeshAgent* a = Agent("Walker", {-10, 0, 0});
  a->SetDestination({10, 0, 0});
  Frames(30);
  a->transform()->setPosition({-10, 0, 10});
  ASSERT_GT(RunUntil([&] { return Arrived(a); }), 0);
  EXPECT_LE(Flat(a->transform()->position(), {10, 0, 0}), 0.02f);
}

TEST_F(NavTest, WithoutUpdatePositionTheTransformStaysBehind) {
  Floor();
  NavMeshAgent* a =
      Agent("Ghost", {-5, 0, 0}, [](NavMeshAgent* ag) { ag->updatePosition = false; });
  a->SetDestination({5, 0, 0});
  Frames(60);
  EXPECT_EQ(a->transform()->position(), (Vector3{-5, 0, 0}));
  EXPECT_GT(a->nextPosition().x, -3.0f);
  // Switched back on, the transform joins the agent (not the other way round).
  a->updatePosition = true;
  const float simulatedX = a->nextPosition().x;
  Frames(1);
  EXPECT_EQ(a->transform()->position(), a->nextPosition());
  EXPECT_GT(a->nextPosition().x, simulatedX);
}

struct SampleCase {
  const char* name;
  Vector3 source;
  float maxDistance;
  int areaMask;
  bool found;
  Vector3 position;
  float tolerance;  // on x and z
};

class SampleTest : public NavTest, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(SampleTest, FindsTheNearestPointWithinMaxDistance) {
  const SampleCase& c = GetParam();
  Floor();
  NavMeshHit hit;
  EXPECT_EQ(nav->SamplePosition(c.source, hit, c.maxDistance, c.areaMask), c.found);
  EXPECT_EQ(hit.hit, c.found);
  if (!c.found) return;
  EXPECT_NEAR(hit.position.x, c.position.x, c.tolerance);
  EXPECT_NEAR(hit.position.y, c.position.y, 0.25f);
  EXPECT_NEAR(hit.position.z, c.position.z, c.tolerance);
  EXPECT_NEAR(hit.distance, Vector3::Distance(c.source, hit.position), 1e-4f);
  EXPECT_LE(hit.distance, c.maxDistance);
  EXPECT_EQ(hit.mask, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SampleTest,
    ::testing::Values(
        SampleCase{"AboveTheFloorWithinReach", {3, 1.5f, 4}, 2, AllAreas, true, {3, 0, 4}, 0.001f},
        SampleCase{"AboveTheFloorOutOfReach", {3, 1.5f, 4}, 1, AllAreas, false, {}, 0},
        // The walkable edge is an agent radius in from the floor's edge,
        // give or take a voxel.
        SampleCase{
            "BesideTheFloorWithinReach", {23, 0, 0}, 4.5f, AllAreas, true, {19.5f, 0, 0}, 0.35f},
        SampleCase{"BesideTheFloorOutOfReach", {23, 0, 0}, 2.5f, AllAreas, false, {}, 0},
        SampleCase{"NoAreaInTheMask", {3, 0, 4}, 2, 0, false, {}, 0}),
    CaseName);

struct RayCase {
  const char* name;
  Vector3 from, to;
  bool blocked;
  float stopX;  // where the ray ends on x
};

class RayTest : public NavTest, public ::testing::WithParamInterface<RayCase> {};

TEST_P(RayTest, StopsAtTheFirstBoundary) {
  const RayCase& c = GetParam();
  Floor();
  Wall();
  NavMeshHit hit;
  EXPECT_EQ(nav->Raycast(c.from, c.to, hit), c.blocked);
  EXPECT_EQ(hit.hit, c.blocked);
  EXPECT_NEAR(hit.position.x, c.stopX, c.blocked ? 0.35f : 1e-3f);
  if (c.blocked) {
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RayTest,
    ::testing::Values(RayCase{"OpenFloor", {-15, 0, 5}, {-5, 0, 5}, false, -5},
                      // The wall is 1 m thick at x = 0; its walkable edge is a radius off.
                      RayCase{"IntoTheWall", {-15, 0, 5}, {15, 0, 5}, true, -1.0f}),
    CaseName);

TEST_F(NavTest, ObstacleCarvesItsFootprintEvenWhenThin) {
  Floor();
  // 10 cm thick, below the climb height: its top would merge with the
  // floor's if it were only rasterised.
  Box("Mat", {0, 0.05f, 0}, {4, 0.1f, 4}, false);
  NavMeshHit hit;
  ASSERT_TRUE(nav->SamplePosition({0, 0, 0}, hit, 5));
  // Nearest walkable point: the footprint's edge plus the agent radius.
  EXPECT_NEAR(std::max(std::fabs(hit.position.x), std::fabs(hit.position.z)), 2.5f, 0.35f);
  NavMeshPath path;
  ASSERT_TRUE(nav->CalculatePath({-5, 0, 0}, {5, 0, 0}, AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
  EXPECT_GT(path.corners.size(), 2u) << "walks around the mat";
}

TEST_F(NavTest, MeshSourcesUseTheirTrianglesOrTheirBounds) {
  Mesh quad;  // a 20 x 20 m quad at y = 1, winding up
  quad.name = "Quad";
  quad.vertices = {{-10, 1, -10}, {-10, 1, 10}, {10, 1, 10}, {10, 1, -10}};
  quad.indices = {0, 1, 2, 0, 2, 3};
  Mesh boundsOnly;  // no vertices: a 20 x 2 x 20 box whose top is at y = 3
  boundsOnly.name = "Crate";
  boundsOnly.boundsCenter = {0, 2, 0};
  boundsOnly.boundsSize = {20, 2, 20};
  struct Row {
    const Mesh* mesh;
    float top;
  };
  for (Row row : {Row{&quad, 1.0f}, Row{&boundsOnly, 3.0f}}) {
    SCOPED_TRACE(row.mesh->name);
    NavMeshSource* s = Box(row.mesh->name, {50, 0, 0}, {1, 1, 1});
    s->shape = NavMeshSourceShape::Mesh;
    s->mesh = row.mesh;
    nav->Bake();
    NavMeshHit hit;
    ASSERT_TRUE(nav->SamplePosition({50, row.top + 0.5f, 0}, hit, 1));
    EXPECT_NEAR(hit.position.y, row.top, 0.25f);
    engine.DestroyImmediate(s->gameObject());
  }
}

// ---------------------------------------------------------------------------
// Rebaking when the set of sources changes

TEST_F(NavTest, DisablingASourceRebakesTheTilesUnderIt) {
  Floor();
  NavMeshSource* wall = Wall();
  auto crossing = [&] {
    NavMeshPath path;
    nav->CalculatePath({-10, 0, 0}, {10, 0, 0}, AllAreas, path);
    return path.status;
  };
  EXPECT_EQ(crossing(), NavMeshPathStatus::PathPartial);
  const auto first = nav->bakeStats();
  EXPECT_EQ(first.bakes, 1);
  EXPECT_EQ(first.sources, 2);

  Frames(5);  // nothing changed: no bake
  EXPECT_EQ(nav->bakeStats().bakes, 1);

  wall->setEnabled(false);
  Frames(1);
  const auto opened = nav->bakeStats();
  EXPECT_EQ(opened.bakes, 2);
  EXPECT_TRUE(opened.partial);
  EXPECT_EQ(opened.sources, 1);
  EXPECT_LT(opened.tilesBuilt, opened.tiles + 1);
  EXPECT_EQ(crossing(), NavMeshPathStatus::PathComplete);

  // Switching the wall's object off and on again closes the way once more.
  wall->setEnabled(true);
  wall->gameObject()->SetActive(false);
  Frames(1);
  EXPECT_EQ(crossing(), NavMeshPathStatus::PathComplete);
  wall->gameObject()->SetActive(true);
  EXPECT_EQ(crossing(), NavMeshPathStatus::PathPartial);

  // A partial rebake gives the mesh a full bake gives.
  NavMeshPath partialPath, fullPath;
  nav->CalculatePath({-10, 0, -5}, {-3, 0, 18}, AllAreas, partialPath);
  const int partialPolys = nav->bakeStats().polygons;
  NavigationSystem::ClearTileCache();  // every tile built afresh
  nav->Bake();
  nav->CalculatePath({-10, 0, -5}, {-3, 0, 18}, AllAreas, fullPath);
  EXPECT_FALSE(nav->bakeStats().partial);
  EXPECT_EQ(nav->bakeStats().polygons, partialPolys);
  ASSERT_EQ(partialPath.corners.size(), fullPath.corners.size());
  for (size_t i = 0; i < fullPath.corners.size(); ++i)
    EXPECT_EQ(partialPath.corners[i], fullPath.corners[i]);
}

// Scene changes that do and do not touch a source, each made after an
// unrelated change has already been refreshed: the next query sees the wall
// come or go, wherever in the hierarchy the change was made.
enum class WallChange {
  DisableSource,
  SwitchParentOff,
  MoveUnderSwitchedOffObject,
  DestroyWallObject,
  AddWall,
  SwitchOnParentOfNewWall,
  UnrelatedOnly
};

struct WallChangeCase {
  const char* name;
  WallChange change;
  NavMeshPathStatus crossing;  // across the floor's middle afterwards
  int sources;
};

class WallChangeTest : public NavTest, public ::testing::WithParamInterface<WallChangeCase> {};

TEST_P(WallChangeTest, NextRefreshSeesTheSourceSet) {
  const WallChangeCase& c = GetParam();
  Floor();
  const bool wallFirst =
      c.change != WallChange::AddWall && c.change != WallChange::SwitchOnParentOfNewWall;
  GameObject* block = engine.CreateGameObject("Block");
  GameObject* off = engine.CreateGameObject("Off");
  off->SetActive(false);
  NavMeshSource* wall = nullptr;
  if (wallFirst) {
    wall = Wall();
    wall->transform()->SetParent(block->transform());
  }
  GameObject* flash = engine.CreateGameObject("Flash");
  auto crossing = [&] {
    NavMeshPath path;
    nav->CalculatePath({-10, 0, 0}, {10, 0, 0}, AllAreas, path);
    return path.status;
  };
  EXPECT_EQ(crossing(),
            wallFirst ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete);
  flash->SetActive(false);  // unrelated: refreshed without touching the set
  EXPECT_EQ(crossing(),
            wallFirst ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete);
  const int bakes = nav->bakeStats().bakes;

  switch (c.change) {
    case WallChange::DisableSource:
      wall->setEnabled(false);
      break;
    case WallChange::SwitchParentOff:
      block->SetActive(false);
      break;
    case WallChange::MoveUnderSwitchedOffObject:
      wall->transform()->SetParent(off->transform());
      break;
    case WallChange::DestroyWallObject:
      engine.DestroyImmediate(wall->gameObject());
      break;
    case WallChange::AddWall:
      Wall();
      break;
    case WallChange::SwitchOnParentOfNewWall:
      Wall()->transform()->SetParent(off->transform());
      EXPECT_EQ(crossing(), NavMeshPathStatus::PathComplete);
      off->SetActive(true);
      break;
    case WallChange::UnrelatedOnly:
      flash->SetActive(true);
      break;
  }
  EXPECT_EQ(crossing(), c.crossing);
  EXPECT_EQ(nav->bakeStats().sources, c.sources);
  if (c.change == WallChange::UnrelatedOnly) {
    EXPECT_EQ(nav->bakeStats().bakes, bakes);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WallChangeTest,
    ::testing::Values(
        WallChangeCase{"DisableSource", WallChange::DisableSource, NavMeshPathStatus::PathComplete,
                       1},
        WallChangeCase{"SwitchParentOff", WallChange::SwitchParentOff,
                       NavMeshPathStatus::PathComplete, 1},
        WallChangeCase{"MoveUnderSwitchedOffObject", WallChange::MoveUnderSwitchedOffObject,
                       NavMeshPathStatus::PathComplete, 1},
        WallChangeCase{"DestroyWallObject", WallChange::DestroyWallObject,
                       NavMeshPathStatus::PathComplete, 1},
        WallChangeCase{"AddWall", WallChange::AddWall, NavMeshPathStatus::PathPartial, 2},
        WallChangeCase{"SwitchOnParentOfNewWall", WallChange::SwitchOnParentOfNewWall,
                       NavMeshPathStatus::PathPartial, 2},
        WallChangeCase{"UnrelatedOnly", WallChange::UnrelatedOnly, NavMeshPathStatus::PathPartial,
                       2}),
    CaseName);

// The same sources baked again (a scene loaded again) reuse their tiles and
// give the same mesh; a changed source builds only the tiles under it.
TEST_F(NavTest, BakingTheSameSourcesAgainReusesTheirTiles) {
  NavigationSystem::ClearTileCache();
  Floor();
  NavMeshSource* wall = Wall();
  ASSERT_TRUE(nav->Bake());
  const auto first = nav->bakeStats();
  EXPECT_EQ(first.tilesReused, 0);
  NavMeshPath before;
  nav->CalculatePath({-10, 0, -5}, {-3, 0, 18}, AllAreas, before);

  ASSERT_TRUE(nav->Bake());
  EXPECT_EQ(nav->bakeStats().tilesReused, first.tilesBuilt);
  EXPECT_EQ(nav->bakeStats().polygons, first.polygons);
  NavMeshPath again;
  nav->CalculatePath({-10, 0, -5}, {-3, 0, 18}, AllAreas, again);
  EXPECT_EQ(again.corners, before.corners);

  // On a larger floor, moving a crate changes the tiles under it only, and
  // the result is the mesh a bake from scratch gives.
  wall->setEnabled(false);
  Box("Yard", {0, -0.5f, 0}, {150, 1, 150});
  NavMeshSource* crate = Box("Crate", {-50, 1, -50}, {2, 2, 2}, false);
  ASSERT_TRUE(nav->Bake());
  crate->transform()->setPosition({-50, 1, -45});
  ASSERT_TRUE(nav->Bake());
  const auto moved = nav->bakeStats();
  EXPECT_GT(moved.tilesReused, 0);
  EXPECT_LT(moved.tilesReused, moved.tilesBuilt);
  NavigationSystem::ClearTileCache();
  ASSERT_TRUE(nav->Bake());
  EXPECT_EQ(nav->bakeStats().tilesReused, 0);
  EXPECT_EQ(nav->bakeStats().polygons, moved.polygons);
}

// A scene's tiles kept in a file: read into the cache, a bake builds
// nothing; any damage to the file is a warning and the mesh is built.
TEST_F(NavTest, TileFileRoundTripAndDamage) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("cm-navtiles-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "Scene.navtiles";
  NavigationSystem::ClearTileCache();
  Floor();
  Wall();
  ASSERT_TRUE(nav->Bake());
  const auto built = nav->bakeStats();
  std::string error;
  ASSERT_TRUE(nav->SaveTileCache(file, &error)) << error;
  std::string good;
  {
    std::ifstream in(file, std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), {});
  }

  NavigationSystem::ClearTileCache();
  EXPECT_EQ(NavigationSystem::LoadTileCache(file), built.tiles);
  ASSERT_TRUE(nav->Bake());
  EXPECT_EQ(nav->bakeStats().tilesReused, built.tilesBuilt);
  EXPECT_EQ(nav->bakeStats().polygons, built.polygons);
  // A scene loaded again after the cache forgot its tiles reads its file again.
  NavigationSystem::LoadTileCacheOnce(file);
  NavigationSystem::ClearTileCache();
  NavigationSystem::LoadTileCacheOnce(file);
  ASSERT_TRUE(nav->Bake());
  EXPECT_EQ(nav->bakeStats().tilesReused, built.tilesBuilt);

  struct Damage {
    const char* name;
    std::string bytes;
    const char* warning;
  };
  std::string flipped = good;
  flipped[flipped.size() - 10] ^= 0x5a;
  // The first tile's polygon count (after magic, version, count and two hashes).
  std::string fewerPolygons = good;
  fewerPolygons[32] = char(fewerPolygons[32] - 1);
  const Damage cases[] = {
      {"foreign file", "PK\x03\x04 not ours", "not a navigation tile file"},
      {"empty file", "", "not a navigation tile file"},
      {"header cut short", good.substr(0, 12), "truncated header"},
      {"tile cut short", good.substr(0, good.size() - 3), "truncated tile"},
      {"a byte changed", flipped, "a tile's check failed"},
      {"polygon count changed", fewerPolygons, "polygon count does not match its header"},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.name);
    {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << d.bytes;
    }
    NavigationSystem::ClearTileCache();
    logLines.clear();
    EXPECT_EQ(NavigationSystem::LoadTileCache(file), 0);
    EXPECT_TRUE(Logged(d.warning));
    EXPECT_TRUE(Logged("is damaged"));
    ASSERT_TRUE(nav->Bake());
    EXPECT_EQ(nav->bakeStats().tilesReused, 0);
    EXPECT_EQ(nav->bakeStats().polygons, built.polygons);
  }
  std::filesystem::remove_all(dir);
}

TEST_F(NavTest, WalkingAgentReplansWhenTheMeshChanges) {
  Floor();
  NavMeshSource* wall = Wall();
  NavMeshAgent* a = Agent("Walker", {-10, 0, 0});
  a->SetDestination({10, 0, 0});
  ASSERT_GT(RunUntil([&] { return Arrived(a); }), 0);
  EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathPartial);
  EXPECT_NEAR(a->transform()->position().x, -1.0f, 0.35f);  // against the wall

  engine.Destroy(wall->gameObject());
  ASSERT_GT(
      RunUntil([&] { return Arrived(a) && a->pathStatus() == NavMeshPathStatus::PathComplete; }),
      0);
  EXPECT_LE(Flat(a->transform()->position(), {10, 0, 0}), 0.02f);
}

// ---------------------------------------------------------------------------
// Crowd

TEST_F(NavTest, AgentsWalkingHeadOnPassEachOther) {
  Floor();
  NavMeshAgent* a = Agent("A", {-8, 0, 0});
  NavMeshAgent* b = Agent("B", {8, 0, 0});
  a->SetDestination({8, 0, 0});
  b->SetDestination({-8, 0, 0});
  float closest = 100;
  int frames = RunUntil([&] {
    closest = std::min(closest, Flat(a->transform()->position(), b->transform()->position()));
    return Arrived(a) && Arrived(b);
  });
  ASSERT_GT(frames, 0);
  EXPECT_GT(closest, 0.9f) << "the two 0.5 m agents overlapped";
  EXPECT_LE(Flat(a->transform()->position(), {8, 0, 0}), 0.05f);
  EXPECT_LE(Flat(b->transform()->position(), {-8, 0, 0}), 0.05f);
}

// Two agents whose ways meet, or run side by side. Each row: where each
// starts and goes, its speed, and whether both keep their straight line
// (neither is in the other's way, so neither gives way).
struct PassCase {
  const char* name;
  Vector3 aFrom, aTo;
  float aSpeed;
  Vector3 bFrom, bTo;
  float bSpeed;
  bool straight;
};

class PassTest : public NavTest, public ::testing::WithParamInterface<PassCase> {};

// Farthest the agent strayed from the line between `from` and `to`.
float OffLine(const Vector3& p, const Vector3& from, const Vector3& to) {
  Vector3 d = to - from;
  d.y = 0;
  d = d.normalized();
  Vector3 r = p - from;
  return std::fabs(r.x * d.z - r.z * d.x);
}

TEST_P(PassTest, NeitherOverlapsAndBothArrive) {
  const PassCase& c = GetParam();
  Floor();
  NavMeshAgent* a = Agent("A", c.aFrom, [&](NavMeshAgent* x) { x->speed = c.aSpeed; });
  NavMeshAgent* b = Agent("B", c.bFrom, [&](NavMeshAgent* x) { x->speed = c.bSpeed; });
  a->SetDestination(c.aTo);
  b->SetDestination(c.bTo);
  float closest = 100, strayed = 0;
  int frames = RunUntil([&] {
    const Vector3 pa = a->transform()->position(), pb = b->transform()->position();
    closest = std::min(closest, Flat(pa, pb));
    strayed = std::max({strayed, OffLine(pa, c.aFrom, c.aTo), OffLine(pb, c.bFrom, c.bTo)});
    return Arrived(a) && Arrived(b);
  });
  ASSERT_GT(frames, 0);
  EXPECT_GT(closest, 0.9f) << "the two 0.5 m agents overlapped";
  EXPECT_LE(Flat(a->transform()->position(), c.aTo), 0.05f);
  EXPECT_LE(Flat(b->transform()->position(), c.bTo), 0.05f);
  if (c.straight)
    EXPECT_LT(strayed, 1e-3f);
  else
    EXPECT_GT(strayed, 0.1f) << "one of them should have given way";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PassTest,
    ::testing::Values(
        // They meet in the middle at the same moment.
        PassCase{"AtRightAngles", {-8, 0, 0}, {8, 0, 0}, 3.5f, {0, 0, -8}, {0, 0, 8}, 3.5f, false},
        // The fast one comes up behind the slow one in the same lane.
        PassCase{"Overtaking", {-15, 0, 0}, {15, 0, 0}, 3.5f, {-10, 0, 0}, {10, 0, 0}, 1.0f, false},
        // Two metres apart, the same way at the same speed: within each
        // other's neighbour range, never in each other's way.
        PassCase{"SideBySide", {-8, 0, -1}, {8, 0, -1}, 3.5f, {-8, 0, 1}, {8, 0, 1}, 3.5f, true},
        // Passing two metres apart in opposite directions.
        PassCase{
            "OppositeLanes", {-8, 0, -1}, {8, 0, -1}, 3.5f, {8, 0, 1}, {-8, 0, 1}, 3.5f, true}),
    CaseName);

// An agent giving way aims for the answer of its last avoidance search for
// a few steps; a new desired velocity (here a lower speed) must not wait for
// the next search. Tried at each step of the hold.
TEST_F(NavTest, AnAvoidingAgentAnswersANewSpeedAtOnce) {
  Floor();
  for (int wait = 0; wait < 3; ++wait) {
    SCOPED_TRACE("steps after it began to give way: " + std::to_string(wait));
    NavMeshAgent* a = Agent("A" + std::to_string(wait), {-8, 0, 0});
    NavMeshAgent* b = Agent("B" + std::to_string(wait), {8, 0, 0.2f});
    a->SetDestination({8, 0, 0});
    b->SetDestination({-8, 0, 0.2f});
    // Giving way: its velocity leaves the way its path points.
    auto givingWay = [&] {
      Vector3 v = a->velocity(), d = a->desiredVelocity();
      return v.sqrMagnitude() > 1 && Vector3::Angle(v, d) > 5;
    };
    const int frames = RunUntil(givingWay, 300);
    ASSERT_GT(frames, 0) << "A never gave way";
    Frames(wait);
    const float before = a->velocity().magnitude();
    a->speed = 1.0f;
    Frames(1);
    EXPECT_LT(a->velocity().magnitude(), before - 0.1f);
    Destroy(a->gameObject());
    Destroy(b->gameObject());
    Frames(1);
  }
}

// Steering keeps the corners it found while an agent walks straight at the
// first one; whatever the crowd does to it, each step must still head where
// a fresh search from the same spot points.
TEST_F(NavTest, SteeringHeadsForTheCornerAFreshSearchFinds) {
  Floor();
  for (int i = 0; i < 4; ++i)
    Box("Pillar", {-6.0f + 4.0f * float(i), 1, float(i % 2) * 3 - 1.5f}, {1.5f, 2, 1.5f});
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < 8; ++i) {
    float side = i % 2 ? 1.0f : -1.0f;
    agents.push_back(Agent("Agent" + std::to_string(i), {side * 12, 0, float(i) - 4}));
  }
  for (int i = 0; i < 8; ++i) {
    float side = i % 2 ? -1.0f : 1.0f;
    agents[size_t(i)]->SetDestination({side * 12, 0, 3.5f - float(i)});
  }
  int compared = 0;
  for (int f = 0; f < 400; ++f) {
    std::vector<std::pair<Vector3, Vector3>> before;  // position, fresh first corner
    for (NavMeshAgent* a : agents) {
      std::vector<Vector3> corners = a->pathCorners();
      before.emplace_back(corners.size() > 1 ? corners[0] : Vector3::zero(),
                          corners.size() > 1 ? corners[1] : Vector3::zero());
    }
    Frames(1);
    for (size_t i = 0; i < agents.size(); ++i) {
      Vector3 desired = agents[i]->desiredVelocity();
      desired.y = 0;
      Vector3 toCorner = before[i].second - before[i].first;
      toCorner.y = 0;
      if (desired.sqrMagnitude() < 1e-6f || toCorner.sqrMagnitude() < 1e-4f) continue;
      ++compared;
      EXPECT_LT(Vector3::Distance(desired.normalized(), toCorner.normalized()), 1e-3f)
          << agents[i]->gameObject()->name() << " at frame " << f;
    }
  }
  EXPECT_GT(compared, 1000);
}

// Behaviours ask for their destination again every few steps. Asked again
// for the same one, an agent walks on as if asked once; asked for a new one,
// it turns to it. Each walk is run in an engine of its own, around a pillar
// so that the path has a corner; `askEvery` 0 asks once.
std::vector<Vector3> WalkAroundAPillar(int askEvery, Vector3 secondTarget = {}) {
  log::SetConsoleEnabled(false);
  Engine engine;
  auto* nav = engine.AddModule(std::make_unique<NavigationSystem>(engine));
  nav->SetSettings(NavigationSettings{});
  auto box = [&](Vector3 center, Vector3 size) {
    GameObject* o = engine.CreateGameObject("Box");
    o->transform()->setPosition(center);
    o->AddComponent<NavMeshSource>()->size = size;
  };
  box({0, -0.5f, 0}, {40, 1, 40});
  box({0, 1, 0}, {2, 2, 2});
  GameObject* o = engine.CreateGameObject("Walker");
  o->transform()->setPosition({-15, 0, 0});
  auto* agent = o->AddComponent<NavMeshAgent>();
  engine.Step(1.0 / 60.0);
  Vector3 target{15, 0, -0.5f};
  agent->SetDestination(target);
  std::vector<Vector3> out;
  for (int f = 1; f <= 800; ++f) {
    if (f == 600 && secondTarget != Vector3::zero()) {
      target = secondTarget;
      agent->SetDestination(target);
    }
    if (askEvery > 0 && f % askEvery == 0) agent->SetDestination(target);
    engine.Step(1.0 / 60.0);
    out.push_back(o->transform()->position());
  }
  log::SetConsoleEnabled(true);
  return out;
}

TEST(NavigationRequests, AskingAgainForTheSameDestinationWalksOnAsIfAskedOnce) {
  const std::vector<Vector3> once = WalkAroundAPillar(0);
  const std::vector<Vector3> again = WalkAroundAPillar(18);
  ASSERT_EQ(once.size(), again.size());
  for (size_t f = 0; f < once.size(); ++f)
    ASSERT_LT(Vector3::Distance(once[f], again[f]), 1e-4f) << "frame " << f + 1;
  EXPECT_LE(Flat(once.back(), {15, 0, -0.5f}), 0.05f);
  // A new destination is planned and walked toward.
  const std::vector<Vector3> turned = WalkAroundAPillar(18, {15, 0, 15});
  EXPECT_GT(turned.back().z - once.back().z, 5.0f);
}

TEST_F(NavTest, LeavingTheCrowdKeepsTheOthersGoing) {
  Floor();
  NavMeshAgent* first = Agent("First", {-15, 0, 10});
  NavMeshAgent* middle = Agent("Middle", {-15, 0, 0});
  NavMeshAgent* last = Agent("Last", {-15, 0, -10});
  first->SetDestination({15, 0, 10});
  middle->SetDestination({15, 0, 0});
  last->SetDestination({15, 0, -10});
  Frames(30);
  const Vector3 velocity = last->velocity();
  const Vector3 at = last->transform()->position();
  ASSERT_GT(velocity.magnitude(), 3.0f);
  // The first-placed agent leaves; the others walk on as they were.
  first->gameObject()->SetActive(false);
  Frames(1);
  EXPECT_NEAR(last->velocity().magnitude(), velocity.magnitude(), 0.15f);
  EXPECT_NEAR(Flat(last->transform()->position(), at), velocity.magnitude() / 60.0f, 0.01f);
  ASSERT_GT(RunUntil([&] { return Arrived(middle) && Arrived(last); }), 0);
  EXPECT_LE(Flat(middle->transform()->position(), {15, 0, 0}), 0.05f);
  EXPECT_LE(Flat(last->transform()->position(), {15, 0, -10}), 0.05f);
}

TEST_F(NavTest, GrowingTheCrowdKeepsWalkersGoing) {
  Floor();
  ASSERT_TRUE(nav->hasMesh());
  NavMeshAgent* walker = Agent("Walker", {-15, 0, -10});
  walker->SetDestination({15, 0, -10});
  // Placed one by one, 64 agents fill the crowd as first made.
  std::vector<NavMeshAgent*> crowd;
  for (int i = 0; i < 63; ++i) {
    crowd.push_back(Agent("Idle", {-18.0f + float(i % 8) * 1.5f, 0, 8.0f + float(i / 8)}));
    ASSERT_TRUE(crowd.back()->isOnNavMesh());
  }
  Frames(30);
  const Vector3 velocity = walker->velocity();
  const Vector3 at = walker->transform()->position();
  ASSERT_GT(velocity.magnitude(), 3.0f);
  // One more: the crowd is rebuilt larger with everyone moved across.
  NavMeshAgent* late = Agent("Late", {10, 0, 12});
  EXPECT_TRUE(late->isOnNavMesh());
  Frames(1);
  EXPECT_NEAR(walker->velocity().magnitude(), velocity.magnitude(), 0.15f);
  EXPECT_NEAR(Flat(walker->transform()->position(), at), velocity.magnitude() / 60.0f, 0.01f);
  for (NavMeshAgent* a : crowd) EXPECT_TRUE(a->isOnNavMesh());
  EXPECT_EQ(Flat(crowd.front()->transform()->position(), {-18, 0, 8}), 0.0f);
  ASSERT_GT(RunUntil([&] { return Arrived(walker); }), 0);
}

// The same scenario twice gives bit-identical positions, whatever the
// number of bake threads.
std::vector<Vector3> RunCrowdScenario(int bakeThreads) {
  log::SetConsoleEnabled(false);
  Engine engine;
  auto* nav = engine.AddModule(std::make_unique<NavigationSystem>(engine));
  NavigationSettings s;
  s.bakeThreads = bakeThreads;
  s.tileSize = 32;  // many tiles, so the threads share the work
  nav->SetSettings(s);
  GameObject* floor = engine.CreateGameObject("Floor");
  floor->transform()->setPosition({0, -0.5f, 0});
  floor->AddComponent<NavMeshSource>()->size = {40, 1, 40};
  for (int i = 0; i < 4; ++i) {
    GameObject* pillar = engine.CreateGameObject("Pillar");
    pillar->transform()->setPosition({-6.0f + 4.0f * float(i), 1, float(i % 2) * 3 - 1.5f});
    pillar->AddComponent<NavMeshSource>()->size = {1.5f, 2, 1.5f};
  }
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < 8; ++i) {
    GameObject* o = engine.CreateGameObject("Agent" + std::to_string(i));
    float side = i % 2 ? 1.0f : -1.0f;
    o->transform()->setPosition({side * 12, 0, float(i) - 4});
    agents.push_back(o->AddComponent<NavMeshAgent>());
  }
  for (int i = 0; i < 8; ++i) {
    float side = i % 2 ? -1.0f : 1.0f;
    agents[size_t(i)]->SetDestination({side * 12, 0, 3.5f - float(i)});
  }
  for (int f = 0; f < 400; ++f) engine.Step(1.0 / 60.0);
  std::vector<Vector3> out;
  for (auto* a : agents) out.push_back(a->transform()->position());
  log::SetConsoleEnabled(true);
  return out;
}

TEST(NavigationDeterminism, SameRunGivesIdenticalPositions) {
  auto first = RunCrowdScenario(1);
  auto second = RunCrowdScenario(1);
  auto threaded = RunCrowdScenario(4);
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].x, second[i].x);
    EXPECT_EQ(first[i].y, second[i].y);
    EXPECT_EQ(first[i].z, second[i].z);
    EXPECT_EQ(first[i].x, threaded[i].x);
    EXPECT_EQ(first[i].z, threaded[i].z);
  }
  // And the agents did get somewhere.
  EXPECT_GT(std::fabs(first[0].x + 12), 10.0f);
}

// ---------------------------------------------------------------------------
// Settings and registration

struct SettingsCase {
  const char* name;
  const char* json;
  std::vector<std::string> problems;  // each is the start of one problem line
  float agentRadius;                  // value afterwards
  int tileSize;
};

class SettingsTest : public NavTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsTest, AppliesGoodMembersAndNamesBadOnes) {
  const SettingsCase& c = GetParam();
  std::vector<std::string> problems;
  nav->ApplySettings(Json::parse(c.json), problems);
  ASSERT_EQ(problems.size(), c.problems.size()) << ::testing::PrintToString(problems);
  for (size_t i = 0; i < problems.size(); ++i)
    EXPECT_EQ(problems[i].rfind(c.problems[i], 0), 0u) << problems[i];
  EXPECT_FLOAT_EQ(nav->settings().agentRadius, c.agentRadius);
  EXPECT_EQ(nav->settings().tileSize, c.tileSize);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsTest,
    ::testing::Values(
        SettingsCase{"AllGood",
                     R"({"agentRadius": 0.3, "agentHeight": 1.8, "agentMaxClimb": 0.3,
                     "agentMaxSlope": 30, "cellSize": 0.2, "cellHeight": 0.1, "tileSize": 64})",
                     {},
                     0.3f,
                     64},
        SettingsCase{"NegativeRadius",
                     R"({"agentRadius": -1, "tileSize": 64})",
                     {"navigation.agentRadius: expected a number above 0"},
                     0.5f,
                     64},
        SettingsCase{"WrongTypes",
                     R"({"cellSize": "fine", "tileSize": 12.5})",
                     {"navigation.cellSize: expected a number",
                      "navigation.tileSize: expected a whole number"},
                     0.5f,
                     128},
        SettingsCase{"SlopeOfNinety",
                     R"({"agentMaxSlope": 90})",
                     {"navigation.agentMaxSlope: expected a number at least 0 and below 90"},
                     0.5f,
                     128},
        SettingsCase{"UnknownMember",
                     R"({"agentRadious": 1})",
                     {"navigation.agentRadious: unknown setting"},
                     0.5f,
                     128},
        SettingsCase{"NotAnObject", R"([1, 2])", {"navigation: expected an object"}, 0.5f, 128}),
    CaseName);

TEST_F(NavTest, NewSettingsRebakeTheMesh) {
  Floor();
  NavMeshHit hit;
  ASSERT_TRUE(nav->SamplePosition({25, 0, 0}, hit, 10));
  EXPECT_NEAR(hit.position.x, 19.5f, 0.35f);
  std::vector<std::string> problems;
  nav->ApplySettings(Json::parse(R"({"agentRadius": 2})"), problems);
  ASSERT_TRUE(problems.empty());
  ASSERT_TRUE(nav->SamplePosition({25, 0, 0}, hit, 10));
  EXPECT_NEAR(hit.position.x, 18.0f, 0.35f);
  EXPECT_EQ(nav->bakeStats().bakes, 2);
}

TEST_F(NavTest, InstantiateCopiesEveryAuthoredField) {
  GameObject* o = engine.CreateGameObject("Template");
  auto* a = o->AddComponent<NavMeshAgent>();
  a->speed = 6;
  a->angularSpeed = 200;
  a->acceleration = 60;
  a->stoppingDistance = 1.25f;
  a->autoBraking = false;
  a->radius = 0.3f;
  a->height = 1.7f;
  a->baseOffset = 0.1f;
  a->updatePosition = false;
  a->updateRotation = false;
  auto* s = o->AddComponent<NavMeshSource>();
  s->shape = NavMeshSourceShape::Mesh;
  s->size = {2, 3, 4};
  s->center = {1, 1, 1};
  s->walkable = false;
  Mesh rock;
  rock.name = "Rock";
  s->mesh = &rock;
  GameObject* copy = engine.Instantiate(o);
  auto compare = [](const Component* original, const Component* clone) {
    std::unique_ptr<Component> def(original->GetType().create());
    for (auto [declaring, described] : original->GetType().AllFields()) {
      const auto type = declaring;  // a structured binding cannot be captured (clang, C++20)
      const auto field = described;
      if (field->readOnly) continue;
      SCOPED_TRACE(field->name);
      auto value = [&](const Component* c) {
        return field->write(type->cast(const_cast<Component*>(c)));
      };
      EXPECT_NE(value(original), value(def.get())) << "the test leaves this field at its default";
      EXPECT_EQ(value(clone), value(original));
    }
  };
  compare(a, copy->GetComponent<NavMeshAgent>());
  compare(s, copy->GetComponent<NavMeshSource>());
}

}  // namespace
}  // namespace cm::test
