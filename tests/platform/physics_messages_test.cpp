// Trigger and collision messages: enter / stay / exit per fixed step,
// deactivation without exit, recipients, pair rules, ignored pairs and
// layers, handler failures, order and trace events.
#include <functional>

#include "engine_test_support.h"
#include "platform/physics.h"

namespace cm::test {
namespace {

// Drives a PhysicsWorld one fixed step at a time and compares the exact list of messages that
// listeners on the objects received. ContactListener turns each callback into a string in the
// shared Calls() list, and the fixture's Step clears that list, advances the engine and returns
// what was added. Zone and Mover build the usual pair, a static trigger box and a kinematic ball,
// which tests move, disable, ignore or destroy between steps. Since whole lists are compared, the
// order of delivery is checked as well as the content.
constexpr float kStep = 0.02f;

// Writes "label.Message(other)" for every physics message it gets.
class ContactListener : public Component {
  CM_COMPONENT(ContactListener, Component)
 public:
  // Read by the label initialiser while a component is constructed, so it must be set before
  // AddComponent. It keeps its value until the next Listen call.
  static inline std::string nextLabel = "L";
  std::string label = nextLabel;
  // Optional hook that runs after the message is noted, so the message is on record even if the
  // hook throws or destroys an object.
  std::function<void(ContactListener*, Collider*)> onTriggerEnter;
  // Overwritten by enter and stay but not by exit, so after a separation it still holds the last
  // contact.
  Collision lastCollision;

  void OnTriggerEnter(Collider* other) override {
    note("TriggerEnter", other);
    if (onTriggerEnter) onTriggerEnter(this, other);
  }
  void OnTriggerStay(Collider* other) override { note("TriggerStay", other); }
  void OnTriggerExit(Collider* other) override { note("TriggerExit", other); }
  void OnCollisionEnter(const Collision& c) override {
    note("CollisionEnter", c.collider), lastCollision = c;
  }
  void OnCollisionStay(const Collision& c) override {
    note("CollisionStay", c.collider), lastCollision = c;
  }
  void OnCollisionExit(const Collision& c) override { note("CollisionExit", c.collider); }

  static void Reflect(Reflector<ContactListener>& r) { r.CM_FIELD(label); }

 private:
  void note(const char* what, Collider* other) {
    // A null collider is written as "?" instead of being dereferenced.
    Calls().push_back(label + "." + what + "(" + (other ? other->gameObject()->name() : "?") + ")");
  }
};

// Stores the label first because the new component copies it during construction. Several
// listeners on one object hear a message in the order they were added, which some tests depend on.
ContactListener* Listen(GameObject* o, std::string label) {
  ContactListener::nextLabel = std::move(label);
  return o->AddComponent<ContactListener>();
}

class PhysicsMessagesTest : public EngineTest {
 protected:
  PhysicsMessagesTest() {
    RegisterPhysicsTypes();
    // The engine takes ownership of the module; world is only a borrowed pointer to it.
    world = engine.AddModule(std::make_unique<PhysicsWorld>(engine));
    engine.events().Subscribe([this](const EngineEvent& e) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      // Traces build up over the whole test, since Step does not clear them.
      if (e.kind.rfind("physics.", 0) == 0)
        traces.push_back(e.kind + ":" + e.data["phase"].get<std::string>() + ":" +
                         e.data["a"].get<std::string>() + "/" + e.data["b"].get<std::string>());
    });
  }

  // Runs one fixed step and returns the messages it delivered.
  std::vector<std::string> Step() {
    // Cleared first so that the result holds this step's messages alone. The list is returned by
    // value and survives the next clear.
    Calls().clear();
    engine.Step(kStep);
    return Calls();
  }

  // There is no Rigidbody, so the zone is static and another collider's body has to make the pair
  // report. The default size reaches 1 unit from the centre on each axis.
  GameObject* Zone(const char* name, Vector3 pos, Vector3 size = {2, 2, 2}) {
    GameObject* o = engine.CreateGameObject(name);
    o->transform()->setPosition(pos);
    auto* box = o->AddComponent<BoxCollider>();
    box->size = size;
    box->isTrigger = true;
    return o;
  }

  // A kinematic ball: moved by setting its transform, no gravity.
  GameObject* Mover(const char* name, Vector3 pos, Transform* parent = nullptr) {
    GameObject* o = engine.CreateGameObject(name, parent);
    // The position is set after parenting and is in world space, so pos means the same place with
    // or without a parent.
    o->transform()->setPosition(pos);
    o->AddComponent<SphereCollider>()->radius = 0.25f;
    o->AddComponent<Rigidbody>()->isKinematic = true;
    return o;
  }

  PhysicsWorld* world = nullptr;
  std::vector<std::string> traces;
};

using Msgs = std::vector<std::string>;

TEST_F(PhysicsMessagesTest, TriggerEnterStayExitOncePerFixedStep) {
  GameObject* zone = Zone("zone", {0, 0, 0});
  GameObject* ball = Mover("ball", {5, 0, 0});
  Listen(zone, "Z");
  Listen(ball, "B");
  EXPECT_EQ(Step(), Msgs{});
  ball->transform()->setPosition({0.5f, 0, 0});
  EXPECT_EQ(Step(), (Msgs{"Z.TriggerEnter(ball)", "B.TriggerEnter(zone)"}));
  EXPECT_EQ(Step(), (Msgs{"Z.TriggerStay(ball)", "B.TriggerStay(zone)"}));
  // Frames without a fixed step deliver nothing; a frame with three steps, three stays.
  Calls().clear();
  engine.Step(0.01);
  EXPECT_EQ(Calls(), Msgs{});
  // 0.065 s holds three 0.02 s steps, with or without the 0.01 s left from the frame before (0.075
  // s in all). Three stays for two listeners make six messages.
  engine.Step(0.065);
  EXPECT_EQ(Calls().size(), 6u);
  ball->transform()->setPosition({5, 0, 0});
  EXPECT_EQ(Step(), (Msgs{"Z.TriggerExit(ball)", "B.TriggerExit(zone)"}));
  EXPECT_EQ(Step(), Msgs{});
  EXPECT_EQ(traces, (Msgs{"physics.trigger:enter:zone/ball", "physics.trigger:exit:zone/ball"}))
      << "enter and exit are traced, stays are not";
}

TEST_F(PhysicsMessagesTest, TouchingTheSurfaceIsNotInside) {
  GameObject* zone = Zone("zone", {0, 0, 0});
  // The zone's face at 1 plus the ball's radius of 0.25 puts the threshold at 1.25, so 1.26 leaves
  // a gap and 1.24 overlaps.
  GameObject* ball = Mover("ball", {1.26f, 0, 0});  // 1 cm outside the face at x = 1
  Listen(zone, "Z");
  EXPECT_EQ(Step(), Msgs{});
  ball->transform()->setPosition({1.24f, 0, 0});  // 1 cm inside
  EXPECT_EQ(Step(), Msgs{"Z.TriggerEnter(ball)"});
}

TEST_F(PhysicsMessagesTest, LeavingTheWorldWhileInsideSendsNoExitAndComingBackEntersAgain) {
  struct Case {
    const char* name;
    std::function<void(GameObject*zone, GameObject*ball)> leave, back;
  };
  // In each case at least one listener stays on an active object while the pair is broken, so an
  // empty list proves that no exit was sent, not merely that nobody could hear it.
  const Case cases[] = {
      {"zone object deactivated", [](GameObject* z, GameObject*) { z->SetActive(false); },
       [](GameObject* z, GameObject*) { z->SetActive(true); }},
      {"ball object deactivated", [](GameObject*, GameObject* b) { b->SetActive(false); },
       [](GameObject*, GameObject* b) { b->SetActive(true); }},
      {"zone collider disabled",
       [](GameObject* z, GameObject*) { z->GetComponent<BoxCollider>()->setEnabled(false); },
       [](GameObject* z, GameObject*) { z->GetComponent<BoxCollider>()->setEnabled(true); }},
      {"ball's parent deactivated",
       [](GameObject*, GameObject* b) { b->transform()->parent()->gameObject()->SetActive(false); },
       [](GameObject*, GameObject* b) { b->transform()->parent()->gameObject()->SetActive(true); }},
  };
  for (const Case& c : cases) {
    GameObject* zone = Zone("zone", {0, 0, 0});
    // Gives the ball a parent, which the last case deactivates in place of the ball itself.
    GameObject* holder = engine.CreateGameObject("holder");
    GameObject* ball = Mover("ball", {0, 0, 0}, holder->transform());
    Listen(zone, "Z");
    Listen(ball, "B");
    EXPECT_EQ(Step().size(), 2u) << c.name << ": enter";
    c.leave(zone, ball);
    EXPECT_EQ(Step(), Msgs{}) << c.name << ": no exit";
    // A second silent step shows that the exit is not just late.
    EXPECT_EQ(Step(), Msgs{}) << c.name;
    c.back(zone, ball);
    EXPECT_EQ(Step(), (Msgs{"Z.TriggerEnter(ball)", "B.TriggerEnter(zone)"}))
        << c.name << ": a new enter";
    // Removed at once so that the next case starts with an empty world. The ball goes with its
    // holder; if it stayed, the next zone would report more than two enters.
    engine.DestroyImmediate(zone);
    engine.DestroyImmediate(holder);
  }
}

TEST_F(PhysicsMessagesTest, SleepingBodiesStillMeetTriggers) {
  GameObject* ground = engine.CreateGameObject("ground");
  ground->transform()->setPosition({0, -0.5f, 0});
  ground->AddComponent<BoxCollider>()->size = {10, 1, 10};
  GameObject* ball = engine.CreateGameObject("ball");
  ball->transform()->setPosition({0, 0.5f, 0});
  ball->AddComponent<SphereCollider>();
  auto* rb = ball->AddComponent<Rigidbody>();
  // Waits for real sleep, for at most 200 steps or 4 s. The assertion after it stops the test if
  // the ball never settles, since the rest would prove nothing.
  for (int i = 0; i < 200 && !rb->IsSleeping(); ++i) Step();
  ASSERT_TRUE(rb->IsSleeping());
  GameObject* zone = Zone("zone", {0, 0.5f, 0});
  // Switched off before any step runs, so the sleeping ball first meets the zone when it is
  // activated below.
  zone->SetActive(false);
  Step();
  Listen(zone, "Z");
  zone->SetActive(true);  // a destination switched on around a parked car
  EXPECT_EQ(Step(), Msgs{"Z.TriggerEnter(ball)"});
  EXPECT_EQ(Step(), Msgs{"Z.TriggerStay(ball)"});
  EXPECT_TRUE(rb->IsSleeping()) << "meeting a trigger does not wake it";
}

TEST_F(PhysicsMessagesTest, DestroyingWhileInsideSendsNoExit) {
  GameObject* zone = Zone("zone", {0, 0, 0});
  GameObject* ball = Mover("ball", {0, 0, 0});
  Listen(zone, "Z");
  Step();
  engine.Destroy(ball);
  // The ball may still be inside during this step's physics, so the returned messages are not
  // checked; the next step is the one that must be silent.
  Step();  // destroyed after this frame's update
  EXPECT_EQ(Step(), Msgs{});
}

TEST_F(PhysicsMessagesTest, MessagesReachDisabledComponentsButNotInactiveObjects) {
  GameObject* zone = Zone("zone", {0, 0, 0});
  // Disables the listener component only; its object stays active and still receives messages.
  Listen(zone, "Z")->setEnabled(false);
  GameObject* ball = Mover("ball", {0, 0, 0});
  EXPECT_EQ(Step(), Msgs{"Z.TriggerEnter(ball)"});
  EXPECT_EQ(ball->GetComponent<ContactListener>(), nullptr);
  // A handler that deactivates its own object stops later messages to it:
  // other's enter reaches Z, Z2 and Z3, which deactivates the zone, so the
  // ball's stay (delivered after enters) is dropped.
  Listen(zone, "Z2");
  // Added last, so it runs after Z and Z2 have heard the enter. Deactivating the zone any earlier
  // would cut their messages off.
  Listen(zone, "Z3")->onTriggerEnter = [](ContactListener* self, Collider*) {
    self->gameObject()->SetActive(false);
  };
  Mover("other", {0.3f, 0, 0});
  EXPECT_EQ(Step(),
            (Msgs{"Z.TriggerEnter(other)", "Z2.TriggerEnter(other)", "Z3.TriggerEnter(other)"}));
}

TEST_F(PhysicsMessagesTest, RecipientsFollowTheTriggerAndBodyRules) {
  // car (kinematic body) with a solid child "bumper"; bike (kinematic body)
  // with a trigger child "sensor"; a static trigger "gate" and a static wall.
  GameObject* car = engine.CreateGameObject("car");
  car->AddComponent<Rigidbody>()->isKinematic = true;
  GameObject* bumper = engine.CreateGameObject("bumper", car->transform());
  bumper->AddComponent<BoxCollider>();
  GameObject* gate = Zone("gate", {0, 0, 0});
  Listen(car, "Car");
  Listen(bumper, "Bumper");
  Listen(gate, "Gate");
  // Bumper has a listener but hears nothing, because its solid collider reports through the car's
  // object. The gate is still told about the collider itself, bumper, and not about the car.
  EXPECT_EQ(Step(), (Msgs{"Car.TriggerEnter(gate)", "Gate.TriggerEnter(bumper)"}))
      << "the solid side hears through its body's object only (bumper was created first)";

  // Takes the car out of the gate and spends a step on the resulting exits, so that the next list
  // holds only the bike's messages.
  car->transform()->setPosition({50, 0, 0});
  Step();
  GameObject* bike = engine.CreateGameObject("bike");
  bike->transform()->setPosition({-50, 0, 0});
  bike->AddComponent<Rigidbody>()->isKinematic = true;
  GameObject* sensor = engine.CreateGameObject("sensor", bike->transform());
  auto* s = sensor->AddComponent<SphereCollider>();
  s->isTrigger = true;
  GameObject* wall = engine.CreateGameObject("wall");
  wall->transform()->setPosition({-50, 0, 0});
  wall->AddComponent<BoxCollider>();
  Listen(bike, "Bike");
  Listen(sensor, "Sensor");
  Listen(wall, "Wall");
  // The sensor's own object hears before the body's object, although Bike was created first and
  // got its listener first.
  EXPECT_EQ(Step(), (Msgs{"Sensor.TriggerEnter(wall)", "Bike.TriggerEnter(wall)",
                          "Wall.TriggerEnter(sensor)"}))
      << "a trigger on a body: its own object and the body's; a static solid: its own object";
}

TEST_F(PhysicsMessagesTest, PairRulesNeedABodyAndCollisionsNeedADynamicOne) {
  struct Case {
    const char* name;
    bool firstTrigger, firstBody, firstKinematic;
    bool secondTrigger, secondBody, secondKinematic;
    const char* expected;  // message of the first object, or "" for none
  };
  // Each row gives trigger, body and kinematic for a and then for b. A pair with a trigger needs a
  // body on either side, and a kinematic one will do; two solids need at least one body that is
  // not kinematic, so both kinematic solid rows stay silent.
  const Case cases[] = {
      {"static trigger, static solid", true, false, false, false, false, false, ""},
      {"static trigger, kinematic", true, false, false, false, true, true, "A.TriggerEnter(b)"},
      {"two triggers, one on a body", true, false, false, true, true, true, "A.TriggerEnter(b)"},
      {"kinematic solid, static solid", false, true, true, false, false, false, ""},
      {"kinematic solid, kinematic solid", false, true, true, false, true, true, ""},
      {"dynamic solid, static solid", false, true, false, false, false, false,
       "A.CollisionEnter(b)"},
      {"dynamic solid, kinematic solid", false, true, false, false, true, true,
       "A.CollisionEnter(b)"},
  };
  for (const Case& c : cases) {
    auto make = [&](const char* name, bool trigger, bool body, bool kinematic, float x) {
      GameObject* o = engine.CreateGameObject(name);
      o->transform()->setPosition({x, 0, 0});
      auto* box = o->AddComponent<BoxCollider>();
      box->isTrigger = trigger;
      // The kinematic flag counts only when there is a body; static rows leave it false.
      if (body) {
        auto* rb = o->AddComponent<Rigidbody>();
        rb->isKinematic = kinematic;
        // Keeps a dynamic box in place, so the result depends on the overlap alone and not on
        // falling.
        rb->useGravity = false;
      }
      return o;
    };
    GameObject* a = make("a", c.firstTrigger, c.firstBody, c.firstKinematic, 0);
    // The boxes are 1 unit wide and their centres 0.5 apart, so they overlap from the first step.
    GameObject* b = make("b", c.secondTrigger, c.secondBody, c.secondKinematic, 0.5f);
    Listen(a, "A");
    Msgs got = Step();
    Msgs expected;
    if (*c.expected) expected.push_back(c.expected);
    got.erase(std::remove_if(got.begin(), got.end(),
                             [](const std::string& m) { return m.rfind("A.", 0) != 0; }),
              got.end());
    EXPECT_EQ(got, expected) << c.name;
    // Both go before the next row, whose objects are placed on the same spots.
    engine.DestroyImmediate(a);
    engine.DestroyImmediate(b);
  }
}

TEST_F(PhysicsMessagesTest, FallingBodyCollidesWithTheGround) {
  GameObject* ground = engine.CreateGameObject("ground");
  ground->transform()->setPosition({0, -0.5f, 0});
  ground->AddComponent<BoxCollider>()->size = {10, 1, 10};
  GameObject* ball = engine.CreateGameObject("ball");
  ball->transform()->setPosition({0, 1, 0});
  ball->AddComponent<SphereCollider>();
  ball->AddComponent<Rigidbody>();
  ContactListener* l = Listen(ball, "B");
  Listen(ground, "G");
  Msgs all;
  // The ball's underside starts 0.5 above the ground and needs about 0.32 s, or 16 steps, to land.
  // Forty steps leave time for the resting contact to report stays.
  for (int i = 0; i < 40; ++i)
    for (const std::string& m : Step()) all.push_back(m);
  ASSERT_GE(all.size(), 4u);
  // The ground was created first and hears first, even though the ball got its listener earlier.
  EXPECT_EQ(all[0], "G.CollisionEnter(ball)");
  EXPECT_EQ(all[1], "B.CollisionEnter(ground)");
  EXPECT_EQ(all.back(), "B.CollisionStay(ground)") << "resting contact stays";
  // A reference into the listener, so it shows newer contacts once further steps run; the checks
  // on it come before the ball is moved.
  const Collision& c = l->lastCollision;
  EXPECT_EQ(c.gameObject, ground);
  EXPECT_EQ(c.rigidbody, nullptr);
  ASSERT_FALSE(c.contacts.empty());
  EXPECT_NEAR(c.contacts[0].normal.y, 1, 1e-3f) << "from the ground towards the ball";
  EXPECT_NEAR(c.contacts[0].point.y, 0, 0.02f);
  EXPECT_EQ(c.contacts[0].thisCollider, ball->GetComponent<SphereCollider>());

  // The impact speed: other minus this, measured before the contact.
  Calls().clear();
  ball->transform()->setPosition({0, 3, 0});
  Rigidbody* rb = ball->GetComponent<Rigidbody>();
  // Without this reset the ball could carry over some velocity, and the impact speed would no
  // longer follow from the height alone.
  rb->setVelocity({0, 0, 0});
  Step();
  EXPECT_EQ(Calls(), (Msgs{"G.CollisionExit(ball)", "B.CollisionExit(ground)"}));
  // The resting contact left a relative speed near 0, and exit does not overwrite it, so the loop
  // ends at the new impact before a stay can replace the value. The fall takes about 0.71 s, well
  // within 60 steps or 1.2 s. The ground's 0 minus the ball's -7 gives a positive y.
  for (int i = 0; i < 60 && l->lastCollision.relativeVelocity.y < 1; ++i) Step();
  EXPECT_GT(l->lastCollision.relativeVelocity.y, 5) << "the ball fell 2.5 m: about 7 m/s";
}

TEST_F(PhysicsMessagesTest, IgnoreCollisionResetsThePairAndIsForgottenOnDeactivation) {
  GameObject* zone = Zone("zone", {0, 0, 0});
  GameObject* ball = Mover("ball", {0, 0, 0});
  Listen(zone, "Z");
  auto* zc = zone->GetComponent<BoxCollider>();
  auto* bc = ball->GetComponent<SphereCollider>();
  EXPECT_EQ(Step(), Msgs{"Z.TriggerEnter(ball)"});
  Physics::IgnoreCollision(zc, bc);
  // Asked with the arguments swapped, because an ignored pair has no order.
  EXPECT_TRUE(Physics::GetIgnoreCollision(bc, zc));
  EXPECT_EQ(Step(), Msgs{"Z.TriggerExit(ball)"}) << "the reset ends the pair";
  EXPECT_EQ(Step(), Msgs{}) << "ignored pairs report nothing";
  Physics::IgnoreCollision(zc, bc, false);
  // The ball never moved, so this enter comes purely from the pair being allowed again.
  EXPECT_EQ(Step(), Msgs{"Z.TriggerEnter(ball)"});

  Physics::IgnoreCollision(zc, bc);
  // Uses up the exit caused by ignoring the pair, which would otherwise be mixed into the later
  // check.
  Step();
  ball->SetActive(false);
  ball->SetActive(true);
  EXPECT_FALSE(Physics::GetIgnoreCollision(zc, bc)) << "lost when a collider leaves the world";
  // The enter arrives without a call to stop ignoring; leaving the world was enough to drop the
  // entry.
  EXPECT_EQ(Step(), Msgs{"Z.TriggerEnter(ball)"});

  // Ignoring an inactive collider is refused with a warning.
  ball->SetActive(false);
  // Emptied so that an earlier line mentioning the ball cannot satisfy the check below.
  logLines.clear();
  Physics::IgnoreCollision(zc, bc);
  EXPECT_TRUE(Logged("ball"));
}

TEST_F(PhysicsMessagesTest, IgnoredSolidPairsPassThroughEachOther) {
  struct Case {
    const char* name;
    std::function<void(Collider* ground, Collider* ball)> setUp;
    bool fallsThrough;
  };
  const Case cases[] = {
      {"nothing ignored", [](Collider*, Collider*) {}, false},
      {"pair ignored", [](Collider* g, Collider* b) { Physics::IgnoreCollision(g, b); }, true},
      {"layers ignored",
       [](Collider*, Collider* b) {
         b->gameObject()->setLayer(9);
         Physics::IgnoreLayerCollision(0, 9);
       },
       true},
  };
  for (const Case& c : cases) {
    GameObject* ground = engine.CreateGameObject("ground");
    ground->transform()->setPosition({0, -0.5f, 0});
    auto* g = ground->AddComponent<BoxCollider>();
    g->size = {10, 1, 10};
    GameObject* ball = engine.CreateGameObject("ball");
    // The ball's underside is 0.1 above the ground, so the step before setUp does not bring them
    // into contact and the ignore rule is in place before they could touch.
    ball->transform()->setPosition({0, 0.6f, 0});
    auto* b = ball->AddComponent<SphereCollider>();
    ball->AddComponent<Rigidbody>();
    Listen(ball, "B");
    Step();
    c.setUp(g, b);
    Msgs all;
    // With the step before setUp this is 0.62 s of fall. Unhindered, the ball drops about 1.9 m,
    // from 0.6 to about -1.3, which is past the -1 limit; on solid ground it stays near 0.5.
    for (int i = 0; i < 30; ++i)
      for (const std::string& m : Step()) all.push_back(m);
    EXPECT_EQ(ball->transform()->position().y < -1, c.fallsThrough) << c.name;
    EXPECT_EQ(all.empty(), c.fallsThrough) << c.name;
    // A layer rule belongs to no collider and would outlast these objects, so it is undone after
    // each case; an ignored pair disappears with its colliders.
    Physics::IgnoreLayerCollision(0, 9, false);
    engine.DestroyImmediate(ground);
    engine.DestroyImmediate(ball);
  }
}

TEST_F(PhysicsMessagesTest, ExceptionsInAHandlerAreReportedAndDeliveryGoesOn) {
  GameObject* zone = Zone("zone", {0, 0, 0});
  Listen(zone, "Z1")->onTriggerEnter = [](ContactListener*, Collider*) {
    throw std::runtime_error("boom");
  };
  Listen(zone, "Z2");
  Mover("ball", {0, 0, 0});
  Msgs got = Step();
  // Z1 is listed although it threw, because the listener notes the message before running the
  // hook.
  EXPECT_EQ(got, (Msgs{"Z1.TriggerEnter(ball)", "Z2.TriggerEnter(ball)"}));
  EXPECT_TRUE(Logged("boom"));
  EXPECT_TRUE(Logged("OnTriggerEnter"));
}

TEST_F(PhysicsMessagesTest, AHandlerMayDestroyEitherColliderAtOnce) {
  GameObject* zone = Zone("zone", {0, 0, 0});
  // The collider is destroyed while its own enter is still being delivered, so Z2 and B, which
  // come later in line, must be skipped.
  Listen(zone, "Z1")->onTriggerEnter = [this](ContactListener*, Collider* other) {
    engine.DestroyImmediate(other->gameObject());
  };
  Listen(zone, "Z2");
  GameObject* ball = Mover("ball", {0, 0, 0});
  Listen(ball, "B");
  Mover("pebble", {0.5f, 0, 0});
  // Z1 destroys the ball: nobody hears more about the ball, the pebble's
  // enter still arrives (and Z1 destroys the pebble too).
  EXPECT_EQ(Step(), (Msgs{"Z1.TriggerEnter(ball)", "Z1.TriggerEnter(pebble)"}));
  // The ball pointer refers to a destroyed object by now and must not be dereferenced.
  EXPECT_EQ(Step(), Msgs{});
  (void)ball;
}

TEST_F(PhysicsMessagesTest, HandlersMayStartTimedSequences) {
  GameObject* zone = Zone("zone", {0, 0, 0});
  Listen(zone, "Z")->onTriggerEnter = [](ContactListener* self, Collider*) {
    // The lambda is a temporary that is gone before the coroutine resumes, so it captures nothing;
    // a capture would dangle after the wait.
    self->StartCoroutine([]() -> Routine {
      co_await WaitForSeconds(0.05f);
      Calls().push_back("later");
    }());
  };
  Mover("ball", {0, 0, 0});
  Step();
  bool seen = false;
  // Five steps give 0.1 s, twice the wait. Step clears the list each time, so the result is
  // gathered in seen as the loop runs.
  for (int i = 0; i < 5; ++i)
    for (const std::string& m : Step()) seen = seen || m == "later";
  EXPECT_TRUE(seen);
}

TEST_F(PhysicsMessagesTest, OrderFollowsCreationAndPhases) {
  GameObject* zone = Zone("zone", {0, 0, 0});
  GameObject* far = Zone("far", {20, 0, 0});
  Listen(zone, "Z");
  Listen(far, "F");
  GameObject* first = Mover("first", {20, 0, 0});
  GameObject* second = Mover("second", {5, 0, 0});
  Step();
  // first leaves far and enters zone in the same step as second enters.
  first->transform()->setPosition({0.3f, 0, 0});
  second->transform()->setPosition({-0.3f, 0, 0});
  // The exit comes first although zone was created before far: the phase decides before creation
  // order does. Within the enters, first precedes second because it was created earlier.
  EXPECT_EQ(Step(),
            (Msgs{"F.TriggerExit(first)", "Z.TriggerEnter(first)", "Z.TriggerEnter(second)"}));
  EXPECT_EQ(Step(), (Msgs{"Z.TriggerStay(first)", "Z.TriggerStay(second)"}));
}

}  // namespace
}  // namespace cm::test
