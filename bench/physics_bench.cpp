// Physics: queries in city scenes of box buildings on a ground slab, at
// constant density (one building per 20 m x 20 m), from 1,000 to 100,000
// buildings; the same scene in a plain Bullet collision world as the
// baseline measured in the same run; a query after a building moved; fixed
// steps of the still city and with 500 bodies.
//
// The query benchmarks move nothing between queries, so the transform sync
// that runs before each query (autoSyncTransforms) finds nothing moved and
// costs one counter comparison: they measure the queries themselves. The
// cost of a sync after a move is BM_QueryAfterMove's.
//
// Sizes are the argument; items_per_second is per query.
#include <cmath>
#include <memory>
#include <random>

#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics.h"

namespace {

using namespace cm;

constexpr float kSpacing = 20;  // m between building centres
constexpr int kQueries = 1000;  // per benchmark iteration
constexpr int kGroundLayer = 8;
constexpr int kAllButGround = ~(1 << kGroundLayer);

// The scene as plain numbers, shared by both worlds.
struct Layout {
  explicit Layout(int buildings) {
    side = int(std::ceil(std::sqrt(double(buildings))));
    half = side * kSpacing / 2;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> height(8, 40);
    for (int i = 0; i < buildings; ++i) {
      const int x = i % side, z = i / side;
      float h = height(rng);
      boxes.push_back(
          {{-half + kSpacing * (x + 0.5f), h / 2, -half + kSpacing * (z + 0.5f)}, {10, h, 10}});
    }
    // Street-level probes, a third each aimed slightly down (they meet the
    // ground within about 75 m), level to the horizon and up over the roofs.
    std::uniform_real_distribution<float> coord(-half, half);
    std::uniform_real_distribution<float> angle(0, 6.2831853f);
    const float tilt[3] = {-0.02f, 0.0f, 0.12f};
    for (int q = 0; q < kQueries; ++q) {
      points.push_back({coord(rng), 1.5f, coord(rng)});
      float a = angle(rng);
      dirs.push_back(Vector3{std::cos(a), tilt[q % 3], std::sin(a)}.normalized());
    }
  }
  struct Box {
    Vector3 centre, size;
  };
  int side = 0;
  float half = 0;
  std::vector<Box> boxes;
  std::vector<Vector3> points, dirs;
};

// The engine's scene: the ground on its own layer, the buildings under one
// parent object.
struct City {
  explicit City(int count) : layout(count) {
    log::SetConsoleEnabled(false);
    RegisterPhysicsTypes();
    world = engine.AddModule(std::make_unique<PhysicsWorld>(engine));
    GameObject* ground = engine.CreateGameObject("ground");
    ground->setLayer(kGroundLayer);
    ground->transform()->setPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->size = {2 * layout.half, 1, 2 * layout.half};
    GameObject* blocks = engine.CreateGameObject("blocks");
    for (const Layout::Box& box : layout.boxes) {
      GameObject* b = engine.CreateGameObject("building", blocks->transform());
      b->transform()->setPosition(box.centre);
      b->AddComponent<BoxCollider>()->size = box.size;
      buildings.push_back(b->transform());
    }
    engine.Step(0.02);
  }
  ~City() { log::SetConsoleEnabled(true); }

  Layout layout;
  Engine engine;
  PhysicsWorld* world = nullptr;
  std::vector<Transform*> buildings;
};

// One city at a time (the newest engine is the current one): rebuilt when
// a benchmark asks for another size. The last one is left to the end of the
// process: destroyed among the statics, it would outlive the type registry
// and the log it was made with.
City& CityOf(int buildings) {
  static City* city = nullptr;
  if (!city || int(city->layout.boxes.size()) != buildings) {
    delete city;
    city = nullptr;
    city = new City(buildings);
  }
  return *city;
}

// The same scene in a plain Bullet collision world (no engine).
struct BulletCity {
  explicit BulletCity(int buildings) : layout(buildings) {
    world = std::make_unique<btCollisionWorld>(&dispatcher, &broadphase, &config);
    Add({0, -0.5f, 0}, {2 * layout.half, 1, 2 * layout.half}, kGroundGroup);
    for (const Layout::Box& box : layout.boxes) Add(box.centre, box.size, kBuildingGroup);
    world->updateAabbs();
  }
  ~BulletCity() {
    for (auto& o : objects) world->removeCollisionObject(o.get());
  }
  void Add(const Vector3& centre, const Vector3& size, int group) {
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(size.x, size.y, size.z) * 0.5f));
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(shapes.back().get());
    btTransform t = btTransform::getIdentity();
    t.setOrigin({centre.x, centre.y, centre.z});
    o->setWorldTransform(t);
    world->addCollisionObject(o.get(), group, btBroadphaseProxy::AllFilter);
    objects.push_back(std::move(o));
  }
  static constexpr int kGroundGroup = 2, kBuildingGroup = 1;

  Layout layout;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  std::unique_ptr<btCollisionWorld> world;
  std::vector<std::unique_ptr<btBoxShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
};

BulletCity& BulletCityOf(int buildings) {
  static std::unique_ptr<BulletCity> city;
  if (!city || int(city->layout.boxes.size()) != buildings) {
    city.reset();
    city = std::make_unique<BulletCity>(buildings);
  }
  return *city;
}

void CitySizes(benchmark::internal::Benchmark* b) {
  b->ArgName("buildings")->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
}

void CountQueries(benchmark::State& state, int hits) {
  state.SetItemsProcessed(state.iterations() * kQueries);
  state.counters["hit%"] = 100.0 * hits / double(state.iterations() * kQueries);
}

// Closest hit within 200 m; scripts/bench divides it by BM_BulletRayTest.
void BM_Raycast(benchmark::State& state) {
  City& c = CityOf(int(state.range(0)));
  int hits = 0;
  for (auto _ : state) {
    for (int q = 0; q < kQueries; ++q) {
      RaycastHit hit;
      hits +=
          Physics::Raycast(c.layout.points[size_t(q)], c.layout.dirs[size_t(q)], hit, 200) ? 1 : 0;
    }
  }
  CountQueries(state, hits);
}
BENCHMARK(BM_Raycast)->Apply(CitySizes);

// The same rays without a length: the up and level ones that miss run to
// the edge of the world.
void BM_RaycastInfinite(benchmark::State& state) {
  City& c = CityOf(int(state.range(0)));
  int hits = 0;
  for (auto _ : state) {
    for (int q = 0; q < kQueries; ++q) {
      RaycastHit hit;
      hits += Physics::Raycast(c.layout.points[size_t(q)], c.layout.dirs[size_t(q)], hit) ? 1 : 0;
    }
  }
  CountQueries(state, hits);
}
BENCHMARK(BM_RaycastInfinite)->Apply(CitySizes);

void BM_BulletRayTest(benchmark::State& state) {
  BulletCity& c = BulletCityOf(int(state.range(0)));
  int hits = 0;
  for (auto _ : state) {
    for (int q = 0; q < kQueries; ++q) {
      const Vector3& p = c.layout.points[size_t(q)];
      const Vector3 e = p + c.layout.dirs[size_t(q)] * 200;
      btVector3 from(p.x, p.y, p.z), to(e.x, e.y, e.z);
      btCollisionWorld::ClosestRayResultCallback cb(from, to);
      c.world->rayTest(from, to, cb);
      hits += cb.hasHit() ? 1 : 0;
    }
  }
  CountQueries(state, hits);
}
BENCHMARK(BM_BulletRayTest)->Apply(CitySizes);

void BM_RaycastAll(benchmark::State& state) {
  City& c = CityOf(int(state.range(0)));
  size_t hits = 0;
  for (auto _ : state)
    for (int q = 0; q < kQueries; ++q)
      hits += Physics::RaycastAll(c.layout.points[size_t(q)], c.layout.dirs[size_t(q)], 200).size();
  state.SetItemsProcessed(state.iterations() * kQueries);
  state.counters["hits/query"] = double(hits) / double(state.iterations() * kQueries);
}
BENCHMARK(BM_RaycastAll)->Apply(CitySizes);

// Spheres of 5 m at street level: they always touch the ground slab, so the
// "ground" argument says whether the ground's layer is in the mask.
void OverlapArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"buildings", "ground"})->Unit(benchmark::kMicrosecond);
  for (int n : {1000, 10000, 100000})
    for (int ground : {0, 1}) b->Args({n, ground});
}

void BM_OverlapSphere(benchmark::State& state) {
  City& c = CityOf(int(state.range(0)));
  const int mask = state.range(1) ? Physics::AllLayers : kAllButGround;
  size_t found = 0;
  for (auto _ : state)
    for (int q = 0; q < kQueries; ++q)
      found += Physics::OverlapSphere(c.layout.points[size_t(q)], 5, mask).size();
  state.SetItemsProcessed(state.iterations() * kQueries);
  state.counters["found/query"] = double(found) / double(state.iterations() * kQueries);
}
BENCHMARK(BM_OverlapSphere)->Apply(OverlapArgs);

// Every object touching a sphere, as Bullet's contactTest reports it (one
// callback per contact point; each object counted once).
struct TouchCounter : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* last = nullptr;
  size_t found = 0;
  btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper* b, int, int) override {
    const btCollisionObject* other = b->getCollisionObject();
    if (other == probe) other = a->getCollisionObject();
    if (other != last) ++found;
    last = other;
    return 0;
  }
  const btCollisionObject* probe = nullptr;
};

void BM_BulletContactTest(benchmark::State& state) {
  BulletCity& c = BulletCityOf(int(state.range(0)));
  btSphereShape sphere(5);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  TouchCounter cb;
  cb.probe = &probe;
  cb.m_collisionFilterMask = state.range(1)
                                 ? btBroadphaseProxy::AllFilter
                                 : btBroadphaseProxy::AllFilter & ~BulletCity::kGroundGroup;
  for (auto _ : state) {
    for (int q = 0; q < kQueries; ++q) {
      const Vector3& p = c.layout.points[size_t(q)];
      btTransform t = btTransform::getIdentity();
      t.setOrigin({p.x, p.y, p.z});
      probe.setWorldTransform(t);
      cb.last = nullptr;
      c.world->contactTest(&probe, cb);
    }
  }
  state.SetItemsProcessed(state.iterations() * kQueries);
  state.counters["found/query"] = double(cb.found) / double(state.iterations() * kQueries);
}
BENCHMARK(BM_BulletContactTest)->Apply(OverlapArgs);

void BM_SphereCast(benchmark::State& state) {
  City& c = CityOf(int(state.range(0)));
  int hits = 0;
  for (auto _ : state) {
    for (int q = 0; q < kQueries; ++q) {
      RaycastHit hit;
      hits +=
          Physics::SphereCast(c.layout.points[size_t(q)], 0.5f, c.layout.dirs[size_t(q)], hit, 200)
              ? 1
              : 0;
    }
  }
  CountQueries(state, hits);
}
BENCHMARK(BM_SphereCast)->Apply(CitySizes);

// One building moved from code, then one ray: the query first carries the
// move into the physics world. Its cost should follow what moved (one
// building), not the size of the city.
void BM_QueryAfterMove(benchmark::State& state) {
  City& c = CityOf(int(state.range(0)));
  Transform* moved = c.buildings[c.buildings.size() / 2];
  const Vector3 home = moved->position();
  int q = 0, hits = 0;
  for (auto _ : state) {
    moved->setPosition(home + Vector3{0, 0, (q & 1) ? 0.5f : 0.0f});
    RaycastHit hit;
    hits += Physics::Raycast(c.layout.points[size_t(q)], c.layout.dirs[size_t(q)], hit, 200);
    q = (q + 1) % kQueries;
  }
  moved->setPosition(home);
  state.SetItemsProcessed(state.iterations());
  benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_QueryAfterMove)
    ->ArgName("buildings")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);

// One fixed step of the still city: nothing moves and no field changes, so
// the step should cost about the same at any size.
void BM_StepStillCity(benchmark::State& state) {
  City& c = CityOf(int(state.range(0)));
  // Bullet settles a new world's broadphase over its first steps.
  for (int i = 0; i < 3; ++i) c.world->FixedStep(0.02f);
  for (auto _ : state) c.world->FixedStep(0.02f);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StepStillCity)
    ->ArgName("buildings")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);

// 500 bodies (boxes and balls) dropped in a 10 x 10 x 5 lattice onto the
// ground, with a trigger zone among them: one iteration is one fixed step
// while they fall, land and pile up (the first 2 s).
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
