#include "frontend/VehicleSelection.h"

#include "core/SavedKeys.h"
#include "frontend/SelectionTypes.h"
#include "platform/log.h"
#include "platform/numtext.h"
#include "platform/scene_manager.h"

namespace cm {

namespace {

// The ownership keys the garage knows: "Car0" to "Car4".
constexpr int kOwnershipKeys = 5;

// The free car's rating: its price of 0 would give empty bars.
constexpr float kFreeCarRating = 0.2f;

// How much of a car's rating each bar shows (above 1 the bar is full).
constexpr float kSpeedShare = 1.2f;
constexpr float kAccelerationShare = 0.8f;
constexpr float kBrakingShare = 0.5f;
constexpr float kSuspensionShare = 0.7f;

void SetActive(GameObject* object, bool on) {
  if (object) object->SetActive(on);
}

void SetFill(Image* bar, float amount) {
  if (bar) bar->setFillAmount(amount);
}

bool Owned(int car) { return selection::SavedInt(keys::CarKey(car)) == 1; }

}  // namespace

void VehicleSelection::Awake() { instance = Ref<VehicleSelection>(this); }

void VehicleSelection::Start() {
  selection::SaveInt(keys::CarKey(0), 1);
  index = selection::SavedInt(keys::LastUnlocked);
  AvailableCash = selection::SavedInt(keys::Cash);
  CurrentIndex(index);
  CheckAllCars();
}

void VehicleSelection::Update() {
  if (!carRotation) return;
  // About the world's vertical axis: the cars turn on the turntable. (The
  // turntable's forward direction as Euler angles would roll them about the
  // camera's view axis, as the scene's turntable faces along world z.)
  carRotation->Rotate(Vector3::up() * (Time::deltaTime() * float(RotationSpeed)), Space::World);
}

bool VehicleSelection::knownCar(int val, const char* what) const {
  if (val >= 0 && val < carCount() && val < int(carPrice.size())) return true;
  log::Errorf("VehicleSelection {}: no car {} ({} cars, {} prices)", what, val, carCount(),
              carPrice.size());
  return false;
}

void VehicleSelection::click() { selection::PlayClick(ac.get(), ad); }

void VehicleSelection::CurrentIndex(int val) {
  ActivateTheCar(val);
  CurrentCarPrice(val);
  CurrentCarLocking(val);
  currentCarProperties(val);
  CurrentTotalCash();
}

void VehicleSelection::ActivateTheCar(int val) {
  for (int i = 0; i < carCount(); ++i) SetActive(Cars[i].get(), i == val);
}

void VehicleSelection::CurrentCarPrice(int val) {
  if (!knownCar(val, "price")) return;
  if (PriceText) PriceText->text = ToText(carPrice[val]);
  if (ModelText) {
    ModelText->text = val < int(carModels.size()) ? carModels[val] : std::string();
  }
}

void VehicleSelection::CurrentCarLocking(int val) {
  bool owned = Owned(val);
  SetActive(CarPriceBox.get(), !owned);
  SetActive(BuyButton.get(), !owned);
  SetActive(LockedImage.get(), !owned);
  SetActive(PlayButton.get(), owned);
  log::Info(owned ? "Car Is Unlocked" : "Car Is Locked");
}

void VehicleSelection::currentCarProperties(int val) {
  if (!knownCar(val, "rating")) return;
  float x = kFreeCarRating;
  if (val != 0) {
    int32_t top = carPrice.back();
    if (top == 0) {
      log::Error("VehicleSelection: the last car's price is 0; the bars stay as they are");
      return;
    }
    x = float(carPrice[val]) / float(top);
  }
  log::Info("Temp " + ToText(x));
  SetFill(Speed.get(), x * kSpeedShare);
  SetFill(Acceleration.get(), x * kAccelerationShare);
  SetFill(Braking.get(), x * kBrakingShare);
  SetFill(Suspension.get(), x * kSuspensionShare);
}

void VehicleSelection::CurrentTotalCash() {
  AvailableCash = selection::SavedInt(keys::Cash);
  if (CashText) CashText->text = ToText(AvailableCash);
}

void VehicleSelection::CheckAllCars() {
  for (int i = 0; i < kOwnershipKeys; ++i)
    if (!Owned(i)) return;
  SetActive(btn.get(), false);
}

void VehicleSelection::right() {
  if (carCount() == 0) return;
  index = index + 1 >= carCount() ? 0 : index + 1;
  CurrentIndex(index);
  click();
}

void VehicleSelection::left() {
  if (carCount() == 0) return;
  index = index - 1 < 0 ? carCount() - 1 : index - 1;
  CurrentIndex(index);
  click();
}

void VehicleSelection::BuyButtonClick() {
  BuytheCar(index);
  click();
}

void VehicleSelection::BuytheCar(int val) {
  if (!knownCar(val, "purchase")) return;
  // The buy button is hidden for owned cars; a call reaching here anyway
  // must not charge for the car a second time.
  if (Owned(val)) {
    log::Infof("VehicleSelection: car {} is already owned; nothing is bought", val);
    return;
  }
  // The saved cash is what is spent, so it is also what is checked.
  AvailableCash = selection::SavedInt(keys::Cash);
  if (AvailableCash < carPrice[val]) {
    log::Info("Not Enough Money");
    SetActive(NotEnoughCash.get(), true);
    return;
  }
  selection::SaveInt(keys::Cash, AvailableCash - carPrice[val]);
  selection::SaveInt(keys::CarKey(val), 1);
  selection::SaveInt(keys::LastUnlocked, val);
  // A purchase is the one write the game flushes at once.
  selection::FlushStore();
  CurrentIndex(val);
}

void VehicleSelection::Play() {
  selectedVehicle = index;
  selection::LoadScene("Loading");
  click();
}

void VehicleSelection::Back() {
  click();
  selection::LoadScene("LevelSelection");
}

void VehicleSelection::DeactivePanel(GameObject* obj) {
  SetActive(obj, false);
  click();
}

void VehicleSelection::SuccessfullyUnlocked() {
  selection::SaveInt(keys::Cash, selection::SavedInt(keys::Cash) + kCashGrant);
  if (SceneManager* scenes = SceneManager::Current()) {
    scenes->LoadScene(scenes->activeSceneName());
  } else {
    log::Error("VehicleSelection: no scene manager; the garage is rebuilt in place");
    AvailableCash = selection::SavedInt(keys::Cash);
    CurrentIndex(index);
    CheckAllCars();
  }
}

void VehicleSelection::SoundVolumeSetting() { selection::ApplyMenuVolumes(ac.get()); }

}  // namespace cm
