#pragma once
// StartingEffectSmall: a two-camera level intro with typed objective texts.
//   enable:            light per isLightOff, type obj1 (objective_speed1),
//                      ChangeCamera after camTime
//   ChangeCamera:      type obj2 (objective_speed2), cam1 off, cam2 on
//   disable:           text object hidden
// `isForceStopped` turns the whole intro off.
#include <string>

#include "core/GameElements.h"

namespace cm {

class StartingEffectSmall : public GameElements {
  CM_COMPONENT(StartingEffectSmall, GameElements)
 public:
  // --- fields, in declared order ---------------------------------------------
  Ref<GameObject> cam1;         // first intro camera
  Ref<GameObject> cam2;         // second intro camera
  Ref<GameObject> TextShow;     // text object carrying a UITextTypeWriter
  std::string obj1;             // text typed with the first camera
  std::string obj2;             // text typed with the second camera
  float camTime = 0;            // seconds: when the second camera and text take over
  float objective_speed1 = 0;   // typing slowness factor of obj1 (UITextTypeWriter.slow)
  float objective_speed2 = 0;   // typing slowness factor of obj2
  bool isLightOff = false;      // switch the main directional light off during the intro
  bool isForceStopped = false;  // the intro does nothing

  void OnEnable() override;
  void OnDisable() override;

  // Second camera and text; scheduled by name.
  void ChangeCamera();

  static void Reflect(Reflector<StartingEffectSmall>& r) {
    r.CM_FIELD(cam1)
        .CM_FIELD(cam2)
        .CM_FIELD(TextShow)
        .CM_FIELD(obj1)
        .CM_FIELD(obj2)
        .CM_FIELD(camTime, "seconds")
        .CM_FIELD(objective_speed1)
        .CM_FIELD(objective_speed2)
        .CM_FIELD(isLightOff)
        .CM_FIELD(isForceStopped)
        .CM_METHOD(ChangeCamera);
  }

 private:
  // Gives the typewriter on TextShow `text` and `slowness`, then shows it.
  void TypeText(const std::string& text, float slowness);
};

}  // namespace cm
