/*
 * Shared plumbing for the selection screens: saved values, menu sound, scene loads and calls into
 * components known only by name. Reads and writes all go through Store(), which looks the store up
 * afresh and lets callers fall back to defaults when there is none. Scene loads and named calls
 * likewise log and return when their target is absent, so a screen can run on its own.
 */
#include "frontend/SelectionTypes.h"

#include <exception>
#include <string>

#include "core/SavedKeys.h"
#include "frontend/LevelSelection.h"
#include "frontend/RectInsets.h"
#include "frontend/SelectionSceneEvents.h"
#include "frontend/Testing.h"
#include "frontend/VehicleSelection.h"
#include "platform/log.h"
#include "platform/rendering.h"
#include "platform/scene_manager.h"
#include "platform/store.h"

namespace cm {

void RegisterFrontendSelectionTypes() {
  Register<SelectionSceneEvents>();
  Register<RectInsets>();
  Register<LevelSelection>();
  Register<VehicleSelection>();
  Register<Testing>();
}

namespace selection {
namespace {

// Volume the menus use until the player has moved a slider once.
constexpr float kUnchosenVolume = 0.5f;

// Looked up on each call, so a store set later is picked up by the next read or write.
SavedStore* Store() {
  Engine* engine = Engine::Current();
  SavedStore* store = engine ? engine->store() : nullptr;
  if (!store) {
    // Static, so the error appears once per run and not on every read of a screen.
    static bool told = false;
    if (!told) {
      told = true;
      log::Error(
          "selection screens: no saved store is set; progress reads as fresh and is not saved");
    }
  }
  return store;
}

}  // namespace

int SavedInt(std::string_view key) {
  SavedStore* store = Store();
  return store ? store->GetInt(key) : 0;
}

float SavedFloat(std::string_view key) {
  SavedStore* store = Store();
  return store ? store->GetFloat(key) : 0.0f;
}

void SaveInt(std::string_view key, int value) {
  if (SavedStore* store = Store()) store->SetInt(key, value);
}

void FlushStore() {
  if (SavedStore* store = Store()) store->Save();
}

float MenuVolume(std::string_view startKey, std::string_view volumeKey) {
  // Testing the start key tells a saved volume of 0 from one never chosen: start 1 and volume 0
  // gives silence, while an absent start key reads 0 and gives 0.5.
  return SavedInt(startKey) == 1 ? SavedFloat(volumeKey) : kUnchosenVolume;
}

// Music and click are set independently, so a missing source on one side does not stop the other.
void ApplyMenuVolumes(AudioSource* clickSource) {
  Camera* camera = Camera::main();
  AudioSource* music = camera ? camera->GetComponent<AudioSource>() : nullptr;
  if (music) music->setVolume(MenuVolume(keys::StartMusicVolume, keys::MusicVolume));
  if (clickSource) clickSource->setVolume(MenuVolume(keys::StartSoundVolume, keys::SoundVolume));
}

void PlayClick(AudioSource* source, const AudioClip* clip) {
  if (source && clip) source->PlayOneShot(clip);
}

void LoadScene(std::string_view name) {
  if (SceneManager* scenes = SceneManager::Current()) {
    scenes->LoadScene(name);
  } else {
    log::Errorf("no scene manager: the load of scene '{}' is dropped", name);
  }
}

void LoadScene(int buildIndex) {
  if (SceneManager* scenes = SceneManager::Current()) {
    scenes->LoadScene(buildIndex);
  } else {
    log::Errorf("no scene manager: the load of scene number {} is dropped", buildIndex);
  }
}

void CallByName(std::string_view typeName, std::string_view method, const int* intArg) {
  std::string call = std::string(typeName) + "." + std::string(method) +
                     (intArg ? "(" + std::to_string(*intArg) + ")" : "()");
  const TypeInfo* type = TypeRegistry::Global().Find(typeName);
  Engine* engine = Engine::Current();
  // The chain stops at the first null, and the log below relies on that order to name which link
  // was missing.
  Component* target = type && engine ? engine->FindObjectOfType(*type) : nullptr;
  const MethodInfo* info = target ? target->GetType().FindMethod(method) : nullptr;
  if (!info || !info->call) {
    log::Infof("call skipped: {} ({})", call,
               !type     ? "no such type"
               : !target ? "none in the scene"
                         : "no such operation");
    return;
  }
  MethodArg arg;
  // The kind comes from the method's own registration, not from what the caller passed.
  arg.kind = info->arg;
  // The int is stored in all three forms so that it suits an int, float or bool parameter: 3
  // becomes 3, 3.0 and true. Without it the argument keeps its defaults.
  if (intArg) {
    arg.intValue = *intArg;
    arg.floatValue = float(*intArg);
    arg.boolValue = *intArg != 0;
  }
  try {
    info->call(target, arg);
  } catch (const std::exception& e) {
    // A failing call into another screen's component never stops this one.
    log::Errorf("call {} failed: {}", call, e.what());
  }
}

}  // namespace selection
}  // namespace cm
