// Lifecycle order of components: awake/enable/start/update/disable/destroy,
// activation cascades, changes made during a frame.
#include <functional>

#include "engine_test_support.h"

namespace cm::test {
namespace {

// Writes "label.Callback" into Calls() for each callback, so a test can compare the exact order
// across several components. The optional hooks let a test act from inside a callback.
class Recorder : public Component {
  CM_COMPONENT(Recorder, Component)
 public:
  // Labels are taken at construction so that Awake (which runs inside
  // AddComponent on an active object) already reports the right one.
  static inline std::string nextLabel = "R";
  // Off by default: how many fixed steps fall into a 1/60 s frame varies, and the expected lists
  // would depend on it. Tests that switch it on use a frame of exactly one fixed step.
  static inline bool recordFixed = false;
  std::string label = nextLabel;
  std::function<void(Recorder*)> onAwake, onStart, onUpdate, onLateUpdate;

  // The comma runs note before the hook, so whatever the hook causes is listed after this
  // component's own entry.
  void Awake() override { note("Awake"), run(onAwake); }
  void OnEnable() override { note("OnEnable"); }
  void Start() override { note("Start"), run(onStart); }
  void FixedUpdate() override {
    if (recordFixed) note("FixedUpdate");
  }
  void Update() override { note("Update"), run(onUpdate); }
  void LateUpdate() override { note("LateUpdate"), run(onLateUpdate); }
  void OnDisable() override { note("OnDisable"); }
  void OnDestroy() override { note("OnDestroy"); }

  static void Reflect(Reflector<Recorder>& r) { r.CM_FIELD(label); }

 private:
  void note(const char* what) { Calls().push_back(label + "." + what); }
  void run(const std::function<void(Recorder*)>& f) {
    // Calling an empty std::function throws, and hooks are unset unless a test needs them.
    if (f) f(this);
  }
};

// The label must be set before AddComponent, which constructs the component and, on an active
// object, already calls Awake. Setting it on the returned pointer would be too late for the first
// entries.
Recorder* AddRecorder(GameObject* o, std::string label) {
  Recorder::nextLabel = std::move(label);
  return o->AddComponent<Recorder>();
}

class LifecycleTest : public EngineTest {
 protected:
  // The flag is static and outlives a test, so it is reset here for the next one.
  LifecycleTest() { Recorder::recordFixed = false; }
};

TEST_F(LifecycleTest, FirstFramesOfAnObjectCreatedBeforeTheLoop) {
  engine.BeginBatch();
  GameObject* o = engine.CreateGameObject("o");
  AddRecorder(o, "A");
  AddRecorder(o, "B");
  engine.EndBatch();
  // Awake and OnEnable interleave per component, and all precede any Start.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable"}));
  Calls().clear();
  Recorder::recordFixed = true;
  engine.Step(0.02);  // exactly one fixed step
  // Both Starts come before the first fixed step, and each phase visits both components before the
  // next phase begins.
  EXPECT_EQ(Calls(),
            (std::vector<std::string>{"A.Start", "B.Start", "A.FixedUpdate", "B.FixedUpdate",
                                      "A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate"}));
}

// Each case gets a new object that has already run one frame, so Awake and Start are behind it and
// the expected list holds only what the transition itself causes.
TEST_F(LifecycleTest, ActivationAndEnableTransitions) {
  struct Case {
    const char* name;
    std::function<void(GameObject*, Recorder*)> act;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"deactivate calls OnDisable",
       [](GameObject* o, Recorder*) { o->SetActive(false); },
       {"A.OnDisable"}},
      {"disable component calls OnDisable",
       [](GameObject*, Recorder* r) { r->setEnabled(false); },
       {"A.OnDisable"}},
      {"deactivate then activate re-enables without a second Awake or Start",
       [](GameObject* o, Recorder*) {
         o->SetActive(false);
         o->SetActive(true);
       },
       {"A.OnDisable", "A.OnEnable"}},
      {"disabling a disabled component does nothing",
       [](GameObject*, Recorder* r) {
         r->setEnabled(false);
         r->setEnabled(false);
       },
       {"A.OnDisable"}},
      {"enable on an inactive object waits for activation",
       [](GameObject* o, Recorder* r) {
         // Disabling gives the single OnDisable; deactivating the object afterwards adds none,
         // because the component is already off.
         r->setEnabled(false);
         o->SetActive(false);
         r->setEnabled(true);
         o->SetActive(true);
       },
       {"A.OnDisable", "A.OnEnable"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* o = engine.CreateGameObject("o");
    Recorder* r = AddRecorder(o, "A");
    Frames(1);
    Calls().clear();
    c.act(o, r);
    EXPECT_EQ(Calls(), c.expected);
    // Entries caused by this destruction come after the check and are cleared before the next case
    // acts.
    engine.DestroyImmediate(o);
  }
}

TEST_F(LifecycleTest, InactiveObjectsGetNothingUntilActivatedAndChildrenCascade) {
  GameObject* parent = engine.CreateGameObject("parent");
  parent->SetActive(false);
  // The child is active itself but sits under an inactive parent, which is enough to hold back its
  // callbacks.
  GameObject* child = engine.CreateGameObject("child", parent->transform());
  AddRecorder(parent, "P");
  AddRecorder(child, "C");
  Frames(2);
  EXPECT_TRUE(Calls().empty());
  EXPECT_TRUE(child->activeSelf());
  EXPECT_FALSE(child->activeInHierarchy());

  parent->SetActive(true);
  // Activation wakes and enables the parent's component completely before it reaches the child's.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"P.Awake", "P.OnEnable", "C.Awake", "C.OnEnable"}));
  Calls().clear();
  parent->SetActive(false);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"P.OnDisable", "C.OnDisable"}));
}

// Awake depends only on the object being active, while OnEnable and Start also need the component
// enabled. Enabling it later gives OnEnable, and the next frame then runs Start ahead of Update.
TEST_F(LifecycleTest, DisabledComponentStillAwakesButStartsOnlyWhenEnabled) {
  GameObject* o = engine.CreateGameObject("o");
  o->SetActive(false);
  Recorder* r = AddRecorder(o, "A");
  r->setEnabled(false);
  o->SetActive(true);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"A.Awake"}));
  Frames(2);
  EXPECT_EQ(Calls().size(), 1u);
  r->setEnabled(true);
  Frames(1);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"A.Awake", "A.OnEnable", "A.Start", "A.Update",
                                               "A.LateUpdate"}));
}

TEST_F(LifecycleTest, ComponentCreatedDuringUpdateStartsThisFrameAndUpdatesNext) {
  GameObject* o = engine.CreateGameObject("o");
  Recorder* spawner = AddRecorder(o, "S");
  bool spawned = false;
  spawner->onUpdate = [&](Recorder* self) {
    // Without this guard every later frame would spawn another N and spoil the second list.
    if (spawned) return;
    spawned = true;
    AddRecorder(engine.CreateGameObject("late"), "N");
    (void)self;
  };
  Frames(1);
  // N woke inside S.Update, started before the late updates, and got no
  // Update in the frame it was created.
  EXPECT_EQ(Calls(),
            (std::vector<std::string>{"S.Awake", "S.OnEnable", "S.Start", "S.Update", "N.Awake",
                                      "N.OnEnable", "N.Start", "S.LateUpdate", "N.LateUpdate"}));
  Calls().clear();
  Frames(1);
  EXPECT_EQ(Calls(),
            (std::vector<std::string>{"S.Update", "N.Update", "S.LateUpdate", "N.LateUpdate"}));
}

// Destroy only marks the object: B still gets its Update in this phase, is then disabled and
// destroyed, and never reaches LateUpdate.
TEST_F(LifecycleTest, DestroyDuringUpdateTakesEffectAfterTheUpdatePhase) {
  GameObject* a = engine.CreateGameObject("a");
  GameObject* b = engine.CreateGameObject("b");
  Recorder* ra = AddRecorder(a, "A");
  AddRecorder(b, "B");
  Frames(1);
  Calls().clear();
  // A Ref turns null when its object is destroyed, whereas the raw pointer b would dangle and
  // could not be tested.
  Ref<GameObject> handle(b);
  ra->onUpdate = [&](Recorder*) {
    if (handle) engine.Destroy(handle.get());
    // Still usable until the end of the update phase.
    EXPECT_TRUE(bool(handle));
  };
  Frames(1);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"A.Update", "B.Update", "B.OnDisable", "B.OnDestroy",
                                               "A.LateUpdate"}));
  EXPECT_TRUE(handle == nullptr);
}

// The component never woke, so it gets no OnDestroy either: the two callbacks come as a pair.
TEST_F(LifecycleTest, DestroyOfANeverActiveObjectSkipsOnDestroy) {
  GameObject* o = engine.CreateGameObject("o");
  o->SetActive(false);
  AddRecorder(o, "A");
  engine.Destroy(o);
  Frames(1);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(LifecycleTest, DelayedDestroyRunsInGameTime) {
  GameObject* o = engine.CreateGameObject("o");
  Ref<GameObject> h(o);
  engine.Destroy(o, 0.5f);
  Frames(29);  // 0.483 s
  EXPECT_TRUE(bool(h));
  // 120 frames are 2 s of real time, far beyond the delay, but at time scale 0 none of it counts.
  engine.SetTimeScale(0);
  Frames(120);
  EXPECT_TRUE(bool(h));
  engine.SetTimeScale(1);
  // The scaled total is now 31 frames, 0.517 s. One frame fewer would land on 0.5 s, where
  // rounding could decide the result.
  Frames(2);
  EXPECT_FALSE(bool(h));
}

TEST_F(LifecycleTest, HierarchyVersionChangesWheneverAFindCouldChange) {
  GameObject* o = engine.CreateGameObject("o");
  uint64_t v = engine.hierarchyVersion();
  o->SetActive(false);
  EXPECT_NE(v, engine.hierarchyVersion());
  // Read again so that the second check cannot pass on the change made by SetActive.
  v = engine.hierarchyVersion();
  AddRecorder(o, "A");
  EXPECT_NE(v, engine.hierarchyVersion());
}

}  // namespace
}  // namespace cm::test
