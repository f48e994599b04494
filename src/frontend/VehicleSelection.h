#pragma once
// VehicleSelection: the vehicle garage. One car at a time turns on the
// turntable; the player browses left and right, sees the car's price, model
// name and four performance bars, buys locked cars with the saved cash and
// starts the game with an owned one. The chosen car travels to the gameplay
// scene in `selectedVehicle`; ownership ("Car" + index), the cash and the
// car bought last live in the saved store.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace cm {

class VehicleSelection : public Component {
  CM_COMPONENT(VehicleSelection, Component)
 public:
  // --- scene data
  Ref<Transform> carRotation;          // the turntable carrying the cars
  int32_t RotationSpeed = 0;           // degrees per second about the vertical axis
  std::vector<int32_t> carPrice;       // per car; the last (largest) scales the performance bars
  std::vector<std::string> carModels;  // model name per car
  std::vector<Ref<GameObject>> Cars;   // in browsing order; car 0 is free
  Ref<GameObject> CarPriceBox;         // shown for locked cars
  Ref<Text> CashText;
  Ref<Text> PriceText;
  Ref<Text> ModelText;
  Ref<GameObject> BuyButton;      // shown for locked cars
  Ref<GameObject> PlayButton;     // shown for owned cars
  Ref<GameObject> LockedImage;    // shown for locked cars
  Ref<GameObject> NotEnoughCash;  // "the cash does not suffice" panel
  Ref<Image> Acceleration;        // performance bars, fill 0..1
  Ref<Image> Speed;
  Ref<Image> Braking;
  Ref<Image> Suspension;
  Ref<AudioSource> ac;            // plays the click at the sound volume
  const AudioClip* ad = nullptr;  // the click
  Ref<GameObject> btn;            // hidden once every car is owned

  // --- run time
  int32_t index = 0;          // the car on show
  int32_t AvailableCash = 0;  // saved "Cash" as last read

  // --- shared across scenes
  static inline int32_t selectedVehicle = 0;     // garage vehicle index, 0 to 4
  static inline Ref<VehicleSelection> instance;  // the garage of the open garage scene

  // Cash the grant adds.
  static constexpr int32_t kCashGrant = 3000;

  void Awake() override;
  void Start() override;
  void Update() override;

  void right();
  void left();
  void BuyButtonClick();
  void Play();
  void Back();
  // Closes `obj` (the not-enough-cash panel).
  void DeactivePanel(GameObject* obj);
  // Adds the cash grant and rebuilds the garage from the saved store.
  void SuccessfullyUnlocked();
  // The garage requests no ads.
  void ShowRewardedVideo() {}
  void SoundVolumeSetting();

  // Display steps, in the order CurrentIndex runs them.
  void CurrentIndex(int val);
  void ActivateTheCar(int val);
  void CurrentCarPrice(int val);
  void CurrentCarLocking(int val);
  void currentCarProperties(int val);
  void CurrentTotalCash();
  void CheckAllCars();
  void BuytheCar(int val);

  static void Reflect(Reflector<VehicleSelection>& r) {
    r.CM_FIELD(carRotation)
        .CM_FIELD(RotationSpeed, "degrees per second")
        .CM_FIELD(carPrice)
        .CM_FIELD(carModels)
        .CM_FIELD(Cars)
        .CM_FIELD(CarPriceBox)
        .CM_FIELD(CashText)
        .CM_FIELD(PriceText)
        .CM_FIELD(ModelText)
        .CM_FIELD(BuyButton)
        .CM_FIELD(PlayButton)
        .CM_FIELD(LockedImage)
        .CM_FIELD(NotEnoughCash)
        .CM_FIELD(Acceleration)
        .CM_FIELD(Speed)
        .CM_FIELD(Braking)
        .CM_FIELD(Suspension)
        .CM_FIELD(ac)
        .CM_FIELD(ad)
        .CM_FIELD(btn)
        .property("index", [](const VehicleSelection& v) { return v.index; })
        .property("AvailableCash", [](const VehicleSelection& v) { return v.AvailableCash; })
        .CM_STATIC(selectedVehicle)
        .CM_METHOD(right)
        .CM_METHOD(left)
        .CM_METHOD(BuyButtonClick)
        .CM_METHOD(Play)
        .CM_METHOD(Back)
        .CM_METHOD(DeactivePanel)
        .CM_METHOD(SuccessfullyUnlocked)
        .CM_METHOD(ShowRewardedVideo)
        .CM_METHOD(SoundVolumeSetting)
        .CM_METHOD(CurrentIndex)
        .CM_METHOD(CheckAllCars)
        .CM_METHOD(BuytheCar);
  }

 private:
  int carCount() const { return int(Cars.size()); }
  // Whether `val` names a car with a price; logs the scene fault otherwise.
  bool knownCar(int val, const char* what) const;
  void click();
};

}  // namespace cm
