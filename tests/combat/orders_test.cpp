// The player's orders to the enemies that follow him: sent where he looks
// (one answer per order), and the move trigger that turns and sends them
// on once when the player or a follower walks into it.
#include "combat_fixture.h"
#include "platform/audio.h"

namespace cm::test {
namespace {

class OrdersTest : public CombatWorld {
 protected:
  OrdersTest() {
    engine.AddModule(std::make_unique<AudioSystem>(engine));
    moveTo.name = "go_there";
    moveTo.length = 1;
  }
  // A friend of the player (faction 1) standing at `at`; `follows` as if
  // the player had used it.
  AI* Friend(const std::string& name, Vector3 at, bool follows) {
    return Enemy(name, at, [&](AI& a) {
      a.factionNum = 1;
      a.followOnUse = true;
      a.standWatch = true;
      a.followPlayer = follows;
      a.moveToFx1 = a.moveToFx2 = &moveTo;
      a.walkSpeed = 2;
      a.runSpeed = 5;
    });
  }
  int Says(AI* ai) {
    int n = 0;
    for (const std::string& clip : AudioSystem::Current()->PlayingClips(ai->gameObject()))
      n += clip == "go_there";
    return n;
  }
  AudioClip moveTo;
};

TEST_F(OrdersTest, AnOrderSendsOnlyTheFollowersWhereThePlayerLooks) {
  // The view: an eye 1.6 m up, looking along +z at a wall 8 m ahead.
  GameObject* eye = engine.CreateGameObject("Eye", playerObj->transform());
  eye->transform()->setLocalPosition({0, 1.6f, 0});
  player->weaponObj->transform()->SetParent(eye->transform(), false);
  Wall("Wall", {0, 1, 8.25f}, {6, 2.5f, 0.5f});
  AI* a = Friend("A", {-4, 0, -3}, true);
  AI* b = Friend("B", {4, 0, -3}, true);
  AI* idle = Friend("Idle", {0, 0, -6}, false);
  AI* foe = Enemy("Foe", {26, 0, 26}, [](AI& f) {
    f.standWatch = true;
    f.followPlayer = true;  // not the player's side: his orders are not for it
    f.factionNum = 2;
    f.attackRange = 1;
  });
  RunFor(1.5);
  const Vector3 foeStart = foe->startPosition;

  ASSERT_TRUE(player->OrderFollowers());
  const Vector3 point{0, 1.6f, 8};
  for (AI* sent : {a, b}) {
    EXPECT_LT(Vector3::Distance(sent->startPosition, point), 0.05f) << sent->gameObject()->name();
    EXPECT_TRUE(sent->orderedMove) << "sent running";
  }
  EXPECT_FALSE(idle->orderedMove);
  EXPECT_EQ(Vector3::Distance(foe->startPosition, foeStart), 0) << "a foe does not follow orders";
  EXPECT_EQ(registry->followersSent, 2);
  Frames(1);
  EXPECT_EQ(Says(a) + Says(b), 1) << "one answer per order, not a chorus";

  Destroy(foe->gameObject());  // the friends would go for it
  RunFor(4);
  auto flat = [&](AI* ai) {
    Vector3 d = ai->transform()->position() - point;
    return std::sqrt(d.x * d.x + d.z * d.z);
  };
  for (AI* sent : {a, b}) EXPECT_LT(flat(sent), 2.6f) << sent->gameObject()->name() << " ran there";
  EXPECT_GT(flat(idle), 12) << "stayed at its post";

  // Looking away at the open square: nothing in reach, nobody is sent.
  eye->transform()->setLocalRotation(Quaternion::Euler(0, 90, 0));
  EXPECT_FALSE(player->OrderFollowers());
  EXPECT_EQ(registry->followersSent, 2);
}

TEST_F(OrdersTest, AMoveTriggerTurnsAndSendsEachFollowerOnce) {
  struct Case {
    const char* what;
    bool playerEnters;  // else the follower A walks in by itself
    bool bSent;         // B, a follower outside the volume
  };
  for (const Case& c : {Case{"the player walks in: every follower", true, true},
                        Case{"a follower walks in: only that one", false, false}}) {
    SCOPED_TRACE(c.what);
    GameObject* volume = Wall("MoveTrigger", {12, 1, 0}, {4, 2, 4});
    volume->GetComponent<BoxCollider>()->isTrigger = true;
    auto* trigger = volume->AddComponent<NPCMoveTrigger>();
    GameObject* goal = engine.CreateGameObject("Goal");
    goal->transform()->setPosition({12, 0, 16});
    trigger->movePosition = goal->transform();
    AI* a = Friend("A", {-6, 0, 4}, true);
    AI* b = Friend("B", {-6, 0, -4}, true);
    AI* idle = Friend("Idle", {-8, 0, 0}, false);
    RunFor(1.5);

    if (c.playerEnters) {
      playerObj->transform()->setPosition({12, 0, 0});
    } else {
      a->followPlayer = false;  // stops following for a moment, so it stays put
      a->agent->Warp({12, 0, 0});
      a->transform()->setPosition({12, 0, 0});
      a->followPlayer = true;
    }
    RunFor(0.2);
    EXPECT_FALSE(a->orderedMove) << "it turns first";
    RunFor(0.5);
    EXPECT_TRUE(a->orderedMove);
    EXPECT_TRUE(a->followed);
    EXPECT_LT(Vector3::Distance(a->startPosition, goal->transform()->position()), 0.01f);
    EXPECT_EQ(b->followed, c.bSent);
    EXPECT_FALSE(idle->followed);
    const int sent = trigger->sentCount;
    EXPECT_EQ(sent, c.bSent ? 2 : 1);

    if (c.playerEnters) {  // leaving and coming back sends nobody again
      playerObj->transform()->setPosition({0, 0, 0});
      RunFor(0.3);
      playerObj->transform()->setPosition({12, 0, 0});
      RunFor(0.3);
      EXPECT_EQ(trigger->sentCount, sent);
    }

    for (GameObject* o : {volume, goal, a->gameObject(), b->gameObject(), idle->gameObject()})
      Destroy(o);
    playerObj->transform()->setPosition({0, 0, 0});
    RunFor(0.1);
  }
}

}  // namespace
}  // namespace cm::test
