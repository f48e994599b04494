#pragma once
// LoadingSplash: the splash scene's component; opens the main menu a fixed
// time after the scene starts.
#include "platform/engine.h"

namespace cm {

class LoadingSplash : public Component {
  CM_COMPONENT(LoadingSplash, Component)
 public:
  static constexpr float kSplashSeconds = 5;  // game time before the main menu opens

  static void Reflect(Reflector<LoadingSplash>& r) { r.CM_METHOD(StartMainMenu); }

  void Start() override { StartCoroutine(StartMainMenu()); }

  // Waits kSplashSeconds of game time, then loads "MainMenu".
  Routine StartMainMenu();
};

}  // namespace cm
