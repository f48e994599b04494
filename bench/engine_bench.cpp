// Engine core costs: per-frame dispatch against a hand-written loop, resuming
// many timed sequences, instantiate + destroy of a small hierarchy.
#include <benchmark/benchmark.h>

#include "platform/engine.h"
#include "platform/log.h"

namespace cm {
namespace {

// The same work in both forms: integrate a position.
struct Mover : Component {
  CM_COMPONENT(Mover, Component)
 public:
  float position = 0;
  float velocity = 1;
  void Update() override { position += velocity * 0.016f; }
};

struct PlainMover {
  float position = 0;
  float velocity = 1;
  bool enabled = true;
  void Update() { position += velocity * 0.016f; }
};

void BM_UpdateDispatch(benchmark::State& state) {
  log::SetConsoleEnabled(false);
  Engine engine;
  const int n = int(state.range(0));
  for (int i = 0; i < n; ++i) engine.CreateGameObject("m")->AddComponent<Mover>();
  engine.Step(1.0 / 60);
  for (auto _ : state) engine.Step(1.0 / 60);  // a whole frame: dispatch dominates
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_UpdateDispatch)->Arg(10000);

// The same components, updated by a loop written by hand: what dispatch
// costs on top of the work itself.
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
BENCHMARK(BM_HandWrittenLoopSameComponents)->Arg(10000);

// Plain objects packed by the allocator: the best case for the work.
void BM_HandWrittenLoop(benchmark::State& state) {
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
  int wakes = 0;
  Routine EveryFrame() {
    for (;;) {
      ++wakes;
      co_await WaitFrames(1);
    }
  }
  Routine Sleep() { co_await WaitForSeconds(1e6f); }
};

void BM_ResumeRoutinesPerFrame(benchmark::State& state) {
  log::SetConsoleEnabled(false);
  Engine engine;
  auto* s = engine.CreateGameObject("s")->AddComponent<Sleeper>();
  for (int i = 0; i < state.range(0); ++i) s->StartCoroutine(s->EveryFrame());
  for (auto _ : state) engine.Step(1.0 / 60);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ResumeRoutinesPerFrame)->Arg(10000);

void BM_FrameWithSleepingRoutines(benchmark::State& state) {
  log::SetConsoleEnabled(false);
  Engine engine;
  auto* s = engine.CreateGameObject("s")->AddComponent<Sleeper>();
  for (int i = 0; i < state.range(0); ++i) s->StartCoroutine(s->Sleep());
  for (auto _ : state) engine.Step(1.0 / 60);
}
BENCHMARK(BM_FrameWithSleepingRoutines)->Arg(10000);

void BM_InstantiateDestroy20(benchmark::State& state) {
  log::SetConsoleEnabled(false);
  Engine engine;
  GameObject* root = engine.CreateGameObject("template");
  root->AddComponent<Mover>();
  Transform* parent = root->transform();
  for (int i = 1; i < 20; ++i) {
    GameObject* child = engine.CreateGameObject("part", i % 4 == 0 ? root->transform() : parent);
    child->AddComponent<Mover>();
    parent = child->transform();
  }
  root->SetActive(false);
  for (auto _ : state) {
    GameObject* clone = engine.Instantiate(root);
    engine.DestroyImmediate(clone);
  }
}
BENCHMARK(BM_InstantiateDestroy20);

}  // namespace
}  // namespace cm
