// The garage: what it shows for a car (ownership, price, bars, cash),
// browsing with wrap-around, buying with the saved cash (and the flush
// after it), the cash grant, and leaving with the chosen car.
#include <memory>
#include <string>

#include "engine_test_support.h"
#include "frontend/SelectionTypes.h"
#include "frontend/VehicleSelection.h"
#include "platform/content.h"
#include "platform/scene_manager.h"
#include "platform/store.h"

namespace cm::test {
namespace {

// Drives the car selection screen on a bare engine with an in-memory store and empty named scenes.
// Tests seed the store first, then build the garage, whose start reads ownership, cash and the
// last bought car from it. After that they call the button handlers directly and check the
// widgets, the store keys and the active scene. The store outlasts a garage within a test, so
// building a second one stands for a later visit. A scene change is checked only after one more
// frame.
class GarageTest : public EngineTest {
 protected:
  // The three scenes hold no objects; they exist so that loading them by name succeeds and the
  // active scene name can be checked. selectedVehicle is static and would otherwise carry the
  // choice of an earlier test into this one.
  GarageTest() {
    RegisterFrontendSelectionTypes();
    RegisterUiTypes();
    store = SavedStore::OpenInMemory();
    engine.SetStore(store.get());
    content = Content::Empty();
    for (const char* name : {"LevelSelection", "Garage", "Loading"})
      content->AddSceneText(name, R"({"objects": []})");
    scenes = engine.AddModule(std::make_unique<SceneManager>(engine, *content));
    VehicleSelection::selectedVehicle = 0;
  }

  // A garage with five cars priced 0, 5000, 10000, 20000, 40000; it starts
  // on the next frame.
  void Build() {
    garage = engine.CreateGameObject("Garage")->AddComponent<VehicleSelection>();
    // The last price is the scale for the rating bars, so changing 40000 shifts the expected
    // values of the bars test.
    garage->carPrice = {0, 5000, 10000, 20000, 40000};
    garage->carModels = {"Runabout", "Coupe", "Roadster", "Muscle", "Hyper"};
    for (int i = 0; i < 5; ++i)
      garage->Cars.emplace_back(engine.CreateGameObject("Car" + std::to_string(i)));
    auto object = [this](const char* name) { return engine.CreateGameObject(name); };
    auto text = [this](const char* name) {
      return engine.CreateGameObject(name)->AddComponent<Text>();
    };
    auto bar = [this](const char* name) {
      return engine.CreateGameObject(name)->AddComponent<Image>();
    };
    garage->CarPriceBox = object("CarPriceBox");
    garage->BuyButton = object("BuyButton");
    garage->PlayButton = object("PlayButton");
    garage->LockedImage = object("LockedImage");
    garage->NotEnoughCash = object("NotEnoughCash");
    // Hidden beforehand, so that a visible panel in the tests can only come from a refused
    // purchase.
    garage->NotEnoughCash->SetActive(false);
    garage->btn = object("CashOffer");
    garage->CashText = text("Cash");
    garage->PriceText = text("Price");
    garage->ModelText = text("Model");
    garage->Speed = bar("Speed");
    garage->Acceleration = bar("Acceleration");
    garage->Braking = bar("Braking");
    garage->Suspension = bar("Suspension");
    // The component's start must come after the assignments above, since it already draws the
    // texts, bars and buttons through them.
    Frames(1);
  }

  // Which car model is switched on; -1 when none or several.
  int ShownCar() const {
    int shown = -1;
    for (int i = 0; i < 5; ++i) {
      if (!garage->Cars[i]->activeSelf()) continue;
      if (shown != -1) return -1;
      shown = i;
    }
    return shown;
  }
  // Together with ShowsLocked this checks four widgets as a set. The two are not opposites: a
  // half-updated screen, say Play and Buy both visible, fails both.
  bool ShowsOwned() const {
    return garage->PlayButton->activeSelf() && !garage->BuyButton->activeSelf() &&
           !garage->LockedImage->activeSelf() && !garage->CarPriceBox->activeSelf();
  }
  bool ShowsLocked() const {
    return !garage->PlayButton->activeSelf() && garage->BuyButton->activeSelf() &&
           garage->LockedImage->activeSelf() && garage->CarPriceBox->activeSelf();
  }
  void ExpectBars(float speed, float acceleration, float braking, float suspension) const {
    EXPECT_NEAR(garage->Speed->fillAmount(), speed, 1e-5f);
    EXPECT_NEAR(garage->Acceleration->fillAmount(), acceleration, 1e-5f);
    EXPECT_NEAR(garage->Braking->fillAmount(), braking, 1e-5f);
    EXPECT_NEAR(garage->Suspension->fillAmount(), suspension, 1e-5f);
  }

  std::unique_ptr<SavedStore> store;
  std::unique_ptr<Content> content;
  // Owned by the engine, which received the unique_ptr; this is only a view of it.
  SceneManager* scenes = nullptr;
  // Points at the garage of the latest Build; a second Build replaces the pointer but leaves the
  // earlier object in the engine.
  VehicleSelection* garage = nullptr;
};

TEST_F(GarageTest, FreshStoreOwnsTheFreeCarAndShowsIt) {
  Build();
  // Nothing was seeded, so the garage itself must have written the ownership key of the free car
  // during its start.
  EXPECT_EQ(store->GetInt("Car0"), 1);
  EXPECT_EQ(VehicleSelection::instance.get(), garage);
  EXPECT_EQ(ShownCar(), 0);
  EXPECT_TRUE(ShowsOwned());
  ExpectBars(0.24f, 0.16f, 0.1f, 0.14f);
  EXPECT_EQ(garage->CashText->text, "0");
  EXPECT_EQ(garage->PriceText->text, "0");
  EXPECT_EQ(garage->ModelText->text, "Runabout");
  EXPECT_TRUE(Logged("Car Is Unlocked"));
  EXPECT_TRUE(garage->btn->activeSelf());
}

TEST_F(GarageTest, BarsScaleWithThePriceOfTheLastCar) {
  // Ratings are the price divided by the last price, times 1.2, 0.8, 0.5 and 0.7. Car 1 has 5000 /
  // 40000 = 0.125, which gives 0.15, 0.1, 0.0625 and 0.0875. The free car would come out at zero
  // by this rule, so it has values of its own.
  struct Case {
    int car;
    float speed, acceleration, braking, suspension;
  } cases[] = {
      {0, 0.24f, 0.16f, 0.1f, 0.14f},  // the free car's fixed rating
      {1, 0.15f, 0.1f, 0.0625f, 0.0875f},
      {2, 0.3f, 0.2f, 0.125f, 0.175f},
      {4, 1.0f, 0.8f, 0.5f, 0.7f},  // speed 1.2 shows full
  };
  Build();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.car);
    garage->CurrentIndex(c.car);
    ExpectBars(c.speed, c.acceleration, c.braking, c.suspension);
  }
  // The logged ratio is that of car 2: 10000 / 40000.
  EXPECT_TRUE(Logged("Temp 0.25"));
}

TEST_F(GarageTest, BrowsingWrapsAtBothEnds) {
  Build();
  garage->left();
  EXPECT_EQ(garage->index, 4);
  EXPECT_EQ(ShownCar(), 4);
  EXPECT_TRUE(ShowsLocked());
  EXPECT_EQ(garage->PriceText->text, "40000");
  garage->right();
  EXPECT_EQ(garage->index, 0);
  EXPECT_EQ(ShownCar(), 0);
  garage->right();
  EXPECT_EQ(ShownCar(), 1);
}

TEST_F(GarageTest, BuyingWithExactCashSpendsItAllAndFlushes) {
  store->SetInt("Cash", 10000);
  Build();
  // The click takes no car number, so both the displayed car and index are put on 2 before it.
  garage->CurrentIndex(2);
  garage->index = 2;
  garage->BuyButtonClick();
  EXPECT_EQ(store->GetInt("Cash"), 0);
  EXPECT_EQ(store->GetInt("Car2"), 1);
  EXPECT_EQ(store->GetInt("LastUnlocked"), 2);
  EXPECT_TRUE(ShowsOwned());
  EXPECT_EQ(garage->CashText->text, "0");
  EXPECT_FALSE(garage->NotEnoughCash->activeSelf());
}

TEST_F(GarageTest, ShortOfCashOpensThePanelAndSavesNothing) {
  // One short of the 10000 that car 2 costs; with the exact-cash test this pins both sides of the
  // comparison.
  store->SetInt("Cash", 9999);
  Build();
  garage->BuytheCar(2);
  EXPECT_TRUE(Logged("Not Enough Money"));
  EXPECT_TRUE(garage->NotEnoughCash->activeSelf());
  EXPECT_EQ(store->GetInt("Cash"), 9999);
  EXPECT_FALSE(store->HasKey("Car2"));
  EXPECT_FALSE(store->HasKey("LastUnlocked"));
  garage->DeactivePanel(garage->NotEnoughCash.get());
  EXPECT_FALSE(garage->NotEnoughCash->activeSelf());
}

TEST_F(GarageTest, AnOwnedCarIsNotChargedAgain) {
  // Enough for the 20000 car, so the unchanged cash shows that ownership stopped the charge and
  // not a lack of money.
  store->SetInt("Cash", 50000);
  store->SetInt("Car3", 1);
  Build();
  garage->BuytheCar(3);
  EXPECT_EQ(store->GetInt("Cash"), 50000);
}

TEST_F(GarageTest, NextVisitOpensOnTheCarBoughtLast) {
  store->SetInt("Cash", 20000);
  Build();
  garage->BuytheCar(3);
  // Switches the first garage off before a second one is built on the same store. The new one has
  // only the saved keys to tell it to open on car 3.
  garage->gameObject()->SetActive(false);
  Build();
  EXPECT_EQ(garage->index, 3);
  EXPECT_EQ(ShownCar(), 3);
  EXPECT_TRUE(ShowsOwned());
}

TEST_F(GarageTest, OwningEveryCarHidesTheOfferOnTheNextStart) {
  // Cars 1 to 3 are seeded and the garage records car 0 itself, which leaves car 4 as the last one
  // to buy.
  for (int i = 1; i < 4; ++i) store->SetInt("Car" + std::to_string(i), 1);
  store->SetInt("Cash", 40000);
  Build();
  EXPECT_TRUE(garage->btn->activeSelf());
  garage->BuytheCar(4);
  Build();
  EXPECT_FALSE(garage->btn->activeSelf());
}

TEST_F(GarageTest, PlayHandsTheCarOverAndLoadsTheLoadingScene) {
  // Opens the garage on car 1, so that the value handed over differs from the 0 set by the
  // fixture.
  store->SetInt("LastUnlocked", 1);
  store->SetInt("Car1", 1);
  Build();
  garage->Play();
  EXPECT_EQ(VehicleSelection::selectedVehicle, 1);
  Frames(1);
  EXPECT_EQ(scenes->activeSceneName(), "Loading");
}

TEST_F(GarageTest, BackReturnsToLevelSelection) {
  Build();
  garage->Back();
  Frames(1);
  EXPECT_EQ(scenes->activeSceneName(), "LevelSelection");
}

TEST_F(GarageTest, CashGrantAddsToTheSavedCashAndRebuildsTheScene) {
  store->SetInt("Cash", 250);
  // Makes "Garage" the active scene before the objects are built, so they belong to it and are
  // destroyed when the grant loads it again. The grant adds 3000 to the saved 250.
  ASSERT_TRUE(scenes->LoadSceneNow("Garage"));
  Build();
  garage->SuccessfullyUnlocked();
  EXPECT_EQ(store->GetInt("Cash"), 3250);
  Frames(1);
  EXPECT_EQ(scenes->activeSceneName(), "Garage");
  EXPECT_FALSE(VehicleSelection::instance);  // the old garage went with its scene
}

// The cars turn about the vertical axis, whichever way the turntable faces:
// the scene's turntable faces along world z, and turning about that axis
// rolled the cars about the camera's view axis.
TEST_F(GarageTest, TurntableTurnsTheCarsAboutTheVerticalAxis) {
  Build();
  garage->carRotation = engine.CreateGameObject("Turntable")->transform();
  garage->RotationSpeed = 20;
  // Sixty frames at speed 20 turn the table 20 degrees, a third of a degree per frame; the thirty
  // frames further down add 10, from 90 to 100.
  Frames(60);
  Vector3 angles = garage->carRotation->eulerAngles();
  EXPECT_NEAR(angles.x, 0, 1e-3f);
  EXPECT_NEAR(angles.y, 20, 1e-2f);
  EXPECT_NEAR(angles.z, 0, 1e-3f);
  // The angle between the table's up and the world's up stays zero only while the turn is about
  // the vertical; a roll would tilt it.
  EXPECT_NEAR(Vector3::Angle(garage->carRotation->up(), Vector3::up()), 0, 1e-2f);

  garage->carRotation->setEulerAngles({0, 90, 0});  // facing along world x
  Frames(30);
  EXPECT_NEAR(garage->carRotation->eulerAngles().y, 100, 1e-2f);
  EXPECT_NEAR(Vector3::Angle(garage->carRotation->up(), Vector3::up()), 0, 1e-2f);
}

}  // namespace
}  // namespace cm::test
