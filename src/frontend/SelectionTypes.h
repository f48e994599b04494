#pragma once
// The level-selection screen, the garage and the ad test panel: their type
// registration, and the few steps these screens share (saved-store reads
// that tolerate a missing store, the menu volumes, the click, calls by name
// into components of other screens).
#include <string_view>

#include "platform/audio.h"
#include "platform/engine.h"

namespace cm {

// Registers LevelSelection, VehicleSelection, Testing and their helpers.
void RegisterFrontendSelectionTypes();

namespace selection {

// Saved integer, 0 when absent. Without a store every read is the default,
// as on a fresh installation (one error line per run says so).
int SavedInt(std::string_view key);
float SavedFloat(std::string_view key);
// Writes are dropped without a store (the same error line).
void SaveInt(std::string_view key, int value);
// Folds pending writes into the store file (after a purchase).
void FlushStore();

// The menus' volume: the saved one once the player has moved its slider
// (`startKey` is 1), else 0.5.
float MenuVolume(std::string_view startKey, std::string_view volumeKey);
// Music on the main camera's audio source and the click source's volume,
// from the saved settings. A scene without a camera source keeps its music.
void ApplyMenuVolumes(AudioSource* clickSource);
// One click on `source`; a missing source or clip is scene data and skipped.
void PlayClick(AudioSource* source, const AudioClip* clip);

// Loads a scene by name or build index through the scene manager; without
// one the request is logged and dropped.
void LoadScene(std::string_view name);
void LoadScene(int buildIndex);

// Calls `method` on the first live component registered as `typeName`,
// with an int argument when the method takes one. A missing type,
// component or method is logged naming the call and skipped: the other
// screens' components may not be part of every build.
void CallByName(std::string_view typeName, std::string_view method, const int* intArg = nullptr);

}  // namespace selection
}  // namespace cm
