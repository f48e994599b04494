// Enemy perception: sight along rays that stop on layers 0, 10, 11, 13
// and 20 with the field of view of an unalerted enemy, hearing of the
// player's shots, the blind second after placing, and the set-up's
// navigation-mesh line.
#include "combat_fixture.h"

namespace cm::test {
namespace {

class PerceptionTest : public CombatWorld {
 protected:
  // An enemy 10 m from the player that does nothing on its own: its
  // sequences are stopped, its blind second is over and, unless told
  // otherwise, the registry has made the player its target.
  AI* Watcher(float yaw, float distance = 10, bool targetPlayer = true) {
    AI* ai = Enemy("Watcher", {0, 0, distance}, {}, yaw);
    RunFor(0.1);
    ai->StopAllCoroutines();
    ai->spawnTime = -16;
    if (targetPlayer) ai->SetTargetToPlayer();
    return ai;
  }
};

TEST_F(PerceptionTest, SightNeedsAClearRayOnTheSearchLayersAndTheFieldOfView) {
  struct Case {
    const char* what;
    float yaw;       // 180 faces the player
    float distance;  // metres from the player
    int wallLayer;   // -1: no wall between
    bool sprinting, hurt;
    bool visible, behind;
  };
  const Case cases[] = {
      {"clear line, facing", 180, 10, -1, false, false, true, false},
      {"wall on layer 0 blocks", 180, 10, 0, false, false, false, false},
      {"wall on layer 20 blocks", 180, 10, 20, false, false, false, false},
      {"wall on layer 5 is not searched", 180, 10, 5, false, false, true, false},
      {"player behind an unalerted enemy", 0, 10, -1, false, false, false, true},
      {"behind, but sprinting", 0, 10, -1, true, false, true, false},
      {"behind, but hurt in the last 6 s", 0, 10, -1, false, true, true, false},
      {"beyond the engagement range", 180, 35, -1, false, false, false, false},
      {"90 degrees to the side is in view", 90, 10, -1, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* wall =
        c.wallLayer >= 0 ? Wall("Wall", {0, 1, 5}, {4, 4, 0.5f}, c.wallLayer) : nullptr;
    AI* ai = Watcher(c.yaw, c.distance);
    walker->sprintActive = c.sprinting;
    if (c.hurt) ai->attackedTime = Time::time();
    ai->CanSeeTarget();
    EXPECT_EQ(ai->targetVisible, c.visible);
    EXPECT_EQ(ai->playerIsBehind, c.behind);
    walker->sprintActive = false;
    Destroy(ai->gameObject());
    if (wall) Destroy(wall);
    Frames(1);
  }
}

TEST_F(PerceptionTest, ARayWithNoHitsAtAllIsAClearView) {
  AI* ai = Watcher(180);
  capsule->setEnabled(false);  // nothing on the ray, not even the player
  walker->capsule = nullptr;
  ai->CanSeeTarget();
  EXPECT_TRUE(ai->targetVisible);
}

TEST_F(PerceptionTest, AFactionOneEnemyIgnoresThePlayerUntilHurtByHim) {
  AI* ai = Watcher(180);
  ai->factionNum = 1;
  ai->CanSeeTarget();
  EXPECT_FALSE(ai->targetVisible) << "the player's own capsule hides him";
  ai->playerAttacked = true;
  ai->CanSeeTarget();
  EXPECT_TRUE(ai->targetVisible);
}

TEST_F(PerceptionTest, HearingALoudShotWithinRangeAndTime) {
  struct Case {
    const char* what;
    float distance;
    bool silent;
    float shotAgo;  // seconds since the burst started
    float dropAgo;  // seconds since the player dropped something
    bool heard;
  };
  const Case cases[] = {
      {"loud shot at 10 m", 10, false, 0.5f, 100, true},
      {"silenced shot is never heard", 10, true, 0.5f, 100, false},
      {"beyond the listening range", 32, false, 0.5f, 100, false},
      {"older than 2 s", 10, false, 2.5f, 100, false},
      {"within 2.5 s of a drop", 10, false, 0.5f, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AI* ai = Watcher(0, c.distance, /*targetPlayer=*/false);  // facing away
    float now = Time::time();
    gun->silentShots = c.silent;
    gun->shootStartTime = now - c.shotAgo;
    walker->dropTime = now - c.dropAgo;
    ai->CanSeeTarget();
    EXPECT_EQ(ai->heardPlayer, c.heard);
    EXPECT_EQ(ai->target.get() == playerObj->transform(), c.heard);
    if (c.heard) {
      EXPECT_FLOAT_EQ(ai->timeout, now + 6);
    }
    Destroy(ai->gameObject());
    Frames(1);
  }
}

TEST_F(PerceptionTest, NothingIsPerceivedInTheFirstSecondAfterPlacing) {
  AI* ai = Enemy("Fresh", {0, 0, 10}, {}, 180);
  Frames(1);
  ai->StopAllCoroutines();
  ai->SetTargetToPlayer();
  gun->shootStartTime = Time::time();
  ai->CanSeeTarget();
  EXPECT_FALSE(ai->targetVisible);
  EXPECT_FALSE(ai->heardPlayer);
  RunFor(1.1);
  ai->CanSeeTarget();
  EXPECT_TRUE(ai->heardPlayer);
}

TEST_F(PerceptionTest, AnEnemyOffTheMeshSaysSoAndStaysIdle) {
  AI* ai = Enemy("Lost", {200, 0, 200});
  EXPECT_TRUE(
      Logged("NPC can't find Navmesh:</color> Please bake Navmesh for this scene or "
             "reposition NPC closer to navmesh."));
  RunFor(2);
  EXPECT_EQ(ai->stepInterval, 0) << "no sequence runs";
}

TEST_F(PerceptionTest, TheSearchMaskIsAlwaysTheFixedLayers) {
  AI* ai = Enemy("Masked", {0, 0, 10}, [](AI& a) { a.searchMask = 1; });
  EXPECT_EQ(ai->searchMask, AI::kSearchMask);
  EXPECT_EQ(AI::kSearchMask, (1 << 0) | (1 << 10) | (1 << 11) | (1 << 13) | (1 << 20));
}

}  // namespace
}  // namespace cm::test
