#pragma once
// A small world for the vehicle tests: an engine with physics and input at
// 60 Hz, flat ground, and builders for the packages' vehicles and routes.
#include <memory>
#include <string>

#include "engine_test_support.h"
#include "packages/motorbike/motorbike.h"
#include "packages/packages.h"
#include "packages/spline_mover/spline_mover.h"
#include "packages/vehicle_physics/driver_input.h"
#include "packages/vehicle_physics/vehicle_physics.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/standard_kinds.h"
#include "vehicles/VehicleTypes.h"

namespace cm::test {

class VehicleScene : public EngineTest {
 protected:
  VehicleScene() {
    RegisterPhysicsTypes();
    RegisterPackageTypes();
    RegisterVehicleTypes();
    engine.AddModule(std::make_unique<PhysicsWorld>(engine));
    engine.AddModule(std::make_unique<InputSystem>(engine));
    GameObject* ground = engine.CreateGameObject("Ground");
    ground->transform()->setPosition({0, -0.5f, 0});
    ground->transform()->setLocalScale({2000, 1, 2000});
    ground->AddComponent<BoxCollider>();
  }

  void Seconds(double s) { Frames(int(s * 60 + 0.5)); }
  InputSystem& input() { return *engine.GetModule<InputSystem>(); }

  // A bike standing at `at`, facing +z; built inactive and woken at once.
  BikeControl* Bike(const char* name, Vector3 at = {}, bool player = false) {
    GameObject* o = engine.CreateGameObject(name);
    o->SetActive(false);
    o->transform()->setPosition(at);
    o->AddComponent<Rigidbody>()->mass = 180;
    auto* box = o->AddComponent<BoxCollider>();
    box->size = {0.7f, 1.0f, 2.0f};
    box->center = {0, 0.9f, 0};
    auto* bike = o->AddComponent<BikeControl>();
    bike->usePlayerInput = player;
    GameObject* rider = engine.CreateGameObject("Rider", o->transform());
    rider->AddComponent<BikeAnimation>();
    o->SetActive(true);
    return bike;
  }

  VehicleController* Car(const char* name, Vector3 at = {}) {
    GameObject* o = engine.CreateGameObject(name);
    o->SetActive(false);
    o->transform()->setPosition(at);
    o->AddComponent<Rigidbody>()->mass = 1200;
    auto* box = o->AddComponent<BoxCollider>();
    box->size = {1.9f, 1.2f, 4.2f};
    box->center = {0, 1.0f, 0};
    auto* car = o->AddComponent<VehicleController>();
    o->SetActive(true);
    return car;
  }

  // A route container with waypoints at the given points, each facing the
  // next one.
  GameObject* Route(const char* name, std::initializer_list<Vector3> points) {
    GameObject* route = engine.CreateGameObject(name);
    std::vector<Vector3> p(points);
    for (size_t i = 0; i < p.size(); ++i) {
      GameObject* wp = engine.CreateGameObject("WP" + std::to_string(i), route->transform());
      wp->transform()->setPosition(p[i]);
      Vector3 to = p[(i + 1) % p.size()] - p[i];
      if (to.magnitude() > 0) wp->transform()->setRotation(Quaternion::LookRotation(to));
    }
    return route;
  }

  // A trigger volume with a tag, child `parent` (a checkpoint container).
  Collider* Zone(const char* name, const char* tag, Vector3 at, Vector3 size = {10, 4, 2},
                 GameObject* parent = nullptr) {
    GameObject* o = engine.CreateGameObject(name, parent ? parent->transform() : nullptr);
    o->setTag(tag);
    o->transform()->setPosition(at);
    auto* box = o->AddComponent<BoxCollider>();
    box->size = size;
    box->center = {0, size.y / 2, 0};
    box->isTrigger = true;
    return box;
  }

  static float Heading(const Transform& t) { return t.eulerAngles().y; }
};

}  // namespace cm::test
