// Grenades: thrown with the off hand while the pistol stays in hand, or
// with the fire button while they are in hand; a thrown grenade comes from
// the object pool, goes off when its fuse has burnt down, hurts what is
// near, and goes back to the pool for the next throw.
#include "combat_fixture.h"

namespace cm::test {
namespace {

class GrenadeTest : public CombatWorld {
 protected:
  GrenadeTest() {
    Wall("Ground", {0, -0.5f, 0}, {60, 1, 60}, 8);
    input = playerObj->AddComponent<InputControl>();
    input->readDevices = false;  // the test presses the keys

    GameObject* pooled = engine.CreateGameObject("PoolObjects");
    pooled->SetActive(false);
    GameObject* t = engine.CreateGameObject("Grenade", pooled->transform());
    auto* body = t->AddComponent<Rigidbody>();
    body->mass = 0.4f;
    body->drag = 0.5f;
    t->AddComponent<SphereCollider>()->radius = 0.1f;
    auto* blast = t->AddComponent<ExplosiveObject>();
    blast->isGrenade = true;
    blast->objectPoolIndex = 1;
    blast->damageDelay = 0;
    blast->radius = 6;
    t->AddComponent<GrenadeObject>()->fuseSeconds = 2;
    pool = engine.CreateGameObject("Pool")->AddComponent<ObjectPool>();
    pool->templates = {nullptr, t};

    GameObject* weapons = manager->gameObject();
    GameObject* belt = engine.CreateGameObject("Grenades", weapons->transform());
    belt->SetActive(false);
    grenades = belt->AddComponent<GrenadeWeapon>();
    grenades->aimFrom = weapons->transform();
    grenades->throwSpeed = 5;
    grenades->throwLift = 2;
    manager->weaponOrder.resize(5);
    manager->weaponOrder[4] = belt;
  }
  void Press(bool& key) {
    key = true;
    Frames(1);
    key = false;
  }
  InputControl* input = nullptr;
  ObjectPool* pool = nullptr;
  GrenadeWeapon* grenades = nullptr;
};

TEST_F(GrenadeTest, AnOffHandThrowKeepsThePistolInHandAndTheFuseDoesTheRest) {
  AI* enemy = Enemy(
      "Guard", {0, 0, 5},
      [](AI& a) {
        a.attackRange = 1;
        a.listenRange = 0;
      },
      0);
  CharacterDamage* health = enemy->GetComponent<CharacterDamage>();
  const float full = health->hitPoints;
  RunFor(1);
  ASSERT_EQ(manager->currentWeapon, 1);

  Press(input->grenadePress);
  EXPECT_TRUE(manager->offhandThrowing);
  EXPECT_TRUE(player->offhandThrowActive) << "the camera reads it: the player acts";
  EXPECT_EQ(manager->currentWeapon, 1);
  EXPECT_TRUE(gun->gameObject()->activeSelf()) << "the pistol stays in hand and shown";
  EXPECT_EQ(grenades->grenades, 2);
  Press(input->grenadePress);
  EXPECT_EQ(grenades->thrown, 1) << "no second throw while the first is under way";
  RunFor(0.7);
  EXPECT_FALSE(manager->offhandThrowing);
  EXPECT_FALSE(player->offhandThrowActive);

  RunFor(0.8);  // 1.5 s after the throw: flying or rolling, not yet gone off
  EXPECT_EQ(health->hitPoints, full);
  EXPECT_EQ(pool->created, 1);
  RunFor(1);  // the fuse has burnt down
  EXPECT_LT(health->hitPoints, full - 50) << "a grenade that lands at the enemy's feet hurts";
  EXPECT_GT(player->hitPoints, 50) << "five metres away the thrower is hurt little, if at all";
  RunFor(0.5);
  EXPECT_EQ(pool->IdleCount(1), 1) << "back in the pool";

  // The next throw takes the same copy again, reset.
  Press(input->grenadePress);
  EXPECT_EQ(pool->created, 1);
  EXPECT_EQ(pool->IdleCount(1), 0);
  EXPECT_EQ(grenades->grenades, 1);
}

TEST_F(GrenadeTest, InHandTheFireButtonThrowsOnePerPress) {
  Frames(1);
  manager->SetWeapon(4);
  Frames(1);
  input->fireHold = true;
  RunFor(2);  // held: still one throw
  input->fireHold = false;
  Frames(1);
  EXPECT_EQ(grenades->thrown, 1);
  Press(input->fireHold);
  EXPECT_EQ(grenades->thrown, 2);
}

TEST_F(GrenadeTest, RefusedThrowsSayWhyAndChangeNothing) {
  struct Case {
    const char* what;
    int weapon;
    int grenadesLeft;
    const char* line;
  };
  for (const Case& c : {Case{"the pistol is no grenade", 1, 3, "weapon 1 cannot be thrown"},
                        Case{"the belt is empty", 4, 0, "no grenade left"}}) {
    SCOPED_TRACE(c.what);
    Frames(1);
    logLines.clear();
    grenades->grenades = c.grenadesLeft;
    manager->StartCoroutine(manager->SelectWeapon(c.weapon, /*isOffhandThrow=*/true));
    Frames(2);
    EXPECT_TRUE(Logged(c.line));
    EXPECT_FALSE(manager->offhandThrowing);
    EXPECT_EQ(manager->currentWeapon, 1);
    EXPECT_EQ(pool->created, 0);
  }
}

}  // namespace
}  // namespace cm::test
