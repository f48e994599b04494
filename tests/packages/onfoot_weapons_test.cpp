// The on-foot package's weapons, movement, pool and spawner: fire interval,
// magazine and reload, damage by body part, walking and jumping on the
// physics body, reuse of pooled copies, and spawner waves.
#include <memory>

#include "engine_test_support.h"
#include "packages/onfoot/onfoot.h"
#include "platform/physics.h"

namespace cm::test {
namespace {

// Fixture for tests that shoot, walk and spawn in a real physics world. The hooks it clears are
// static, so they outlive a test and would carry one test's callbacks into the next.
class OnFootWorld : public EngineTest {
 protected:
  OnFootWorld() {
    RegisterOnFootTypes();
    FPSPlayer::hooks = {};
    CharacterDamage::hooks = {};
    NPCSpawner::hooks = {};
    engine.AddModule(std::make_unique<PhysicsWorld>(engine));
  }
  // A test may install a hook that captures its own locals by reference, as the spawner test does
  // with its counter. Those locals are gone by now, so the hook has to go before the base class
  // tears the engine down.
  ~OnFootWorld() override {
    FPSPlayer::hooks = {};
    NPCSpawner::hooks = {};
  }
  // A weapon at the origin looking along +z.
  WeaponBehavior* Gun(const std::function<void(WeaponBehavior&)>& setup = {}) {
    // The object stays inactive until setup has run, so the weapon wakes with its final values.
    // Zero spread keeps each shot on the gun's own line, and setup runs after it and may override
    // it.
    GameObject* o = engine.CreateGameObject("Gun");
    o->SetActive(false);
    auto* w = o->AddComponent<WeaponBehavior>();
    w->spreadDegrees = 0;
    if (setup) setup(*w);
    o->SetActive(true);
    return w;
  }
  // A character 10 m ahead with a head on top that doubles damage.
  CharacterDamage* Target() {
    // Only the body carries hit points. The head holds a multiplier and passes its damage to the
    // parent, so callers read the result from the returned component wherever the shot landed.
    GameObject* body = engine.CreateGameObject("Target");
    body->transform()->setPosition({0, 0, 10});
    body->AddComponent<BoxCollider>()->size = {1, 1, 1};
    auto* health = body->AddComponent<CharacterDamage>();
    GameObject* head = engine.CreateGameObject("Head", body->transform());
    head->transform()->setLocalPosition({0, 1, 0});
    head->AddComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
    head->AddComponent<LocationDamage>()->damageMultiplier = 2;
    return health;
  }
  // Counts 60 frames to the second. Adding 0.5 before the cast rounds to the nearest frame, so a
  // product just under a whole number does not lose one: 1.1 s gives 66 frames.
  void RunFor(double seconds) { Frames(int(seconds * 60 + 0.5)); }
};

TEST_F(OnFootWorld, AShotNeedsTheFireIntervalAndARoundInTheMagazine) {
  WeaponBehavior* gun = Gun([](WeaponBehavior& w) {
    w.fireRate = 0.25f;
    w.magazineSize = 2;
    w.bulletsLeft = 2;
    w.ammo = 3;
    w.reloadSeconds = 1;
  });
  Frames(1);
  EXPECT_TRUE(gun->FireOnce());
  EXPECT_FALSE(gun->FireOnce()) << "within the fire interval";
  RunFor(0.3);
  EXPECT_TRUE(gun->FireOnce());
  RunFor(0.3);
  // The 0.3 s wait has outlasted the 0.25 s interval, so only the empty magazine can refuse this
  // shot.
  EXPECT_FALSE(gun->FireOnce()) << "empty: the reload starts instead";
  EXPECT_TRUE(gun->reloading);
  RunFor(1.1);
  EXPECT_FALSE(gun->reloading);
  // The reload fills the magazine from the reserve: 3 rounds less the 2 loaded leave 1.
  EXPECT_EQ(gun->bulletsLeft, 2);
  EXPECT_EQ(gun->ammo, 1);
  // Far more than fits, to show that the reserve stops at its maximum.
  gun->AddAmmo(500);
  EXPECT_EQ(gun->ammo, gun->maxAmmo);
}

TEST_F(OnFootWorld, DamageByBodyPart) {
  struct Case {
    const char* what;
    float aimY;  // the gun's height; the body spans -0.5..0.5, the head 0.75..1.25
    float taken;
  };
  const Case cases[] = {{"body", 0, 25}, {"head doubles", 1, 50}, {"over the head", 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CharacterDamage* target = Target();
    WeaponBehavior* gun = Gun();
    gun->transform()->setPosition({0, c.aimY, 0});
    Frames(1);
    gun->FireOnce();
    // Hit points start at 100 and are read right after the shot, with no frame between, so the
    // damage lands within FireOnce itself.
    EXPECT_FLOAT_EQ(100 - target->hitPoints, c.taken);
    // Each case puts a new target at the same spot. The old pair gets a frame to go away, or it
    // could take the next shot.
    Destroy(target->gameObject());
    Destroy(gun->gameObject());
    Frames(1);
  }
}

TEST_F(OnFootWorld, ABurstStartsWhenTheTriggerWasLetGo) {
  WeaponBehavior* gun = Gun([](WeaponBehavior& w) { w.fireRate = 0.1f; });
  Frames(1);
  gun->FireOnce();
  float first = gun->shootStartTime;
  // Ten fire intervals pass without a shot. The gap alone ends the burst, as nothing tells the gun
  // that the trigger was released.
  RunFor(1);
  gun->FireOnce();
  EXPECT_GT(gun->shootStartTime, first) << "a shot long after the last starts a new burst";
}

TEST_F(OnFootWorld, ThePlayerWalksAndJumpsOnItsBody) {
  GameObject* ground = engine.CreateGameObject("Ground");
  // The box is 1 m high, so centring it at -0.5 puts its top at y = 0, where the player starts.
  ground->transform()->setPosition({0, -0.5f, 0});
  ground->AddComponent<BoxCollider>()->size = {50, 1, 50};
  GameObject* p = engine.CreateGameObject("Player");
  p->SetActive(false);
  p->setLayer(11);
  auto* body = p->AddComponent<Rigidbody>();
  body->constraints = RigidbodyConstraints::FreezeRotation;
  auto* capsule = p->AddComponent<CapsuleCollider>();
  capsule->center = {0, 1, 0};
  auto* input = p->AddComponent<InputControl>();
  // With devices off, the input fields keep the values the test writes.
  input->readDevices = false;
  auto* walker = p->AddComponent<FPSWalker>();
  p->SetActive(true);
  RunFor(0.5);
  EXPECT_TRUE(walker->grounded);
  input->moveY = 1;
  RunFor(1);
  // One second of walking covers about walkSpeed metres; the half metre of slack allows for
  // getting up to speed.
  EXPECT_NEAR(p->transform()->position().z, walker->walkSpeed, 0.5f);
  input->moveY = 0;
  // The press lasts one frame, so it asks for a single jump and cannot start another on landing.
  input->jumpPress = true;
  Frames(1);
  input->jumpPress = false;
  RunFor(0.25);
  EXPECT_GT(p->transform()->position().y, 0.5f);
  EXPECT_FALSE(walker->grounded);
  RunFor(1.5);
  EXPECT_TRUE(walker->grounded);
  EXPECT_FALSE(walker->jumping);
}

TEST_F(OnFootWorld, APoolHandsBackTheSameCopy) {
  auto* pool = engine.CreateGameObject("Pool")->AddComponent<ObjectPool>();
  GameObject* shell = engine.CreateGameObject("Shell");
  shell->SetActive(false);
  // Slot numbers index this list directly. Slot 0 is left null, and spawning from it returns null.
  pool->templates = {nullptr, shell};
  GameObject* a = pool->Spawn(1, {1, 2, 3}, Quaternion::identity());
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->activeSelf());
  pool->RecyclePooledObj(1, a);
  EXPECT_FALSE(a->activeSelf());
  EXPECT_EQ(pool->IdleCount(1), 1);
  GameObject* b = pool->Spawn(1, {4, 5, 6}, Quaternion::identity());
  EXPECT_EQ(b, a);
  EXPECT_EQ(pool->created, 1);
  EXPECT_EQ(pool->Spawn(0, {}, Quaternion::identity()), nullptr) << "slot 0 is not a pool slot";
}

TEST_F(OnFootWorld, ASpawnerPlacesWavesAndWaitsForTheDead) {
  GameObject* npc = engine.CreateGameObject("Grunt");
  npc->AddComponent<CharacterDamage>();
  npc->SetActive(false);
  int woken = 0;
  NPCSpawner::hooks.beforeWake = [&](GameObject& o, NPCSpawner&) {
    EXPECT_FALSE(o.activeSelf()) << "settings go in before the copy wakes";
    ++woken;
  };
  GameObject* s = engine.CreateGameObject("Spawner");
  s->SetActive(false);
  auto* spawner = s->AddComponent<NPCSpawner>();
  spawner->npcTemplate = npc;
  spawner->waveSize = 2;
  spawner->waveCount = 2;
  spawner->waveDelaySeconds = 1;
  spawner->spawnIntervalSeconds = 0;
  s->SetActive(true);
  RunFor(0.5);
  EXPECT_EQ(spawner->totalSpawned, 2);
  // Three seconds is well past the 1 s wave delay, so only the living first wave can be holding
  // the second back.
  RunFor(3);
  EXPECT_EQ(spawner->totalSpawned, 2) << "the second wave waits for the first to die";
  for (const Ref<GameObject>& o : spawner->spawned)
    o->GetComponent<CharacterDamage>()->ApplyDamageAmount(500);
  RunFor(2.5);
  EXPECT_EQ(spawner->totalSpawned, 4);
  // Two waves of two: the hook ran once for each copy.
  EXPECT_EQ(woken, 4);
}

TEST_F(OnFootWorld, PropsTakeHitsTheirOwnWay) {
  // A breakable prop breaks at 0 hit points; a fruit falls at the first hit;
  // a mine goes off at a hit or at a character stepping in, switching its
  // blast on where it lay.
  GameObject* crate = engine.CreateGameObject("Crate");
  auto* breakable = crate->AddComponent<BreakableObject>();
  breakable->hitPoints = 30;
  GameObject* fruit = engine.CreateGameObject("Fruit");
  auto* fruitBody = fruit->AddComponent<Rigidbody>();
  fruitBody->isKinematic = true;
  auto* falling = fruit->AddComponent<FallingFruit>();
  DamageInfo hit;
  hit.damage = 20;
  // Two hits of 20 against 30 hit points: the first leaves 10, the second breaks the crate.
  EXPECT_TRUE(ApplyHit(crate, hit));
  EXPECT_FALSE(breakable->broken);
  EXPECT_TRUE(ApplyHit(crate, hit));
  EXPECT_TRUE(breakable->broken);
  EXPECT_TRUE(ApplyHit(fruit, hit));
  EXPECT_TRUE(falling->fallen);
  // The hit hands the fruit over to physics, which would not let a kinematic body fall.
  EXPECT_FALSE(fruitBody->isKinematic);
  for (const char* tag : {"Flesh", "Player", "Untagged"}) {
    SCOPED_TRACE(tag);
    GameObject* mineObject = engine.CreateGameObject("Mine");
    mineObject->transform()->setPosition({7, 0, 7});
    auto* mine = mineObject->AddComponent<MineExplosion>();
    GameObject* blast = engine.CreateGameObject("Blast");
    blast->SetActive(false);
    mine->explosionObj = blast;
    GameObject* walker = engine.CreateGameObject("Walker");
    walker->setTag(tag);
    // The trigger callback is called directly, so no physics step or real overlap is needed. The
    // tag of the entering collider's object decides whether the mine goes off.
    mine->OnTriggerEnter(walker->AddComponent<BoxCollider>());
    bool goesOff = std::string(tag) != "Untagged";
    EXPECT_EQ(mine->exploded, goesOff);
    EXPECT_EQ(blast->activeSelf(), goesOff);
    if (goesOff) {
      // The blast was created at the origin, so being here shows that the mine moved it.
      EXPECT_LT(Vector3::Distance(blast->transform()->position(), {7, 0, 7}), 1e-4f);
    }
    Frames(1);
  }
  GameObject* nothing = engine.CreateGameObject("Rock");
  EXPECT_FALSE(ApplyHit(nothing, hit)) << "nothing there takes damage";
}

}  // namespace
}  // namespace cm::test
