// The small helpers of bikes, cars and props: the wreck sequence, the start
// boost, the hand brake, the reset point, the car buttons, the car-AI
// hand-over, the copied wheel, the flashing lights, the forward mover and
// the switch-off, the prop a vehicle sets off.
#include "frontend/VehicleSelection.h"
#include "packages/car_ai/car_ai.h"
#include "packages/vehicle_cameras/vehicle_cameras.h"
#include "platform/rendering.h"
#include "vehicle_scene.h"
#include "vehicles/ApplyhandBrakes.h"
#include "vehicles/CrashController.h"
#include "vehicles/DeActivateCutomObject.h"
#include "vehicles/GarageCar.h"
#include "vehicles/InitialBoostUp.h"
#include "vehicles/MoveForward.h"
#include "vehicles/MyCarController.h"
#include "vehicles/PlayRotation.h"
#include "vehicles/ResetBikerScript.h"
#include "vehicles/RotateThirdWheel.h"
#include "vehicles/TriggerDetectorCar.h"
#include "vehicles/VehicleImpact.h"

namespace cm::test {
namespace {

class HelpersTest : public VehicleScene {
 protected:
  // The tests add Camera and Light components, so the rendering types are registered before a test
  // body runs.
  HelpersTest() { RegisterRenderingTypes(); }
  // A wreck with a breaking part and two effects, built inactive.
  CrashController* Wreck(bool withBody, bool destroy) {
    GameObject* car = engine.CreateGameObject("Wreck");
    GameObject* part = engine.CreateGameObject("Door", car->transform());
    // The offset of 1 m lets the test tell the part's world position from the car's.
    part->transform()->setLocalPosition({1, 0, 0});
    GameObject* fire = engine.CreateGameObject("Fire", car->transform());
    for (const char* n : {"Flames", "Smoke"})
      engine.CreateGameObject(n, fire->transform())->SetActive(false);
    auto* crash = car->AddComponent<CrashController>();
    // Without a body the field stays unset, and the door is then expected to remain a child of the
    // car.
    if (withBody) crash->body = part->transform();
    crash->fire = fire;
    crash->shouldDestroyObject = destroy;
    return crash;
  }
  // The main camera with its bike camera following `bike`.
  BikeCamera* MainCamera(BikeControl* bike) {
    GameObject* cam = engine.CreateGameObject("Main Camera");
    cam->setTag("MainCamera");
    cam->AddComponent<Camera>();
    auto* bc = cam->AddComponent<BikeCamera>();
    // A null bike is allowed and leaves the camera without a target.
    bc->target = bike ? bike->transform() : nullptr;
    return bc;
  }
};

TEST_F(HelpersTest, TheWreckBurnsDropsItsPartAndGoesAfterTheWaits) {
  struct Row {
    bool withBody, destroy;
  };
  for (Row row : {Row{true, true}, Row{false, true}, Row{true, false}}) {
    CrashController* crash = Wreck(row.withBody, row.destroy);
    // The Ref turns false once the car is destroyed, which a plain pointer could not show. After
    // that, crash and fire must not be used.
    Ref<GameObject> car = crash->gameObject();
    Transform* fire = crash->fire->transform();
    Transform* door = car->transform()->Find("Door");
    car->transform()->setPosition({0, 0, 10});
    crash->Crash();
    // Two frames are 0.033 s, before the 0.05 s wait ends; two more make 0.067 s, after it.
    Frames(2);
    EXPECT_FALSE(fire->GetChild(0)->gameObject()->activeSelf()) << "not before 0.05 s";
    Frames(2);
    EXPECT_TRUE(fire->GetChild(0)->gameObject()->activeSelf());
    EXPECT_TRUE(fire->GetChild(1)->gameObject()->activeSelf());
    if (row.withBody) {
      EXPECT_EQ(door->parent(), nullptr);
      EXPECT_EQ(door->position(), (Vector3{1, 0, 10})) << "stays where it was";
    } else {
      EXPECT_EQ(door->parent(), car->transform());
    }
    // This brings the time since the crash to about 0.97 s, with the car still there. The next 0.2
    // s reach about 1.17 s, so the removal must fall between the two.
    Seconds(0.9);
    EXPECT_TRUE(car);
    Seconds(0.2);
    EXPECT_EQ(bool(car), !row.destroy);
    if (car) car->SetActive(false);
    // A dropped door has no parent and outlives the car, so it is put away separately. A door
    // still attached may have gone with the car, which is why withBody is tested before the
    // pointer is used.
    if (row.withBody && door) door->gameObject()->SetActive(false);
  }
}

TEST_F(HelpersTest, TheStartBoostPushesOnEveryEnableAndOnceMoreASecondLater) {
  GameObject* o = engine.CreateGameObject("Crate");
  o->SetActive(false);
  o->transform()->setPosition({0, 0.5f, 0});
  auto* rb = o->AddComponent<Rigidbody>();
  rb->mass = 1000;
  // With gravity off and the speed read along z, the pushes are the only thing expected to change
  // the result.
  rb->useGravity = false;
  o->AddComponent<BoxCollider>();
  o->AddComponent<InitialBoostUp>();
  o->SetActive(true);
  Frames(2);
  // 100000 N for one 0.02 s step on 1000 kg: 2 m/s.
  EXPECT_NEAR(rb->velocity().z, 2, 0.01f);
  // The second push comes one second after the enable and adds another 2 m/s, giving 4.
  Seconds(1);
  EXPECT_NEAR(rb->velocity().z, 4, 0.01f);
  // Switching off and on keeps the 4 m/s and starts the sequence again. Two frames see only its
  // first push: 4 + 2 = 6.
  o->SetActive(false);
  o->SetActive(true);
  Frames(2);
  EXPECT_NEAR(rb->velocity().z, 6, 0.01f);
}

TEST_F(HelpersTest, TheHandBrakeHoldsTheFollowedBikeWhileEnabled) {
  BikeControl* bike = Bike("Bike");
  // The camera has to exist before the hand brake is added, because bike_cam is checked straight
  // after AddComponent, with no frame in between.
  MainCamera(bike);
  GameObject* holder = engine.CreateGameObject("HandBrake");
  auto* hb = holder->AddComponent<ApplyhandBrakes>();
  ASSERT_TRUE(hb->bike_cam);
  // Full throttle is held throughout. The bike must stand still against it while the hand brake is
  // enabled and pull away by itself once it is disabled.
  bike->accel = 1;
  Seconds(2);
  EXPECT_TRUE(bike->brake);
  EXPECT_NEAR(bike->speed, 0, 0.01f);
  // Disabling releases the brake at once; the check runs before another frame.
  hb->setEnabled(false);
  EXPECT_FALSE(bike->brake);
  Seconds(1);
  EXPECT_GT(bike->speed, 5);
}

TEST_F(HelpersTest, CheckpointsBecomeThePlayersResetPointWhichACrashReturnsTo) {
  BikeControl* bike = Bike("Bike");
  BikeCamera* cam = MainCamera(bike);
  auto* reset = bike->gameObject()->AddComponent<ResetBikerScript>();
  Collider* sign = Zone("Sign", "Untagged", {0, 0, 50});
  Collider* gate = Zone("Gate", "checkpoints", {0, 0, 60});
  // The gate is turned by 90 degrees so that the reset must take over its heading as well as its
  // position.
  gate->transform()->setEulerAngles({0, 90, 0});
  reset->OnTriggerEnter(sign);
  EXPECT_FALSE(cam->playerResetPoint);
  reset->OnTriggerEnter(gate);
  EXPECT_EQ(cam->playerResetPoint.get(), gate->transform());
  // The bike is moved away from the gate so that the return can be seen.
  bike->transform()->setPosition({20, 0, 20});
  Frames(1);
  bike->Crash();
  // The two waits lie on either side of crashResetSeconds: still crashed 0.1 s before it, upright
  // 0.1 s after it.
  Seconds(cam->crashResetSeconds - 0.1);
  EXPECT_TRUE(bike->crashed);
  Seconds(0.2);
  EXPECT_FALSE(bike->crashed);
  EXPECT_NEAR(bike->transform()->position().z, 60, 0.01f);
  EXPECT_NEAR(bike->transform()->eulerAngles().y, 90, 0.1f);
}

TEST_F(HelpersTest, TheCarButtonsWriteTheirWholeNumbersIntoTheCar) {
  VehicleController* car = Car("Car");
  auto* buttons = car->gameObject()->AddComponent<MyCarController>();
  buttons->vc = car;
  buttons->Throttle(1);
  buttons->Steer(-1);
  buttons->HandBrake(1);
  // No frame runs between the calls and these checks, so the buttons must write to the car
  // directly.
  EXPECT_FLOAT_EQ(car->throttleInput, 1);
  EXPECT_FLOAT_EQ(car->steerInput, -1);
  EXPECT_FLOAT_EQ(car->handbrakeInput, 1);
  // With no car set, a button press must log the message and return without touching the car.
  buttons->vc = nullptr;
  buttons->Throttle(0);
  EXPECT_TRUE(Logged("no car (vc) set"));
}

TEST_F(HelpersTest, ACheckpointHandsTheComputerCarToTheNextWaypoint) {
  GameObject* route = Route("Route", {{0, 0, 20}, {20, 0, 20}, {20, 0, 0}});
  GameObject* gates = engine.CreateGameObject("Gates");
  std::vector<Collider*> gate;
  // The gates sit far from the car, so driving does not set them off and only the calls below
  // count. Their order under the common parent matches the waypoints.
  for (int i = 0; i < 3; ++i)
    gate.push_back(
        Zone(("G" + std::to_string(i)).c_str(), "checkpoints", {100, 0, 100}, {1, 1, 1}, gates));
  VehicleController* car = Car("AI");
  auto* driver = car->gameObject()->AddComponent<CarAIDriver>();
  driver->waypointContainer = route->transform();
  auto* detector = car->gameObject()->AddComponent<TriggerDetectorCar>();
  // Gate i hands over to waypoint i + 1: gate 0 gives 1, and gate 2 gives 3, which is past the
  // last of three and becomes 0.
  detector->OnTriggerEnter(gate[0]);
  EXPECT_EQ(driver->currentWaypoint, 1);
  EXPECT_EQ(driver->target.get(), route->transform()->GetChild(1));
  detector->OnTriggerEnter(gate[2]);  // past the end: the first waypoint
  EXPECT_EQ(driver->target.get(), route->transform()->GetChild(0));
  detector->OnTriggerEnter(Zone("Sign", "traffic", {0, 0, 0}));
  EXPECT_EQ(driver->target.get(), route->transform()->GetChild(0)) << "other tags change nothing";
}

TEST_F(HelpersTest, TheThirdWheelCopiesTheOtherWheelsTurn) {
  BikeControl* bike = Bike("Trike");
  GameObject* front = engine.CreateGameObject("Front", bike->transform());
  bike->frontWheel = front->transform();
  GameObject* third = engine.CreateGameObject("Third", bike->transform());
  third->AddComponent<RotateThirdWheel>()->otherTransform = front->transform();
  bike->accel = 1;
  Seconds(1);
  EXPECT_NEAR(Quaternion::Angle(third->transform()->rotation(), front->transform()->rotation()), 0,
              0.01f);
  // Without this check the comparison above would also pass if neither wheel had turned.
  EXPECT_GT(Quaternion::Angle(Quaternion::identity(), front->transform()->localRotation()), 1);
}

// The first switch of the flashing lights by how they start.
TEST_F(HelpersTest, TheFlashersTakeTurnsFromAnyStart) {
  struct Row {
    bool blueOn, redOn;  // at start
    bool blueAfter, redAfter;
  };
  // Blue's start decides the outcome: blue is inverted and red takes blue's old state. Both on
  // gives blue off and red on; both off gives blue on and red off. From then on exactly one is
  // lit.
  const Row rows[] = {
      {true, true, false, true},
      {false, false, true, false},
      {true, false, false, true},
      {false, true, true, false},
  };
  for (const Row& row : rows) {
    GameObject* o = engine.CreateGameObject("Police");
    o->SetActive(false);
    auto* blue = engine.CreateGameObject("Blue", o->transform())->AddComponent<Light>();
    auto* red = engine.CreateGameObject("Red", o->transform())->AddComponent<Light>();
    blue->setEnabled(row.blueOn);
    red->setEnabled(row.redOn);
    auto* flash = o->AddComponent<PlayRotation>();
    flash->blue = blue;
    flash->red = red;
    // speed is the time between switches in seconds, not a rate.
    flash->speed = 0.5f;
    o->SetActive(true);
    // 0.55 s passes the first switch at 0.5 s, and the next 0.5 s pass the second at 1.0 s, with
    // 0.05 s to spare each time.
    Seconds(0.55);
    EXPECT_EQ(blue->enabled(), row.blueAfter);
    EXPECT_EQ(red->enabled(), row.redAfter);
    Seconds(0.5);
    EXPECT_EQ(blue->enabled(), !row.blueAfter) << "and again every 0.5 s";
    o->SetActive(false);
  }
}

TEST_F(HelpersTest, MoveForwardGoesAlongItsOwnAxisEitherWay) {
  for (float speed : {4.0f, -4.0f}) {
    GameObject* o = engine.CreateGameObject("Boat");
    // A turn of 90 degrees points the object's own forward axis along world +x. One second at 4 or
    // -4 m/s must therefore show up in x, with z unchanged.
    o->transform()->setEulerAngles({0, 90, 0});
    o->AddComponent<MoveForward>()->moveSpeed = speed;
    Seconds(1);
    EXPECT_NEAR(o->transform()->position().x, speed, 0.01f);
    EXPECT_NEAR(o->transform()->position().z, 0, 0.01f);
    o->SetActive(false);
  }
}

TEST_F(HelpersTest, TheSwitchOffActsOnEveryEnable) {
  GameObject* target = engine.CreateGameObject("Barrier");
  GameObject* o = engine.CreateGameObject("Switch");
  o->SetActive(false);
  o->AddComponent<DeActivateCutomObject>()->Obj = target;
  o->SetActive(true);
  EXPECT_FALSE(target->activeSelf());
  // The target is switched on again by hand and must stay on while the switch is disabled; the
  // next enable turns it off once more.
  target->SetActive(true);
  o->SetActive(false);
  EXPECT_TRUE(target->activeSelf());
  o->SetActive(true);
  EXPECT_FALSE(target->activeSelf());
}

}  // namespace
}  // namespace cm::test

namespace cm::test {
namespace {

// The garage's choice, by index: the body shown and the handling taken.
TEST_F(HelpersTest, TheCarIsTheOneChosenInTheGarage) {
  struct Row {
    int32_t chosen;
    int32_t shown;  // model shown (the first for an index with no model)
    float topSpeed;
  };
  // Indices 7 and -1 lie outside the five models and fall back to entry 0 for the body and the
  // handling alike. Index 2 takes the third entry of each list, so its top speed is 34.
  const Row rows[] = {{0, 0, 30}, {2, 2, 34}, {4, 4, 40}, {7, 0, 30}, {-1, 0, 30}};
  // The selection is static and outlives the test, so it is put back at the end to leave other
  // tests unaffected.
  const int32_t saved = VehicleSelection::selectedVehicle;
  for (const Row& row : rows) {
    VehicleController* car = Car("Car");
    GameObject* o = car->gameObject();
    // Car returns an active object. It is switched off so that GarageCar first runs with its lists
    // filled and the selection made.
    o->SetActive(false);
    auto* garage = o->AddComponent<GarageCar>();
    for (int i = 0; i < 5; ++i)
      garage->carModels.push_back(
          engine.CreateGameObject("Model" + std::to_string(i), o->transform()));
    garage->topSpeeds = {30, 32, 34, 37, 40};
    garage->accelerations = {6.5f, 7, 7.5f, 8, 9};
    VehicleSelection::selectedVehicle = row.chosen;
    o->SetActive(true);
    EXPECT_EQ(garage->shownModel, row.shown) << row.chosen;
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(garage->carModels[size_t(i)]->activeSelf(), i == row.shown) << row.chosen;
    EXPECT_FLOAT_EQ(car->maxSpeed, row.topSpeed) << row.chosen;
    o->SetActive(false);
  }
  EXPECT_TRUE(Logged("no car model for the garage's vehicle 7"));
  VehicleSelection::selectedVehicle = saved;
}

// A body sliding at a prop on the road, clear of the ground: the prop goes
// off only for a body tagged "Player" that is fast enough, once, with the
// speed of the hit; a solid prop stops the body, a trigger lets it through.
TEST_F(HelpersTest, AFastEnoughPlayerVehicleSetsThePropOff) {
  struct Row {
    const char* what;
    const char* tag;
    bool trigger;
    float speed;
    bool once;
    int hits;  // after a run through and back
  };
  for (const Row& row : {
           Row{"the player's car into a solid prop", "Player", false, 10, true, 1},
           Row{"the player's car through a trigger", "Player", true, 10, true, 1},
           Row{"through and back, not once only", "Player", true, 10, false, 2},
           Row{"too slow", "Player", true, 2, true, 0},
           Row{"a traffic car", "traffic", true, 10, true, 0},
           Row{"untagged into a solid prop", "Untagged", false, 10, true, 0},
       }) {
    SCOPED_TRACE(row.what);
    GameObject* prop = engine.CreateGameObject("Barrel");
    // Prop and car share the height of 3 m and the car has no gravity, so it slides level into the
    // prop without touching the ground.
    prop->transform()->setPosition({0, 3, 10});
    prop->AddComponent<BoxCollider>()->isTrigger = row.trigger;
    auto* impact = prop->AddComponent<VehicleImpact>();
    impact->once = row.once;
    std::vector<float> speeds;
    // The listener holds a reference to speeds, which lives for one pass of the loop, so the prop
    // must be gone before the pass ends.
    impact->onImpact.AddListener([&speeds](float v) { speeds.push_back(v); });

    GameObject* car = engine.CreateGameObject("Car");
    car->setTag(row.tag);
    car->transform()->setPosition({0, 3, 0});
    auto* body = car->AddComponent<Rigidbody>();
    body->useGravity = false;
    car->AddComponent<BoxCollider>();
    body->setVelocity({0, 0, row.speed});
    // 20 m of travel at the row's speed: 2 s at 10 m/s, 10 s at 2 m/s. A free run ends near z =
    // 20, well past the prop at 10. The lower limit of 1 keeps the wait finite for slow rows.
    Seconds(20 / std::max(row.speed, 1.0f));
    if (row.trigger) {
      EXPECT_GT(car->transform()->position().z, 11) << "a trigger prop lets it through";
      // The way back crosses the trigger a second time, which separates the once rows, with one
      // hit, from the row that counts two.
      body->setVelocity({0, 0, -row.speed});
      Seconds(20 / std::max(row.speed, 1.0f));
    } else {
      EXPECT_LT(car->transform()->position().z, 10) << "a solid prop stops it";
    }
    ASSERT_EQ(int(speeds.size()), row.hits);
    for (float v : speeds) EXPECT_NEAR(v, row.speed, 0.5f);
    EXPECT_EQ(impact->struck, row.hits > 0);
    Destroy(prop);
    Destroy(car);
    // One frame lets the destruction take effect, so no prop or car is left in the path of the
    // next row.
    Frames(1);
  }
}

}  // namespace
}  // namespace cm::test
