#pragma once
namespace cm {
// Registers the audio folder's types (the sound manager, its source record,
// the gameplay sound model and controller). Safe to call more than once.
void RegisterAudioGameTypes();
}  // namespace cm
