#pragma once
// Shared data of the in-game screens and the level's running state.
// Fields marked "not used" are kept because scenes set them.
#include <string>
#include <vector>

#include "core/GameElements.h"
#include "core/Timer.h"
#include "packages/minimap/minimap.h"
#include "platform/animation.h"
#include "platform/assets.h"
#include "platform/audio.h"
#include "platform/ui.h"

namespace cm {

class GeneralModel : public GameElements {
  CM_COMPONENT(GeneralModel, GameElements)
 public:
  Ref<Text> objText;                    // objective text of the objective panel
  std::vector<Ref<GameObject>> panels;  // in-game panels by index, one visible at a time
  Ref<GameObject> RateUsDialogue;
  std::vector<std::string> objectives;            // objective text per level index
  std::vector<Ref<GameObject>> steeringControls;  // not used
  std::vector<const Sprite*> pressedSprites;      // not used
  Ref<Timer> timer;
  std::vector<Ref<GameObject>> GamePlaySteers;  // not used
  int32_t camera_no = 0;                        // count of camera-angle changes
  int32_t selected_player = 0;                  // active slot in PlayerController.players
  int32_t selected_level = 0;                   // level being played, from 0
  int32_t steerSaved = 0;                       // not used
  bool isGameOver = false;
  bool isLevelComplete = false;
  Ref<Text> TotalCashComplete;
  Ref<Text> EarnedCashComplete;
  Ref<Text> TotalCashFailed;
  Ref<Text> EarnedCashFailed;
  Ref<Text> TotalCashTimeUp;              // not used
  Ref<Text> EarnedCashTimeUp;             // not used
  bool isCalculateAwardOnFailed = false;  // earned cash is paid out on failure too
  Ref<Text> GamePlayCash;                 // cash earned in this level
  Ref<Text> GamePlayTotalCash;            // saved cash total
  Ref<Button> OpenButton;                 // the open-door button
  Ref<Animator> DoorAnim;                 // animator of the door within reach
  Ref<GameObject> skipButton;
  Ref<GameObject> MyPlayer;  // not used
  Ref<GameObject> pickbtn;
  Ref<GameObject> threat;           // not used
  Ref<Transform> EnemyPosition;     // not used
  Ref<GameObject> Enemy;            // the main enemy each level places
  Ref<GameObject> EnemyDog;         // the dog enemy each level places
  bool forceLevelComplete = false;  // the end-of-level work has been done
  Ref<GameObject> RewardVideoPanel;
  Ref<GameObject> mainCameraFlash;  // not used
  Ref<Text> ScreenObjText;          // on-screen objective of the current destination
  Ref<GameObject> PickableItem;     // the pickable item within reach
  Ref<GameObject> EnemyCameraObj;   // not used
  int32_t currentCamera = 0;        // not used
  Ref<GameObject> MyDirectionalLight;
  Ref<GameObject> btnFire;  // not used
  Ref<Minimap> minimap;     // its follow target is the active player
  Ref<GameObject> MiniMapObject;
  bool isFPSDeath = false;  // the on-foot player has died
  Ref<GameObject> FPSDeathEffect;
  Ref<GameObject> CarReferenceForAudio;
  Ref<AudioSource> HeliCopterSound;
  Ref<AudioSource> policeSiren;

  static void Reflect(Reflector<GeneralModel>& r) {
    r.CM_FIELD(objText)
        .CM_FIELD(panels)
        .CM_FIELD(RateUsDialogue)
        .CM_FIELD(objectives)
        .CM_FIELD(steeringControls)
        .CM_FIELD(pressedSprites)
        .CM_FIELD(timer)
        .CM_FIELD(GamePlaySteers)
        .CM_FIELD(camera_no)
        .CM_FIELD(selected_player)
        .CM_FIELD(selected_level)
        .CM_FIELD(steerSaved)
        .CM_FIELD(isGameOver)
        .CM_FIELD(isLevelComplete)
        .CM_FIELD(TotalCashComplete)
        .CM_FIELD(EarnedCashComplete)
        .CM_FIELD(TotalCashFailed)
        .CM_FIELD(EarnedCashFailed)
        .CM_FIELD(TotalCashTimeUp)
        .CM_FIELD(EarnedCashTimeUp)
        .CM_FIELD(isCalculateAwardOnFailed)
        .CM_FIELD(GamePlayCash)
        .CM_FIELD(GamePlayTotalCash)
        .CM_FIELD(OpenButton)
        .CM_FIELD(DoorAnim)
        .CM_FIELD(skipButton)
        .CM_FIELD(MyPlayer)
        .CM_FIELD(pickbtn)
        .CM_FIELD(threat)
        .CM_FIELD(EnemyPosition)
        .CM_FIELD(Enemy)
        .CM_FIELD(EnemyDog)
        .CM_FIELD(forceLevelComplete)
        .CM_FIELD(RewardVideoPanel)
        .CM_FIELD(mainCameraFlash)
        .CM_FIELD(ScreenObjText)
        .CM_FIELD(PickableItem)
        .CM_FIELD(EnemyCameraObj)
        .CM_FIELD(currentCamera)
        .CM_FIELD(MyDirectionalLight)
        .CM_FIELD(btnFire)
        .CM_FIELD(minimap)
        .CM_FIELD(MiniMapObject)
        .CM_FIELD(isFPSDeath)
        .CM_FIELD(FPSDeathEffect)
        .CM_FIELD(CarReferenceForAudio)
        .CM_FIELD(HeliCopterSound)
        .CM_FIELD(policeSiren);
  }
};

}  // namespace cm
