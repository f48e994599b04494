#include "vehicles/SWTrafficSpawner.h"

#include "platform/log.h"

namespace cm {

void SWTrafficSpawner::Awake() {
  if (numberOfCars > 0 && trafficVehicles.empty()) {
    log::Errorf("SWTrafficSpawner '{}': no trafficVehicles to copy; no traffic",
                gameObject()->Path());
    return;
  }
  int spawned = 0;
  for (const Ref<WaypointPath>& pathRef : trafficPaths) {
    WaypointPath* path = pathRef.get();
    if (!path) {
      log::Errorf("SWTrafficSpawner '{}': a traffic path is missing; skipped",
                  gameObject()->Path());
      continue;
    }
    for (int32_t i = 0; i < numberOfCars; ++i) {
      int pick = Rand::Range(0, int(trafficVehicles.size()));
      if (randdd < path->count()) {
        randStartPoint = randdd;
        randdd += 3;
      } else {
        randStartPoint = randdd = Rand::Range(0, 30);
      }
      GameObject* original = trafficVehicles[size_t(pick)].get();
      if (!original) {
        log::Errorf("SWTrafficSpawner '{}': traffic template {} is missing", gameObject()->Path(),
                    pick);
        continue;
      }
      GameObject* car = Instantiate(original, transform());
      // Numbered in spawn order, so that the trace and scripts can tell the
      // cars apart ("Taxi 0", "Sedan 1", ...).
      car->setName(original->name() + " " + std::to_string(spawned++));
      // Copies of an inactive template start inactive: the mover is set up
      // first, then the car wakes with it.
      car->SetActive(false);
      auto* mover = car->AddComponent<WaypointMover>();
      mover->path = path;
      mover->moveOnStart = true;
      mover->closeLoop = true;
      mover->loopType = MoverLoopType::Loop;
      mover->speed = float(Rand::Range(4, 7));
      mover->startPoint = randStartPoint;
      car->SetActive(true);
    }
  }
}

}  // namespace cm
