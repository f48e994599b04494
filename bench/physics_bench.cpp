// Physics: queries in a city-sized static scene (a 50 x 50 grid of box
// buildings on a ground slab) and fixed steps with 500 bodies.
#include <memory>
#include <random>

#include <benchmark/benchmark.h>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics.h"

namespace {

using namespace cm;

constexpr int kGrid = 50;       // buildings per side
constexpr float kSpacing = 20;  // m between building centres
constexpr float kHalfCity = kGrid * kSpacing / 2;
constexpr int kQueries = 10000;  // per benchmark iteration

struct City {
  City() {
    log::SetConsoleEnabled(false);
    RegisterPhysicsTypes();
    world = engine.AddModule(std::make_unique<PhysicsWorld>(engine));
    GameObject* ground = engine.CreateGameObject("ground");
    ground->transform()->setPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->size = {2 * kHalfCity, 1, 2 * kHalfCity};
    GameObject* blocks = engine.CreateGameObject("blocks");
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> height(8, 40);
    for (int i = 0; i < kGrid; ++i) {
      for (int j = 0; j < kGrid; ++j) {
        GameObject* b = engine.CreateGameObject("building", blocks->transform());
        float h = height(rng);
        b->transform()->setPosition(
            {-kHalfCity + kSpacing * (i + 0.5f), h / 2, -kHalfCity + kSpacing * (j + 0.5f)});
        b->AddComponent<BoxCollider>()->size = {10, h, 10};
      }
    }
    engine.Step(0.02);
    // Street-level probes, fixed for every run.
    std::uniform_real_distribution<float> coord(-kHalfCity, kHalfCity);
    std::uniform_real_distribution<float> angle(0, 6.2831853f);
    for (int q = 0; q < kQueries; ++q) {
      points.push_back({coord(rng), 1.5f, coord(rng)});
      float a = angle(rng);
      dirs.push_back({std::cos(a), -0.02f, std::sin(a)});
    }
  }
  ~City() { log::SetConsoleEnabled(true); }

  Engine engine;
  PhysicsWorld* world = nullptr;
  std::vector<Vector3> points, dirs;
};

City& TheCity() {
  static City city;
  return city;
}

// With autoSyncTransforms on (the default) every query first compares each
// collider's transform with its last synced pose: in this city that check,
// not the ray, is most of the cost. The "0" variants show the query alone.
void BM_Raycast10k(benchmark::State& state) {
  City& c = TheCity();
  c.world->setAutoSyncTransforms(state.range(0) != 0);
  float maxDistance = state.range(1) ? Mathf::Infinity : 200.0f;
  int hits = 0;
  for (auto _ : state) {
    for (int q = 0; q < kQueries; ++q) {
      RaycastHit hit;
      hits += Physics::Raycast(c.points[size_t(q)], c.dirs[size_t(q)], hit, maxDistance) ? 1 : 0;
    }
  }
  benchmark::DoNotOptimize(hits);
  c.world->setAutoSyncTransforms(true);
  state.SetItemsProcessed(state.iterations() * kQueries);
  state.counters["hit%"] = 100.0 * hits / double(state.iterations() * kQueries);
}
// Args: {autoSyncTransforms, infinite distance}.
BENCHMARK(BM_Raycast10k)->Args({1, 0})->Args({0, 0})->Args({1, 1})->Unit(benchmark::kMillisecond);

void BM_RaycastAll10k(benchmark::State& state) {
  City& c = TheCity();
  size_t hits = 0;
  for (auto _ : state)
    for (int q = 0; q < kQueries; ++q)
      hits += Physics::RaycastAll(c.points[size_t(q)], c.dirs[size_t(q)], 200).size();
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_RaycastAll10k)->Unit(benchmark::kMillisecond);

void BM_OverlapSphere10k(benchmark::State& state) {
  City& c = TheCity();
  float radius = float(state.range(0));
  c.world->setAutoSyncTransforms(state.range(1) != 0);
  size_t found = 0;
  for (auto _ : state)
    for (int q = 0; q < kQueries; ++q)
      found += Physics::OverlapSphere(c.points[size_t(q)], radius).size();
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations() * kQueries);
  state.counters["found/query"] = double(found) / double(state.iterations() * kQueries);
  c.world->setAutoSyncTransforms(true);
}
// Args: {radius m, autoSyncTransforms}.
BENCHMARK(BM_OverlapSphere10k)
    ->Args({5, 1})
    ->Args({5, 0})
    ->Args({30, 0})
    ->Unit(benchmark::kMillisecond);

void BM_SphereCast10k(benchmark::State& state) {
  City& c = TheCity();
  c.world->setAutoSyncTransforms(state.range(0) != 0);
  int hits = 0;
  for (auto _ : state) {
    for (int q = 0; q < kQueries; ++q) {
      RaycastHit hit;
      hits += Physics::SphereCast(c.points[size_t(q)], 0.5f, c.dirs[size_t(q)], hit, 200) ? 1 : 0;
    }
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * kQueries);
  c.world->setAutoSyncTransforms(true);
}
// Arg: autoSyncTransforms.
BENCHMARK(BM_SphereCast10k)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// 500 bodies (boxes and balls) dropped in a 10 x 10 x 5 lattice onto the
// ground, each with a trigger-listening neighbour zone: one iteration is one
// fixed step while they fall, land and pile up (the first 2 s).
void BM_Step500Bodies(benchmark::State& state) {
  log::SetConsoleEnabled(false);
  RegisterPhysicsTypes();
  std::unique_ptr<Engine> engine;
  int stepsDone = 0;
  auto build = [&] {
    engine.reset();  // one engine at a time: the newest is the current one
    engine = std::make_unique<Engine>();
    engine->AddModule(std::make_unique<PhysicsWorld>(*engine));
    GameObject* ground = engine->CreateGameObject("ground");
    ground->transform()->setPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->size = {60, 1, 60};
    GameObject* zone = engine->CreateGameObject("zone");
    zone->transform()->setPosition({0, 1, 0});
    auto* z = zone->AddComponent<BoxCollider>();
    z->size = {10, 2, 10};
    z->isTrigger = true;
    for (int i = 0; i < 500; ++i) {
      GameObject* o = engine->CreateGameObject("body");
      int x = i % 10, y = i / 100, zz = (i / 10) % 10;
      o->transform()->setPosition({(x - 4.5f) * 1.3f, 1 + y * 1.3f, (zz - 4.5f) * 1.3f});
      if (i % 2)
        o->AddComponent<SphereCollider>();
      else
        o->AddComponent<BoxCollider>();
      o->AddComponent<Rigidbody>();
    }
    engine->Step(0.02);
    stepsDone = 0;
  };
  build();
  for (auto _ : state) {
    if (stepsDone == 100) {
      state.PauseTiming();
      build();
      state.ResumeTiming();
    }
    engine->Step(0.02);
    ++stepsDone;
  }
  state.SetItemsProcessed(state.iterations());
  engine.reset();
  log::SetConsoleEnabled(true);
}
BENCHMARK(BM_Step500Bodies)->Unit(benchmark::kMicrosecond);

}  // namespace
