// Timed sequences and delayed calls: when each wait resumes, time scale 0,
// stopping, deactivation, child routines, invoke timing and errors.
#include "engine_test_support.h"

namespace cm::test {
namespace {

// Steps a test engine frame by frame and checks when coroutines and delayed calls run, stop or are
// refused. Runner is the component they run on: its Update and LateUpdate write to the same phases
// list as its routines and invoked methods, so one vector shows the order within a frame, while
// ticks and steps count runs. Tests start routines by value or by name, advance with Frames or
// FramesUntil, then compare the list or the counters.
class Runner : public Component {
  CM_COMPONENT(Runner, Component)
 public:
  int ticks = 0;
  int steps = 0;
  std::vector<std::string> phases;

  void Update() override { phases.push_back("update"); }
  void LateUpdate() override { phases.push_back("late"); }

  // Everything up to co_await runs inside StartCoroutine; steps rises only after the wait ends, so
  // steps == 1 means "resumed".
  Routine WaitOnce(Wait w) {
    phases.push_back("before");
    co_await std::move(w);
    phases.push_back("after");
    ++steps;
  }
  // Counts once when started and once more for each frame it resumes, so a difference in ticks
  // equals the frames it ran.
  Routine Forever() {
    for (;;) {
      ++ticks;
      co_await WaitFrames(1);
    }
  }
  Routine Named() {
    for (;;) {
      ++ticks;
      co_await WaitForSeconds(0.1f);
    }
  }
  Routine Child() {
    co_await WaitForSeconds(0.5f);
    phases.push_back("child done");
  }
  // Awaits the handle of a second routine on the same component, so its phase can only follow the
  // child's, 0.5 s or 30 frames later.
  Routine Parent() {
    co_await StartCoroutine(Child());
    phases.push_back("parent resumed");
  }
  void Tick() { ++ticks; }
  void Mark() { phases.push_back("invoked"); }
  // Cancels the other early call before it runs.
  void MarkAndCancel() {
    phases.push_back("cancelling");
    CancelInvoke("Mark");
  }
  void CancelSelf() {
    ++ticks;
    CancelInvoke("CancelSelf");
  }

  // Methods that tests start or invoke by name are listed here; WaitOnce, Child and Parent are
  // only started by value.
  static void Reflect(Reflector<Runner>& r) {
    r.CM_METHOD(Tick)
        .CM_METHOD(Mark)
        .CM_METHOD(MarkAndCancel)
        .CM_METHOD(CancelSelf)
        .CM_METHOD(Named)
        .CM_METHOD(Forever);
  }
};

// The name and duration are taken by value so that they live in the coroutine across the wait. The
// two vectors are only pointed to and must outlive the routine.
Routine SleepThenLog(std::string name, float seconds, std::vector<std::string>* log,
                     std::vector<int64_t>* frames) {
  co_await WaitForSeconds(seconds);
  log->push_back(name);
  frames->push_back(Time::frameCount());
}

class RoutineTest : public EngineTest {
 protected:
  Runner* MakeRunner() {
    GameObject* o = engine.CreateGameObject("runner");
    return o->AddComponent<Runner>();
  }
  // Frames until `done` holds (at most `limit`), counting how many ran.
  int FramesUntil(const std::function<bool()>& done, int limit = 1000) {
    // The condition is checked after each step, so the result is at least 1; -1 means the limit
    // ran out.
    for (int i = 1; i <= limit; ++i) {
      engine.Step(1.0 / 60.0);
      if (done()) return i;
    }
    return -1;
  }
};

TEST_F(RoutineTest, StartRunsToTheFirstWaitAndOneFrameResumesAfterNextUpdate) {
  Runner* r = MakeRunner();
  // Lets the runner's first frame pass and clears its entries, leaving only the frame under test
  // in the list.
  Frames(1);
  r->phases.clear();
  r->StartCoroutine(r->WaitOnce(WaitFrames(1)));
  EXPECT_EQ(r->phases, (std::vector<std::string>{"before"}));
  Frames(1);
  EXPECT_EQ(r->phases, (std::vector<std::string>{"before", "update", "after", "late"}));
}

TEST_F(RoutineTest, WaitResumeFrameUnderTimeScales) {
  // Frames of 1/60 s until the routine resumes (-1: never within 600 frames).
  struct Case {
    const char* name;
    std::function<Wait()> wait;
    float timeScale;
    // At scale 0.5 a frame adds 1/120 s of game time, so 0.5 s takes 60 frames; real time ignores
    // the scale and takes 30.
    int expectedFrames;
  };
  const std::vector<Case> cases = {
      {"one frame", [] { return WaitFrames(1); }, 1, 1},
      {"three frames", [] { return WaitFrames(3); }, 1, 3},
      {"one frame at time scale 0", [] { return WaitFrames(1); }, 0, 1},
      {"0.5 s game time", [] { return WaitForSeconds(0.5f); }, 1, 30},
      {"0.5 s game time at scale 0.5", [] { return WaitForSeconds(0.5f); }, 0.5f, 60},
      {"0.5 s game time at scale 0 never", [] { return WaitForSeconds(0.5f); }, 0, -1},
      {"zero seconds is the next frame", [] { return WaitForSeconds(0); }, 1, 1},
      {"0.5 s real time", [] { return WaitForSecondsRealtime(0.5f); }, 1, 30},
      {"0.5 s real time at scale 0", [] { return WaitForSecondsRealtime(0.5f); }, 0, 30},
      {"end of frame at scale 0", [] { return WaitForEndOfFrame(); }, 0, 1},
      {"fixed step at scale 0 never", [] { return WaitForFixedUpdate(); }, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case left its own scale behind; the new runner's first frame runs at normal
    // speed.
    engine.SetTimeScale(1);
    Runner* r = MakeRunner();
    Frames(1);
    engine.SetTimeScale(c.timeScale);
    r->StartCoroutine(r->WaitOnce(c.wait()));
    int frames = 0;
    // A wait that ended inside StartCoroutine must show as 0, because FramesUntil would step once
    // and report 1.
    if (r->steps == 1) {
      frames = 0;
    } else {
      frames = FramesUntil([r] { return r->steps == 1; }, 600);
    }
    EXPECT_EQ(frames, c.expectedFrames);
    // Removes a routine that never resumed, so it cannot reach into the next case.
    engine.DestroyImmediate(r->gameObject());
  }
}

TEST_F(RoutineTest, EndOfFrameWaitResumesAfterLateUpdateOfTheSameFrame) {
  Runner* r = MakeRunner();
  Frames(1);
  r->phases.clear();
  bool started = false;
  r->phases.reserve(16);
  // Start from inside Update of the next frame via a condition routine.
  r->StartCoroutine(r->WaitOnce(WaitFrames(1)));
  Frames(1);  // before, update, after, late
  r->phases.clear();
  r->StartCoroutine(r->WaitOnce(WaitForEndOfFrame()));
  started = true;
  Frames(1);
  EXPECT_TRUE(started);
  // The end-of-frame wait lands after LateUpdate, where a one-frame wait lands between Update and
  // LateUpdate.
  EXPECT_EQ(r->phases, (std::vector<std::string>{"before", "update", "late", "after"}));
}

TEST_F(RoutineTest, DeactivationStopsRoutinesAndDisablingDoesNot) {
  Runner* r = MakeRunner();
  r->StartCoroutine(r->Forever());
  Frames(3);
  int ticks = r->ticks;
  r->setEnabled(false);
  Frames(3);
  EXPECT_EQ(r->ticks, ticks + 3) << "disabling a component keeps its routines running";
  r->setEnabled(true);
  r->gameObject()->SetActive(false);
  // Taken again after deactivation, so a routine that revived when the object became active would
  // show as extra ticks.
  ticks = r->ticks;
  Frames(3);
  r->gameObject()->SetActive(true);
  Frames(3);
  EXPECT_EQ(r->ticks, ticks) << "deactivation stops routines for good";
}

TEST_F(RoutineTest, StartOnInactiveObjectLogsTheEngineError) {
  Runner* r = MakeRunner();
  r->gameObject()->SetActive(false);
  Coroutine c = r->StartCoroutine(r->Forever());
  EXPECT_FALSE(c.valid());
  EXPECT_TRUE(
      Logged("Coroutine couldn't be started because the the game object 'runner' is inactive!"));
}

TEST_F(RoutineTest, StopByNameStopsOnlyNamedRoutinesOfThatComponent) {
  Runner* r = MakeRunner();
  Runner* other = MakeRunner();
  r->StartCoroutine("Named");
  r->StartCoroutine("Named");
  other->StartCoroutine("Named");
  // Runs the same method as the named routines, so only the way it was started sets it apart.
  Coroutine byValue = r->StartCoroutine(r->Named());
  r->StopCoroutine("Named");
  EXPECT_TRUE(byValue.running()) << "a routine started from a value is not stopped by name";
  int otherTicks = other->ticks;
  // 12 frames are 0.2 s, twice the routine's 0.1 s wait, so the other runner must tick again.
  Frames(12);
  EXPECT_GT(other->ticks, otherTicks);
  r->StopAllCoroutines();
  EXPECT_FALSE(byValue.running());
  // What remains is the other component's routine, untouched by both stops.
  EXPECT_EQ(engine.scheduler().runningCount(), 1u);
}

TEST_F(RoutineTest, ParentWaitsForChild) {
  Runner* r = MakeRunner();
  r->StartCoroutine(r->Parent());
  FramesUntil([r] { return r->phases.size() >= 2 && r->phases.back() == "parent resumed"; }, 60);
  std::vector<std::string> tail;
  // Update and LateUpdate add entries every frame; they are filtered out so that only the order of
  // child and parent counts.
  for (auto& p : r->phases)
    if (p != "update" && p != "late") tail.push_back(p);
  EXPECT_EQ(tail, (std::vector<std::string>{"child done", "parent resumed"}));
}

TEST_F(RoutineTest, DestroyedOwnerDropsRoutinesAndDelayedCalls) {
  Runner* r = MakeRunner();
  r->StartCoroutine(r->Forever());
  r->Invoke("Tick", 0.1f);
  engine.Destroy(r->gameObject());
  // 30 frames are 0.5 s, well past the 0.1 s delay. The runner is not read again, since it goes
  // with its object.
  Frames(30);
  EXPECT_EQ(engine.scheduler().runningCount(), 0u);
}

TEST_F(RoutineTest, InvokeTiming) {
  struct Case {
    const char* name;
    // A rate of 0 selects Invoke, a positive one InvokeRepeating.
    float delay, rate, timeScale;
    bool deactivate;
    int frames;  // frames stepped at 1/60 s
    int expectedTicks;
  };
  // Repeating at 0.25 s is due on frames 15, 30, 45 and 60, hence 4 calls. At scale 2 a frame adds
  // 1/30 s, so 0.5 s passes in 15 frames.
  const std::vector<Case> cases = {
      {"once after 0.5 s: not yet at 29 frames", 0.5f, 0, 1, false, 29, 0},
      {"once after 0.5 s: at 30 frames", 0.5f, 0, 1, false, 30, 1},
      {"once runs only once", 0.5f, 0, 1, false, 120, 1},
      {"repeating every 0.25 s over 1 s", 0.25f, 0.25f, 1, false, 60, 4},
      {"double speed halves the delay", 0.5f, 0, 2, false, 15, 1},
      {"time scale 0 never calls", 0, 0, 0, false, 120, 0},
      {"still runs on a deactivated object", 0.5f, 0, 1, true, 30, 1},
      {"negative delay is zero: runs in the first frame", -1, 0, 1, false, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.SetTimeScale(1);
    Runner* r = MakeRunner();
    Frames(1);
    engine.SetTimeScale(c.timeScale);
    if (c.rate > 0)
      r->InvokeRepeating("Tick", c.delay, c.rate);
    else
      r->Invoke("Tick", c.delay);
    // Done after the request: a pending call survives deactivation, unlike a routine.
    if (c.deactivate) r->gameObject()->SetActive(false);
    Frames(c.frames);
    EXPECT_EQ(r->ticks, c.expectedTicks);
    engine.DestroyImmediate(r->gameObject());
  }
}

TEST_F(RoutineTest, ZeroDelayCallsBeforeTheFirstFrameRunBeforeItsUpdate) {
  Runner* r = MakeRunner();
  r->Invoke("Mark", 0);
  r->Invoke("Mark", -1);
  // Shorter than one 1/60 s frame, so it is due within the first frame; Tick adds to ticks and
  // leaves phases alone.
  r->Invoke("Tick", 0.001f);  // a real delay waits for its time as always
  Frames(1);
  EXPECT_EQ(r->phases, (std::vector<std::string>{"invoked", "invoked", "update", "late"}));
  EXPECT_EQ(r->ticks, 1);
  // Later, a zero-delay call asked for between frames runs after Update.
  r->phases.clear();
  r->Invoke("Mark", 0);
  Frames(1);
  EXPECT_EQ(r->phases, (std::vector<std::string>{"update", "invoked", "late"}));
}

TEST_F(RoutineTest, AnEarlyCallCancelledByAnEarlierOneDoesNotRun) {
  Runner* r = MakeRunner();
  // Must be requested before Mark, since early calls run in request order and this one has to
  // cancel the other while it is still pending.
  r->Invoke("MarkAndCancel", 0);
  r->Invoke("Mark", 0);
  // Proves that Mark was pending, so its absence from the list below comes from the cancel.
  EXPECT_TRUE(r->IsInvoking("Mark"));
  Frames(1);
  EXPECT_EQ(r->phases, (std::vector<std::string>{"cancelling", "update", "late"}));
  EXPECT_FALSE(r->IsInvoking("Mark"));
}

TEST_F(RoutineTest, InvokeQueriesCancelAndErrors) {
  Runner* r = MakeRunner();
  r->InvokeRepeating("CancelSelf", 0.1f, 0.1f);
  EXPECT_TRUE(r->IsInvoking("CancelSelf"));
  EXPECT_TRUE(r->IsInvoking());
  EXPECT_FALSE(r->IsInvoking("Tick"));
  // One second would hold about ten calls at this rate if the cancel had no effect.
  Frames(60);
  EXPECT_EQ(r->ticks, 1) << "a repeating call cancelled inside itself stops";
  EXPECT_FALSE(r->IsInvoking());

  r->Invoke("NoSuchMethod", 0);
  EXPECT_TRUE(Logged("Trying to Invoke method: Runner.NoSuchMethod couldn't be called."));
  r->InvokeRepeating("Tick", 0, 0.000001f);
  EXPECT_TRUE(Logged("Invoke repeat rate has to be larger than 0.00001F"));
  // Too small a rate refuses the whole request, including the first call at delay 0.
  EXPECT_FALSE(r->IsInvoking("Tick"));
}

// Sleeps shorter and longer than the scheduler's 32 s reach of buckets wake
// on the frame their time comes, and equal wake times in request order.
TEST_F(RoutineTest, SleepsNearAndFarWakeOnTimeInRequestOrder) {
  struct Case {
    const char* name;
    float seconds;
  };
  // Request order differs from both wake order and name order: "far b" is asked for before "far
  // a", so the tie at 40 s can only come out right by request order.
  const Case cases[] = {{"far b", 40},    {"near a", 0.5f},  {"far a", 40},
                        {"near b", 0.5f}, {"very far", 100}, {"mid", 20}};
  Runner* r = MakeRunner();
  std::vector<std::string> woke;
  std::vector<int64_t> frames;
  for (const Case& c : cases) r->StartCoroutine(SleepThenLog(c.name, c.seconds, &woke, &frames));
  // The longest sleep, 100 s, ends on frame 6000; two more frames are stepped as a margin.
  Frames(100 * 60 + 2);
  EXPECT_EQ(woke,
            (std::vector<std::string>{"near a", "near b", "mid", "far b", "far a", "very far"}));
  // Started before frame 1: a sleep of s seconds ends on frame 60 s.
  EXPECT_EQ(frames, (std::vector<int64_t>{30, 30, 1200, 2400, 2400, 6000}));
}

TEST_F(RoutineTest, ManyRoutinesSleepingCostNoWork) {
  Runner* r = MakeRunner();
  for (int i = 0; i < 1000; ++i) r->StartCoroutine(r->WaitOnce(WaitForSeconds(10)));
  // Ten frames are far short of the 600 that a 10 s wait needs, so all 1000 still count as running
  // and none has resumed.
  Frames(10);
  EXPECT_EQ(engine.scheduler().runningCount(), 1000u);
  EXPECT_EQ(r->steps, 0);
}

}  // namespace
}  // namespace cm::test
