// Explosives: falloff damage on both sides of the radius, cover in grenade
// and rocket mode, a chain of three, the player spared by a fresh rocket
// blast, and the return of a pooled explosive.
#include "combat_fixture.h"
#include "vehicles/CrashController.h"

namespace cm::test {
namespace {

// Sets off explosives among victims, walls and other explosives, then reads the result from hit
// points, the log and the object pool. Barrel and Victim build the bodies, and Taken turns a
// victim's remaining hit points into damage suffered. A grenade-type barrel waits until
// ApplyDamage has used up its hit points and blasts after a short delay, while a rocket-type one
// goes off by itself once active. The tests therefore step time in slices chosen to fall before or
// after a blast, and most switch the player off to keep him out of the result.
class ExplosiveTest : public CombatWorld {
 protected:
  ExplosiveObject* Barrel(const std::string& name, Vector3 at, bool grenade = true,
                          float hitPoints = 100) {
    GameObject* o = engine.CreateGameObject(name);
    // The object is activated only after its fields are set. A rocket starts its own blast, so a
    // flag set after activation could come too late.
    o->SetActive(false);
    o->transform()->setPosition(at);
    o->AddComponent<SphereCollider>()->radius = 0.4f;
    auto* e = o->AddComponent<ExplosiveObject>();
    e->isGrenade = grenade;
    e->hitPoints = hitPoints;
    o->SetActive(true);
    return e;
  }
  // A character body on layer 13 centred at `at`.
  CharacterDamage* Victim(const std::string& name, Vector3 at) {
    GameObject* o = engine.CreateGameObject(name);
    o->setLayer(kCharacterLayer);
    o->transform()->setPosition(at);
    o->AddComponent<SphereCollider>()->radius = 0.4f;
    auto* d = o->AddComponent<CharacterDamage>();
    // Far above the 200 points a blast can deal at its centre, so a victim survives and the whole
    // damage can be read back.
    d->hitPoints = 1000;
    d->initialHitPoints = 1000;
    return d;
  }
  float Taken(CharacterDamage* d) { return 1000 - d->hitPoints; }
};

TEST_F(ExplosiveTest, DamageFallsLinearlyToZeroAtTheRadius) {
  playerObj->SetActive(false);
  struct Case {
    float distance;
    float damage;  // 200 x (1 - d / 7), nothing at or beyond 7 m
  };
  const Case cases[] = {
      {1, 200 * (1 - 1 / 7.0f)}, {3.5f, 100}, {6.5f, 200 * (1 - 6.5f / 7)}, {7.2f, 0}, {9, 0}};
  std::vector<CharacterDamage*> victims;
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Spread round the barrel so that no victim shades another.
    float angle = float(i) * 72;
    Vector3 at = Quaternion::Euler(0, angle, 0) * Vector3{0, 0, cases[i].distance};
    // Raised to the barrel's own height, so the distance between the centres is exactly the
    // table's value.
    victims.push_back(Victim("V" + std::to_string(i), at + Vector3{0, 1, 0}));
  }
  ExplosiveObject* barrel = Barrel("Barrel", {0, 1, 0});
  Frames(2);
  // Exactly the barrel's hit points: reaching zero is enough to trigger it, they need not go
  // below.
  barrel->ApplyDamage(100);
  // The blast comes 0.2 s after the trigger. This stops at 0.1 s, before it, and the next wait
  // ends at 0.3 s, after it.
  RunFor(0.1);
  EXPECT_EQ(Taken(victims[0]), 0) << "nothing before the delay";
  RunFor(0.2);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].distance);
    EXPECT_NEAR(Taken(victims[i]), cases[i].damage, 0.5f);
  }
}

TEST_F(ExplosiveTest, AGrenadeDoesNotHurtThroughCoverARocketDoes) {
  playerObj->SetActive(false);
  for (bool grenade : {true, false}) {
    SCOPED_TRACE(grenade ? "grenade" : "rocket");
    GameObject* wall = Wall("Cover", {0, 1, 2}, {3, 3, 0.3f});
    CharacterDamage* behind = Victim("Behind", {0, 1, 4});
    ExplosiveObject* blast = Barrel("Blast", {0, 1, 0}, grenade);
    Frames(2);
    // Only the grenade needs a push; the rocket pass relies on the blast starting by itself.
    // Behind the wall at 4 m the rocket still deals 200 x (1 - 4 / 7), about 85.7.
    if (grenade) blast->ApplyDamage(100);
    RunFor(0.5);
    if (grenade)
      EXPECT_EQ(Taken(behind), 0);
    else
      EXPECT_NEAR(Taken(behind), 200 * (1 - 4 / 7.0f), 0.5f);
    // Cleared away so that the rocket pass meets only its own wall and victim.
    Destroy(wall);
    Destroy(behind->gameObject());
    Frames(1);
  }
}

TEST_F(ExplosiveTest, ThreeBarrelsGoOffOneAfterTheOther) {
  playerObj->SetActive(false);
  ExplosiveObject* a = Barrel("A", {0, 1, 0});
  // At 3 m from A it loses 200 x (1 - 3 / 7), about 114, more than its 100 hit points, so one
  // blast sets it off.
  ExplosiveObject* b = Barrel("B", {3, 1, 0});
  // In the open, 6 m from A would cost about 29 hit points. Finding all 100 left after A's blast
  // shows that B shielded it.
  ExplosiveObject* c = Barrel("C", {6, 1, 0});
  CharacterDamage* near = Victim("Near", {12.5f, 1, 0});  // 6.5 m from C
  CharacterDamage* far = Victim("Far", {13.2f, 1, 0});    // 7.2 m from C
  Frames(2);
  a->ApplyDamage(100);
  RunFor(0.25);  // A's blast (0.2 s): B is hit hard; C stands behind B, in cover
  EXPECT_TRUE(b->detonated);
  EXPECT_FALSE(c->detonated);
  EXPECT_FLOAT_EQ(c->hitPoints, 100);
  RunFor(0.2);  // B's blast
  // `detonated` is set when the hit points run out, not at the blast: C is already flagged here
  // while Near, within its radius, is still unhurt.
  EXPECT_TRUE(c->detonated);
  EXPECT_EQ(Taken(near), 0);
  RunFor(0.2);  // C's blast
  EXPECT_NEAR(Taken(near), 200 * (1 - 6.5f / 7), 0.5f);
  EXPECT_EQ(Taken(far), 0);
  EXPECT_EQ(LoggedCount("explosion at"), 3);
}

TEST_F(ExplosiveTest, AFreshRocketBlastSparesThePlayerButNotEnemies) {
  playerObj->transform()->setPosition({0, 0, 2});
  CharacterDamage* enemy = Victim("Enemy", {-2, 1, 0});
  // No frames run beforehand and no damage is applied, so the blast comes right after creation.
  // Player and enemy stand at similar distances without cover, which leaves the player's exemption
  // as the difference.
  Barrel("Rocket", {0, 1, 0}, /*grenade=*/false);
  RunFor(0.5);
  EXPECT_FLOAT_EQ(player->hitPoints, 100);
  EXPECT_GT(Taken(enemy), 0);
  EXPECT_TRUE(
      Logged("OOPS YOU MISSED THE TARGET.YOU NEED TO GO A little CLOSE TO THE TARGET AND AIM."));
}

TEST_F(ExplosiveTest, APlayerOnLayerElevenIsHurtOnceTheStartTimeHasPassed) {
  playerObj->transform()->setPosition({0, 0, 3});
  ExplosiveObject* barrel = Barrel("Barrel", {0, 0.9f, 0});
  // These frames let time pass before the trigger, in contrast to the rocket test above, where the
  // player is spared.
  Frames(2);
  barrel->ApplyDamage(100);
  RunFor(0.3);
  EXPECT_LT(player->hitPoints, 100);
  EXPECT_TRUE(Logged("GRENADE HIT:"));
}

TEST_F(ExplosiveTest, DamageAfterTheTriggerStartsNoSecondBlast) {
  playerObj->SetActive(false);
  ExplosiveObject* barrel = Barrel("Barrel", {0, 1, 0});
  Frames(2);
  barrel->ApplyDamage(60);
  EXPECT_FALSE(barrel->detonated);
  barrel->ApplyDamage(60);
  barrel->ApplyDamage(60);
  // Later hits are still subtracted and not clamped, 100 - 3 x 60 = -80; it is the `detonated`
  // flag, not the hit points, that marks the trigger as used.
  EXPECT_FLOAT_EQ(barrel->hitPoints, -80);
  RunFor(0.5);
  EXPECT_EQ(LoggedCount("explosion at"), 1);
}

TEST_F(ExplosiveTest, APooledExplosiveIsResetAndHandedBack) {
  playerObj->SetActive(false);
  GameObject* poolObject = engine.CreateGameObject("Pool");
  auto* pool = poolObject->AddComponent<ObjectPool>();
  // Three slots make index 2, given to the barrel below, a valid place in the pool.
  pool->templates.resize(3);
  ExplosiveObject* barrel = Barrel("Pooled", {0, 1, 0});
  barrel->objectPoolIndex = 2;
  Frames(2);
  barrel->ApplyDamage(150);
  RunFor(0.8);
  EXPECT_FALSE(barrel->gameObject()->activeSelf());
  EXPECT_FALSE(barrel->detonated);
  // The hit had taken them to -50; the starting value is back, so the next user gets a fresh
  // explosive.
  EXPECT_FLOAT_EQ(barrel->hitPoints, 100);
  EXPECT_EQ(pool->IdleCount(2), 1);
}

TEST_F(ExplosiveTest, ANonPooledExplosiveIsDestroyedAndReleasesItsArrows) {
  playerObj->SetActive(false);
  ExplosiveObject* barrel = Barrel("Barrel", {0, 1, 0});
  GameObject* arrow = engine.CreateGameObject("Arrow", barrel->transform());
  arrow->AddComponent<ArrowObject>();
  // Held as a Ref because the barrel is destroyed during the wait and a raw pointer would dangle.
  Ref<GameObject> gone = barrel->gameObject();
  Frames(2);
  barrel->ApplyDamage(150);
  RunFor(0.8);
  EXPECT_EQ(gone, nullptr);
  // Reading the arrow at all relies on its having been detached: as a child it would have gone
  // with the barrel.
  EXPECT_EQ(arrow->tag(), "Usable");
  EXPECT_TRUE(arrow->GetComponent<ArrowObject>()->falling);
}

// Vehicles and props with a wreck sequence are crashed on layers 10 and 13
// (and still pushed); on another layer a crash controller is left alone.
TEST_F(ExplosiveTest, ABlastWrecksWhatCarriesACrashControllerOnLayersTenAndThirteen) {
  Register<CrashController>();
  playerObj->SetActive(false);
  struct Case {
    const char* name;
    int layer;
    bool wrecked;
  };
  const Case cases[] = {{"Car", 10, true}, {"Rider", 13, true}, {"Crate", 0, false}};
  std::vector<GameObject*> fires;
  for (size_t i = 0; i < std::size(cases); ++i) {
    GameObject* o = engine.CreateGameObject(cases[i].name);
    o->setLayer(cases[i].layer);
    // Placed 120 degrees apart at 3 m, so all three are well inside the radius and none covers
    // another.
    o->transform()->setPosition(Quaternion::Euler(0, float(i) * 120, 0) * Vector3{0, 1, 3});
    o->AddComponent<BoxCollider>()->size = {1, 1, 1};
    auto* crash = o->AddComponent<CrashController>();
    // Keeps the wreck in the scene, so that its flame can still be inspected after the blast.
    crash->shouldDestroyObject = false;
    GameObject* fire = engine.CreateGameObject("Fire", o->transform());
    GameObject* flame = engine.CreateGameObject("Flame", fire->transform());
    // The flame starts off, and the crash sequence switches it on beneath `fire`; its active state
    // is the sign that the object was wrecked.
    flame->SetActive(false);
    crash->fire = fire;
    fires.push_back(flame);
  }
  ExplosiveObject* barrel = Barrel("Barrel", {0, 1, 0});
  Frames(2);
  barrel->ApplyDamage(150);
  RunFor(0.4);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(fires[i]->activeSelf(), cases[i].wrecked);
  }
}

}  // namespace
}  // namespace cm::test
