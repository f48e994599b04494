#pragma once
// SoundManager: a scene's general-purpose sound component. It keeps a list
// of effect sources and one of music sources, applies the saved "SoundVolume"
// and "MusicVolume" to them, drives an optional sound slider and music
// slider, and offers play, stop and mute operations for named sources and
// clips. Nothing calls it in code: buttons, sliders and other scene events
// reach its operations by name.
//
// One manager per scene: a newer manager destroys the older one's object
// and becomes `instance`; none survives a scene load.
#include <string_view>
#include <vector>

#include "audio/SoundConfig.h"
#include "platform/assets.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace cm {

class SavedStore;

class SoundManager : public Component {
  CM_COMPONENT(SoundManager, Component)
 public:
  static inline Ref<SoundManager> instance;  // the current manager

  // --- scene data --------------------------------------------------------------
  std::vector<SoundConfig> _AudioSources;       // sound-effect sources
  std::vector<SoundConfig> _MusicAudioSources;  // music sources
  Ref<GameObject> SoundsSlider;                 // optional; carries a Slider (0..1)
  Ref<GameObject> MusicSlider;                  // optional; carries a Slider (0..1)
  const AudioClip* AchievementSound = nullptr;
  const AudioClip* LevelFailClip = nullptr;
  const AudioClip* TimesUpClip = nullptr;
  const AudioClip* BottleBreakClip = nullptr;
  const AudioClip* playerDieClip = nullptr;
  const AudioClip* PressureBrakeClip = nullptr;
  const AudioClip* GunTransitionClip = nullptr;
  const AudioClip* HydraullicPressureClip = nullptr;
  std::vector<const AudioClip*> LevelCompleteClips;  // one is picked at random per completion
  Ref<AudioSource> SoundAudioSource;                 // source for most one-shots
  // Dedicated effect sources; their clips and loop settings are scene data.
  Ref<AudioSource> IndicatorAudioSource;
  Ref<AudioSource> TreeCuttingAudioSource;
  Ref<AudioSource> DrillerAudioSource;
  Ref<AudioSource> CraneOperatingAudioSource;
  Ref<AudioSource> HydraulicPressAudioSource;
  Ref<AudioSource> HydraulicPressureAudioSource;
  Ref<AudioSource> CarEngineAudioSource;
  Ref<AudioSource> TruckEngineAudioSource;
  Ref<AudioSource> CarCrushingAudioSource;
  Ref<AudioSource> PressureBrakeAudioSource;
  Ref<AudioSource> TankEngineAudioSource;
  Ref<AudioSource> CowboyWalkAudioSource;
  Ref<AudioSource> AttackJeepAudioSource;

  // --- run time ----------------------------------------------------------------
  bool isPressureBrake = false;  // hand-brake hiss enabled (set by code, not by the scene)

  static void Reflect(Reflector<SoundManager>& r) {
    r.CM_STATIC(instance)
        .CM_FIELD(_AudioSources)
        .CM_FIELD(_MusicAudioSources)
        .CM_FIELD(SoundsSlider, "object with a Slider, optional")
        .CM_FIELD(MusicSlider, "object with a Slider, optional")
        .CM_FIELD(AchievementSound)
        .CM_FIELD(LevelFailClip)
        .CM_FIELD(TimesUpClip)
        .CM_FIELD(BottleBreakClip)
        .CM_FIELD(playerDieClip)
        .CM_FIELD(PressureBrakeClip)
        .CM_FIELD(GunTransitionClip)
        .CM_FIELD(HydraullicPressureClip)
        .CM_FIELD(LevelCompleteClips)
        .CM_FIELD(SoundAudioSource)
        .CM_FIELD(IndicatorAudioSource)
        .CM_FIELD(TreeCuttingAudioSource)
        .CM_FIELD(DrillerAudioSource)
        .CM_FIELD(CraneOperatingAudioSource)
        .CM_FIELD(HydraulicPressAudioSource)
        .CM_FIELD(HydraulicPressureAudioSource)
        .CM_FIELD(CarEngineAudioSource)
        .CM_FIELD(TruckEngineAudioSource)
        .CM_FIELD(CarCrushingAudioSource)
        .CM_FIELD(PressureBrakeAudioSource)
        .CM_FIELD(TankEngineAudioSource)
        .CM_FIELD(CowboyWalkAudioSource)
        .CM_FIELD(AttackJeepAudioSource)
        .property("isPressureBrake", [](const SoundManager& m) { return m.isPressureBrake; })
        // Operations with two arguments (PlaySound, playOneShot, MuteSound,
        // MuteMusic, SetObjectActive, PlayTankEngineSound, PlayCowboyWalkSound,
        // PlayHydraulicPressOperateSound) are called from code only: an event
        // list passes at most one argument.
        .CM_METHOD(setAudio)
        .CM_METHOD(setMusic)
        .CM_METHOD(OnSoundValueChanged)
        .CM_METHOD(OnMusicValueChanged)
        .CM_METHOD(TurnOnSounds)
        .CM_METHOD(TurnOffSounds)
        .CM_METHOD(TurnOnMusic)
        .CM_METHOD(TurnOffMusic)
        .CM_METHOD(MuteSounds)
        .CM_METHOD(MuteMusicSounds)
        .CM_METHOD(PlayIndicatorSound)
        .CM_METHOD(PlayTreeCuttingSound)
        .CM_METHOD(PlayDrillingSound)
        .CM_METHOD(PlayPressureSound)
        .CM_METHOD(PlayCraneOperateSound)
        .CM_METHOD(PlayCarEngineSound)
        .CM_METHOD(PlayTruckEngineSound)
        .CM_METHOD(CarCrusherSound)
        .CM_METHOD(AttackJeepSound)
        .CM_METHOD(StopCompressionHydraulicPress)
        .CM_METHOD(SetHandBrakeSound)
        .CM_METHOD(SetAchievementSound)
        .CM_METHOD(SetGunTransitionSound)
        .CM_METHOD(PlayBottleBreakSound)
        .CM_METHOD(PlayPlayerDieSound)
        .CM_METHOD(SetLevelCompleteSound)
        .CM_METHOD(SetLevelFailSound)
        .CM_METHOD(SetTimesUpSound);
  }

  // Registers as `instance`, destroying an older manager.
  void Awake() override;
  // Stores both volumes as 1 when absent, applies them and shows them on
  // the sliders.
  void Start() override;

  // --- volume and mute -----------------------------------------------------------
  // Effect sources: a source on the layer named "Audio" is switched on only
  // while "SoundVolume" is above 0.2 (its own volume is kept); any other
  // source gets "SoundVolume" x maxVolume.
  void setAudio();
  // Music sources get "MusicVolume" x maxVolume.
  void setMusic();
  // Bound to the sliders: save the slider's value, then apply it.
  void OnSoundValueChanged();
  void OnMusicValueChanged();
  // Move the slider to 1 or 0 (saving the volume even without a slider).
  void TurnOnSounds();
  void TurnOffSounds();
  void TurnOnMusic();
  void TurnOffMusic();
  void MuteSounds(bool shouldMute);
  void MuteMusicSounds(bool shouldMute);
  // `_source` gets mute = shouldMute, every other listed source the
  // opposite: MuteSound(x, false) leaves only x audible.
  void MuteSound(AudioSource* _source, bool shouldMute);
  void MuteMusic(AudioSource* _source, bool shouldMute);
  void SetObjectActive(GameObject* m_object, bool shouldSetActive);

  // --- play ------------------------------------------------------------------------
  // Starts (unless already playing) or stops the source's own clip; nothing
  // for a missing source.
  void PlaySound(AudioSource* _source, bool shouldPlay);
  // Overlays `_clip` without changing the source's own clip.
  void playOneShot(AudioSource* _audioSource, const AudioClip* _clip);
  void PlayIndicatorSound(bool shouldPlay);
  void PlayTreeCuttingSound(bool shouldPlay);
  void PlayDrillingSound(bool shouldPlay);
  void PlayPressureSound(bool shouldPlay);
  void PlayCraneOperateSound(bool shouldPlay);
  void PlayCarEngineSound(bool shouldPlay);
  void PlayTruckEngineSound(bool shouldPlay);
  void CarCrusherSound(bool shouldPlay);
  void AttackJeepSound(bool shouldPlay);
  // With shouldPlay the pitch becomes `pitch`; without it the pitch winds
  // down by 0.01 per call, not below 0. Either way the source is started if
  // it is not playing.
  void PlayTankEngineSound(bool shouldPlay, float pitch);
  void PlayCowboyWalkSound(bool shouldPlay, float pitch);
  // Pitch 0.25..1.7 and volume 0..1 follow `ratio` (clamped to 0..1); loops.
  void PlayHydraulicPressOperateSound(bool shouldPlay, float ratio);
  void StopCompressionHydraulicPress();
  void SetHandBrakeSound();
  void SetAchievementSound();
  void SetGunTransitionSound();
  void PlayBottleBreakSound();
  void PlayPlayerDieSound();
  // The three outcome sounds: a one-shot on SoundAudioSource, then every
  // music source and every other effect source is muted.
  void SetLevelCompleteSound();
  void SetLevelFailSound();
  void SetTimesUpSound();

 private:
  // The engine's store; null (after logging once for this manager) when the
  // host set none.
  SavedStore* store();
  float SavedVolume(std::string_view key);
  void SaveVolume(std::string_view key, float value);
  void MuteEveryMusicSourceAndIsolate(AudioSource* keep);
  void PlayWindingDown(AudioSource* source, bool shouldPlay, float pitch);
  void PlayIfSilent(AudioSource* source, const AudioClip* clip);

  bool missingStoreLogged_ = false;
};

}  // namespace cm
