// Traffic: the spawner's start waypoints and the sensor that holds a car
// while the player or another car is in front of it.
#include "vehicle_scene.h"
#include "vehicles/SWTrafficCollisionHandler.h"
#include "vehicles/SWTrafficSpawner.h"

namespace cm::test {
namespace {

// TrafficTest builds waypoint rings and an inactive car template, hands them to a spawner before
// waking it, then reads the finished cars back from the spawner's children. SensorTest keeps one
// car on a road and mostly calls the handler's trigger methods directly, so pausing and release
// can be timed without physics; its last test lets real colliders raise the same events. In both
// fixtures the object under test is switched off while it is put together and switched on once its
// fields are set. Random results are checked by range and by how one follows from another, not by
// exact value.
class TrafficTest : public VehicleScene {
 protected:
  // Spreads the waypoints evenly on a circle of radius 50 around (0, 0, z). With 10 of them the
  // first stands at z + 50 and each next one is 36 degrees further round.
  WaypointPath* Path(const char* name, int waypoints, float z = 0) {
    GameObject* p = engine.CreateGameObject(name);
    for (int i = 0; i < waypoints; ++i) {
      GameObject* wp = engine.CreateGameObject("WP" + std::to_string(i), p->transform());
      float a = 6.2831853f * float(i) / float(waypoints);
      wp->transform()->setPosition({50 * std::sin(a), 0, z + 50 * std::cos(a)});
    }
    return p->AddComponent<WaypointPath>();
  }
  GameObject* Template() {
    GameObject* t = engine.CreateGameObject("Taxi");
    t->SetActive(false);
    t->setTag("traffic");
    return t;
  }
  SWTrafficSpawner* Spawner(std::vector<WaypointPath*> paths, int cars) {
    GameObject* o = engine.CreateGameObject("Traffic");
    // Template, paths and car count must be in place before the spawner wakes: the tests count the
    // cars as soon as this returns, with no frame run in between.
    o->SetActive(false);
    auto* s = o->AddComponent<SWTrafficSpawner>();
    s->trafficVehicles = {Template()};
    for (WaypointPath* p : paths) s->trafficPaths.push_back(p);
    s->numberOfCars = cars;
    o->SetActive(true);
    return s;
  }
  // Relies on the cars being direct children of the spawner in the order they were made, since the
  // start-point test reads this order as the order of the draws.
  std::vector<WaypointMover*> Movers(SWTrafficSpawner* s) {
    std::vector<WaypointMover*> out;
    for (Transform* c : s->transform()->children())
      out.push_back(c->gameObject()->GetComponent<WaypointMover>());
    return out;
  }
};

TEST_F(TrafficTest, NoCarsAskedForNoneMade) {
  SWTrafficSpawner* s = Spawner({Path("Ring", 10)}, 0);
  EXPECT_EQ(s->transform()->childCount(), 0);
}

TEST_F(TrafficTest, StartsStepByThreeThenDrawAndTheDrawCarriesOver) {
  SWTrafficSpawner* s = Spawner({Path("Ring", 10), Path("Second", 10, 200)}, 10);
  std::vector<WaypointMover*> cars = Movers(s);
  // The number asked for is per path: 10 cars on each of 2 paths make 20.
  ASSERT_EQ(cars.size(), 20u);
  // 0, 3, 6 and 9 lie on the 10-waypoint path; the next step, 12, does not, so the fifth car is
  // the first to draw.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(cars[size_t(i)]->startPoint, 3 * i);
  // From the fifth on: a draw r of 0..29 whenever the running value has
  // left the path, else the running value stepping by 3, across paths.
  int32_t running = 12;
  // With a draw of 7, that car starts at 7, the next one at 7 again, and then 10 is off the path
  // and a new draw follows. A draw of 25 is off the path at once, so the next car draws too.
  for (size_t i = 4; i < cars.size(); ++i) {
    int32_t start = cars[i]->startPoint;
    if (running < 10) {
      EXPECT_EQ(start, running) << i;
      running += 3;
    } else {
      EXPECT_GE(start, 0);
      EXPECT_LT(start, 30);
      running = start;  // a start below 10 is taken again by the next car
    }
  }
  for (WaypointMover* m : cars) {
    EXPECT_TRUE(m->moveOnStart && m->closeLoop);
    EXPECT_EQ(m->loopType, MoverLoopType::Loop);
    EXPECT_GE(m->speed, 4);
    EXPECT_LE(m->speed, 6);
    EXPECT_EQ(float(int(m->speed)), m->speed);
  }
}

class SensorTest : public VehicleScene {
 protected:
  SensorTest() {
    GameObject* p = Route("Road", {{0, 0, 0}, {0, 0, 100}, {5, 0, 100}, {5, 0, 0}});
    path = p->AddComponent<WaypointPath>();
    car = engine.CreateGameObject("Car");
    car->SetActive(false);
    car->setTag("traffic");
    mover = car->AddComponent<WaypointMover>();
    mover->path = path;
    mover->speed = 5;
    handler = car->AddComponent<SWTrafficCollisionHandler>();
    car->SetActive(true);
    // The zones stand far to the side of the car's road and serve as arguments for the direct
    // handler calls.
    player = Zone("PlayerBody", "Player", {50, 0, 0});
    other = Zone("OtherCar", "traffic", {60, 0, 0});
    speedZone = Zone("SpeedZone", "speedChange", {70, 0, 0});
    Frames(1);
  }
  WaypointPath* path = nullptr;
  GameObject* car = nullptr;
  WaypointMover* mover = nullptr;
  SWTrafficCollisionHandler* handler = nullptr;
  Collider* player = nullptr;
  Collider* other = nullptr;
  Collider* speedZone = nullptr;
};

TEST_F(SensorTest, APlayerInTheSensorStopsTheCarWhichGoesOnTwoSecondsAfterItLeaves) {
  handler->OnTriggerEnter(player);
  EXPECT_TRUE(mover->paused);
  Vector3 held = car->transform()->position();
  Seconds(3);
  EXPECT_EQ(car->transform()->position(), held);
  handler->OnTriggerExit(player);
  // At 60 Hz these waits are 114 and then 12 frames, which puts the two checks on either side of
  // the 120 frames in two seconds.
  Seconds(1.9);
  EXPECT_TRUE(mover->paused);
  Seconds(0.2);
  EXPECT_FALSE(mover->paused);
  EXPECT_TRUE(handler->isCheck);
}

TEST_F(SensorTest, SomethingStillInTheSensorWhenReleasedStopsTheCarAgain) {
  // Two blockers: one leaves, the other stays.
  handler->OnTriggerEnter(player);
  handler->OnTriggerEnter(other);
  handler->OnTriggerExit(player);
  Seconds(2.1);
  EXPECT_FALSE(mover->paused);
  // The release has set isCheck again, which is what lets a stay event pause the car. Pausing
  // clears it, so further stay events are ignored while it is clear.
  handler->OnTriggerStay(other);
  EXPECT_TRUE(mover->paused);
  EXPECT_FALSE(handler->isCheck);
  // A stay that finds isCheck clear changes nothing.
  mover->Resume();
  handler->OnTriggerStay(other);
  EXPECT_FALSE(mover->paused);
}

TEST_F(SensorTest, ASpeedChangeZoneGivesAWholeSpeedOfFourToFourteen) {
  // Repeated because the speed is drawn at random. With a base speed of 5, a draw of 4 gives the
  // scale 0.8 and a draw of 14 gives 2.8.
  for (int i = 0; i < 20; ++i) {
    handler->OnTriggerEnter(speedZone);
    float v = mover->currentSpeed();
    EXPECT_GE(v, 4);
    EXPECT_LE(v, 14);
    EXPECT_FLOAT_EQ(v, float(int(v)));
    EXPECT_FLOAT_EQ(mover->speedScale, v / 5);
  }
  handler->OnTriggerEnter(Zone("Sign", "Untagged", {80, 0, 0}));
  EXPECT_FALSE(mover->paused) << "other tags leave the car alone";
}

// Through the physics world: a kinematic traffic car with its sensor ahead
// stops for a player standing on its road and drives on after.
TEST_F(SensorTest, TheRealSensorSeesThePlayerStandingOnTheRoad) {
  car->SetActive(false);
  car->AddComponent<Rigidbody>()->isKinematic = true;
  auto* body = car->AddComponent<BoxCollider>();
  body->size = {1.9f, 1.2f, 4.2f};
  body->center = {0, 1, 0};
  GameObject* sensor = engine.CreateGameObject("Sensor", car->transform());
  auto* box = sensor->AddComponent<BoxCollider>();
  box->isTrigger = true;
  box->size = {2, 2, 4};
  box->center = {0, 1, 5};
  car->SetActive(true);
  mover->StartMove();
  GameObject* p = engine.CreateGameObject("Player");
  p->setTag("Player");
  p->transform()->setPosition({0, 0, 30});
  p->AddComponent<Rigidbody>()->isKinematic = true;
  p->AddComponent<CapsuleCollider>();
  // The sensor covers 3 to 7 ahead of the car, so its far end comes to z = 30 when the car is near
  // 23, about 4.6 s into the drive at speed 5.
  Seconds(6);
  EXPECT_TRUE(mover->paused);
  // Below 27 the car has stopped short of the player; above 20 it has really driven up to them.
  EXPECT_LT(car->transform()->position().z, 27);
  EXPECT_GT(car->transform()->position().z, 20);
  p->transform()->setPosition({40, 0, 30});  // steps aside
  // This covers the two-second hold after the sensor is left. The 2 s that follow carry the car
  // about 10 further at speed 5, past where the player stood.
  Seconds(2.5);
  EXPECT_FALSE(mover->paused);
  Seconds(2);
  EXPECT_GT(car->transform()->position().z, 30);
}

}  // namespace
}  // namespace cm::test
