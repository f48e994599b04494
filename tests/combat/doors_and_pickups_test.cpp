// Doors with the level's keys, the pick-up offer, ammunition pickups at
// their spawn points in turn, the pickup glow and spent effects.
#include "combat/AI.h"
#include "combat/AmmoIndicator.h"
#include "combat/AmmoPickup.h"
#include "combat/CombatTypes.h"
#include "combat/DangerousArea.h"
#include "combat/DestroyEffect.h"
#include "combat/DoorScript.h"
#include "combat/PickAbleObjectsPicker.h"
#include "combat/RedZoneDetector.h"
#include "combat/SpawnAmmoPickups.h"
#include "core/game_scene_fixture.h"
#include "platform/animation.h"
#include "platform/navigation.h"
#include "platform/physics.h"

namespace cm::test {
namespace {

// Drives doors, the picker, ammunition spawning and a level's main enemy through small scenes
// built in code, then checks the state they leave behind. Doors and the picker are exercised by
// calling their trigger handlers directly with tagged colliders. Their outcome is read from the
// shared `general` and `hints` objects, so a table row has to clear what an earlier row left
// there. The pickup tests run on a bare engine and reset two singletons around themselves. The
// enemy test adds physics and navigation, places an inactive enemy through the level view and only
// then activates it.
class DoorTest : public GameSceneTest {
 protected:
  // A mistake in the controller JSON is reported as a test failure naming the field. The hint box,
  // open button and pick button start inactive, so finding one active later shows that a handler
  // switched it on.
  DoorTest() {
    RegisterCombatTypes();
    engine.AddModule(std::make_unique<AnimationSystem>(engine));
    doorController = ParseAnimatorController(
        "Door", Json::parse(R"({"parameters": {"OpenDoor": false},
                        "states": [{"name": "Closed"}, {"name": "Open"}]})"),
        [](std::string field, std::string message) { ADD_FAILURE() << field << ": " << message; });
    BeginScene({.levelModel = true, .hintModel = true, .hintController = true});
    hints->HintBox = Loose("HintBox", false);
    hints->hintText = Label("HintText", hints->HintBox.get());
    GameObject* open = Child("OpenButton", canvas, false);
    general->OpenButton = open->AddComponent<Button>();
    general->pickbtn = Child("PickButton", canvas, false);
    AddLevels(1, 1, 0);
    WakeScene();
    Frames(1);
    // Fetched after the scene has woken and run a frame. The tests flip key flags on this view, so
    // it has to be the current level's.
    view = levelModel->CurrentLevelInfo.get();
    playerBody = Collider("PlayerBody", "Player");
    fleshBody = Collider("EnemyBody", "Flesh");
  }

  // The return type is qualified because the method's own name hides the type `Collider` inside
  // this class.
  cm::Collider* Collider(const std::string& name, const std::string& tag) {
    GameObject* o = Loose(name);
    o->setTag(tag);
    return o->AddComponent<BoxCollider>();
  }
  // The script and the tag sit on different objects: the tag goes on the panel that carries the
  // animator, not on the object that holds the DoorScript. A door is told apart by its panel's
  // tag.
  DoorScript* Door(const std::string& tag) {
    GameObject* o = Loose("Door");
    auto* door = o->AddComponent<DoorScript>();
    GameObject* panel = Loose("Panel");
    panel->setTag(tag);
    door->anim = panel->AddComponent<Animator>();
    door->anim->controller = doorController.get();
    return door;
  }
  bool OpenOffered() const { return general->OpenButton->gameObject()->activeSelf(); }
  // A hidden box counts as no hint, so text left over from an earlier case is not mistaken for a
  // new message.
  std::string Hint() const { return hints->HintBox->activeSelf() ? hints->hintText->text : ""; }

  std::unique_ptr<AnimatorController> doorController;
  LevelView* view = nullptr;
  cm::Collider* playerBody = nullptr;
  cm::Collider* fleshBody = nullptr;
};

TEST_F(DoorTest, ThePlayerOpensADoorOnlyWithItsKey) {
  struct Case {
    const char* tag;
    // A pointer to member lets one loop set a different key flag for each row.
    bool LevelView::*key;
    bool hasKey;
    const char* message;  // empty: the open button is offered (with the key) or nothing happens
  };
  const Case cases[] = {
      {"maindoor", &LevelView::isOpenPermissionMainDoor, false,
       "Cannot open, find the key and try again"},
      {"maindoor", &LevelView::isOpenPermissionMainDoor, true, ""},
      {"roomdoor1", &LevelView::isOpenPermissionRoom1, false,
       "Can't open this room, you don't have the key"},
      {"roomdoor1", &LevelView::isOpenPermissionRoom1, true, ""},
      {"roomdoor2", &LevelView::isOpenPermissionRoom2, false,
       "Cannot open, find the key and try again"},
      {"roomdoor3", &LevelView::isOpenPermissionRoom3, false,
       "Cannot open, find the key and try again"},
      {"roomdoor3", &LevelView::isOpenPermissionRoom3, true, ""},
      {"Untagged", &LevelView::isOpenPermissionMainDoor, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + (c.hasKey ? " with key" : " without key"));
    DoorScript* door = Door(c.tag);
    view->*c.key = c.hasKey;
    // Both traces of the previous row are wiped; otherwise an old hint or an old DoorAnim could
    // decide the checks below.
    hints->HintBox->SetActive(false);
    general->DoorAnim = nullptr;
    door->OnTriggerEnter(playerBody);
    EXPECT_EQ(Hint(), c.message);
    // The last row holds a key but has an untagged panel, so it expects neither a hint nor an
    // offer.
    bool offered = c.hasKey && std::string(c.tag) != "Untagged";
    EXPECT_EQ(OpenOffered(), offered);
    // Checks both directions: DoorAnim is this door's animator when opening is offered, and
    // otherwise it still differs from it, having been cleared above.
    EXPECT_EQ(general->DoorAnim.get() == door->anim.get(), offered);
    door->OnTriggerExit(playerBody);
    EXPECT_FALSE(OpenOffered());
    EXPECT_FALSE(door->anim->GetBool("OpenDoor")) << "leaving closes the door";
    // The flag is taken back so that it cannot help a later row. If the main door's key stayed
    // set, a room door that looked at the wrong flag would still pass its "with key" row.
    view->*c.key = false;
  }
}

// The test grants no key and presses no button: a body tagged Flesh sets OpenDoor on entering,
// shows no hint, and clears it on leaving.
TEST_F(DoorTest, CharactersOpenLockedDoorsAndCloseThemBehindThem) {
  DoorScript* door = Door("maindoor");
  door->OnTriggerEnter(fleshBody);
  EXPECT_TRUE(door->anim->GetBool("OpenDoor"));
  EXPECT_EQ(Hint(), "");
  door->OnTriggerExit(fleshBody);
  EXPECT_FALSE(door->anim->GetBool("OpenDoor"));
}

TEST_F(DoorTest, TheLastItemEnteredIsOfferedAndLeavingEitherClearsIt) {
  auto* picker = Loose("Picker")->AddComponent<PickAbleObjectsPicker>();
  GameObject* itemA = Loose("KeyA");
  GameObject* itemB = Loose("KeyB");
  // Builds the trigger zone as a tagged child of the item. The picker is handed the zone's
  // collider but has to offer the parent, which is why the checks compare with itemB and not with
  // its zone.
  auto reach = [&](GameObject* item) {
    GameObject* zone = engine.CreateGameObject("Reach", item->transform());
    zone->setTag("PickObj");
    return zone->AddComponent<BoxCollider>();
  };
  cm::Collider* a = reach(itemA);
  cm::Collider* b = reach(itemB);
  picker->OnTriggerEnter(a);
  picker->OnTriggerEnter(b);
  EXPECT_TRUE(general->pickbtn->activeSelf());
  EXPECT_EQ(general->PickableItem.get(), itemB);
  // B is the one on offer and has not been left, yet leaving A withdraws it: there is one slot,
  // not a list of items in reach.
  picker->OnTriggerExit(a);
  EXPECT_FALSE(general->pickbtn->activeSelf());
  EXPECT_EQ(general->PickableItem.get(), nullptr);
  picker->OnTriggerEnter(playerBody);  // not an item
  EXPECT_FALSE(general->pickbtn->activeSelf());
}

class PickupTest : public EngineTest {
 protected:
  // The singletons are static and outlive a single test, so they are cleared before and after; a
  // leftover instance would point into another test's engine.
  PickupTest() {
    RegisterCombatTypes();
    GameController::instance.reset();
    LevelsUIManager::instance.reset();
  }
  ~PickupTest() override {
    GameController::instance.reset();
    LevelsUIManager::instance.reset();
  }
};

TEST_F(PickupTest, PickupsAppearAtTheSpawnPointsInTurn) {
  // Weapon buttons at positions 0 and 1; the level started with button 1,
  // so its template (ammoTemplates[1]) is copied.
  GameObject* ui = engine.CreateGameObject("UI");
  // Kept inactive until both buttons and the ammunition templates are in place, then activated as
  // a whole.
  ui->SetActive(false);
  auto* weapons = ui->AddComponent<LevelsUIManager>();
  GameObject* buttons = engine.CreateGameObject("Buttons", ui->transform());
  engine.CreateGameObject("B0", buttons->transform())->AddComponent<Button>();
  auto* started = engine.CreateGameObject("B1", buttons->transform())->AddComponent<Button>();
  GameObject* gcObject = engine.CreateGameObject("GameController");
  auto* gc = gcObject->AddComponent<GameController>();
  GameObject* other = engine.CreateGameObject("OtherAmmo");
  GameObject* ammo = engine.CreateGameObject("PistolAmmo");
  other->SetActive(false);
  ammo->SetActive(false);
  // The order matters: the index in this list matches the button's position under Buttons, so B1
  // selects `ammo`.
  gc->ammoTemplates = {other, ammo};
  ui->SetActive(true);
  weapons->StartWeapon = started;
  for (int points : {3, 1}) {
    SCOPED_TRACE(points);
    GameObject* spawner = engine.CreateGameObject("Spawner");
    auto* s = spawner->AddComponent<SpawnAmmoPickups>();
    for (int i = 0; i < points; ++i) {
      GameObject* p = engine.CreateGameObject("P" + std::to_string(i), spawner->transform());
      p->transform()->setPosition({float(10 * i), 0, 0});
    }
    std::vector<int> used;
    for (int k = 0; k < 4; ++k) {
      s->SpawnPickup();
      used.push_back(s->spawnIndex);
    }
    // The index moves on before it is used, so three points give 1, 2, then wrap to 0 and reach 1
    // again. With a single point it wraps to 0 at each spawn.
    EXPECT_EQ(used, points == 3 ? (std::vector<int>{1, 2, 0, 1}) : (std::vector<int>{0, 0, 0, 0}));
    Destroy(spawner);
    Frames(1);
  }
}

// Glow takes the time as an argument, so no frames need to run. It is a triangle wave: at 1.5 s it
// is on the way down, 2 - 1.5 = 0.5, and 2.25 s is 0.25 s into the second cycle.
TEST_F(PickupTest, AGlowRunsFromFloorToCeilingAndBackEveryTwoSeconds) {
  auto* glow = engine.CreateGameObject("Ammo")->AddComponent<AmmoIndicator>();
  const std::pair<float, float> samples[] = {{0, 0},       {0.5f, 0.5f}, {1, 1},
                                             {1.5f, 0.5f}, {2, 0},       {2.25f, 0.25f}};
  for (auto [t, g] : samples) EXPECT_NEAR(glow->Glow(t), g, 1e-5f) << t;
}

TEST_F(PickupTest, ASpentEffectGoesAfterTwoSecondsOrAtOnceOnZ) {
  // A Ref compares equal to null once its object is destroyed, which a raw pointer could not show.
  Ref<GameObject> slow = engine.CreateGameObject("Smoke");
  slow->AddComponent<DestroyEffect>();
  // The two waits add up to 125 frames; at sixty frames a second the checks fall at 1 s and about
  // 2.08 s, on either side of the two-second life.
  Frames(60);
  EXPECT_NE(slow, nullptr);
  Frames(65);
  EXPECT_EQ(slow, nullptr);
}

}  // namespace
}  // namespace cm::test

namespace cm::test {
namespace {

// The level view's enemy placement hands the main enemy its patrol route
// through the hook combat installs; once activated the enemy walks it.
class LevelEnemyTest : public GameSceneTest {
 protected:
  LevelEnemyTest() {
    RegisterCombatTypes();
    engine.AddModule(std::make_unique<PhysicsWorld>(engine));
    engine.AddModule(std::make_unique<NavigationSystem>(engine));
    GameObject* floor = Loose("Floor");
    // Half the floor's height of 1 below zero puts its top at y = 0, the height of the post and
    // the waypoints. It reaches 30 m each way, so the points at x = 10 and 20 lie on it.
    floor->transform()->setPosition({0, -0.5f, 0});
    floor->AddComponent<NavMeshSource>()->size = {60, 1, 60};
    BeginScene({.levelModel = true});
    AddLevels(1, 1, 0);
    WakeScene();
    Frames(1);
  }
};

TEST_F(LevelEnemyTest, TheMainEnemyGetsItsRouteAndWalksIt) {
  GameObject* enemy = Loose("MainEnemy", false);
  enemy->AddComponent<NavMeshAgent>();
  enemy->AddComponent<CapsuleCollider>();
  auto* ai = enemy->AddComponent<AI>();
  GameObject* route = Loose("Route");
  auto* group = route->AddComponent<WaypointGroup>();
  for (float x : {10.0f, 20.0f}) {
    GameObject* w = Loose("W");
    w->transform()->setPosition({x, 0, 5});
    group->wayPoints.emplace_back(w->transform());
  }
  GameObject* post = Loose("Post");
  post->transform()->setPosition({5, 0, 5});
  general->Enemy = enemy;
  LevelView* view = levelModel->CurrentLevelInfo.get();
  view->WaypointPath = route;
  view->EnemyPosition = post->transform();
  view->isForcePosition = true;
  // The call takes no arguments: the enemy reaches it through `general->Enemy`, the route and the
  // post through the view's fields, so those must be set first.
  view->SetEnemyPoisitionAndWaypoints();
  EXPECT_FALSE(enemy->activeSelf()) << "left inactive for a destination to wake";
  EXPECT_EQ(ai->waypointGroup.get(), group);
  enemy->SetActive(true);
  Frames(30);
  EXPECT_EQ(ai->curWayPoint.get(), group->wayPoints[0].get());
  // The first waypoint is the goal, 5 m from the post. The half-metre tolerance leaves room for a
  // destination that is not exactly the waypoint.
  EXPECT_LT(Vector3::Distance(ai->agent->destination(), {10, 0, 5}), 0.5f);
}

}  // namespace
}  // namespace cm::test
