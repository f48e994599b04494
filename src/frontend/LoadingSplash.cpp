/*
 * Waits out the splash time as a coroutine and looks up the scene manager only after the wait,
 * logging when there is none.
 */
#include "frontend/LoadingSplash.h"

#include "platform/log.h"
#include "platform/scene_manager.h"

namespace cm {

Routine LoadingSplash::StartMainMenu() {
  co_await WaitForSeconds(kSplashSeconds);
  if (SceneManager* scenes = SceneManager::Current()) {
    scenes->LoadScene("MainMenu");
  } else {
    log::Error("LoadingSplash: no scene manager to open MainMenu");
  }
}

}  // namespace cm
