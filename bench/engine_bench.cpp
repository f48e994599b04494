// Engine core costs: per-frame dispatch against a hand-written loop doing the
// same work, timed sequences at 1,000 to 100,000 routines (resumed every
// frame, 0-second timers, random sleeps, sleeping with a few waking), and
// instantiate + destroy of a small hierarchy.
//
// Scaling benchmarks take their size as the argument and report the cost per
// item (items_per_second: its inverse is the time per update, resume or wake).
#include <benchmark/benchmark.h>

#include <random>

#include "platform/engine.h"
#include "platform/log.h"

namespace cm {
namespace {

// The same work in both forms: integrate a position with the frame's delta
// time, read from the engine like any game component does.
struct Mover : Component {
  CM_COMPONENT(Mover, Component)
 public:
  float position = 0;
  float velocity = 1;
  void Update() override { position += velocity * Time::deltaTime(); }
};

struct PlainMover {
  float position = 0;
  float velocity = 1;
  bool enabled = true;
  void Update() { position += velocity * Time::deltaTime(); }
};

void ScaledSizes(benchmark::internal::Benchmark* b) { b->Arg(1000)->Arg(10000)->Arg(100000); }

// A whole frame of n components with an Update: dispatch dominates.
void BM_UpdateDispatch(benchmark::State& state) {
  log::SetConsoleEnabled(false);
  Engine engine;
  const int n = int(state.range(0));
  for (int i = 0; i < n; ++i) engine.CreateGameObject("m")->AddComponent<Mover>();
  engine.Step(1.0 / 60);
  for (auto _ : state) engine.Step(1.0 / 60);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_UpdateDispatch)->Apply(ScaledSizes);

// The same components, updated by a loop written by hand: what dispatch
// costs on top of the work itself. scripts/bench compares the pair.
void BM_HandWrittenLoopSameComponents(benchmark::State& state) {
  log::SetConsoleEnabled(false);
  Engine engine;
  const int n = int(state.range(0));
  std::vector<Mover*> movers;
  for (int i = 0; i < n; ++i) movers.push_back(engine.CreateGameObject("m")->AddComponent<Mover>());
  engine.Step(1.0 / 60);
  for (auto _ : state) {
    for (Mover* m : movers)
      if (m->isActiveAndEnabled()) m->Mover::Update();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_HandWrittenLoopSameComponents)->Apply(ScaledSizes);

// Plain objects packed by the allocator: the best case for the work.
void BM_HandWrittenLoop(benchmark::State& state) {
  log::SetConsoleEnabled(false);
  Engine engine;
  engine.Step(1.0 / 60);
  const int n = int(state.range(0));
  std::vector<std::unique_ptr<PlainMover>> movers;
  for (int i = 0; i < n; ++i) movers.push_back(std::make_unique<PlainMover>());
  for (auto _ : state) {
    for (auto& m : movers)
      if (m->enabled) m->Update();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_HandWrittenLoop)->Arg(10000);

struct Sleeper : Component {
  CM_COMPONENT(Sleeper, Component)
 public:
  int64_t wakes = 0;
  std::mt19937 rng{11};
  Routine EveryFrame() {
    for (;;) {
      ++wakes;
      co_await WaitFrames(1);
    }
  }
  Routine ZeroTimer() {
    for (;;) {
      ++wakes;
      co_await WaitForSeconds(0);
    }
  }
  // Sleeps drawn from [lo, hi) seconds, again and again.
  Routine RandomSleeps(float lo, float hi) {
    std::uniform_real_distribution<float> d(lo, hi);
    for (;;) {
      co_await WaitForSeconds(d(rng));
      ++wakes;
    }
  }
};

// Frames of n routines started on one component, counting every wake; the
// frames before the measurement spread the sleepers' wake times.
template <typename Start>
void RunRoutines(benchmark::State& state, Start start, int warmFrames) {
  log::SetConsoleEnabled(false);
  Engine engine;
  auto* s = engine.CreateGameObject("s")->AddComponent<Sleeper>();
  const int n = int(state.range(0));
  for (int i = 0; i < n; ++i) s->StartCoroutine(start(s));
  for (int i = 0; i < warmFrames; ++i) engine.Step(1.0 / 60);
  const int64_t before = s->wakes;
  for (auto _ : state) engine.Step(1.0 / 60);
  const int64_t wakes = s->wakes - before;
  state.SetItemsProcessed(wakes);
  state.counters["wakes/frame"] = double(wakes) / double(state.iterations());
}

void BM_ResumeRoutinesPerFrame(benchmark::State& state) {
  RunRoutines(
      state, [](Sleeper* s) { return s->EveryFrame(); }, 1);
}
BENCHMARK(BM_ResumeRoutinesPerFrame)->Apply(ScaledSizes);

void BM_ZeroSecondTimer(benchmark::State& state) {
  RunRoutines(
      state, [](Sleeper* s) { return s->ZeroTimer(); }, 1);
}
BENCHMARK(BM_ZeroSecondTimer)->Apply(ScaledSizes);

// Sleeps of 0.1 to 1 s: per frame about a 33rd of the routines wake.
void BM_RandomSleeps(benchmark::State& state) {
  RunRoutines(
      state, [](Sleeper* s) { return s->RandomSleeps(0.1f, 1.0f); }, 120);
}
BENCHMARK(BM_RandomSleeps)->Apply(ScaledSizes);

// 10,000 routines asleep for 10 to 30 s: a frame in which a few (about 8)
// wake, the rest must cost nothing.
void BM_FrameWithSleepingRoutines(benchmark::State& state) {
  RunRoutines(
      state, [](Sleeper* s) { return s->RandomSleeps(10, 30); }, 60);
}
BENCHMARK(BM_FrameWithSleepingRoutines)->Arg(10000);

// A 20-object hierarchy with a Mover on every object, under `root`.
GameObject* BuildTemplate(Engine& engine) {
  GameObject* root = engine.CreateGameObject("template");
  root->AddComponent<Mover>();
  Transform* parent = root->transform();
  for (int i = 1; i < 20; ++i) {
    GameObject* child = engine.CreateGameObject("part", i % 4 == 0 ? root->transform() : parent);
    child->AddComponent<Mover>();
    parent = child->transform();
  }
  return root;
}

// Clones of an active template, as a game spawns them: every clone wakes
// (Awake, OnEnable) and is destroyed (OnDisable, OnDestroy).
void BM_InstantiateDestroy20(benchmark::State& state) {
  log::SetConsoleEnabled(false);
  Engine engine;
  GameObject* root = BuildTemplate(engine);
  engine.Step(1.0 / 60);
  for (auto _ : state) {
    GameObject* clone = engine.Instantiate(root);
    engine.DestroyImmediate(clone);
  }
}
BENCHMARK(BM_InstantiateDestroy20);

// The template switched off: the clones are copied but never wake.
void BM_InstantiateDestroy20InactiveTemplate(benchmark::State& state) {
  log::SetConsoleEnabled(false);
  Engine engine;
  GameObject* root = BuildTemplate(engine);
  root->SetActive(false);
  for (auto _ : state) {
    GameObject* clone = engine.Instantiate(root);
    engine.DestroyImmediate(clone);
  }
}
BENCHMARK(BM_InstantiateDestroy20InactiveTemplate);

}  // namespace
}  // namespace cm
