#pragma once
// MainMenu: the main-menu scene's component. It shows one panel at a time
// (0 main, 1 settings, 2 exit confirmation), answers every menu button
// through BtnEvents (each button passes its own name; the click sounds
// first), keeps the music and sound volumes and their mute switches, and
// records the steering choice that the motorbike package reads in the
// gameplay scene.
//
// The music plays on the audio source of the scene's main camera; `ad`
// plays the menu's effects. Until the player first moves a volume slider
// both play at 0.5; from then on the saved volume applies.
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace cm {

class MainMenu : public Component {
  CM_COMPONENT(MainMenu, Component)
 public:
  static constexpr float kFirstRunVolume = 0.5f;  // both volumes until a slider is moved

  // --- scene data ----------------------------------------------------------
  std::vector<Ref<GameObject>> panels;            // 0 main, 1 settings, 2 exit confirmation
  std::vector<Ref<GameObject>> steeringControls;  // 0 steering wheel, 1 buttons, 2 tilt
  Ref<AudioSource> ad;                            // plays the menu's sound effects
  const AudioClip* ac = nullptr;                  // the button click
  std::vector<const Sprite*> pressedSprites;      // pressed look, same order as steeringControls
  Ref<Slider> musics;                             // music volume 0..1
  Ref<Slider> sounds;                             // sound volume 0..1

  // Cross-promotion addresses of "Game1".."Game3"; none is set for this game.
  std::string game1Url;
  std::string game2Url;
  std::string game3Url;

  static void Reflect(Reflector<MainMenu>& r) {
    r.CM_FIELD(panels)
        .CM_FIELD(steeringControls)
        .CM_FIELD(ad)
        .CM_FIELD(ac)
        .CM_FIELD(pressedSprites)
        .CM_FIELD(musics, "0..1")
        .CM_FIELD(sounds, "0..1")
        .CM_FIELD(game1Url)
        .CM_FIELD(game2Url)
        .CM_FIELD(game3Url)
        .CM_METHOD(activatingPanels)
        .CM_METHOD(BtnEvents)
        .CM_METHOD(onMusicVolumeChange)
        .CM_METHOD(onSoundVolumeChange)
        .CM_METHOD(SoundVolumeSetting)
        .CM_METHOD(SteerControlsSet);
  }

  void Start() override;

  // Shows panel `val` and hides every other (all of them for a value
  // outside the list).
  void activatingPanels(int val);
  void BtnEvents(const std::string& name);
  void onMusicVolumeChange();
  void onSoundVolumeChange();
  // Applies the saved volumes that the player has set.
  void SoundVolumeSetting();
  // Saves the steering choice and highlights its button only.
  void SteerControlsSet(int val);

  // The main camera's audio source, which plays the music (null when none).
  static AudioSource* MusicSource();

 private:
  void ToggleMute(std::string_view key, AudioSource* source);
  void OpenAddress(const std::string& url);
};

}  // namespace cm
