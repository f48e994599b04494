// Navigation costs: baking a city-sized scene (full and after one source
// changes), one frame of a 200-agent crowd, and the refresh that follows an
// unrelated scene change.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "bench_support.h"
#include "platform/log.h"
#include "platform/navigation.h"

namespace cm {
namespace {

using bench::Lcg;

struct City {
  std::unique_ptr<Engine> engine;
  NavigationSystem* nav = nullptr;
  std::vector<NavMeshSource*> buildings;

  // A square ground of `size` metres with `count` box buildings on it, some
  // of them turned about the vertical.
  City(float size, int count, NavigationSettings settings) {
    log::SetConsoleEnabled(false);
    engine = std::make_unique<Engine>();
    nav = engine->AddModule(std::make_unique<NavigationSystem>(*engine));
    nav->SetSettings(settings);
    GameObject* ground = engine->CreateGameObject("Ground");
    ground->transform()->setPosition({0, -0.5f, 0});
    ground->AddComponent<NavMeshSource>()->size = {size, 1, size};
    Lcg rng;
    const float half = size * 0.5f - 20;
    for (int i = 0; i < count; ++i) {
      GameObject* b = engine->CreateGameObject("Building");
      Vector3 extent{rng.Range(8, 30), rng.Range(4, 30), rng.Range(8, 30)};
      b->transform()->setPosition(
          {rng.Range(-half, half), extent.y * 0.5f, rng.Range(-half, half)});
      if (i % 4 == 0) b->transform()->setEulerAngles({0, rng.Range(0, 90), 0});
      auto* s = b->AddComponent<NavMeshSource>();
      s->size = extent;
      buildings.push_back(s);
    }
  }
  ~City() {
    engine.reset();
    log::SetConsoleEnabled(true);
  }
};

// Full bake of a 1 km x 1 km city with 500 buildings. Arguments: bake
// threads (0 = the machine's count, at most 8), cell size in centimetres.
void BM_BakeCity(benchmark::State& state) {
  NavigationSettings s;
  s.bakeThreads = int(state.range(0));
  s.cellSize = float(state.range(1)) / 100.0f;
  City city(1000, 500, s);
  for (auto _ : state) {
    state.PauseTiming();
    NavigationSystem::ClearTileCache();  // every tile built, none reused
    state.ResumeTiming();
    benchmark::DoNotOptimize(city.nav->Bake());
  }
  const auto& stats = city.nav->bakeStats();
  state.counters["tiles"] = stats.tiles;
  state.counters["polygons"] = stats.polygons;
}
BENCHMARK(BM_BakeCity)
    ->ArgNames({"threads", "cellcm"})
    ->Args({1, 30})
    ->Args({4, 30})
    ->Args({0, 30})
    ->Args({1, 50})
    ->Args({0, 50})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The same city baked again with its tiles already known: in memory (a
// level restarted) and read from the scene's tile file first (the first
// load of a scene whose tiles ship with the content).
void BM_BakeCityFromCache(benchmark::State& state) {
  const bool fromFile = state.range(0) != 0;
  NavigationSettings s;
  City city(1000, 500, s);
  city.nav->Bake();
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / "cm-bench-city.navtiles";
  city.nav->SaveTileCache(file);
  for (auto _ : state) {
    if (fromFile) {
      NavigationSystem::ClearTileCache();
      NavigationSystem::LoadTileCache(file);
    }
    benchmark::DoNotOptimize(city.nav->Bake());
  }
  state.counters["reused"] = city.nav->bakeStats().tilesReused;
  state.counters["fileMB"] = double(std::filesystem::file_size(file)) / 1e6;
  std::filesystem::remove(file);
}
BENCHMARK(BM_BakeCityFromCache)->ArgName("fromFile")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Switching one building off and on again: only the tiles under it are rebuilt.
void BM_RebakeOneSource(benchmark::State& state) {
  NavigationSettings s;
  s.bakeThreads = 1;
  City city(1000, 500, s);
  city.nav->Refresh();
  NavMeshSource* b = city.buildings[250];
  for (auto _ : state) {
    b->setEnabled(!b->enabled());
    city.nav->Refresh();
  }
  state.counters["tilesBuilt"] = city.nav->bakeStats().tilesBuilt;
}
BENCHMARK(BM_RebakeOneSource)->Unit(benchmark::kMillisecond);

// One frame (navigation steps included) with 200 agents criss-crossing a
// 200 m square with 40 buildings; each agent picks a new goal on arrival.
void BM_CrowdUpdate200(benchmark::State& state) {
  City city(200, 40, NavigationSettings{});
  Engine& engine = *city.engine;
  Lcg rng;
  std::vector<NavMeshAgent*> agents;
  auto randomPoint = [&] {
    for (;;) {
      Vector3 p{rng.Range(-95, 95), 0, rng.Range(-95, 95)};
      NavMeshHit hit;
      if (city.nav->SamplePosition(p, hit, 1)) return hit.position;
    }
  };
  for (int i = 0; i < 200; ++i) {
    GameObject* o = engine.CreateGameObject("Agent");
    o->transform()->setPosition(randomPoint());
    agents.push_back(o->AddComponent<NavMeshAgent>());
  }
  for (auto* a : agents) a->SetDestination(randomPoint());
  for (int f = 0; f < 60; ++f) engine.Step(1.0 / 60.0);  // everyone under way
  for (auto _ : state) {
    engine.Step(1.0 / 60.0);
    state.PauseTiming();
    for (auto* a : agents)
      if (!a->pathPending() && a->remainingDistance() < 0.5f) a->SetDestination(randomPoint());
    state.ResumeTiming();
  }
  int onMesh = 0;
  for (auto* a : agents) onMesh += a->isOnNavMesh();
  state.counters["agents"] = onMesh;
}
BENCHMARK(BM_CrowdUpdate200)->Unit(benchmark::kMicrosecond);

// A city of 2,000 buildings with 500 agents on it. Each iteration one
// object that is no navigation source is switched on or off and 20 agents
// get a new destination: every SetDestination follows a hierarchy change.
void BM_DestinationsAfterUnrelatedChange(benchmark::State& state) {
  NavigationSettings s;
  s.bakeThreads = 1;
  City city(1000, 2000, s);
  Engine& engine = *city.engine;
  Lcg rng;
  auto randomPoint = [&] {
    for (;;) {
      Vector3 p{rng.Range(-480, 480), 0, rng.Range(-480, 480)};
      NavMeshHit hit;
      if (city.nav->SamplePosition(p, hit, 1)) return hit.position;
    }
  };
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < 500; ++i) {
    GameObject* o = engine.CreateGameObject("Agent");
    o->transform()->setPosition(randomPoint());
    agents.push_back(o->AddComponent<NavMeshAgent>());
  }
  GameObject* flash = engine.CreateGameObject("Flash");
  city.nav->Refresh();
  size_t next = 0;
  for (auto _ : state) {
    flash->SetActive(!flash->activeSelf());
    for (int i = 0; i < 20; ++i) {
      benchmark::DoNotOptimize(
          agents[next]->SetDestination(agents[(next + 250) % 500]->destination()));
      next = (next + 1) % agents.size();
    }
  }
  state.counters["bakes"] = city.nav->bakeStats().bakes;
}
BENCHMARK(BM_DestinationsAfterUnrelatedChange)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cm
