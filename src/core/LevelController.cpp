#include "core/LevelController.h"

#include <vector>

#include "core/DestinationInfo.h"
#include "core/Game.h"
#include "core/GeneralController.h"
#include "core/LevelView.h"
#include "platform/log.h"

namespace cm {

namespace {

// Sets child i of `parent` active exactly when i == `index`. Works on a copy
// of the child list: enabling a child runs its set-up, which may reparent.
void ActivateOnlyChild(Transform& parent, int index) {
  std::vector<Ref<Transform>> children(parent.children().begin(), parent.children().end());
  for (int i = 0; i < int(children.size()); ++i) {
    if (Transform* child = children[size_t(i)].get()) child->gameObject()->SetActive(i == index);
  }
}

}  // namespace

LevelView* LevelController::currentLevel() const {
  Game* g = game();
  if (!g) {
    log::Errorf("LevelController on '{}': no Game in the scene", name());
    return nullptr;
  }
  return g->model->level->CurrentLevelInfo.get();
}

void LevelController::Start() {
  ActivateTheSelectedLevel();
  NextPointerActivation();
}

void LevelController::ActivateTheSelectedLevel() {
  Game* g = game();
  if (!g) {
    log::Errorf("LevelController on '{}': no Game in the scene", name());
    return;
  }
  int selected = g->model->general->selected_level;
  Transform& levels = *g->view->level->transform();
  if (selected < 0 || selected >= levels.childCount()) {
    log::Errorf(
        "LevelController: level index {} is not in this gameplay scene: '{}' holds levels 0 to "
        "{}; a level tile the level selection offers needs its level here "
        "(`citymissions validate` reports such a tile)",
        selected, levels.gameObject()->Path(), levels.childCount() - 1);
  }
  ActivateOnlyChild(levels, selected);
}

void LevelController::NextPointerActivation() {
  LevelView* level = currentLevel();
  if (!level) {
    log::Error("LevelController: no level is registered as CurrentLevelInfo");
    return;
  }
  ActivateOnlyChild(*level->Destinations, level->currentDestination);
}

void LevelController::ActivateNextDestinationPoint() {
  LevelView* level = currentLevel();
  if (!level) {
    log::Error("LevelController: no level is registered as CurrentLevelInfo");
    return;
  }
  // After the last destination (an enemy dying during the closing effect,
  // say) there is nothing left to complete.
  if (level->currentDestination >= level->totalDestination) return;

  Transform& destinations = *level->Destinations;
  if (level->currentDestination < destinations.childCount()) {
    GameObject* current = destinations.GetChild(level->currentDestination)->gameObject();
    if (auto* info = current->GetComponent<DestinationInfo>()) {
      info->DestinationComplete();
    } else {
      log::Warnf("LevelController: destination '{}' has no DestinationInfo", current->Path());
    }
  }
  level->currentDestination += 1;
  if (level->currentDestination == level->totalDestination) {
    // The won level keeps its last destination active.
    game()->controller->general->LevelComplete();
    return;
  }
  NextPointerActivation();
}

void LevelController::SetTheActiveLevelStartingPosition() {}

}  // namespace cm
