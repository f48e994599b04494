// The vehicle packages driven on flat ground at 60 Hz: how the bike, the
// car and the helicopter answer their controls, the waypoint mover and the
// car-AI driver.
#include <cmath>

#include "packages/car_ai/car_ai.h"
#include "vehicle_scene.h"

namespace cm::test {
namespace {

// The fixture adds nothing to VehicleScene. The expected speeds are read from the bike's own
// fields, so they follow a change of tuning, but the waiting times are fixed and must stay long
// enough for the bike to reach those speeds.
class BikeDriveTest : public VehicleScene {};

TEST_F(BikeDriveTest, ThrottleReachesTheSpeedLimitAndTheBrakeStopsIt) {
  BikeControl* bike = Bike("Bike");
  Seconds(0.5);
  EXPECT_TRUE(bike->grounded);
  EXPECT_NEAR(bike->transform()->position().y, 0, 0.02f) << "rests at its ride height";
  bike->accel = 1;
  Seconds(1);
  // From rest the speed grows in a straight line, so one second of full throttle gives
  // acceleration * 1 s. This holds only while that value stays below maxForwardSpeed.
  EXPECT_NEAR(bike->speed, bike->acceleration * 1.0f, 0.5f);
  Seconds(4);
  EXPECT_NEAR(bike->speed, bike->maxForwardSpeed, 0.01f);
  bike->shift = true;  // the boost lifts the limit
  Seconds(3);
  EXPECT_NEAR(bike->speed, bike->maxForwardSpeed * bike->boostSpeedFactor, 0.05f);
  // Boost and throttle are released together with braking, so the stop is measured without any
  // drive working against it.
  bike->shift = false;
  bike->accel = 0;
  bike->brake = true;
  Seconds(3);
  EXPECT_NEAR(bike->speed, 0, 0.01f);
  EXPECT_NEAR(bike->transform()->position().x, 0, 0.01f) << "straight ahead without steering";
}

TEST_F(BikeDriveTest, SteeringTurnsOnlyWhileRollingAndReverseRidesBackward) {
  BikeControl* bike = Bike("Bike");
  // Full steering is applied before any throttle, so the first second shows steering alone at a
  // standstill.
  bike->steerAmount = 1;
  Seconds(1);
  EXPECT_NEAR(Heading(*bike->transform()), 0, 0.01f) << "a standing bike does not turn";
  bike->accel = 1;
  Seconds(2);
  float heading = Heading(*bike->transform());
  EXPECT_GT(heading, 20);  // turned right
  EXPECT_GT(bike->lean, 10) << "leans into the turn";
  bike->steerAmount = 0;
  // Full reverse must first take off the forward speed and then build up speed backward; the 4 s
  // cover both. Speed is signed, so the limit is reached at -maxReverseSpeed.
  bike->accel = -1;
  Seconds(4);
  EXPECT_TRUE(bike->ridingBackward);
  EXPECT_NEAR(bike->speed, -bike->maxReverseSpeed, 0.05f);
}

TEST_F(BikeDriveTest, ACrashedBikeStopsAndAResetStandsItUpAtThePoint) {
  BikeControl* bike = Bike("Bike");
  bike->accel = 1;
  Seconds(2);
  // The throttle is left at 1 through the crash, so a speed of 0 shows that the crash cuts the
  // drive, not that the rider let go.
  bike->Crash();
  Seconds(4);
  EXPECT_TRUE(bike->crashed);
  EXPECT_NEAR(bike->speed, 0, 0.01f) << "no drive while crashed";
  GameObject* point = engine.CreateGameObject("Point");
  // The point lies off the bike's straight line and is turned by 90 degrees, so neither the
  // position nor the heading can match unless it was taken from the point.
  point->transform()->setPosition({5, 0, 50});
  point->transform()->setEulerAngles({0, 90, 0});
  bike->ResetToTransform(point->transform());
  Seconds(0.2);
  EXPECT_FALSE(bike->crashed);
  EXPECT_NEAR((bike->transform()->position() - Vector3{5, 0, 50}).magnitude(), 0, 0.05f);
  EXPECT_NEAR(Heading(*bike->transform()), 90, 0.1f);
}

// The player's steering input by the saved steering mode, 0.1 s after the
// control is pushed to full right.
TEST_F(BikeDriveTest, TheSteeringModeShapesThePlayersInput) {
  struct Row {
    BikeSteerMode mode;
    float after;  // steer amount 0.1 s later
  };
  const Row rows[] = {
      {BikeSteerMode::SteeringWheel, 1.0f},  // as given
      {BikeSteerMode::Buttons, 0.3f},        // ramps at 3 per second
      {BikeSteerMode::Tilt, 0.49f},          // a 0.15 s lag: 1 - e^(-6 * 0.1 / 0.9) ~ 0.5
  };
  int n = 0;
  for (const Row& row : rows) {
    const std::string name = "Bike" + std::to_string(n);
    ++n;
    // Each mode gets a fresh bike, 10 m beside the one before, so no steering or lean carries over
    // between rows.
    BikeControl* bike = Bike(name.c_str(), {float(n) * 10, 0, 0}, true);
    bike->steerMode = row.mode;
    // The axis is shared by the rows and the previous one left it at 1. One frame at 0 makes each
    // ramp or lag start from the centre.
    input().SetAxis(driver_input::kSteering, 0);
    Frames(1);
    input().SetAxis(driver_input::kSteering, 1);
    // Six frames at 60 Hz are the 0.1 s of the table: 3 per second * 0.1 s = 0.3 for the buttons.
    Frames(6);
    EXPECT_NEAR(bike->steerAmount, row.after, 0.06f) << int(row.mode);
    // Switched off so that an earlier bike no longer runs while the next row drives the same
    // input.
    bike->gameObject()->SetActive(false);
  }
}

TEST_F(BikeDriveTest, AnEnemyBikeFallsAndIsPutBackByTheGamesHook) {
  BikeControl* bike = Bike("Bike");
  auto* anim = bike->GetComponentInChildren<BikeAnimation>();
  int resets = 0;
  // The hook only counts and moves the bike. It does not clear the crash, so the later check that
  // the bike is no longer crashed covers what BikeAnimation does around the hook. The lambda
  // refers to locals of this test and must not outlive it.
  anim->resetEnemyBike = [&] {
    ++resets;
    bike->transform()->setPosition({0, 0, 100});
  };
  anim->DestroyEnemyBike();
  Frames(1);
  EXPECT_EQ(anim->state, RiderState::Crashed);
  Seconds(anim->crashResetSeconds + 0.1);
  EXPECT_EQ(resets, 1);
  EXPECT_FALSE(bike->crashed);
  EXPECT_NEAR(bike->transform()->position().z, 100, 0.01f);
}

class CarDriveTest : public VehicleScene {};

TEST_F(CarDriveTest, GearsRiseWithSpeedAndTheHandBrakeSlidesTheCar) {
  VehicleController* car = Car("Car");
  Seconds(0.5);
  EXPECT_EQ(car->groundedWheels, 4);
  car->throttleInput = 1;
  Seconds(0.5);
  EXPECT_EQ(car->currentGear, 1);
  // With the half second above this makes 9 s of full throttle, enough to climb to fourth gear and
  // pass 80 % of maxSpeed.
  Seconds(8.5);
  EXPECT_GE(car->currentGear, 4);
  EXPECT_GT(car->speed, car->maxSpeed * 0.8f);
  // A hard turn with the hand brake on: the tail steps out.
  car->throttleInput = 0;
  car->steerInput = 1;
  car->handbrakeInput = 1;
  Seconds(0.5);
  EXPECT_GT(std::fabs(car->sideSlip), 1.0f);
  // The hand brake and steering are released first, so the stop depends on brakeInput alone.
  car->handbrakeInput = 0;
  car->steerInput = 0;
  car->brakeInput = 1;
  Seconds(4);
  EXPECT_NEAR(car->speed, 0, 0.05f);
}

TEST_F(CarDriveTest, TheAudioFollowsThrottleAndSkidWithinItsLimits) {
  VehicleController* car = Car("Car");
  auto* audio = car->gameObject()->AddComponent<VehicleAudio>();
  Frames(2);
  EXPECT_NEAR(audio->engineVolume, audio->engineIdleVolume, 1e-5f);
  car->throttleInput = 1;
  Frames(2);
  // Full throttle adds the whole boost to the idle volume, and the smaller of that sum and the
  // maximum is heard. Taking fmin here keeps the check right for tuning on either side of the cap.
  EXPECT_NEAR(
      audio->engineVolume,
      std::fmin(audio->engineMaxVolume, audio->engineIdleVolume + audio->engineThrottleVolumeBoost),
      1e-5f);
  // The cap is lowered while the engine sounds, so the volume must be limited again on a later
  // frame. Exactly 0.5 is expected only if idle plus boost is at least 0.5.
  audio->engineMaxVolume = 0.5f;  // the cap holds
  Frames(1);
  EXPECT_NEAR(audio->engineVolume, 0.5f, 1e-5f);
  EXPECT_NEAR(audio->skidVolume, 0, 1e-3f) << "no skid driving straight";
}

class HeliTest : public VehicleScene {};

TEST_F(HeliTest, TakesOffHoversFliesAndLandsSoftly) {
  GameObject* o = engine.CreateGameObject("Heli");
  // Built inactive so that the body and its box are in place before the controller first runs.
  o->SetActive(false);
  o->AddComponent<Rigidbody>()->mass = 1500;
  auto* box = o->AddComponent<BoxCollider>();
  box->size = {3, 3, 9};
  // The box is 3 m high, so a centre at 1.5 m puts its underside level with the object's origin.
  box->center = {0, 1.5f, 0};
  auto* heli = o->AddComponent<HeliController>();
  o->SetActive(true);
  Seconds(1);
  EXPECT_TRUE(heli->landed);
  heli->liftInput = 1;
  Seconds(3);
  EXPECT_FALSE(heli->landed);
  EXPECT_GT(heli->altitude, 10);
  heli->liftInput = 0;
  // Taken at the moment the lift is released, while the helicopter is still climbing, so the
  // coasting height has to be added below.
  float hover = heli->altitude;
  Seconds(2);
  // The added term is v * v / (2 * a) with a = 2 * v, a climb that dies out in 0.5 s, and comes to
  // climbSpeed / 4. With 8 m/s that is 64 / 32 = 2 m.
  EXPECT_NEAR(heli->altitude, hover + heli->climbSpeed * heli->climbSpeed / (4 * heli->climbSpeed),
              1.5f)
      << "stops climbing within half a second";
  heli->forwardInput = 1;
  Seconds(6);
  EXPECT_NEAR(heli->forwardSpeed, heli->maxSpeed, 0.1f);
  heli->forwardInput = 0;
  heli->liftInput = -0.3f;  // 2.4 m/s down: under the landing speed
  // At 8 m/s the climb gave at most 24 m plus 2 m of coasting; sinking at 2.4 m/s takes about 11
  // s, so 20 s leave a margin.
  Seconds(20);
  EXPECT_TRUE(heli->landed);
}

class MoverTest : public VehicleScene {
 protected:
  // A 40 m square path of four waypoints.
  WaypointPath* Square() {
    GameObject* route = Route("Path", {{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 0, 0}});
    return route->AddComponent<WaypointPath>();
  }
  // The object stays inactive until path, start and speed are set, so the mover never starts with
  // default values.
  WaypointMover* Mover(WaypointPath* path, int32_t start, float speed) {
    GameObject* o = engine.CreateGameObject("Car");
    o->SetActive(false);
    auto* m = o->AddComponent<WaypointMover>();
    m->path = path;
    m->startPoint = start;
    m->speed = speed;
    o->SetActive(true);
    return m;
  }
};

TEST_F(MoverTest, GoesRoundAClosedPathAndWrapsAStartPastTheEnd) {
  WaypointPath* path = Square();
  EXPECT_FLOAT_EQ(path->length(), 40);
  WaypointMover* m = Mover(path, 6, 10);  // 6 wraps to waypoint 2
  Frames(1);
  EXPECT_EQ(m->currentPoint, 3);
  // 10 m/s for 4 s is 40 m, the length of the path, so the mover is back at waypoint 2. The single
  // frame before adds about 0.17 m, which the 0.25 m tolerance allows for.
  Seconds(4);  // once round
  Vector3 p = m->transform()->position();
  EXPECT_NEAR((p - Vector3{10, 0, 10}).magnitude(), 0, 0.25f);
  EXPECT_TRUE(m->moving);
}

TEST_F(MoverTest, PauseHoldsUntilResumedOrForItsTimeAndSpeedChangesScale) {
  WaypointMover* m = Mover(Square(), 0, 5);
  Seconds(1);
  // A time of 0 means no time limit: the mover stands until Resume, and the exact comparison after
  // 3 s permits no creeping.
  m->Pause(0);
  Vector3 held = m->transform()->position();
  Seconds(3);
  EXPECT_EQ(m->transform()->position(), held);
  m->Resume();
  Seconds(0.5);
  // 5 m/s * 0.5 s = 2.5 m. The mover has gone 7.5 m in all and is still on the first 10 m side, so
  // the straight distance equals the distance along the path.
  EXPECT_NEAR((m->transform()->position() - held).magnitude(), 2.5f, 0.1f);
  m->Pause(1);
  Seconds(1.1);
  EXPECT_FALSE(m->paused);
  // The new speed is kept as a factor on the base speed: 10 / 5 = 2.
  m->ChangeSpeed(10);
  EXPECT_FLOAT_EQ(m->speedScale, 2);
  EXPECT_FLOAT_EQ(m->currentSpeed(), 10);
}

TEST_F(MoverTest, TheCarDriverFollowsItsWaypointsAndWrapsPastTheEnd) {
  GameObject* route = Route("Route", {{0, 0, 40}, {40, 0, 40}, {40, 0, 0}});
  VehicleController* car = Car("AI");
  auto* driver = car->gameObject()->AddComponent<CarAIDriver>();
  driver->waypointContainer = route->transform();
  Frames(1);
  EXPECT_TRUE(driver->driving);
  EXPECT_EQ(driver->target.get(), route->transform()->GetChild(0));
  Seconds(6);
  EXPECT_EQ(driver->currentWaypoint, 1) << "the first waypoint was reached";
  EXPECT_LT(car->speed, driver->targetSpeed + 0.5f);
  Seconds(4);
  EXPECT_EQ(driver->currentWaypoint, 2) << "round the corner to the second";
  Seconds(5);
  EXPECT_EQ(driver->currentWaypoint, 0) << "after the last comes the first";
  // The route has waypoints 0 to 2. Retarget must bring the index back into range and set the
  // target at once, as no frame runs before the checks.
  driver->currentWaypoint = 3;  // one past the end
  driver->Retarget();
  EXPECT_EQ(driver->currentWaypoint, 0);
  EXPECT_EQ(driver->target.get(), route->transform()->GetChild(0));
}

TEST_F(MoverTest, TheCarDriverBrakesForAnObstacleAhead) {
  GameObject* route = Route("Route", {{0, 0, 200}});
  VehicleController* car = Car("AI");
  auto* driver = car->gameObject()->AddComponent<CarAIDriver>();
  driver->waypointContainer = route->transform();
  GameObject* wall = engine.CreateGameObject("Wall");
  // The waypoint lies far behind the wall, so a stop here cannot come from arriving. The box
  // stands on the ground, 0 to 2 m high, with its near face at z = 39.5.
  wall->transform()->setPosition({0, 1, 40});
  wall->AddComponent<BoxCollider>()->size = {10, 2, 1};
  Seconds(12);
  EXPECT_TRUE(driver->obstacleAhead);
  EXPECT_NEAR(car->speed, 0, 0.1f);
  EXPECT_LT(car->transform()->position().z, 39);
}

}  // namespace
}  // namespace cm::test
