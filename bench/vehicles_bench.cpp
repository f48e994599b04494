// Vehicles: the cost of one 60 Hz frame (physics included) with 10, 100 and
// 1,000 traffic cars on the city's paths, with 8 opponent racers on a
// circuit, and with 40 traffic cars and 8 racers together.
//
// A traffic car is what the traffic level spawns: a kinematic body with its
// box, a sensor volume ahead, four raycast wheels following the ground,
// the sensor handler and a waypoint mover. The paths are closed loops of 30
// waypoints round 100 m city blocks, ten cars to a loop, laid out on a grid,
// and filled by the traffic spawner. A racer is a bike on the physics world
// (two wheel rays) with its opponent driver and trigger detector on a
// circuit of 24 checkpoint volumes.
#include <cmath>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "packages/packages.h"
#include "packages/spline_mover/spline_mover.h"
#include "packages/vehicle_physics/vehicle_physics.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "vehicles/OpponentController.h"
#include "vehicles/SWTrafficCollisionHandler.h"
#include "vehicles/SWTrafficSpawner.h"
#include "vehicles/TriggerDetector.h"
#include "vehicles/VehicleTypes.h"

namespace {

using namespace cm;

constexpr float kBlock = 100;    // m, side of a block a loop goes round
constexpr float kPitch = 130;    // m between loop centres
constexpr int kLoopPoints = 30;  // waypoints per loop
constexpr int kCarsPerLoop = 10;

void RegisterOnce() {
  static bool done = [] {
    log::SetConsoleEnabled(false);
    RegisterPhysicsTypes();
    RegisterPackageTypes();
    RegisterVehicleTypes();
    return true;
  }();
  (void)done;
}

Collider* Box(GameObject* o, Vector3 size, Vector3 center, bool trigger = false) {
  auto* b = o->AddComponent<BoxCollider>();
  b->size = size;
  b->center = center;
  b->isTrigger = trigger;
  return b;
}

struct World {
  explicit World(int trafficCars, int racers) : engine(EngineConfig{}) {
    RegisterOnce();
    engine.AddModule(std::make_unique<PhysicsWorld>(engine));
    engine.AddModule(std::make_unique<InputSystem>(engine));
    int loops = (trafficCars + kCarsPerLoop - 1) / kCarsPerLoop;
    int side = std::max(1, int(std::ceil(std::sqrt(double(loops)))));
    float extent = side * kPitch + 400;
    GameObject* ground = engine.CreateGameObject("Ground");
    ground->transform()->setPosition({extent / 2 - 200, -0.5f, extent / 2 - 200});
    Box(ground, {extent, 1, extent}, {});
    if (trafficCars > 0) Traffic(loops, side, trafficCars);
    if (racers > 0) Racers(racers);
    // Two seconds to settle: every car spawned, moving, its wheels on the road.
    for (int i = 0; i < 120; ++i) engine.Step(1.0 / 60);
  }

  void Traffic(int loops, int side, int cars) {
    GameObject* templ = engine.CreateGameObject("TrafficCar");
    templ->SetActive(false);
    templ->setTag("traffic");
    auto* rb = templ->AddComponent<Rigidbody>();
    rb->isKinematic = true;
    rb->useGravity = false;
    Box(templ, {1.9f, 1.2f, 4.2f}, {0, 1, 0});
    Box(templ, {2.2f, 1.6f, 5}, {0, 1.2f, 4.7f}, true);  // the sensor, ahead
    templ->AddComponent<VehicleWheels>();
    templ->AddComponent<SWTrafficCollisionHandler>();

    GameObject* spawnerObject = engine.CreateGameObject("Traffic");
    spawnerObject->SetActive(false);
    auto* spawner = spawnerObject->AddComponent<SWTrafficSpawner>();
    spawner->trafficVehicles = {templ};
    spawner->numberOfCars = kCarsPerLoop;
    for (int l = 0; l < loops; ++l) {
      float cx = (l % side) * kPitch, cz = float(l / side) * kPitch;
      GameObject* path = engine.CreateGameObject("Loop" + std::to_string(l));
      // Round the block, clockwise, 30 points on its perimeter.
      for (int i = 0; i < kLoopPoints; ++i) {
        float t = float(i) / kLoopPoints * 4;
        int edge = int(t);
        float f = (t - edge) * kBlock - kBlock / 2;
        float h = kBlock / 2;
        Vector3 p = edge == 0   ? Vector3{cx - h, 0, cz + f}
                    : edge == 1 ? Vector3{cx + f, 0, cz + h}
                    : edge == 2 ? Vector3{cx + h, 0, cz - f}
                                : Vector3{cx - f, 0, cz - h};
        engine.CreateGameObject("P", path->transform())->transform()->setPosition(p);
      }
      spawner->trafficPaths.push_back(path->AddComponent<WaypointPath>());
    }
    // Fewer cars than a loop holds: one loop with just those.
    if (cars < kCarsPerLoop) spawner->numberOfCars = cars;
    spawnerObject->SetActive(true);
  }

  void Racers(int count) {
    // A 400 m by 150 m circuit away from the traffic, south of the city.
    GameObject* route = engine.CreateGameObject("Route");
    GameObject* gates = engine.CreateGameObject("Checkpoints");
    const int n = 24;
    for (int i = 0; i < n; ++i) {
      float a = 6.2831853f * float(i) / n;
      Vector3 p{200 * std::sin(a), 0, -300 + 75 * std::cos(a)};
      engine.CreateGameObject("WP", route->transform())->transform()->setPosition(p);
      GameObject* g = engine.CreateGameObject("CP", gates->transform());
      g->setTag("checkpoints");
      g->transform()->setPosition(p);
      Box(g, {20, 4, 3}, {0, 2, 0}, true);
    }
    for (int r = 0; r < count; ++r) {
      GameObject* o = engine.CreateGameObject("Racer" + std::to_string(r));
      o->SetActive(false);
      o->transform()->setPosition({float(r % 4) * 3 - 4.5f, 0, -225 - float(r / 4) * 5});
      o->transform()->setEulerAngles({0, 90, 0});
      o->AddComponent<Rigidbody>()->mass = 180;
      Box(o, {0.7f, 1, 2}, {0, 0.9f, 0});
      o->AddComponent<BikeControl>();
      auto* ai = o->AddComponent<OpponentController>();
      ai->waypoint_container = route;
      ai->steerSensitivity = 0.05f;
      ai->randomValue = float(r);
      o->AddComponent<TriggerDetector>()->total_laps = 100;
      o->SetActive(true);
      ai->StartAnother(1);
    }
  }

  Engine engine;
};

void BM_TrafficFrame(benchmark::State& state) {
  World world(int(state.range(0)), 0);
  for (auto _ : state) world.engine.Step(1.0 / 60);
  state.counters["cars"] = double(state.range(0));
  state.counters["per_car"] =
      benchmark::Counter(double(state.iterations()) * double(state.range(0)),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TrafficFrame)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_RacersFrame(benchmark::State& state) {
  World world(0, int(state.range(0)));
  for (auto _ : state) world.engine.Step(1.0 / 60);
}
BENCHMARK(BM_RacersFrame)->Arg(8)->Unit(benchmark::kMicrosecond);

void BM_TrafficAndRacersFrame(benchmark::State& state) {
  World world(40, 8);
  for (auto _ : state) world.engine.Step(1.0 / 60);
}
BENCHMARK(BM_TrafficAndRacersFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
