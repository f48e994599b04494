// The agents' corridor against Detour's own path corridor: walks over a
// mesh with flat floors, a ramp and a raised step, moved and asked for
// corners in the same way, must give the same positions, paths and corners
// to the bit, whether a move is answered from the copy of the polygon
// underfoot or by the mesh query.
#include <DetourCommon.h>
#include <DetourPathCorridor.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "platform/navigation.h"
#include "platform/navigation/internal.h"

namespace cm::test {
namespace {

constexpr int kRoom = 256;

bool SameBits(const float* a, const float* b, int n) {
  for (int i = 0; i < n; ++i)
    if (std::bit_cast<uint32_t>(a[i]) != std::bit_cast<uint32_t>(b[i])) return false;
  return true;
}

std::string Where(const float* p) {
  return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) +
         ")";
}

// A 40 x 40 m floor, a ramp up to a platform 1.5 m high on its east side,
// a box on the floor to walk round and a low step to climb.
class CorridorTest : public EngineTest {
 protected:
  CorridorTest() {
    nav = engine.AddModule(std::make_unique<NavigationSystem>(engine));
    nav->SetSettings(NavigationSettings{});
    Box("Floor", {0, -0.5f, 0}, {40, 1, 40}, {});
    Box("Platform", {17, 0.75f, 0}, {6, 1.5f, 12}, {});
    // 10 m long, rising 1.5 m to the platform's top.
    Box("Ramp", {9.0f, 0.5f, 0}, {10.2f, 0.2f, 6}, Quaternion::Euler(0, 0, 8.6f));
    Box("Obstacle", {-6, 1, -6}, {4, 2, 4}, {}, false);
    Box("Step", {-8, 0.15f, 10}, {6, 0.3f, 6}, {});
    nav->Refresh();
    w = &nav->world();
  }

  void Box(const std::string& name, Vector3 center, Vector3 size, Quaternion rotation,
           bool walkable = true) {
    GameObject* o = engine.CreateGameObject(name);
    o->transform()->setPosition(center);
    o->transform()->setRotation(rotation);
    auto* s = o->AddComponent<NavMeshSource>();
    s->size = size;
    s->walkable = walkable;
  }

  dtPolyRef Nearest(const float* p, float* on) const {
    const float extents[3] = {2, 4, 2};
    dtPolyRef ref = 0;
    w->query->findNearestPoly(p, extents, &w->filter, &ref, on);
    return ref;
  }

  // Both corridors stand at `start` and follow the same path to `goal`.
  void Start(nav::Corridor& ours, dtPathCorridor& theirs, const float* start, const float* goal) {
    float s[3], g[3];
    const dtPolyRef from = Nearest(start, s), to = Nearest(goal, g);
    ASSERT_NE(from, 0u);
    ASSERT_NE(to, 0u);
    std::vector<dtPolyRef> path(kRoom - 1);
    int n = 0;
    w->query->findPath(from, to, s, g, &w->filter, path.data(), &n, int(path.size()));
    ASSERT_GT(n, 0);
    ours.Reset(from, s);
    theirs.reset(from, s);
    ours.SetPath(g, path.data(), n);
    theirs.setCorridor(g, path.data(), n);
  }

  // The two corridors agree on position, path and corners.
  static void ExpectSame(const nav::Corridor& ours, const dtPathCorridor& theirs,
                         const dtNavMeshQuery* query, const std::string& when) {
    ASSERT_TRUE(SameBits(ours.pos(), theirs.getPos(), 3))
        << when << ": at " << Where(ours.pos()) << ", Detour at " << Where(theirs.getPos());
    ASSERT_EQ(ours.count(), theirs.getPathCount()) << when;
    ASSERT_EQ(0,
              std::memcmp(ours.path(), theirs.getPath(), sizeof(dtPolyRef) * size_t(ours.count())))
        << when;
    ASSERT_EQ(ours.first(), theirs.getFirstPoly()) << when;
    constexpr int kMax = 6;
    float v1[kMax * 3], v2[kMax * 3];
    unsigned char f1[kMax], f2[kMax];
    dtPolyRef p1[kMax], p2[kMax];
    const int n1 = ours.FindCorners(v1, f1, p1, kMax, query);
    const int n2 = const_cast<dtPathCorridor&>(theirs).findCorners(
        v2, f2, p2, kMax, const_cast<dtNavMeshQuery*>(query), nullptr);
    ASSERT_EQ(n1, n2) << when;
    ASSERT_TRUE(SameBits(v1, v2, n1 * 3)) << when;
    ASSERT_EQ(0, std::memcmp(f1, f2, size_t(n1))) << when;
    ASSERT_EQ(0, std::memcmp(p1, p2, sizeof(dtPolyRef) * size_t(n1))) << when;
  }

  NavigationSystem* nav = nullptr;
  nav::World* w = nullptr;
};

struct WalkCase {
  const char* name;
  Vector3 start, goal;
};

class CorridorWalkTest : public CorridorTest, public ::testing::WithParamInterface<WalkCase> {};

// Walks toward the next corner in steps of a frame at walking pace, pushed
// aside now and then as a crowd would push it, sometimes much further than
// a step (across polygons, off the mesh's edge) and once to no place at all.
TEST_P(CorridorWalkTest, MovesAndCornersAreDetoursToTheBit) {
  const WalkCase& c = GetParam();
  nav::Corridor ours(kRoom);
  dtPathCorridor theirs;
  ASSERT_TRUE(theirs.init(kRoom));
  float start[3], goal[3];
  nav::ToDt(c.start, start);
  nav::ToDt(c.goal, goal);
  Start(ours, theirs, start, goal);
  ExpectSame(ours, theirs, w->query, "at the start");
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(-1, 1);
  const uint64_t fromCopy = nav::Corridor::movesFromCopy, fromMesh = nav::Corridor::movesFromMesh;
  for (int step = 0; step < 1500; ++step) {
    float corner[3];
    unsigned char flag;
    dtPolyRef poly;
    float to[3];
    dtVcopy(to, ours.pos());
    if (ours.FindCorners(corner, &flag, &poly, 1, w->query) == 1) {
      float d[3];
      dtVsub(d, corner, ours.pos());
      d[1] = 0;
      const float len = dtVlen(d);
      if (len > 0) dtVmad(to, to, d, std::min(len, 0.06f) / len);
    }
    const int kind = step % 97;
    if (kind == 13) {
      to[0] += 4 * unit(random);  // shoved across polygons
      to[2] += 4 * unit(random);
    } else if (kind == 41) {
      to[0] += 30;  // far off the mesh's edge
    } else if (kind == 71 && step < 100) {
      to[0] = std::numeric_limits<float>::quiet_NaN();
    } else {
      to[0] += 0.02f * unit(random);
      to[2] += 0.02f * unit(random);
    }
    to[1] += 0.3f * unit(random);  // the crowd moves on the ground plane; heights drift
    const bool movedOurs = ours.Move(to, w->query, &w->filter, w->meshVersion);
    const bool movedTheirs = theirs.movePosition(to, w->query, &w->filter);
    ASSERT_EQ(movedOurs, movedTheirs) << "step " << step;
    ExpectSame(ours, theirs, w->query, "step " + std::to_string(step));
  }
  // Both ways of answering were taken.
  EXPECT_GT(nav::Corridor::movesFromCopy - fromCopy, 500u);
  EXPECT_GT(nav::Corridor::movesFromMesh - fromMesh, 30u);
}

INSTANTIATE_TEST_SUITE_P(
    Walks, CorridorWalkTest,
    ::testing::Values(WalkCase{"AcrossTheFloor", {-18, 0, -18}, {18, 0, 18}},
                      WalkCase{"UpTheRampToThePlatform", {-10, 0, 2}, {18, 1.5f, 3}},
                      WalkCase{"DownTheRamp", {18, 1.5f, -4}, {-15, 0, -3}},
                      WalkCase{"RoundTheObstacleOntoTheStep", {-2, 0, -12}, {-8, 0.3f, 11}}),
    [](const ::testing::TestParamInfo<WalkCase>& row) { return std::string(row.param.name); });

// A path on which the polygon underfoot comes again further on: Detour's
// move cuts the path to that later place even when the agent stays put.
TEST_F(CorridorTest, APathThatComesBackToTheFirstPolygonIsCutThere) {
  float a[3] = {-15, 0, 15}, b[3] = {-15, 0, -15}, on[3], onB[3];
  const dtPolyRef here = Nearest(a, on), there = Nearest(b, onB);
  ASSERT_NE(here, there);
  std::vector<dtPolyRef> out(kRoom - 1), back(kRoom - 1);
  int n = 0, m = 0;
  w->query->findPath(here, there, on, onB, &w->filter, out.data(), &n, int(out.size()));
  w->query->findPath(there, here, onB, on, &w->filter, back.data(), &m, int(back.size()));
  ASSERT_GT(n, 1);
  std::vector<dtPolyRef> loop(out.begin(), out.begin() + n);
  loop.insert(loop.end(), back.begin() + 1, back.begin() + m);  // ... and back to `here`
  loop.push_back(out[1]);
  nav::Corridor ours(kRoom);
  dtPathCorridor theirs;
  ASSERT_TRUE(theirs.init(kRoom));
  ours.Reset(here, on);
  theirs.reset(here, on);
  ours.SetPath(onB, loop.data(), int(loop.size()));
  theirs.setCorridor(onB, loop.data(), int(loop.size()));
  float still[3];
  dtVcopy(still, on);
  still[0] += 0.01f;
  ASSERT_TRUE(ours.Move(still, w->query, &w->filter, w->meshVersion));
  ASSERT_TRUE(theirs.movePosition(still, w->query, &w->filter));
  EXPECT_EQ(ours.count(), 2);
  ExpectSame(ours, theirs, w->query, "after the move");
}

// The copy of the polygon underfoot is not trusted once the mesh changed:
// a corridor whose polygon went with a rebuilt tile is refused its move, as
// Detour refuses it, and one re-placed on the new mesh walks on it.
TEST_F(CorridorTest, AMeshChangedUnderTheCorridorIsReadAgain) {
  float p[3] = {-15, 0, 15}, on[3];
  const dtPolyRef ref = Nearest(p, on);
  nav::Corridor ours(kRoom);
  dtPathCorridor theirs;
  ASSERT_TRUE(theirs.init(kRoom));
  ours.Reset(ref, on);
  theirs.reset(ref, on);
  float to[3] = {on[0] + 0.1f, on[1], on[2]};
  ASSERT_TRUE(ours.Move(to, w->query, &w->filter, w->meshVersion));
  ASSERT_TRUE(theirs.movePosition(to, w->query, &w->filter));
  ASSERT_TRUE(ours.KnowsFirstOn(w->meshVersion));

  const uint32_t before = w->meshVersion;
  Box("NewBox", {-12, 0.5f, 12}, {2, 1, 2}, {}, false);  // rebuilds the tiles round it
  nav->Refresh();
  ASSERT_NE(w->meshVersion, before);
  ASSERT_FALSE(w->mesh->isValidPolyRef(ref)) << "the tile under the corridor was not rebuilt";
  EXPECT_FALSE(ours.KnowsFirstOn(w->meshVersion));
  to[0] += 0.1f;
  EXPECT_EQ(ours.Move(to, w->query, &w->filter, w->meshVersion),
            theirs.movePosition(to, w->query, &w->filter));
  ExpectSame(ours, theirs, w->query, "on the rebuilt mesh");

  float again[3];
  const dtPolyRef now = Nearest(p, again);
  ours.Reset(now, again);
  theirs.reset(now, again);
  to[0] = again[0] + 0.2f;
  to[2] = again[2];
  EXPECT_TRUE(ours.Move(to, w->query, &w->filter, w->meshVersion));
  EXPECT_TRUE(theirs.movePosition(to, w->query, &w->filter));
  ExpectSame(ours, theirs, w->query, "placed again");
  EXPECT_TRUE(ours.KnowsFirstOn(w->meshVersion));
}

}  // namespace
}  // namespace cm::test
