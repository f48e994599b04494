// The packages' followers and markers: the minimap follows its target after
// it moved, markers keep exactly one icon while they show and none once
// they are disabled, deactivated or removed, and the vehicle cameras follow
// their target only while enabled.
#include <memory>

#include "engine_test_support.h"
#include "packages/minimap/minimap.h"
#include "packages/onfoot/onfoot.h"
#include "packages/packages.h"
#include "packages/vehicle_cameras/vehicle_cameras.h"
#include "platform/store.h"

namespace cm::test {
namespace {

// Moves its object by `step` every Update, before any LateUpdate follower.
class MinimapTestMover : public Component {
  CM_COMPONENT(MinimapTestMover, Component)
 public:
  Vector3 step;
  void Update() override { transform()->setPosition(transform()->position() + step); }
  static void Reflect(Reflector<MinimapTestMover>& r) { r.CM_FIELD(step); }
};

// The icon parent is a child of the map's own object, so whatever deactivates or destroys the
// map's object takes the icons with it. Tests that hide or delete the map rely on this.
class MinimapTest : public EngineTest {
 protected:
  MinimapTest() {
    RegisterPackageTypes();
    Register<MinimapTestMover>();
    GameObject* mapObject = engine.CreateGameObject("MinimapCamera");
    map = mapObject->AddComponent<Minimap>();
    icons = engine.CreateGameObject("Icons", mapObject->transform())->transform();
    // With a parent of their own, icons can be counted from zero. The map's transform already has
    // one child, the icon parent itself.
    map->iconsParent = icons;
  }

  // A marked thing whose marker starts disabled, as destinations carry it.
  MinimapMarker* MakeMarker(const char* name, bool enabled = false) {
    // Built inactive so that the marker's first enable sees its data, as
    // with a loaded scene.
    GameObject* o = engine.CreateGameObject(name);
    o->SetActive(false);
    auto* marker = o->AddComponent<MinimapMarker>();
    marker->setEnabled(enabled);
    marker->color = Color{1, 0, 0, 1};
    marker->size = 2;
    // For a marker passed as enabled, this activation is its first enable, so the icon exists when
    // the function returns and callers may read iconObject without running a frame. A marker
    // passed as disabled stays without an icon until the test enables it.
    o->SetActive(true);
    return marker;
  }

  Minimap* map = nullptr;
  Transform* icons = nullptr;
};

TEST_F(MinimapTest, MapFollowsItsTargetInTheSameFrame) {
  GameObject* player = engine.CreateGameObject("Player");
  player->transform()->setPosition({10, 1, -4});
  player->AddComponent<MinimapTestMover>()->step = {1, 0, 0};
  map->target = player->transform();
  map->height = 50;
  // One frame runs the mover first, taking the player from x 10 to 11, and then the map, which
  // must read the new position: centre (11, 1, -4), and the map 50 above it at y 51. A map that
  // followed before the mover ran would still show x 10.
  Frames(1);
  EXPECT_EQ(map->centre, (Vector3{11, 1, -4}));
  EXPECT_EQ(map->transform()->position(), (Vector3{11, 51, -4}));
}

TEST_F(MinimapTest, MapWithoutTargetStaysPut) {
  map->transform()->setPosition({1, 2, 3});
  Frames(2);
  EXPECT_EQ(map->transform()->position(), (Vector3{1, 2, 3}));
}

TEST_F(MinimapTest, EnablingAMarkerCreatesOneIconUnderTheIconParent) {
  MinimapMarker* marker = MakeMarker("Destination 1");
  EXPECT_EQ(icons->childCount(), 0);
  marker->setEnabled(true);
  marker->setEnabled(true);  // a second enable of an enabled marker adds nothing
  ASSERT_EQ(icons->childCount(), 1);
  auto* icon = icons->GetChild(0)->gameObject()->GetComponent<MinimapIcon>();
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(marker->iconObject.get(), icon->gameObject());
  EXPECT_EQ(icon->marked.get(), marker->transform());
  EXPECT_EQ(icon->color, (Color{1, 0, 0, 1}));
  EXPECT_FLOAT_EQ(icon->size, 2);
  marker->transform()->setPosition({5, 0, 7});
  // No frame runs between the move and this check, so the icon has to read the marked transform
  // when asked and not a position stored when it was created.
  EXPECT_EQ(icon->markedPosition(), (Vector3{5, 0, 7}));
}

TEST_F(MinimapTest, EveryWayOfHidingAMarkerDeletesItsIcon) {
  struct Case {
    const char* what;
    void (*hide)(MinimapMarker*);
  };
  const Case cases[] = {
      {"disabled", [](MinimapMarker* m) { m->setEnabled(false); }},
      {"object deactivated", [](MinimapMarker* m) { m->gameObject()->SetActive(false); }},
      {"marker removed", [](MinimapMarker* m) { Destroy(m); }},
      {"marked object destroyed", [](MinimapMarker* m) { Destroy(m->gameObject()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MinimapMarker* marker = MakeMarker(c.what, /*enabled=*/true);
    Frames(1);
    // The reference is copied before hiding, because two of the cases destroy the marker and its
    // own iconObject can't be read after that. The copy turns false once the icon is destroyed.
    Ref<GameObject> icon = marker->iconObject;
    ASSERT_TRUE(icon);
    c.hide(marker);
    // The checks wait one frame, so an icon whose deletion completes within that frame passes too.
    Frames(1);
    EXPECT_FALSE(icon);
    // An empty icon parent is also what the next case starts from: markers of earlier cases that
    // still exist are hidden and hold no icon.
    EXPECT_EQ(icons->childCount(), 0);
  }
}

TEST_F(MinimapTest, AReshownMarkerGetsAFreshIcon) {
  MinimapMarker* marker = MakeMarker("Enemy", /*enabled=*/true);
  Ref<GameObject> first = marker->iconObject;
  marker->gameObject()->SetActive(false);
  // Hiding and showing follow each other without a frame between them, so the new icon is
  // requested while the old one may still be waiting for deletion. After the frame the marker must
  // refer to the new one, and the parent must hold just that one.
  marker->gameObject()->SetActive(true);
  Frames(1);
  EXPECT_FALSE(first);
  ASSERT_TRUE(marker->iconObject);
  EXPECT_EQ(icons->childCount(), 1);
}

TEST_F(MinimapTest, IconsDeletedByTheGameLeaveTheMarkerConsistent) {
  // A task's end empties the icon parent itself.
  MinimapMarker* marker = MakeMarker("Task marker", /*enabled=*/true);
  // The icons are destroyed behind the marker's back, so its reference must clear without the
  // marker doing anything.
  for (Transform* child : icons->children()) Destroy(child->gameObject());
  Frames(1);
  EXPECT_FALSE(marker->iconObject);
  // Disabling now finds no icon left to delete. That must pass without a log line, and the
  // following enable must create a new icon.
  marker->setEnabled(false);
  marker->setEnabled(true);
  EXPECT_EQ(icons->childCount(), 1);
  EXPECT_TRUE(logLines.empty());
}

TEST_F(MinimapTest, TheMapIsFoundWhileItsDisplayIsHidden) {
  // This also deactivates the icon parent below the map. The marker's search must therefore
  // include inactive maps, and the icon is created under an inactive parent.
  map->gameObject()->SetActive(false);
  MinimapMarker* marker = MakeMarker("Destination 0", /*enabled=*/true);
  EXPECT_TRUE(marker->iconObject);
  EXPECT_EQ(icons->childCount(), 1);
}

TEST_F(MinimapTest, WithoutAnIconParentIconsGoUnderTheMapItself) {
  map->iconsParent = nullptr;
  MinimapMarker* marker = MakeMarker("Destination 0", /*enabled=*/true);
  ASSERT_TRUE(marker->iconObject);
  EXPECT_EQ(marker->iconObject->transform()->parent(), map->transform());
}

TEST_F(MinimapTest, AMarkerNamesItselfWhenThereIsNoMap) {
  Destroy(map->gameObject());
  // The frame lets the map's destruction finish before the marker looks for one.
  Frames(1);
  MinimapMarker* marker = MakeMarker("Lonely", /*enabled=*/true);
  EXPECT_FALSE(marker->iconObject);
  EXPECT_TRUE(Logged("MinimapMarker 'Lonely': no minimap"));
}

TEST_F(MinimapTest, AnExplicitMapWinsOverTheFirstOne) {
  GameObject* other = engine.CreateGameObject("BigMap");
  auto* bigMap = other->AddComponent<Minimap>();
  MinimapMarker* marker = MakeMarker("Destination 0");
  // The marker is made disabled so that its map can be set before the first enable, when the icon
  // is created. Without this line the fixture's map, created earlier, would be chosen.
  marker->map = bigMap;
  marker->setEnabled(true);
  ASSERT_TRUE(marker->iconObject);
  EXPECT_EQ(marker->iconObject->transform()->parent(), other->transform());
}

// --- vehicle cameras ----------------------------------------------------------------

class VehicleCameraTest : public MinimapTest {
 protected:
  // Both cameras sit on the same object and would write the same transform, so most tests switch
  // one off. The vehicle faces +x, which makes "behind" the -x direction.
  VehicleCameraTest() {
    mainCam = engine.CreateGameObject("MainCam");
    bikeCamera = mainCam->AddComponent<BikeCamera>();
    carCamera = mainCam->AddComponent<VehicleCameraController>();
    vehicle = engine.CreateGameObject("Vehicle");
    vehicle->transform()->setPosition({0, 0, 10});
    vehicle->transform()->setRotation(Quaternion::Euler(0, 90, 0));  // facing +x
  }
  GameObject* mainCam = nullptr;
  BikeCamera* bikeCamera = nullptr;
  VehicleCameraController* carCamera = nullptr;
  GameObject* vehicle = nullptr;
};

// Vectors equal within float noise.
void ExpectNear(const Vector3& a, const Vector3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(VehicleCameraTest, BikeCameraSitsBehindAndAboveTheBikeLookingAtIt) {
  carCamera->setEnabled(false);
  bikeCamera->target = vehicle->transform();
  bikeCamera->followSpeed = 0;  // snap
  bikeCamera->distance = 6;
  bikeCamera->height = 2;
  Frames(1);
  // From the vehicle at (0, 0, 10), 6 back along -x and 2 up gives (-6, 2, 10). The camera then
  // looks along (6, -2, 0), about (0.949, -0.316, 0) once normalized.
  ExpectNear(mainCam->transform()->position(), {-6, 2, 10});
  Vector3 toBike =
      (vehicle->transform()->position() - mainCam->transform()->position()).normalized();
  ExpectNear(mainCam->transform()->forward(), toBike);
}

TEST_F(VehicleCameraTest, BikeCameraClosesItsShareOfTheGapPerFrame) {
  carCamera->setEnabled(false);
  bikeCamera->target = vehicle->transform();
  bikeCamera->followSpeed = 6;  // 6 per second at 60 Hz: a tenth of the gap per frame
  Frames(1);
  Vector3 wanted{-bikeCamera->distance, bikeCamera->height, 10};
  // The camera starts at the origin, so the gap is the whole wanted vector and a tenth of it is
  // the expected position, for example z 10 * 0.1 = 1.
  ExpectNear(mainCam->transform()->position(), wanted * 0.1f);
}

TEST_F(VehicleCameraTest, OnlyTheEnabledCameraMovesTheMainCamera) {
  GameObject* viewpoint = engine.CreateGameObject("Viewpoint", vehicle->transform());
  // The offset is in the vehicle's space: 8 behind and 3 above a vehicle facing +x is (-8, 3, 10)
  // in the world. The viewpoint has no rotation of its own, so the camera must end with the
  // vehicle's rotation.
  viewpoint->transform()->setLocalPosition({0, 3, -8});
  carCamera->target = viewpoint->transform();
  carCamera->positionSpeed = 0;
  carCamera->rotationSpeed = 0;
  bikeCamera->target = vehicle->transform();
  bikeCamera->followSpeed = 0;

  bikeCamera->setEnabled(false);
  Frames(1);
  ExpectNear(mainCam->transform()->position(), viewpoint->transform()->position());
  EXPECT_TRUE(Quaternion::Angle(mainCam->transform()->rotation(),
                                vehicle->transform()->rotation()) < 0.01f);

  carCamera->setEnabled(false);
  // With both cameras disabled nothing may write the transform, so the position is compared
  // exactly.
  mainCam->transform()->setPosition({100, 100, 100});
  Frames(2);
  EXPECT_EQ(mainCam->transform()->position(), (Vector3{100, 100, 100}));
}

TEST_F(VehicleCameraTest, PausedCamerasStandStill) {
  bikeCamera->setEnabled(false);
  carCamera->target = vehicle->transform();
  // Frames still run at time scale 0. The target is 10 units from the camera, so a step towards it
  // would show as a move away from the origin.
  engine.SetTimeScale(0);
  Frames(3);
  EXPECT_EQ(mainCam->transform()->position(), Vector3{});
}

TEST_F(VehicleCameraTest, BikeCameraReadsTheSteeringModeEveryFrame) {
  auto store = SavedStore::OpenInMemory();
  engine.SetStore(store.get());
  carCamera->setEnabled(false);
  store->SetInt("Steer", 2);
  Frames(1);
  EXPECT_EQ(bikeCamera->steerMode, 2);
  EXPECT_EQ(bikeCamera->cameraMode, 0);  // "currentMode" is never written
  // The second value shows that the mode is read again and not kept from the first frame. The
  // camera has no target here, so the reading must not depend on one.
  store->SetInt("Steer", 1);
  Frames(1);
  EXPECT_EQ(bikeCamera->steerMode, 1);
  // The store is local to this test while the engine belongs to the fixture and outlives it, so
  // the engine must let go of the store before it is destroyed.
  engine.SetStore(nullptr);
}

}  // namespace
}  // namespace cm::test
