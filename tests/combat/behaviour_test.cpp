// Enemy behaviours run by their own sequences: engaging and shooting the
// player, turning on a shot heard from behind, giving up after 6 s out of
// sight, patrol routes, the damage reaction and use commands.
#include <functional>
#include <limits>
#include <map>

#include "combat_fixture.h"

namespace cm::test {
namespace {

class BehaviourTest : public CombatWorld {};

TEST_F(BehaviourTest, AWatchingEnemyThatSeesThePlayerShootsHimDead) {
  AI* ai = Enemy(
      "Guard", {0, 0, 12}, [](AI& a) { a.standWatch = true; }, 180);
  NPCAttack* attack = ai->GetComponent<NPCAttack>();
  attack->inaccuracyDegrees = 0;
  attack->damage = 25;
  RunFor(15);
  EXPECT_GE(attack->hits, 4);
  EXPECT_EQ(playerDeaths, 1);
  EXPECT_TRUE(player->dead);
}

TEST_F(BehaviourTest, AWallOnLayerZeroKeepsTheGuardFromEngaging) {
  Wall("Wall", {0, 1, 6}, {6, 4, 0.5f}, 0);
  AI* ai = Enemy(
      "Guard", {0, 0, 12}, [](AI& a) { a.standWatch = true; }, 180);
  RunFor(8);
  EXPECT_EQ(ai->GetComponent<NPCAttack>()->shots, 0);
  EXPECT_FALSE(ai->targetVisible);
}

TEST_F(BehaviourTest, ALoudShotBehindTheEnemyTurnsItOnThePlayer) {
  // Off the z axis: a turn towards a point straight along a world axis ends at once.
  AI* ai = Enemy(
      "Guard", {3, 0, 10}, [](AI& a) { a.standWatch = true; }, 0);  // facing away
  RunFor(3);
  EXPECT_EQ(ai->GetComponent<NPCAttack>()->shots, 0) << "unalerted, the player is behind it";
  gun->FireOnce();
  RunFor(4);
  EXPECT_GT(ai->GetComponent<NPCAttack>()->shots, 0);
}

TEST_F(BehaviourTest, ASilencedShotBehindTheEnemyGoesUnheard) {
  AI* ai = Enemy(
      "Guard", {0, 0, 10}, [](AI& a) { a.standWatch = true; }, 0);
  RunFor(2);
  gun->silentShots = true;
  gun->FireOnce();
  RunFor(4);
  EXPECT_FALSE(ai->heardPlayer);
  EXPECT_EQ(ai->GetComponent<NPCAttack>()->shots, 0);
}

TEST_F(BehaviourTest, ATargetOutOfSightForSixSecondsIsGivenUp) {
  AI* ai = Enemy(
      "Guard", {0, 0, 10}, [](AI& a) { a.standWatch = true; }, 0);
  RunFor(2);
  gun->FireOnce();
  RunFor(0.5);
  ASSERT_TRUE(ai->heardPlayer);
  playerObj->SetActive(false);  // the player leaves on-foot mode
  RunFor(7);
  EXPECT_EQ(ai->target.get(), nullptr);
  EXPECT_FALSE(ai->heardPlayer);
}

TEST_F(BehaviourTest, ThePlayersHitsTurnAFriendOnlyBelowSixtyFivePercent) {
  struct Case {
    const char* what;
    float damage;
    bool ignoreFriendlyFire;
    bool turns;
  };
  const Case cases[] = {
      {"70 % left: no reaction yet", 30, false, false},
      {"60 % left: turns on the player", 40, false, true},
      {"friendly fire ignored", 40, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AI* ai = Enemy("Friend", {0, 0, 10}, [&](AI& a) {
      a.factionNum = 1;
      a.standWatch = true;
      a.ignoreFriendlyFire = c.ignoreFriendlyFire;
    });
    RunFor(0.1);
    DamageInfo hit;
    hit.damage = c.damage;
    hit.byPlayer = true;
    hit.attacker = playerObj->transform();
    ai->GetComponent<CharacterDamage>()->ApplyDamage(hit);
    EXPECT_FLOAT_EQ(ai->attackedTime, Time::time()) << "every hit is stamped";
    EXPECT_EQ(ai->playerAttacked, c.turns);
    EXPECT_EQ(ai->damaged, c.turns);
    EXPECT_EQ(ai->target.get() == playerObj->transform(), c.turns);
    Destroy(ai->gameObject());
    Frames(1);
  }
}

TEST_F(BehaviourTest, EnemiesOfOtherFactionsFindEachOtherThroughTheRegistry) {
  AI* blue = Enemy("Blue", {-5, 0, 20}, [](AI& a) {
    a.factionNum = 3;
    a.standWatch = true;
  });
  AI* red = Enemy("Red", {5, 0, 20}, [](AI& a) {
    a.factionNum = 4;
    a.standWatch = true;
  });
  playerObj->SetActive(false);
  RunFor(3);
  EXPECT_EQ(blue->target.get(), red->transform());
  EXPECT_EQ(red->target.get(), blue->transform());
}

TEST_F(BehaviourTest, AnEnemyDeathAdvancesNothingWithoutALevelButRemovesTheEnemy) {
  AI* ai = Enemy("Target", {0, 0, 10}, [](AI& a) { a.standWatch = true; });
  Ref<GameObject> body = ai->gameObject();
  DamageInfo hit;
  hit.damage = 150;
  hit.byPlayer = true;
  ai->GetComponent<CharacterDamage>()->ApplyDamage(hit);
  EXPECT_TRUE(Logged("death: 'Target' died"));
  EXPECT_FALSE(ai->enabled());
  RunFor(3.5);
  EXPECT_EQ(body, nullptr);
}

TEST_F(BehaviourTest, RoutesAreWalkedBackAndForth) {
  // PickNextWaypoint over a route of three: forwards to the end, then back.
  AI* ai = Enemy("Walker", {0, 0, 10}, [](AI& a) { a.standWatch = true; });
  GameObject* route = engine.CreateGameObject("Route");
  auto* group = route->AddComponent<WaypointGroup>();
  for (int i = 0; i < 3; ++i)
    group->wayPoints.emplace_back(engine.CreateGameObject("W" + std::to_string(i))->transform());
  ai->waypointGroup = group;
  std::vector<int> visited;
  int n = 0;
  for (int step = 0; step < 6; ++step) {
    Transform* next = ai->PickNextWaypoint(nullptr, n);
    for (int i = 0; i < 3; ++i)
      if (group->wayPoints[size_t(i)].get() == next) n = i;
    visited.push_back(n);
  }
  EXPECT_EQ(visited, (std::vector<int>{1, 2, 1, 0, 1, 2}));
}

TEST_F(BehaviourTest, APatrolWalksItsRouteAndAOneWayPatrolGuardsItsEnd) {
  GameObject* route = engine.CreateGameObject("Route");
  auto* group = route->AddComponent<WaypointGroup>();
  for (int i = 0; i < 2; ++i) {
    GameObject* w = engine.CreateGameObject("W" + std::to_string(i));
    w->transform()->setPosition({float(10 + 8 * i), 0, 20});
    group->wayPoints.emplace_back(w->transform());
  }
  playerObj->SetActive(false);
  AI* ai = Enemy("Patrol", {10, 0, 18}, [&](AI& a) {
    a.waypointGroup = group;
    a.patrolOnce = true;
    a.walkSpeed = 3;
  });
  RunFor(12);
  Vector3 end = group->wayPoints[1]->position();
  EXPECT_LT(Vector3::Distance(ai->transform()->position(), end), 3.0f);
  EXPECT_LT(Vector3::Distance(ai->startPosition, end), 0.01f) << "guards the last waypoint";
}

TEST_F(BehaviourTest, QuickUsesOfAFollowerCountTowardsAJoke) {
  AudioClip joke;
  joke.name = "joke";
  joke.length = 1;
  AI* ai = Enemy("Buddy", {0, 0, 5}, [&](AI& a) {
    a.factionNum = 1;
    a.followOnUse = true;
    a.jokeFx = &joke;
    a.jokeActivate = 3;
    a.standWatch = true;
  });
  RunFor(1);
  ai->CommandNPC();
  EXPECT_TRUE(ai->followPlayer) << "the first use starts following";
  ai->CommandNPC();
  EXPECT_TRUE(ai->followPlayer) << "a second use within 0.5 s changes nothing";
  ai->CommandNPC();
  ai->CommandNPC();
  EXPECT_EQ(ai->jokeCount, 0) << "the fourth quick use plays the joke and starts the count again";
  EXPECT_GT(ai->jokePlaying, 0);
}

// A registry on "NPC Manager" with 16 m cells, whose members take their
// factions from `faction`; members are Decals on objects of their own.
class NPCRegistryTest : public EngineTest {
 protected:
  NPCRegistryTest() {
    Register<NPCRegistry>();
    Register<Decal>();
    NPCRegistry::hooks.factionOf = [this](const Component& c) { return faction[&c]; };
    reg = engine.CreateGameObject("NPC Manager")->AddComponent<NPCRegistry>();
    reg->cellSize = 16;
  }
  ~NPCRegistryTest() override { NPCRegistry::hooks = saved; }

  Component* AddMember(const std::string& name, const Vector3& at, int side) {
    GameObject* o = engine.CreateGameObject(name);
    o->transform()->setPosition(at);
    Component* c = o->AddComponent<Decal>();
    faction[c] = side;
    reg->Add(c);
    return c;
  }

  NPCRegistry::GameHooks saved = NPCRegistry::hooks;
  std::map<const Component*, int> faction;
  NPCRegistry* reg = nullptr;
};

TEST_F(NPCRegistryTest, TheGridSearchFindsWhatAScanOfEveryMemberFinds) {
  // Members on a 200 x 200 m square in three factions; each search is
  // compared with a scan of every member. Then, frame after frame, the
  // members move and change sides (a faction empties, comes back, a new one
  // appears), so that each rebuild starts from the last one's grids.
  Random rng(7);
  std::vector<Component*> members;
  for (int i = 0; i < 300; ++i)
    members.push_back(AddMember("M" + std::to_string(i),
                                {rng.Range(-100.0f, 100.0f), 0, rng.Range(-100.0f, 100.0f)},
                                i % 3));
  auto check = [&](const std::string& round) {
    Frames(1);
    for (int q = 0; q < 200; ++q) {
      Component* self = members[size_t(q)];
      float range = q % 2 ? 20.0f : 75.0f;
      Vector3 at = self->transform()->position();
      Component* expected = nullptr;
      float best = range * range;
      for (Component* m : members) {
        float d2 = (m->transform()->position() - at).sqrMagnitude();
        if (m == self || faction[m] == faction[self] || d2 >= best) continue;
        best = d2;
        expected = m;
      }
      Component* found = nullptr;
      reg->FindClosestTarget(self->gameObject(), self, at, range, faction[self], &found);
      EXPECT_EQ(found, expected) << round << ", query " << q;
    }
  };
  check("first frame");
  EXPECT_LT(reg->candidatesVisited, 200 * 300 / 4) << "the grid looks at a fraction of the members";

  struct Round {
    const char* name;
    float half;                      // members move onto a square of this half side
    std::function<int(int i)> side;  // and take this faction
  };
  const Round rounds[] = {
      {"moved onto a smaller square, faction 2 gone", 50, [](int i) { return i % 2; }},
      {"spread wide again, faction 2 back first", 120,
       [](int i) { return i % 3 == 0 ? 2 : i % 2; }},
      {"a new faction, faction 0 gone", 100, [](int i) { return i % 2 ? 7 : 2; }},
      // 20 km across at 16 m cells would be 1.5 million cells for 300
      // members: the grid takes coarser cells instead.
      {"spread thin over 20 km", 10000, [](int i) { return i % 3; }},
      {"back onto a small square", 40, [](int i) { return i % 3; }},
  };
  for (const Round& r : rounds) {
    for (size_t i = 0; i < members.size(); ++i) {
      members[i]->transform()->setPosition(
          {rng.Range(-r.half, r.half), 0, rng.Range(-r.half, r.half)});
      faction[members[i]] = r.side(int(i));
    }
    check(r.name);
  }
}

TEST_F(NPCRegistryTest, AFactionsGridIsLaidOutWhenAnotherFactionFirstSearchesInAFrame) {
  // Two sides on a line, 10 m apart within a side, the sides 100 m apart.
  // A side's grid is laid out only for the other side's searches, once a
  // frame, from where its members stand at the first such search.
  std::vector<Component*> side[2];
  for (int f = 0; f < 2; ++f)
    for (int i = 0; i < 20; ++i)
      side[f].push_back(AddMember("M" + std::to_string(f) + "_" + std::to_string(i),
                                  {float(i) * 10, 0, float(f) * 100}, f));
  auto search = [&](Component* self, float range) {
    Component* found = nullptr;
    reg->FindClosestTarget(self->gameObject(), self, self->transform()->position(), range,
                           faction[self], &found);
    return found;
  };
  struct Frame {
    const char* name;
    std::vector<int> searchingSides;  // one search by the first member of each, in order
    int64_t laidOut;                  // grids laid out in the frame
  };
  const Frame frames[] = {
      {"side 0 searches: side 1's grid", {0}, 1},
      {"side 0 searches three times: still once", {0, 0, 0}, 1},
      {"both sides search", {1, 0, 1}, 2},
      {"no search", {}, 0},
  };
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.name);
    Frames(1);
    const int64_t before = reg->gridsLaidOut;
    for (int s : f.searchingSides) EXPECT_EQ(search(side[s][0], 150), side[1 - s][0]);
    EXPECT_EQ(reg->gridsLaidOut - before, f.laidOut);
  }

  // In one frame: side 0 searches (side 1's grid laid out), then a side-0
  // member walks up to side 1's first member, which then searches: side
  // 0's grid is laid out now and finds it where it stands.
  Frames(1);
  EXPECT_EQ(search(side[0][5], 150), side[1][5]);
  side[0][19]->transform()->setPosition({0, 0, 99});
  EXPECT_EQ(search(side[1][0], 150), side[0][19]);
  EXPECT_EQ(search(side[1][0], 0.5f), nullptr) << "nothing within half a metre";

  // A third side whose one member stands at no real place: its grid is
  // laid out with no cells, and the search goes on to the other sides.
  AddMember("Nowhere", {std::numeric_limits<float>::quiet_NaN(), 0, 0}, 2);
  Frames(1);
  const int64_t before = reg->gridsLaidOut;
  EXPECT_EQ(search(side[0][0], 150), side[1][0]);
  EXPECT_EQ(reg->gridsLaidOut - before, 2);
}

}  // namespace
}  // namespace cm::test
