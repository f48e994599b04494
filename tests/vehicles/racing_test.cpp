// Opponent racers and the player's route checks on a straight route of ten
// waypoints (every 20 m along +z, each facing +z) with a checkpoint volume
// at each. Trigger messages are handed to the components as the physics
// world would, with the route's own colliders as the other side.
#include <cmath>

#include "vehicle_scene.h"
#include "vehicles/CheckPointController.h"
#include "vehicles/DirectionController.h"
#include "vehicles/OpponentController.h"
#include "vehicles/TriggerDetector.h"

namespace cm::test {
namespace {

class RaceTest : public VehicleScene {
 protected:
  static constexpr int kWaypoints = 10;
  RaceTest() {
    route = engine.CreateGameObject("Route");
    checkpoints = engine.CreateGameObject("Checkpoints");
    for (int i = 0; i < kWaypoints; ++i) {
      GameObject* wp = engine.CreateGameObject("WP" + std::to_string(i), route->transform());
      wp->transform()->setPosition({0, 0, 20.0f * float(i)});
      gates.push_back(Zone(("CP" + std::to_string(i)).c_str(), "checkpoints",
                           {0, 0, 20.0f * float(i)}, {10, 4, 2}, checkpoints));
    }
    finish = Zone("Finish", "Finish", {0, 0, -5});
    brake = Zone("BrakeZone", "brake", {0, 0, 300});
    nitro = Zone("NitroZone", "Nitro", {0, 0, 400});
  }

  struct Opponent {
    BikeControl* bike;
    OpponentController* ai;
    TriggerDetector* detector;
  };
  Opponent MakeOpponent(const char* name, int laps = 2) {
    BikeControl* bike = Bike(name);
    GameObject* o = bike->gameObject();
    o->SetActive(false);
    auto* ai = o->AddComponent<OpponentController>();
    ai->waypoint_container = route;
    auto* detector = o->AddComponent<TriggerDetector>();
    detector->total_laps = laps;
    o->SetActive(true);
    return {bike, ai, detector};
  }

  DirectionController* MakePlayer(BikeControl*& bike) {
    bike = Bike("Player");
    GameObject* o = bike->gameObject();
    o->SetActive(false);
    auto* d = o->AddComponent<DirectionController>();
    d->waypoint_container = route;
    indicator = engine.CreateGameObject("WrongWay");
    indicator->SetActive(false);
    d->wrong_direction = indicator;
    o->AddComponent<CheckPointController>();
    o->SetActive(true);
    return d;
  }

  GameObject* route = nullptr;
  GameObject* checkpoints = nullptr;
  GameObject* indicator = nullptr;
  std::vector<Collider*> gates;
  Collider* finish = nullptr;
  Collider* brake = nullptr;
  Collider* nitro = nullptr;
};

TEST_F(RaceTest, AnOpponentIsIdleUntilStartedThenDrivesAtFullThrottle) {
  Opponent o = MakeOpponent("Rival");
  Seconds(1);
  EXPECT_FLOAT_EQ(o.bike->accel, 0) << "no waypoints yet";
  o.ai->StartAnother(2);
  EXPECT_EQ(o.ai->waypoints.size(), size_t(kWaypoints));
  EXPECT_EQ(o.ai->target.get(), route->transform()->GetChild(2));
  // With currentSpeed left at 0 the throttle before the wander is
  // clamp(requiredSpeed * sensitivity): full, scaled by the wander only.
  EXPECT_GE(o.ai->throttle, 1 - o.ai->accelerationWander - 1e-5f);
  EXPECT_LE(o.ai->throttle, 1 + 1e-5f);
  Seconds(2);
  EXPECT_GT(o.bike->speed, 10);
}

// The steering command from where the waypoint lies, with steerSensitivity
// 0.01 per degree.
TEST_F(RaceTest, SteeringFollowsTheAngleAndAWaypointBehindIsTakenAlmostStraight) {
  struct Row {
    Vector3 waypoint;
    float steer;
  };
  const Row rows[] = {
      {{0, 0, 50}, 0},             // dead ahead
      {{50, 0, 50}, 0.45f},        // 45 degrees right
      {{-50, 0, 50}, -0.45f},      // 45 degrees left
      {{0.1f, 0, -50}, 0.002f},    // behind on the right (179.9 degrees): taken as 0.2
      {{-0.1f, 0, -50}, -0.002f},  // behind on the left: -0.2
  };
  Opponent o = MakeOpponent("Rival");
  o.ai->steerSensitivity = 0.01f;
  o.ai->StartAnother(0);
  for (const Row& row : rows) {
    route->transform()->GetChild(0)->setPosition(row.waypoint);
    o.ai->NavigateAI();
    EXPECT_NEAR(o.ai->newSteer, row.steer, 1e-3f) << row.waypoint.x << "," << row.waypoint.z;
    EXPECT_NEAR(o.bike->steerAmount, row.steer, 1e-3f);
  }
}

TEST_F(RaceTest, CheckpointsAdvanceTheRouteAndCountProgressOverLaps) {
  Opponent o = MakeOpponent("Rival");
  o.ai->StartAnother(0);
  o.detector->OnTriggerEnter(gates[3]);
  EXPECT_TRUE(o.detector->check);
  EXPECT_EQ(o.ai->currWaypointIndex, 4);
  EXPECT_EQ(o.ai->wayPointIndex, 4);
  EXPECT_EQ(o.detector->position_counter, 4);
  o.detector->OnTriggerExit(gates[3]);
  EXPECT_FALSE(o.detector->check);
  o.detector->OnTriggerEnter(finish);
  EXPECT_EQ(o.detector->lap, 1);
  o.detector->OnTriggerEnter(gates[2]);  // second lap: index + lap * (n - 1) + 1
  EXPECT_EQ(o.detector->position_counter, 2 + 1 * 9 + 1);
  // A crashed bike's pass advances nothing.
  o.bike->Crash();
  o.detector->OnTriggerEnter(gates[5]);
  EXPECT_EQ(o.ai->currWaypointIndex, 3);
  EXPECT_EQ(o.detector->position_counter, 12);
  // The last checkpoint hands over to waypoint 0 (one past the end is n).
  o.bike->ResetInPlace();
  o.detector->OnTriggerEnter(gates[9]);
  EXPECT_EQ(o.ai->wayPointIndex, 10);
  EXPECT_EQ(o.ai->currWaypointIndex, 10);
  o.ai->NavigateAI();
  EXPECT_EQ(o.ai->currWaypointIndex, 0);
}

TEST_F(RaceTest, TheFinishOfTheLastLapStopsOnlyThatOpponent) {
  Opponent a = MakeOpponent("A", 1);
  Opponent b = MakeOpponent("B", 2);
  EXPECT_EQ(TriggerDetector::lap_counter_check, 0);
  a.detector->OnTriggerEnter(finish);
  b.detector->OnTriggerEnter(finish);
  EXPECT_FALSE(a.bike->activeControl);
  EXPECT_TRUE(b.bike->activeControl);
  EXPECT_EQ(TriggerDetector::lap_counter_check, 1);
  b.detector->OnTriggerEnter(finish);
  EXPECT_EQ(TriggerDetector::lap_counter_check, 2);
}

TEST_F(RaceTest, NineSecondsWithoutACheckpointPutTheOpponentBack) {
  checkpoints->SetActive(false);  // the volumes are entered by hand only
  Opponent o = MakeOpponent("Rival");
  o.ai->StartAnother(0);
  o.detector->OnTriggerEnter(gates[2]);
  o.detector->OnTriggerExit(gates[2]);
  EXPECT_EQ(o.detector->position_counter, 3);
  o.ai->waypoint_container = nullptr;  // keep the collected route
  o.bike->activeControl = false;       // and the bike where it stands
  o.bike->transform()->setPosition({30, 0, 70});
  Seconds(8.9);
  EXPECT_NEAR(o.bike->transform()->position().x, 30, 0.01f);
  Seconds(0.2);
  Vector3 p = o.bike->transform()->position();
  EXPECT_NEAR(p.x, 0, 0.01f) << "back at waypoint 2, the last checkpoint passed";
  EXPECT_NEAR(p.z, 40, 0.01f);
  EXPECT_EQ(o.detector->position_counter, 2);
  EXPECT_LT(o.ai->timer, 0.2f);
}

TEST_F(RaceTest, SixSecondsInsideCheckpointsAddUpToAResetWithProgressKept) {
  checkpoints->SetActive(false);  // the volumes are entered by hand only
  Opponent o = MakeOpponent("Rival");
  o.ai->StartAnother(0);
  o.bike->activeControl = false;
  o.detector->OnTriggerEnter(gates[1]);
  Seconds(3.5);
  o.detector->OnTriggerExit(gates[1]);
  Seconds(1);  // outside: the inside time is kept
  o.detector->OnTriggerEnter(gates[2]);
  EXPECT_EQ(o.detector->position_counter, 3);
  o.bike->transform()->setPosition({30, 0, 45});
  Seconds(2.4);
  EXPECT_NEAR(o.bike->transform()->position().x, 30, 0.01f);
  Seconds(0.2);
  EXPECT_NEAR(o.bike->transform()->position().x, 0, 0.01f);
  EXPECT_EQ(o.detector->position_counter, 3);
}

TEST_F(RaceTest, ABrakeZoneBrakesForTwoSecondsThenCreepsAndNitroBoosts) {
  Opponent o = MakeOpponent("Rival");
  o.ai->StartAnother(0);
  Seconds(3);
  float before = o.bike->speed;
  for (int i = 0; i < 60; ++i) {  // one second in the zone
    o.detector->OnTriggerStay(brake);
    Frames(1);
  }
  EXPECT_TRUE(o.ai->check_brake);
  EXPECT_TRUE(o.bike->brake);
  EXPECT_FLOAT_EQ(o.bike->accel, -0.15f);
  EXPECT_LT(o.bike->speed, before - 10);
  for (int i = 0; i < 70; ++i) {
    o.detector->OnTriggerStay(brake);
    Frames(1);
  }
  EXPECT_FLOAT_EQ(o.bike->accel, 0.1f);
  EXPECT_FALSE(o.bike->brake);
  o.detector->OnTriggerExit(brake);
  EXPECT_FALSE(o.ai->check_brake);
  Seconds(4);
  float cruising = o.bike->speed;
  o.detector->OnTriggerStay(nitro);
  EXPECT_TRUE(o.bike->shift);
  Seconds(4);
  EXPECT_GT(o.bike->speed, cruising + 3);
  o.detector->OnTriggerExit(nitro);
  EXPECT_FALSE(o.bike->shift);
}

TEST_F(RaceTest, AStickObstacleFellsTheBikeWhichComesBackAtItsCheckpoint) {
  Opponent o = MakeOpponent("Rival");
  o.ai->StartAnother(0);
  o.detector->OnTriggerEnter(gates[4]);
  o.detector->OnTriggerExit(gates[4]);
  GameObject* stick = engine.CreateGameObject("Stick");
  stick->setTag("stick");
  Collision hit;
  hit.gameObject = stick;
  o.detector->OnCollisionEnter(hit);
  EXPECT_TRUE(o.bike->crashed);
  Seconds(3);
  EXPECT_FALSE(o.bike->crashed);
  EXPECT_NEAR(o.bike->transform()->position().z, 80, 1.0f);
}

// The wrong-way test by the angle between the bike and the checkpoint's
// waypoint (which faces +z): the indicator shows below -0.8 and hides
// above 0, in between it stays as it is.
TEST_F(RaceTest, TheWrongWayIndicatorShowsBeyondAbout143DegreesAndHidesWithin90) {
  struct Row {
    float heading;  // degrees
    bool showing;   // afterwards
  };
  const Row rows[] = {{0, false},  {120, false}, {150, true}, {180, true}, {100, true},
                      {89, false}, {-150, true}, {-91, true}, {-80, false}};
  BikeControl* bike = nullptr;
  DirectionController* d = MakePlayer(bike);
  for (const Row& row : rows) {
    bike->transform()->setEulerAngles({0, row.heading, 0});
    d->OnTriggerEnter(gates[1]);
    EXPECT_EQ(d->wrong_direction_check, row.showing) << row.heading;
    EXPECT_EQ(indicator->activeSelf(), row.showing) << row.heading;
  }
}

TEST_F(RaceTest, ForwardPassesCountAndTheFinishNeedsMoreThanHalfTheRoute) {
  BikeControl* bike = nullptr;
  DirectionController* d = MakePlayer(bike);
  for (int i = 0; i < 5; ++i) d->OnTriggerEnter(gates[size_t(i)]);
  EXPECT_EQ(d->lap_counter, 5);
  d->OnTriggerEnter(finish);
  EXPECT_EQ(d->lap, 0) << "5 is not more than 10 / 2";
  d->OnTriggerEnter(gates[5]);
  EXPECT_EQ(d->position_counter, 6);
  d->OnTriggerEnter(finish);
  EXPECT_TRUE(d->finish_check);
  EXPECT_EQ(d->lap, 1);
  EXPECT_EQ(d->position_counter, 7);
  // Riding the wrong way lowers both counters; a crashed bike counts nothing.
  bike->transform()->setEulerAngles({0, 180, 0});
  d->OnTriggerEnter(gates[6]);
  EXPECT_EQ(d->lap_counter, 5);
  EXPECT_EQ(d->position_counter, 6);
  bike->Crash();
  d->OnTriggerEnter(gates[7]);
  EXPECT_EQ(d->lap_counter, 5);
  EXPECT_EQ(d->position_counter, 6);
  // An index outside the route wraps.
  d->currWaypointIndex = 10;
  d->directionDetector();
  EXPECT_EQ(d->currWaypointIndex, 0);
  d->currWaypointIndex = -1;
  d->directionDetector();
  EXPECT_EQ(d->currWaypointIndex, 9);
}

TEST_F(RaceTest, ThePlayersBikeCrashesOnTheFirstObstacleOnlyAndCountersReport) {
  BikeControl* bike = nullptr;
  DirectionController* d = MakePlayer(bike);
  auto* cpc = bike->GetComponent<CheckPointController>();
  GameObject* rock = engine.CreateGameObject("Rock");
  rock->setTag("obstacles");
  Collision hit;
  hit.gameObject = rock;
  cpc->OnCollisionEnter(hit);
  EXPECT_TRUE(bike->crashed);
  bike->ResetInPlace();
  cpc->OnCollisionEnter(hit);
  EXPECT_FALSE(bike->crashed) << "later obstacles are ignored";
  d->OnTriggerEnter(gates[3]);
  EXPECT_EQ(cpc->getCounter(), 4);
  EXPECT_EQ(cpc->current_check_point, 3);
  Opponent o = MakeOpponent("Rival");
  o.ai->StartAnother(0);
  o.detector->OnTriggerEnter(gates[6]);
  auto* rival = o.bike->gameObject()->AddComponent<CheckPointController>();
  EXPECT_EQ(rival->getCounter(), 7);
  EXPECT_EQ(rival->current_check_point, 7);
}

// The whole loop through the physics world: a bike ridden through real
// checkpoint volumes hears them and counts.
TEST_F(RaceTest, ARiddenBikeCountsTheCheckpointVolumesItPasses) {
  BikeControl* bike = nullptr;
  DirectionController* d = MakePlayer(bike);
  bike->transform()->setPosition({0, 0, 5});
  bike->accel = 1;
  Seconds(6);  // about 103 m: through the volumes at 20, 40, 60, 80 and 100 m
  EXPECT_EQ(d->lap_counter, 5);
  EXPECT_EQ(d->currWaypointIndex, 5);
  EXPECT_EQ(d->position_counter, 6);
  EXPECT_FALSE(d->wrong_direction_check);
}

}  // namespace
}  // namespace cm::test
