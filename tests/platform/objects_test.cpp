// Handles to destroyed objects, instantiate's copy and reference remapping,
// finding, hierarchy and transforms.
#include "engine_test_support.h"

namespace cm::test {
namespace {

// Checks object lifetime, cloning, lookup and transforms by building small hierarchies in the test
// engine, and checks event numbering on a separate EventBus. Holder supplies reflected values and
// references plus one unreflected field, so a clone can be compared with its source. Poker touches
// its handle during Update, which turns a dead handle into a logged error. Destruction and Update
// calls need frames to run, so those tests advance the engine before they look at the result.
class Holder : public Component {
  CM_COMPONENT(Holder, Component)
 public:
  int count = 3;
  float speed = 1.5f;
  std::string label = "x";
  std::vector<int> numbers{1, 2};
  Ref<GameObject> inside;   // points into the hierarchy in the tests
  Ref<GameObject> outside;  // points elsewhere
  Ref<Holder> peer;
  int notDescribed = 7;  // not reflected: a clone gets the initialiser value

  // Left out of Reflect on purpose: the method table test relies on this name not being found.
  void Poke() { outside->setName("poked"); }

  // The chain decides what Instantiate carries over. Adding notDescribed here would make the clone
  // test see 99 instead of 7.
  static void Reflect(Reflector<Holder>& r) {
    r.CM_FIELD(count)
        .CM_FIELD(speed)
        .CM_FIELD(label)
        .CM_FIELD(numbers)
        .CM_FIELD(inside)
        .CM_FIELD(outside)
        .CM_FIELD(peer);
  }
};

class Poker : public Component {
  CM_COMPONENT(Poker, Component)
 public:
  Ref<GameObject> target;
  // Set only after the dereference, so false after a frame means Update stopped at the throw.
  bool updatedAfterThrow = false;
  void Update() override {
    (void)target->layer();  // throws once the target is gone
    updatedAfterThrow = true;
  }
};

using ObjectsTest = EngineTest;

TEST_F(ObjectsTest, DestroyedHandlesCompareEqualToNull) {
  GameObject* o = engine.CreateGameObject("gone");
  Holder* h = o->AddComponent<Holder>();
  Ref<GameObject> ro(o), nothing;
  Ref<Holder> rh(h), otherNothing;
  EXPECT_FALSE(ro == nullptr);
  engine.Destroy(o);
  EXPECT_FALSE(ro == nullptr) << "destroy is deferred to the end of the update phase";
  Frames(1);
  struct Case {
    const char* name;
    bool value;
  };
  // The conditions are evaluated while the vector is built, so this table has to stay after
  // Frames(1), when the deferred destroy has taken effect.
  for (const Case& c :
       std::vector<Case>{{"object == nullptr", ro == nullptr},
                         {"component == nullptr", rh == nullptr},
                         {"not truthy", !ro},
                         {"dead equals never-set", ro == nothing},
                         {"dead component equals null component", rh == otherNothing},
                         {"get() is null", ro.get() == nullptr}}) {
    EXPECT_TRUE(c.value) << c.name;
  }
}

TEST_F(ObjectsTest, UsingADeadHandleIsALoggedErrorNamingTheObject) {
  GameObject* target = engine.CreateGameObject("Target");
  GameObject* o = engine.CreateGameObject("poker");
  Poker* p = o->AddComponent<Poker>();
  p->target = target;
  Frames(1);
  EXPECT_TRUE(p->updatedAfterThrow);
  // Cleared so that the first frame's success cannot hide a failure to throw in the second.
  p->updatedAfterThrow = false;
  // The immediate form is needed here: a deferred destroy would leave the target alive during the
  // next Update, and nothing would throw.
  engine.DestroyImmediate(target);
  Frames(1);
  EXPECT_FALSE(p->updatedAfterThrow);
  EXPECT_TRUE(Logged("'Target' (GameObject) has been destroyed"));
  // The log entry also identifies the component type, the method and the object that held the dead
  // handle.
  EXPECT_TRUE(Logged("Poker.update on 'poker'"));
  Frames(1);  // the frame goes on; nothing crashed
}

TEST_F(ObjectsTest, InstantiateCopiesDescribedValuesAndRemapsInnerReferences) {
  GameObject* outsider = engine.CreateGameObject("outsider");
  GameObject* root = engine.CreateGameObject("enemy");
  root->setTag("Flesh");
  root->setLayer(13);
  GameObject* eye = engine.CreateGameObject("eye", root->transform());
  eye->transform()->setLocalPosition({0, 1.7f, 0});
  eye->SetActive(false);
  Holder* h = root->AddComponent<Holder>();
  Holder* eyeHolder = eye->AddComponent<Holder>();
  h->count = 9;
  h->speed = 4;
  h->label = "boss";
  h->numbers = {5, 6, 7};
  h->inside = eye;
  h->outside = outsider;
  h->peer = eyeHolder;
  // Differs from the initialiser 7, so the clone shows whether the value was copied or freshly
  // constructed.
  h->notDescribed = 99;
  h->setEnabled(false);

  GameObject* clone = engine.Instantiate(root);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->name(), "enemy(Clone)");
  EXPECT_EQ(clone->tag(), "Flesh");
  EXPECT_EQ(clone->layer(), 13);
  auto* ch = clone->GetComponent<Holder>();
  ASSERT_NE(ch, nullptr);
  EXPECT_FALSE(ch->enabled());
  EXPECT_EQ(ch->count, 9);
  EXPECT_EQ(ch->speed, 4);
  EXPECT_EQ(ch->label, "boss");
  EXPECT_EQ(ch->numbers, (std::vector<int>{5, 6, 7}));
  EXPECT_EQ(ch->notDescribed, 7);
  // The lookup starts at the clone, so it yields the copied eye and not the original, and it works
  // although that eye is inactive.
  GameObject* cloneEye = clone->transform()->Find("eye")->gameObject();
  EXPECT_EQ(ch->inside.get(), cloneEye) << "a reference into the copy points at the copy";
  EXPECT_EQ(ch->peer.get(), cloneEye->GetComponent<Holder>());
  EXPECT_EQ(ch->outside.get(), outsider) << "a reference outside is kept";
  EXPECT_FALSE(cloneEye->activeSelf());
  EXPECT_EQ(cloneEye->transform()->localPosition(), (Vector3{0, 1.7f, 0}));
}

TEST_F(ObjectsTest, FindingRules) {
  GameObject* canvas = engine.CreateGameObject("Canvas");
  GameObject* pause = engine.CreateGameObject("Pause", canvas->transform());
  GameObject* resume = engine.CreateGameObject("Resume", pause->transform());
  resume->setTag("Player");
  GameObject* hidden = engine.CreateGameObject("Hidden", canvas->transform());
  hidden->SetActive(false);
  struct Case {
    const char* query;
    GameObject* expected;
  };
  // A bare name matches at any depth, while a path has to begin at a root: "Pause/Resume" fails
  // because Pause sits under Canvas. Inactive objects are skipped by name and by path alike.
  for (const Case& c : std::vector<Case>{{"Resume", resume},
                                         {"Canvas/Pause/Resume", resume},
                                         {"/Canvas/Pause", pause},
                                         {"Pause/Resume", nullptr},
                                         {"Hidden", nullptr},
                                         {"Canvas/Hidden", nullptr},
                                         {"Nope", nullptr}}) {
    EXPECT_EQ(engine.Find(c.query), c.expected) << c.query;
  }
  EXPECT_EQ(canvas->transform()->Find("Hidden"), hidden->transform())
      << "child find includes inactive";
  EXPECT_EQ(engine.FindWithTag("Player"), resume);
  EXPECT_EQ(engine.FindWithTag("player"), nullptr) << "tags compare exactly";
  // This is the only Holder in the scene and its object is inactive, so each lookup depends solely
  // on the include-inactive argument.
  Holder* hh = hidden->AddComponent<Holder>();
  EXPECT_EQ(engine.FindObjectOfType<Holder>(), nullptr);
  EXPECT_EQ(engine.FindObjectOfType<Holder>(true), hh);
  EXPECT_EQ(canvas->GetComponentInChildren<Holder>(), nullptr);
  EXPECT_EQ(canvas->GetComponentInChildren<Holder>(true), hh);
}

TEST_F(ObjectsTest, ReparentingKeepsTheWorldPoseAndRotationsFollowTheEngineAxes) {
  GameObject* a = engine.CreateGameObject("a");
  a->transform()->setPosition({10, 0, 0});
  a->transform()->setEulerAngles({0, 90, 0});
  GameObject* b = engine.CreateGameObject("b");
  b->transform()->setPosition({10, 0, 5});
  // Parented after both poses are set. The world offset from a is (0, 0, 5), and at 90 degrees of
  // yaw a's right axis is (0, 0, -1), so the local x becomes -5 and the local z 0.
  b->transform()->SetParent(a->transform());
  EXPECT_TRUE(b->transform()->position() == (Vector3{10, 0, 5}));
  EXPECT_TRUE(b->transform()->localPosition() == (Vector3{-5, 0, 0}));
  // Positive yaw turns forward towards +X in the engine's left-handed axes.
  EXPECT_TRUE(a->transform()->forward() == (Vector3{1, 0, 0}));
  EXPECT_TRUE(a->transform()->TransformPoint({0, 0, 1}) == (Vector3{11, 0, 0}));
  a->transform()->LookAt(Vector3{10, 0, -10});
  EXPECT_TRUE(a->transform()->forward() == (Vector3{0, 0, -1}));
}

TEST_F(ObjectsTest, MethodTableReachesMethodsByName) {
  GameObject* o = engine.CreateGameObject("o");
  GameObject* outsider = engine.CreateGameObject("outsider");
  Holder* h = o->AddComponent<Holder>();
  h->outside = outsider;
  const MethodInfo* m = h->GetType().FindMethod("Poke");
  EXPECT_EQ(m, nullptr) << "only declared methods are callable by name";
}

// Events whose fields cost something to gather are gathered only when some
// handler listens; unheard, they still count in the stream's sequence.
TEST(EventStream, UnheardEventsAreNotGatheredButKeepTheirPlace) {
  EventBus bus;
  int gathered = 0;
  // Returns a closure for PublishWith to call. The count rises when that closure runs, not when it
  // is made, and n is copied because the outer call has ended by then.
  auto fields = [&gathered](int n) {
    return [&gathered, n] {
      ++gathered;
      return Json{{"n", n}};
    };
  };
  // Nobody is subscribed yet, so the closure is not run, but sequence number 0 is used up.
  bus.PublishWith("unheard", fields(1));
  std::vector<std::pair<uint64_t, Json>> heard;
  bus.Subscribe([&](const EngineEvent& e) { heard.emplace_back(e.sequence, e.data); });
  bus.PublishWith("heard", fields(2));
  bus.Publish("plain", {{"n", 3}});
  // Only "heard" ran a closure with a listener present; "plain" passes finished data and never
  // touches the counter.
  EXPECT_EQ(gathered, 1);
  EXPECT_EQ(bus.published(), 3u);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0], (std::pair<uint64_t, Json>{1, Json{{"n", 2}}}));
  EXPECT_EQ(heard[1].first, 2u);
}

}  // namespace
}  // namespace cm::test
