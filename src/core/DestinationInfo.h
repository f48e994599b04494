#pragma once
// DestinationInfo: one step of a level. Configuration plus a fixed set of
// actions: when its destination object becomes active it publishes the
// objective text, door keys and cash display, and may switch the player or
// weapon, place enemies and reveal its minimap marker; when it is completed
// it may show a hint box, switch objects on and off, run the screen fade and
// pay a cash award shown in the cash box.
//
// Delayed steps (scheduled by name in game time) keep running after the
// destination object has been deactivated by the move to the next one.
#include <cstdint>
#include <string>
#include <vector>

#include "core/GameElements.h"
#include "core/PlayerController.h"

namespace cm {

class LevelView;

// An enemy a destination places and activates when it starts.
struct EnemiesToActivate {
  CM_RECORD(EnemiesToActivate)

  Ref<GameObject> Enemy;         // the enemy
  Ref<Transform> EnemyPosition;  // where it is placed and how it is turned

  static void Reflect(Reflector<EnemiesToActivate>& r) {
    r.CM_FIELD(Enemy).CM_FIELD(EnemyPosition);
  }
};

class DestinationInfo : public GameElements {
  CM_COMPONENT(DestinationInfo, GameElements)
 public:
  // --- scene data, in declared order ----------------------------------------
  std::vector<Ref<GameObject>> Activation;     // switched on by the destination
  std::vector<Ref<GameObject>> Deactivation;   // switched off by the destination
  bool isActivationDeactivationDelay = false;  // switch them delayTime after completion
  float delayTime = 0;                         // seconds; also the delay of the start-time switch
  bool isDisplayBox = false;                   // show the hint box on completion
  std::string MessageToDisplay;                // text of that hint box
  float HintBoxDisplayTime = 2;                // seconds the hint box stays visible
  bool isBoxDelay = false;        // show the hint box HintBoxDelayTime after completion
  float HintBoxDelayTime = 0;     // seconds
  bool isFadeOutEffect = false;   // run the full-screen fade on completion
  float FadeInOutTime = 2;        // seconds the fade object stays active
  bool isTempActivation = false;  // switch TempActivationObjects on at completion
  std::vector<Ref<GameObject>> TempActivationObjects;
  std::vector<Ref<GameObject>> TempDeActivationObjects;  // switched off at every completion
  float Cash = 0;                                        // cash award of this destination
  bool isDisplayCashBox = false;                         // show the award in the cash box
  float CashBoxDisplayTime = 2;                          // seconds the cash box stays visible
  bool isCashBoxDelay = false;      // show the cash box CashBoxDelayTime after completion
  float CashBoxDelayTime = 0;       // seconds
  bool mainDoorPermission = false;  // key of the main door while this destination is current
  bool roomDoor1Permission = false;
  bool roomDoor2Permission = false;
  bool roomDoor3Permission = false;
  bool isDestinationDoorOpen = false;  // opening the main door completes this destination
  bool isDestinationRoom1Open = false;
  bool isDestinationRoom2Open = false;
  bool isDestinationRoom3Open = false;
  std::string ObjText;  // objective shown while this destination is current
  bool isObjectsInStart =
      false;  // switch Activation/Deactivation at start (after delayTime), not at completion
  bool isCompletedSkip = false;  // run-time: the start-time switch has been done
  bool isSelectPlayer = false;   // switch the player when the destination starts
  SelectPlayer selectedPlayer = SelectPlayer::Empty;
  Ref<Transform> NewPlayerPosition;  // where the new player is placed and how it is turned
  SelectWeapon selectedWeapon =
      SelectWeapon::NoWeapon;   // on-foot weapon when selectedPlayer is FPS
  bool isEnemiesThere = false;  // place and activate Enemies when the destination starts
  std::vector<EnemiesToActivate> Enemies;

  // Start actions, each time the destination object is enabled.
  void OnEnable() override;

  // Completion actions; called just before the next destination replaces this one.
  void DestinationComplete();
  // Reveals the marker and places the enemies (the opening effect calls it
  // for the first destination).
  void CheckAvailablilty();
  // Hides the hint box.
  void hideTheObjectivePanelForcely();
  // No effect.
  void ChangePlayer();

  // Steps scheduled by name.
  void ForceSkip();           // the start-time switch, at most once
  void ActivateObject();      // switch on Activation
  void DeActivateObject();    // switch off Deactivation
  void DisplayBox();          // show the hint box, hide it HintBoxDisplayTime later
  void WaitForHintShow();     // hide the hint box
  void DisplayCashBox();      // show the cash box, hide it CashBoxDisplayTime later
  void WaitForCashBoxShow();  // hide the cash box
  void FadeInOutFalse();      // end of the fade

  // Start-action steps.
  void ActivateNextPointerMap();  // enable the minimap marker on this object
  void ActivateNewEnemies();      // place and activate Enemies
  void CheckPlayerActivation();   // switch to the slot of selectedPlayer
  void CheckWeaponActivation();   // choose selectedWeapon

  static void Reflect(Reflector<DestinationInfo>& r) {
    r.CM_FIELD(Activation)
        .CM_FIELD(Deactivation)
        .CM_FIELD(isActivationDeactivationDelay)
        .CM_FIELD(delayTime, "seconds")
        .CM_FIELD(isDisplayBox)
        .CM_FIELD(MessageToDisplay)
        .CM_FIELD(HintBoxDisplayTime, "seconds")
        .CM_FIELD(isBoxDelay)
        .CM_FIELD(HintBoxDelayTime, "seconds")
        .CM_FIELD(isFadeOutEffect)
        .CM_FIELD(FadeInOutTime, "seconds")
        .CM_FIELD(isTempActivation)
        .CM_FIELD(TempActivationObjects)
        .CM_FIELD(TempDeActivationObjects)
        .CM_FIELD(Cash)
        .CM_FIELD(isDisplayCashBox)
        .CM_FIELD(CashBoxDisplayTime, "seconds")
        .CM_FIELD(isCashBoxDelay)
        .CM_FIELD(CashBoxDelayTime, "seconds")
        .CM_FIELD(mainDoorPermission)
        .CM_FIELD(roomDoor1Permission)
        .CM_FIELD(roomDoor2Permission)
        .CM_FIELD(roomDoor3Permission)
        .CM_FIELD(isDestinationDoorOpen)
        .CM_FIELD(isDestinationRoom1Open)
        .CM_FIELD(isDestinationRoom2Open)
        .CM_FIELD(isDestinationRoom3Open)
        .CM_FIELD(ObjText)
        .CM_FIELD(isObjectsInStart)
        .CM_FIELD(isCompletedSkip)
        .CM_FIELD(isSelectPlayer)
        .CM_FIELD(selectedPlayer)
        .CM_FIELD(NewPlayerPosition)
        .CM_FIELD(selectedWeapon)
        .CM_FIELD(isEnemiesThere)
        .CM_FIELD(Enemies)
        .CM_METHOD(DestinationComplete)
        .CM_METHOD(CheckAvailablilty)
        .CM_METHOD(hideTheObjectivePanelForcely)
        .CM_METHOD(ChangePlayer)
        .CM_METHOD(ForceSkip)
        .CM_METHOD(ActivateObject)
        .CM_METHOD(DeActivateObject)
        .CM_METHOD(DisplayBox)
        .CM_METHOD(WaitForHintShow)
        .CM_METHOD(DisplayCashBox)
        .CM_METHOD(WaitForCashBoxShow)
        .CM_METHOD(FadeInOutFalse);
  }

 private:
  LevelView* currentLevel() const;
  void ShowCashDisplay();
};

}  // namespace cm
