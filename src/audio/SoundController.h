#pragma once
// SoundController: the gameplay scene's music per screen and its effect
// sources. It works on the sources and clips of the scene's SoundModel, the
// helicopter and siren sources and the player's car of the GeneralModel, and
// the two volume sliders of the UIModel, all reached through `game`.
//
//   screen            playing           spare sources   car, heli, siren
//   ObjectiveMenu  -> PanelsSource      muted           off
//   PauseMenu      -> PanelsSource      muted           off
//   GamePlay       -> CameraSource      audible         on
//   LevelComplete  -> LevelsSource      muted           off
//   LevelFail      -> LevelsSource      muted           off
//
// Each screen operation leaves exactly one of CameraSource, PanelsSource and
// LevelsSource playing.
//
// Volumes: until the player has moved a slider ("StartSoundVolume" /
// "StartMusicVolume" not 1) the scene plays at 0.5 whatever "SoundVolume" /
// "MusicVolume" hold.
#include <string_view>

#include "core/GameElements.h"

namespace cm {

class AudioSource;
class GeneralModel;
class Model;
class SavedStore;
class SoundModel;
class UIModel;
struct AudioClip;

class SoundController : public GameElements {
  CM_COMPONENT(SoundController, GameElements)
 public:
  static void Reflect(Reflector<SoundController>& r) {
    r.CM_METHOD(ObjectiveMenu)
        .CM_METHOD(PauseMenu)
        .CM_METHOD(GamePlay)
        .CM_METHOD(LevelComplete)
        .CM_METHOD(LevelFail)
        .CM_METHOD(ButtonClick)
        .CM_METHOD(OtherSource1)
        .CM_METHOD(OtherSource2)
        .CM_METHOD(OtherSource2Stop)
        .CM_METHOD(StopConstructionSound)
        .CM_METHOD(PlayCarsSounds)
        .CM_METHOD(StopCarsSounds)
        .CM_METHOD(SetVolumeOfSounds)
        .CM_METHOD(SetVolumeOfMusic)
        .CM_METHOD(onSoundVolumeChange)
        .CM_METHOD(onMusicVolumeChange)
        .CM_METHOD(ChangeSoundSetting);
  }

  // Applies the saved (or first-run 0.5) volumes.
  void Awake() override;

  // --- screens ---------------------------------------------------------------------
  void ObjectiveMenu();       // objective panel music
  void PauseMenu();           // pause panel music
  void GamePlay();            // game-play music; spare sources and car sounds back on
  void LevelComplete();       // level-complete jingle
  void LevelFail(int index);  // level-failed jingle, whatever the index

  // --- effects ---------------------------------------------------------------------
  void ButtonClick();   // the click as a one-shot on ButtonSource
  void OtherSource1();  // OtherClip1 on OtherSource1
  void OtherSource2();  // OtherClip2 on OtherSource2 (the danger-zone warning)
  void OtherSource2Stop();
  void StopConstructionSound();  // same as OtherSource2Stop
  // Ambient car sounds (the sources on the children of the first
  // CarsAudioSources object), the helicopter and the siren.
  void PlayCarsSounds();
  void StopCarsSounds();

  // --- volumes ---------------------------------------------------------------------
  void SetVolumeOfSounds();
  void SetVolumeOfMusic();
  // Bound to the sliders: mark the volume as chosen and save the value.
  void onSoundVolumeChange();
  void onMusicVolumeChange();
  // The player car's engine idle, throttle boost, engine maximum and wheel
  // skid maximum volumes become _value x 0.5.
  void ChangeSoundSetting(float _value);

  // Field names of the vehicle-audio component that ChangeSoundSetting
  // sets, found by reflection on the car's components.
  static constexpr std::string_view kVehicleAudioFields[] = {
      "engineIdleVolume", "engineThrottleVolumeBoost", "engineMaxVolume", "wheelSkidMaxVolume"};

 private:
  // The scene's models; null (after logging once) when the root or a model
  // is missing.
  Model* model();
  SoundModel* sounds();
  GeneralModel* general();
  UIModel* ui();
  SavedStore* store();
  void LogMissing(const char* what);
  // The saved volume when the player has chosen one, else 0.5.
  float ChosenVolume(std::string_view startKey, std::string_view volumeKey);
  // One screen's music: `clip` on `playing`, the other two music and jingle
  // sources stopped, the spare sources muted or not, car sounds on or off.
  void ShowScreen(AudioSource* playing, const AudioClip* clip, bool gamePlay);
  void SetCarsSounds(bool on);

  bool missingSceneLogged_ = false;
  bool missingStoreLogged_ = false;
  bool missingCarAudioLogged_ = false;
};

}  // namespace cm
