// Combat costs in a city-sized scene: 2,000 buildings on 1 km², enemies on
// patrol between two waypoints each, perception every 0.3 s staggered across
// the enemies (they are placed over the 18 frames of one cycle), and every
// enemy's sight ray going to the player across the city (attack range 2 km,
// so that the registry offers the player to every enemy). Also: path
// queries short and across the city, and one blast among 500 bodies.
//
//   ./build/default/bench/combat_bench
//
// `combat_bench --count-frames ENEMIES FRAMES [SIDE]` builds the city (SIDE
// metres square, with buildings as dense as on 1 km²; 1,000 by default) and
// steps FRAMES patrol frames with valgrind's instrumentation on for those frames
// only: bench/count-frames runs it under callgrind for counts per enemy and
// frame that do not move with the machine's load, and bench/time-profile
// under perf for where the frames' time goes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "bench_support.h"
#include "combat/AI.h"
#include "combat/CombatTypes.h"
#include "combat/ExplosiveObject.h"
#include "core/GameController.h"
#include "packages/onfoot/onfoot.h"
#include "platform/log.h"
#include "platform/navigation.h"
#include "platform/navigation/corridor.h"
#include "platform/physics.h"
#include "vehicles/CameraControl.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

namespace cm {
namespace {

using bench::Lcg;

struct CombatCity {
  std::unique_ptr<Engine> engine;
  NavigationSystem* nav = nullptr;
  double bakeSeconds = 0;
  GameObject* player = nullptr;
  std::vector<Vector3> free;  // points on the mesh
  float half;                 // buildings and enemies stand within ±half metres

  // `side` metres square (1 km by default), with buildings as dense as on
  // the 1 km² city (2,000 there).
  explicit CombatCity(int enemies, float side = 1000) : half(side * 0.5f - 20) {
    log::SetConsoleEnabled(false);
    RegisterCombatTypes();
    RegisterOnFootTypes();
    RegisterCameraControlTypes();
    engine = std::make_unique<Engine>();
    // Queries carry moved transforms into the physics world first, as in
    // the game (its physics settings leave autoSyncTransforms on).
    engine->AddModule(std::make_unique<PhysicsWorld>(*engine));
    nav = engine->AddModule(std::make_unique<NavigationSystem>(*engine));
    NavigationSettings settings;
    settings.cellSize = 0.5f;
    nav->SetSettings(settings);
    GameObject* ground = engine->CreateGameObject("Ground");
    ground->transform()->setPosition({0, -0.5f, 0});
    ground->AddComponent<NavMeshSource>()->size = {side, 1, side};
    Lcg rng;
    const int buildings = int(std::lround(2000.0 * double(side) * double(side) / 1e6));
    for (int i = 0; i < buildings; ++i) {
      GameObject* b = engine->CreateGameObject("Building");
      b->setLayer(20);
      Vector3 extent{rng.Range(6, 14), rng.Range(4, 30), rng.Range(6, 14)};
      b->transform()->setPosition(
          {rng.Range(-half, half), extent.y * 0.5f, rng.Range(-half, half)});
      auto* s = b->AddComponent<NavMeshSource>();
      s->size = extent;
      s->walkable = false;
      b->AddComponent<BoxCollider>()->size = extent;
    }
    auto t0 = std::chrono::steady_clock::now();
    nav->Bake();
    bakeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    // The on-foot player in the middle, found through the camera rig.
    player = engine->CreateGameObject("Player");
    player->SetActive(false);
    player->setLayer(11);
    player->setTag("Player");
    auto* capsule = player->AddComponent<CapsuleCollider>();
    capsule->center = {0, 1, 0};
    auto* walker = player->AddComponent<FPSWalker>();
    walker->capsule = capsule;
    player->AddComponent<FPSPlayer>()->hitPoints = 1e9f;
    player->SetActive(true);
    GameObject* camera = engine->CreateGameObject("Camera");
    camera->SetActive(false);
    camera->AddComponent<CameraControl>()->playerObj = player;
    GameObject* gc = engine->CreateGameObject("GameController");
    gc->SetActive(false);
    gc->AddComponent<GameController>()->fpsCamera = camera->transform();
    gc->SetActive(true);
    camera->SetActive(true);
    engine->CreateGameObject("NPC Manager")->AddComponent<NPCRegistry>();

    // Enemies placed over one 0.3 s cycle so that their checks interleave.
    int placed = 0;
    for (int frame = 0; frame < 18; ++frame) {
      int upTo = enemies * (frame + 1) / 18;
      for (; placed < upTo; ++placed) AddEnemy(rng, placed);
      engine->Step(1.0 / 60);
    }
    for (int i = 0; i < 120; ++i) engine->Step(1.0 / 60);  // settle into patrol
  }

  Vector3 OnMesh(Lcg& rng) {
    for (;;) {
      NavMeshHit hit;
      Vector3 p{rng.Range(-half, half), 0, rng.Range(-half, half)};
      if (nav->SamplePosition(p, hit, 2)) return hit.position;
    }
  }

  void AddEnemy(Lcg& rng, int i) {
    GameObject* route = engine->CreateGameObject("Route");
    auto* group = route->AddComponent<WaypointGroup>();
    Vector3 a = OnMesh(rng);
    for (int w = 0; w < 2; ++w) {
      GameObject* point = engine->CreateGameObject("W", route->transform());
      NavMeshHit hit;
      Vector3 p = a + Vector3{rng.Range(-20, 20), 0, rng.Range(-20, 20)};
      point->transform()->setPosition(nav->SamplePosition(p, hit, 3) ? hit.position : a);
      group->wayPoints.emplace_back(point->transform());
    }
    GameObject* o = engine->CreateGameObject("Enemy" + std::to_string(i));
    o->SetActive(false);
    o->setLayer(13);
    o->transform()->setPosition(a);
    o->AddComponent<NavMeshAgent>();
    o->AddComponent<CapsuleCollider>()->center = {0, 1, 0};
    o->AddComponent<CharacterDamage>();
    o->AddComponent<NPCAttack>();
    auto* ai = o->AddComponent<AI>();
    ai->factionNum = 2;
    ai->eyeHeight = 1.5f;
    ai->attackRange = 2000;
    ai->shootRange = 0;  // they look and chase, they do not shoot
    ai->waypointGroup = group;
    o->SetActive(true);
  }

  ~CombatCity() {
    engine.reset();
    log::SetConsoleEnabled(true);
  }
};

// One frame (1/60 s) of N patrolling enemies; the figure is per frame. N = 0
// is the city alone (physics step over 2,000 buildings, navigation step).
void BM_PatrolFrame(benchmark::State& state) {
  CombatCity city(int(state.range(0)));
  for (auto _ : state) city.engine->Step(1.0 / 60);
  state.counters["bake_s"] = city.bakeSeconds;
  state.counters["tiles"] = city.nav->bakeStats().tiles;
  state.counters["polygons"] = city.nav->bakeStats().polygons;
  state.counters["us_per_enemy"] = benchmark::Counter(
      double(state.iterations()) * double(std::max<int64_t>(1, state.range(0))),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_PatrolFrame)->Arg(0)->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The same frame with the city as large as it must be for N enemies to stand
// as thickly as 5,000 do on 1 km² (buildings as thick too): 500 on 316 m
// square, 50 on 100 m. Beside BM_PatrolFrame it tells what the count of
// enemies costs from what their crowding costs (on one square kilometre,
// ten times the enemies meet ten times the neighbours each).
float SameDensitySide(int enemies) { return 1000.0f * std::sqrt(float(enemies) / 5000.0f); }
void BM_PatrolFrameSameDensity(benchmark::State& state) {
  const int enemies = int(state.range(0));
  CombatCity city(enemies, SameDensitySide(enemies));
  for (auto _ : state) city.engine->Step(1.0 / 60);
  state.counters["us_per_enemy"] = benchmark::Counter(
      double(state.iterations()) * double(enemies),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_PatrolFrameSameDensity)->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

// One path query on the city's mesh, as an agent's request is answered:
// between random mesh points `metres` apart along each axis at most (40: a
// patrol leg; 900: from one corner of the city to the other). Requests are
// answered at the navigation step of the frame after they were made, so
// this is what one request adds to that frame.
void BM_PathQuery(benchmark::State& state) {
  CombatCity city(0);
  Lcg rng;
  const float span = float(state.range(0));
  std::vector<std::pair<Vector3, Vector3>> pairs;
  for (int i = 0; i < 64; ++i) {
    NavMeshHit a, b;
    for (;;) {
      Vector3 from{rng.Range(-480, 480 - span), 0, rng.Range(-480, 480 - span)};
      if (span > 500) from = {rng.Range(-480, -400), 0, rng.Range(-480, -400)};
      Vector3 to = from + Vector3{rng.Range(0.5f * span, span), 0, rng.Range(0.5f * span, span)};
      if (city.nav->SamplePosition(from, a, 3) && city.nav->SamplePosition(to, b, 3)) break;
    }
    pairs.emplace_back(a.position, b.position);
  }
  NavMeshPath path;
  size_t i = 0, corners = 0;
  for (auto _ : state) {
    const auto& [from, to] = pairs[i++ % pairs.size()];
    city.nav->CalculatePath(from, to, AllAreas, path);
    corners += path.corners.size();
  }
  state.counters["corners"] = double(corners) / double(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_PathQuery)->ArgName("metres")->Arg(40)->Arg(900)->Unit(benchmark::kMicrosecond);

// A burst of path requests: N agents in one corner of the city are sent to
// the opposite corner (900 m, some 2,500 search steps each) between two
// frames. The figure is the whole burst, the requests and the frames up to
// the one in which the last is answered; `frames` is how many frames that
// took, `frame_p50_us` and `frame_p99_us` the median and 99th percentile of
// those frames (a frame with nothing to plan costs the city alone, some
// 40 us; the percentile leaves out the machine's rare spikes, which the
// longest frame would show). The second argument is
// the search steps a frame (0: no bound, every request answered in the
// first frame).
void BM_RequestBurst(benchmark::State& state) {
  CombatCity city(0);
  if (state.range(1) > 0)
    city.nav->setPathStepsPerFrame(int(state.range(1)));
  else
    city.nav->setPathStepsPerFrame(std::numeric_limits<int>::max());
  Lcg rng;
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < state.range(0); ++i) {
    NavMeshHit hit;
    Vector3 p{rng.Range(-480, -400), 0, rng.Range(-480, -400)};
    if (!city.nav->SamplePosition(p, hit, 3)) {
      --i;
      continue;
    }
    GameObject* o = city.engine->CreateGameObject("Walker");
    o->transform()->setPosition(hit.position);
    agents.push_back(o->AddComponent<NavMeshAgent>());
  }
  city.engine->Step(1.0 / 60);  // placed
  std::vector<double> frameTimes;
  double bursts = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (NavMeshAgent* a : agents) a->Warp(a->transform()->position());  // no path
    city.engine->Step(1.0 / 60);
    state.ResumeTiming();
    for (NavMeshAgent* a : agents) a->SetDestination({rng.Range(400, 480), 0, rng.Range(400, 480)});
    for (;;) {
      auto t0 = std::chrono::steady_clock::now();
      city.engine->Step(1.0 / 60);
      frameTimes.push_back(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
      if (std::none_of(agents.begin(), agents.end(),
                       [](NavMeshAgent* a) { return a->pathPending(); }))
        break;
    }
    ++bursts;
  }
  std::sort(frameTimes.begin(), frameTimes.end());
  auto at = [&](double q) {
    return frameTimes.empty() ? 0.0 : frameTimes[size_t(q * double(frameTimes.size() - 1))] * 1e6;
  };
  state.counters["frame_p50_us"] = at(0.5);
  state.counters["frame_p99_us"] = at(0.99);
  state.counters["frames"] = double(frameTimes.size()) / std::max(1.0, bursts);
}
BENCHMARK(BM_RequestBurst)
    ->ArgNames({"agents", "steps"})
    ->Args({1, 2048})
    ->Args({64, 2048})
    ->Args({64, 0})
    ->Unit(benchmark::kMicrosecond);

// One blast among 500 character bodies within its reach.
void BM_BlastAmong500(benchmark::State& state) {
  log::SetConsoleEnabled(false);
  RegisterCombatTypes();
  Engine engine;
  engine.AddModule(std::make_unique<PhysicsWorld>(engine));
  Lcg rng;
  for (int i = 0; i < 500; ++i) {
    GameObject* o = engine.CreateGameObject("Body");
    o->setLayer(13);
    o->transform()->setPosition({rng.Range(-6, 6), 1, rng.Range(-6, 6)});
    o->AddComponent<SphereCollider>()->radius = 0.3f;
    o->AddComponent<Rigidbody>()->useGravity = false;
    auto* d = o->AddComponent<CharacterDamage>();
    d->hitPoints = 1e9f;
    d->removeSeconds = -1;
  }
  engine.Step(1.0 / 60);
  for (auto _ : state) {
    state.PauseTiming();
    GameObject* o = engine.CreateGameObject("Barrel");
    o->SetActive(false);
    o->transform()->setPosition({0, 1, 0});
    auto* e = o->AddComponent<ExplosiveObject>();
    e->isGrenade = false;  // rocket mode: every body in reach, cover ignored
    e->damageDelay = 0;
    o->SetActive(true);
    Ref<GameObject> barrel = o;
    engine.Step(1.0 / 60);  // start-up and trigger
    state.ResumeTiming();
    engine.Step(1.0 / 60);  // the blast
    state.PauseTiming();
    if (GameObject* still = barrel.get()) Destroy(still);  // a spent rocket removes itself
    engine.Step(1.0 / 60);
    state.ResumeTiming();
  }
  log::SetConsoleEnabled(true);
}
BENCHMARK(BM_BlastAmong500)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cm

// perf's control of a recording started with its events off (`perf record
// --delay=-1 --control=fifo:CTL,ACK`, the two pipes named in
// CM_PERF_CONTROL as "CTL,ACK"): the counted frames turn the events on and
// off, so that the set-up is not sampled. Does nothing without the setting.
class PerfControl {
 public:
  PerfControl() {
    const char* names = std::getenv("CM_PERF_CONTROL");
    if (!names) return;
    const std::string_view both(names);
    const size_t comma = both.find(',');
    if (comma == std::string_view::npos) return;
    control_ = std::fopen(std::string(both.substr(0, comma)).c_str(), "w");
    ack_ = std::fopen(std::string(both.substr(comma + 1)).c_str(), "r");
  }
  ~PerfControl() {
    if (control_) std::fclose(control_);
    if (ack_) std::fclose(ack_);
  }
  PerfControl(const PerfControl&) = delete;
  PerfControl& operator=(const PerfControl&) = delete;
  // Sends the command and waits for perf to have carried it out.
  void Send(const char* command) {
    if (!control_ || !ack_) return;
    std::fprintf(control_, "%s\n", command);
    std::fflush(control_);
    char reply[16];  // "ack"
    if (!std::fgets(reply, sizeof reply, ack_))
      std::fprintf(stderr, "perf did not answer \"%s\"\n", command);
  }

 private:
  FILE* control_ = nullptr;
  FILE* ack_ = nullptr;
};

// The frames of the counting mode: instrumented by callgrind when it runs
// the program, sampled by perf when it controls the program (see
// PerfControl), plain frames otherwise. One perception cycle of frames runs
// first with the cache model on and counting off, so that the counted
// frames start from the caches a running game has (started cold, every
// line a frame touches would count as a miss of any size of cache).
[[gnu::noinline]] void CountedFrames(cm::Engine& engine, int frames) {
  constexpr int kWarmFrames = 18;  // 0.3 s at 60 frames a second
  PerfControl perf;
  CALLGRIND_START_INSTRUMENTATION;
  for (int i = 0; i < kWarmFrames; ++i) engine.Step(1.0 / 60);
  perf.Send("enable");
  const auto start = std::chrono::steady_clock::now();
  CALLGRIND_TOGGLE_COLLECT;
  for (int i = 0; i < frames; ++i) engine.Step(1.0 / 60);
  CALLGRIND_TOGGLE_COLLECT;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  perf.Send("disable");
  CALLGRIND_STOP_INSTRUMENTATION;
  // The frames' time, for a profile's figures per frame (on stderr: the
  // counts' scripts read only what valgrind writes).
  std::fprintf(stderr, "counted frames: %d in %.6f s\n", frames, seconds);
  std::fprintf(stderr, "corridor moves: %llu from the polygon's copy, %llu by the mesh query\n",
               static_cast<unsigned long long>(cm::nav::Corridor::movesFromCopy),
               static_cast<unsigned long long>(cm::nav::Corridor::movesFromMesh));
}

int main(int argc, char** argv) {
  if ((argc == 4 || argc == 5) && std::string_view(argv[1]) == "--count-frames") {
    const int enemies = std::atoi(argv[2]), frames = std::atoi(argv[3]);
    const float side = argc == 5 ? float(std::atof(argv[4])) : 1000.0f;
    if (enemies < 0 || frames <= 0 || !(side >= 100)) return 2;
    cm::CombatCity city(enemies, side);
    CountedFrames(*city.engine, frames);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
