// The on-foot package: damage steps against the health bar and the death
// report, the start hit points the game can raise, the weapon manager's
// timed switch, and the on-foot group that follows its carrier.
#include <memory>
#include <vector>

#include "engine_test_support.h"
#include "packages/onfoot/onfoot.h"

namespace cm::test {
namespace {

// Installs hooks for one test and removes them after, so that no test sees
// another's game.
class FpsTest : public EngineTest {
 protected:
  FpsTest() {
    Register<FPSPlayer>();
    Register<WeaponManager>();
    Register<FPSThings>();
    RegisterUiTypes();
    FPSPlayer::hooks = {};
    FPSPlayer::hooks.onDeath = [this](FPSPlayer& p) { deaths.push_back(p.hitPoints); };
  }
  // The death hook captures this fixture, and the hooks are static and outlive it. Left installed,
  // a later death would write into a destroyed object.
  ~FpsTest() override { FPSPlayer::hooks = {}; }

  // An on-foot player with a health bar wide enough for every value here.
  FPSPlayer* MakePlayer(float startHitPoints) {
    GameObject* barObject = engine.CreateGameObject("HealthBar");
    bar = barObject->AddComponent<Slider>();
    // The maximum is raised first so that 1000 is within the bar's range when it is set. No case
    // expects 1000, so a bar that damage failed to update is noticed.
    bar->setMaxValue(1000);
    bar->setValue(1000);
    GameObject* o = engine.CreateGameObject("FPSController");
    auto* p = o->AddComponent<FPSPlayer>();
    p->hitPoints = startHitPoints;
    p->healthBar = bar;
    // The hit points are set before this frame because Start may replace them. No level hook is
    // installed at this point, so they come through unchanged.
    Frames(1);
    return p;
  }

  Slider* bar = nullptr;
  std::vector<float> deaths;  // hit points at each reported death
};

TEST_F(FpsTest, DamageStepsSetTheBarBeforeSubtractingAndReportOneDeath) {
  struct Case {
    const char* what;
    float start;
    std::vector<float> hits;
    float hitPoints;  // after all hits
    float bar;        // what the bar shows after all hits
    size_t deaths;
  };
  // Each hit first shows the current hit points on the bar, then subtracts. Hits of 30 and 20.5 on
  // 100 show 100, leave 70, show 70 and leave 49.5. After a hit of 150 the player is dead at -50,
  // so the next hit must neither change the bar nor report a second death.
  const Case cases[] = {
      {"one hit: the bar still shows the hit points before it", 100, {30}, 70, 100, 0},
      {"second hit: the bar shows the first hit's result", 100, {30, 20.5f}, 49.5f, 70, 0},
      {"the bar cuts to a whole number", 100.7f, {10}, 90.7f, 100, 0},
      {"exactly 1 hit point left is alive", 100, {99}, 1, 100, 0},
      {"below 1 hit point dies", 100, {99.5f}, 0.5f, 100, 1},
      {"a hit on a dead player changes nothing", 100, {150, 10}, -50, 100, 1},
      {"zero damage still refreshes the bar", 80, {0}, 80, 80, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    deaths.clear();
    // Every case gets a new player and a new bar, and the fixture's bar pointer moves to the
    // newest one, which is what the checks below read.
    FPSPlayer* p = MakePlayer(c.start);
    for (float h : c.hits) p->ApplyDamage(h);
    EXPECT_FLOAT_EQ(p->hitPoints, c.hitPoints);
    EXPECT_FLOAT_EQ(bar->value(), c.bar);
    EXPECT_EQ(deaths.size(), c.deaths);
    EXPECT_EQ(p->dead, c.deaths > 0);
  }
}

TEST_F(FpsTest, DeathIsReportedWithTheHitPointsThatKilled) {
  FPSPlayer* p = MakePlayer(10);
  p->ApplyDamage(25);
  ASSERT_EQ(deaths.size(), 1u);
  // 10 - 25 = -15: the hook runs after the subtraction, and the result isn't cut to zero.
  EXPECT_FLOAT_EQ(deaths[0], -15);
}

TEST_F(FpsTest, APlayerWithoutHealthBarOrGameStillTakesDamage) {
  // This removes the fixture's death hook as well, so the fatal hit has neither a bar to set nor a
  // hook to call, and must still mark the player dead.
  FPSPlayer::hooks = {};
  GameObject* o = engine.CreateGameObject("FPSController");
  auto* p = o->AddComponent<FPSPlayer>();
  Frames(1);
  p->ApplyDamage(200);
  EXPECT_TRUE(p->dead);
  EXPECT_FLOAT_EQ(p->hitPoints, FPSPlayer::kDefaultHitPoints - 200);
}

TEST_F(FpsTest, StartHitPointsComeFromTheLevelBeingPlayed) {
  struct Case {
    const char* what;
    bool hooked;
    int32_t level;
    float sceneValue;
    float expected;
  };
  // Level index 9 sets 160 whatever the scene says, while 8 and 3 keep the scene's value. Without
  // a level hook the value stays too.
  const Case cases[] = {
      {"last level", true, 9, FPSPlayer::kDefaultHitPoints, 160},
      {"last level overrides a scene value", true, 9, 120, 160},
      {"level before the last", true, 8, FPSPlayer::kDefaultHitPoints,
       FPSPlayer::kDefaultHitPoints},
      {"other level keeps the scene value", true, 3, 120, 120},
      {"no game installed", false, 9, FPSPlayer::kDefaultHitPoints, FPSPlayer::kDefaultHitPoints},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The hooks are static, so the previous case's level would otherwise still be installed in the
    // case that has no game.
    FPSPlayer::hooks.levelIndex = nullptr;
    // The level is copied into the hook, which stays installed after the loop and its case are
    // gone.
    if (c.hooked) FPSPlayer::hooks.levelIndex = [level = c.level] { return level; };
    GameObject* o = engine.CreateGameObject("FPSController");
    auto* p = o->AddComponent<FPSPlayer>();
    p->hitPoints = c.sceneValue;
    EXPECT_FLOAT_EQ(p->hitPoints, c.sceneValue);  // not before Start
    Frames(1);
    EXPECT_FLOAT_EQ(p->hitPoints, c.expected);
  }
}

// --- weapon manager --------------------------------------------------------------

class WeaponManagerTest : public FpsTest {
 protected:
  // Weapons 1, 2, 3 and 5 exist; 4 is an empty slot; 0 is the empty hand.
  WeaponManagerTest() {
    GameObject* o = engine.CreateGameObject("Weapons");
    manager = o->AddComponent<WeaponManager>();
    // At 60 frames per second the wait lasts about 30 frames, so the tests below look at 20 frames
    // for a waiting switch and at 40 for a finished one.
    manager->switchTime = 0.5f;
    for (int i = 0; i <= 5; ++i) {
      GameObject* w =
          i == 4 ? nullptr : engine.CreateGameObject("Weapon" + std::to_string(i), o->transform());
      // The empty slot is stored as null so that index and weapon number stay equal. Skipping it
      // would move weapon 5 to index 4.
      weapons.push_back(w);
      manager->weaponOrder.push_back(w);
    }
  }

  // The numbers whose weapon objects are active.
  std::vector<int> Shown() const {
    // The fixture hides no weapon itself, so a result with a single number also shows that the
    // manager put the others away.
    std::vector<int> out;
    for (size_t i = 0; i < weapons.size(); ++i)
      if (weapons[i] && weapons[i]->activeSelf()) out.push_back(int(i));
    return out;
  }

  WeaponManager* manager = nullptr;
  std::vector<GameObject*> weapons;
};

TEST_F(WeaponManagerTest, StartsWithTheFirstWeaponSetting) {
  manager->firstWeapon = 3;
  Frames(1);
  EXPECT_EQ(manager->currentWeapon, 3);
  EXPECT_EQ(Shown(), std::vector<int>{3});
}

TEST_F(WeaponManagerTest, AFirstWeaponThatDoesNotExistStartsEmptyHanded) {
  // Slot 4 lies within the list but holds null, so a range check alone would accept it. The
  // manager falls back to 0, the empty hand, and logs the refusal.
  manager->firstWeapon = 4;
  Frames(1);
  EXPECT_EQ(manager->currentWeapon, 0);
  EXPECT_EQ(Shown(), std::vector<int>{0});
  EXPECT_TRUE(Logged("first weapon 4 does not exist"));
}

TEST_F(WeaponManagerTest, SwitchPutsTheWeaponInHandAwayFirst) {
  manager->firstWeapon = 2;
  Frames(1);
  manager->StartCoroutine(manager->SelectWeapon(3));
  // No frame has run yet: the coroutine runs up to its first wait inside StartCoroutine, so the
  // flag is already set.
  EXPECT_TRUE(manager->switching);
  Frames(20);  // 0.33 s: still putting the gun away
  EXPECT_EQ(Shown(), std::vector<int>{2});
  EXPECT_EQ(manager->currentWeapon, 2);
  Frames(20);  // 0.67 s
  EXPECT_EQ(Shown(), std::vector<int>{3});
  EXPECT_EQ(manager->currentWeapon, 3);
  EXPECT_FALSE(manager->switching);
}

TEST_F(WeaponManagerTest, SwitchFromAnEmptyHandIsImmediate) {
  Frames(1);
  manager->StartCoroutine(manager->SelectWeapon(5));
  // With nothing to put away there is no wait, and the switch completes inside StartCoroutine
  // without a frame.
  EXPECT_EQ(Shown(), std::vector<int>{5});
  EXPECT_EQ(manager->currentWeapon, 5);
}

TEST_F(WeaponManagerTest, ANewerSwitchSupersedesAWaitingOne) {
  manager->firstWeapon = 2;
  Frames(1);
  manager->StartCoroutine(manager->SelectWeapon(3));
  Frames(10);
  manager->StartCoroutine(manager->SelectWeapon(5));
  // Counted from the first switch, its wait ends near frame 30, and that of the second, begun at
  // frame 10, near frame 40. At frame 35 weapon 2 must still be in hand, and at frame 45 weapon 5
  // is.
  Frames(25);  // the first switch's wait is over; it must not show weapon 3
  EXPECT_EQ(Shown(), std::vector<int>{2});
  Frames(10);
  EXPECT_EQ(Shown(), std::vector<int>{5});
}

TEST_F(WeaponManagerTest, SwitchesToMissingWeaponsAreRefused) {
  manager->firstWeapon = 1;
  Frames(1);
  // The three numbers are an empty slot, one past the end of the list and a negative one. Both the
  // timed and the immediate switch must refuse them.
  for (int n : {4, 6, -1}) {
    SCOPED_TRACE(n);
    logLines.clear();
    manager->StartCoroutine(manager->SelectWeapon(n));
    manager->SetWeapon(n);
    // Running past the switch time would reveal a refused switch that was still waiting to take
    // effect.
    Frames(40);
    EXPECT_EQ(manager->currentWeapon, 1);
    EXPECT_EQ(Shown(), std::vector<int>{1});
    EXPECT_TRUE(Logged("no weapon " + std::to_string(n)));
  }
}

TEST_F(WeaponManagerTest, AnOffHandThrowOfAWeaponWithoutGrenadesIsRefused) {
  manager->firstWeapon = 1;
  Frames(1);
  // Weapon 2 exists and could be selected normally, so only the off-hand request is the reason for
  // refusal. The throwing flag must not stay set afterwards.
  manager->StartCoroutine(manager->SelectWeapon(2, /*isOffhandThrow=*/true));
  Frames(40);
  EXPECT_EQ(manager->currentWeapon, 1);
  EXPECT_FALSE(manager->offhandThrowing);
  EXPECT_TRUE(Logged("weapon 2 cannot be thrown with the off hand"));
}

TEST_F(WeaponManagerTest, SwitchRunningElsewhereSurvivesTheManagersDestruction) {
  manager->firstWeapon = 2;
  GameObject* ui = engine.CreateGameObject("WeaponUI");
  auto* runner = ui->AddComponent<FPSThings>();  // any component can run the switch
  Frames(1);
  // The coroutine belongs to the runner on another object, so destroying the manager doesn't stop
  // it.
  runner->StartCoroutine(manager->SelectWeapon(3));
  Destroy(manager->gameObject());
  Frames(40);  // the switch resumes after its wait and must find the manager gone
  // The message is evaluated only when the check fails, so front() isn't called on an empty list.
  EXPECT_TRUE(logLines.empty()) << logLines.front();
}

TEST_F(WeaponManagerTest, SetWeaponIsImmediateAndCancelsAWaitingSwitch) {
  manager->firstWeapon = 2;
  Frames(1);
  manager->StartCoroutine(manager->SelectWeapon(3));
  manager->SetWeapon(1);
  EXPECT_EQ(Shown(), std::vector<int>{1});
  EXPECT_FALSE(manager->switching);
  // These frames run past the cancelled switch's wait, which must not bring up weapon 3.
  Frames(40);
  EXPECT_EQ(Shown(), std::vector<int>{1});
}

// --- on-foot group ------------------------------------------------------------------

class FPSThingsTest : public FpsTest {
 protected:
  FPSThingsTest() {
    carrier = engine.CreateGameObject("FPSPlayerSlot");
    // The carrier is inactive before the component is added, so the group isn't enabled until its
    // list has been filled.
    carrier->SetActive(false);
    group = carrier->AddComponent<FPSThings>();
    player = engine.CreateGameObject("FPSController");
    camera = engine.CreateGameObject("FPSCamera");
    // The null entry sits in the middle so that the camera after it shows that the loop skips the
    // gap and goes on.
    group->FpsAllThings = {player, nullptr, camera};
  }
  GameObject* carrier = nullptr;
  FPSThings* group = nullptr;
  GameObject* player = nullptr;
  GameObject* camera = nullptr;
};

TEST_F(FPSThingsTest, ThingsFollowTheCarrier) {
  carrier->SetActive(true);
  EXPECT_TRUE(player->activeSelf());
  EXPECT_TRUE(camera->activeSelf());
  carrier->SetActive(false);
  EXPECT_FALSE(player->activeSelf());
  EXPECT_FALSE(camera->activeSelf());
  carrier->SetActive(true);
  group->setEnabled(false);  // disabling the component alone does it too
  EXPECT_FALSE(player->activeSelf());
  EXPECT_TRUE(logLines.empty());
}

TEST_F(FPSThingsTest, QuittingDoesNotToggleTheThings) {
  carrier->SetActive(true);
  // Quitting sets the group's flag at once, with no frame needed. The deactivation after it must
  // then leave the player and camera as they were.
  engine.Quit();
  EXPECT_TRUE(group->quitting);
  carrier->SetActive(false);
  EXPECT_TRUE(player->activeSelf());
  EXPECT_TRUE(camera->activeSelf());
}

}  // namespace
}  // namespace cm::test
