#include "audio/SoundManager.h"

#include <algorithm>

#include "core/SavedKeys.h"
#include "core/Singleton.h"
#include "platform/content.h"
#include "platform/log.h"
#include "platform/scene_manager.h"
#include "platform/store.h"

namespace cm {

namespace {

// Sources on this layer are switched off at low sound volumes instead of
// being turned down (their own volume is part of the scene's mix).
constexpr std::string_view kAudioLayerName = "Audio";
// At or below this saved sound volume the "Audio" layer's sources are off.
constexpr float kAudioLayerThreshold = 0.2f;
// Pitch change per call while an engine or walk loop winds down.
constexpr float kWindDownPitchStep = 0.01f;

// The layer number named "Audio" in the content's layer table; -1 when no
// content is loaded or the name is not declared.
int AudioLayer() {
  SceneManager* scenes = SceneManager::Current();
  return scenes ? scenes->content().LayerByName(kAudioLayerName) : -1;
}

Slider* SliderOn(const Ref<GameObject>& object) {
  GameObject* o = object.get();
  return o ? o->GetComponent<Slider>() : nullptr;
}

// True while `clip` sounds on `source`'s object, one-shots included. A
// source's playing flag covers only its own clip, so this is what keeps a
// guarded one-shot from being stacked on itself.
bool ClipSounding(const AudioSource& source, const AudioClip* clip) {
  if (source.isPlaying()) return true;
  const AudioSystem* audio = AudioSystem::Current();
  if (!audio || !clip) return false;
  const std::vector<std::string> playing = audio->PlayingClips(source.gameObject());
  return std::find(playing.begin(), playing.end(), clip->name) != playing.end();
}

}  // namespace

// ---------------------------------------------------------------------------
// Lifecycle

void SoundManager::Awake() {
  // Two managers on one object: destroying the older one's object would take
  // this one with it and leave the scene without a manager, so only the
  // older component goes.
  SoundManager* older = instance.get();
  if (older && older != this && older->gameObject() == gameObject()) {
    Destroy(older);
    instance = this;
    return;
  }
  MakeSingletonOf(this, instance, /*shouldUsePreviousObject=*/false, /*shouldDestroyOnLoad=*/true);
}

void SoundManager::Start() {
  if (SavedStore* s = store()) {
    if (!s->HasKey(keys::SoundVolume)) s->SetFloat(keys::SoundVolume, 1);
    if (!s->HasKey(keys::MusicVolume)) s->SetFloat(keys::MusicVolume, 1);
  }
  setAudio();
  setMusic();
  // Showing the saved value is not a change by the player: the sliders'
  // handlers are not run for it.
  if (Slider* slider = SliderOn(SoundsSlider))
    slider->SetValueWithoutNotify(SavedVolume(keys::SoundVolume));
  if (Slider* slider = SliderOn(MusicSlider))
    slider->SetValueWithoutNotify(SavedVolume(keys::MusicVolume));
}

// ---------------------------------------------------------------------------
// Saved volumes

SavedStore* SoundManager::store() {
  Engine* engine = Engine::Current();
  SavedStore* s = engine ? engine->store() : nullptr;
  if (!s && !missingStoreLogged_) {
    missingStoreLogged_ = true;
    log::Errorf("SoundManager '{}': no saved store is set; volumes stay at 1 and are not saved",
                gameObject()->Path());
  }
  return s;
}

float SoundManager::SavedVolume(std::string_view key) {
  // Without a store the manager behaves as on a first run, where it writes 1.
  SavedStore* s = store();
  return s ? s->GetFloat(key) : 1.0f;
}

void SoundManager::SaveVolume(std::string_view key, float value) {
  if (SavedStore* s = store()) s->SetFloat(key, value);
}

// ---------------------------------------------------------------------------
// Volume and mute

void SoundManager::setAudio() {
  const float volume = SavedVolume(keys::SoundVolume);
  const int audioLayer = AudioLayer();
  for (const SoundConfig& config : _AudioSources) {
    AudioSource* source = config.m_AudioSource.get();
    if (!source) continue;
    if (audioLayer >= 0 && source->gameObject()->layer() == audioLayer) {
      source->setEnabled(volume > kAudioLayerThreshold);
    } else {
      source->setVolume(volume * config.maxVolume);
    }
  }
}

void SoundManager::setMusic() {
  const float volume = SavedVolume(keys::MusicVolume);
  for (const SoundConfig& config : _MusicAudioSources) {
    // A music config without a source is skipped like an effect config.
    if (AudioSource* source = config.m_AudioSource.get())
      source->setVolume(volume * config.maxVolume);
  }
}

void SoundManager::OnSoundValueChanged() {
  Slider* slider = SliderOn(SoundsSlider);
  if (!slider) {
    log::Warnf("SoundManager '{}': OnSoundValueChanged without a sound slider",
               gameObject()->Path());
    return;
  }
  SaveVolume(keys::SoundVolume, slider->value());
  setAudio();
}

void SoundManager::OnMusicValueChanged() {
  Slider* slider = SliderOn(MusicSlider);
  if (!slider) {
    log::Warnf("SoundManager '{}': OnMusicValueChanged without a music slider",
               gameObject()->Path());
    return;
  }
  SaveVolume(keys::MusicVolume, slider->value());
  setMusic();
}

void SoundManager::TurnOnSounds() {
  if (Slider* slider = SliderOn(SoundsSlider)) {
    slider->setValue(1);
    OnSoundValueChanged();
    return;
  }
  // No slider to carry the value: the switch still takes effect.
  SaveVolume(keys::SoundVolume, 1);
  setAudio();
}

void SoundManager::TurnOffSounds() {
  if (Slider* slider = SliderOn(SoundsSlider)) {
    slider->setValue(0);
    OnSoundValueChanged();
    return;
  }
  SaveVolume(keys::SoundVolume, 0);
  setAudio();
}

void SoundManager::TurnOnMusic() {
  if (Slider* slider = SliderOn(MusicSlider)) {
    slider->setValue(1);
    OnMusicValueChanged();
    return;
  }
  SaveVolume(keys::MusicVolume, 1);
  setMusic();
}

void SoundManager::TurnOffMusic() {
  if (Slider* slider = SliderOn(MusicSlider)) {
    slider->setValue(0);
    OnMusicValueChanged();
    return;
  }
  SaveVolume(keys::MusicVolume, 0);
  setMusic();
}

void SoundManager::MuteSounds(bool shouldMute) {
  for (const SoundConfig& config : _AudioSources)
    if (AudioSource* source = config.m_AudioSource.get()) source->mute = shouldMute;
}

void SoundManager::MuteMusicSounds(bool shouldMute) {
  for (const SoundConfig& config : _MusicAudioSources)
    if (AudioSource* source = config.m_AudioSource.get()) source->mute = shouldMute;
}

void SoundManager::MuteSound(AudioSource* _source, bool shouldMute) {
  for (const SoundConfig& config : _AudioSources) {
    AudioSource* source = config.m_AudioSource.get();
    if (!source) continue;
    source->mute = source == _source ? shouldMute : !shouldMute;
  }
}

void SoundManager::MuteMusic(AudioSource* _source, bool shouldMute) {
  for (const SoundConfig& config : _MusicAudioSources) {
    AudioSource* source = config.m_AudioSource.get();
    if (!source) continue;
    source->mute = source == _source ? shouldMute : !shouldMute;
  }
}

void SoundManager::SetObjectActive(GameObject* m_object, bool shouldSetActive) {
  if (m_object) m_object->SetActive(shouldSetActive);
}

// ---------------------------------------------------------------------------
// Play

void SoundManager::PlaySound(AudioSource* _source, bool shouldPlay) {
  if (!_source) return;
  if (!shouldPlay) {
    _source->Stop();
  } else if (!_source->isPlaying()) {
    _source->Play();
  }
}

void SoundManager::playOneShot(AudioSource* _audioSource, const AudioClip* _clip) {
  if (_audioSource) _audioSource->PlayOneShot(_clip);
}

void SoundManager::PlayIndicatorSound(bool shouldPlay) {
  PlaySound(IndicatorAudioSource, shouldPlay);
}
void SoundManager::PlayTreeCuttingSound(bool shouldPlay) {
  PlaySound(TreeCuttingAudioSource, shouldPlay);
}
void SoundManager::PlayDrillingSound(bool shouldPlay) { PlaySound(DrillerAudioSource, shouldPlay); }
void SoundManager::PlayPressureSound(bool shouldPlay) {
  PlaySound(HydraulicPressAudioSource, shouldPlay);
}
void SoundManager::PlayCraneOperateSound(bool shouldPlay) {
  PlaySound(CraneOperatingAudioSource, shouldPlay);
}
void SoundManager::PlayCarEngineSound(bool shouldPlay) {
  PlaySound(CarEngineAudioSource, shouldPlay);
}
void SoundManager::PlayTruckEngineSound(bool shouldPlay) {
  PlaySound(TruckEngineAudioSource, shouldPlay);
}
void SoundManager::CarCrusherSound(bool shouldPlay) {
  PlaySound(CarCrushingAudioSource, shouldPlay);
}
void SoundManager::AttackJeepSound(bool shouldPlay) {
  PlaySound(AttackJeepAudioSource, shouldPlay);
}

void SoundManager::PlayWindingDown(AudioSource* source, bool shouldPlay, float pitch) {
  if (!source) return;
  if (shouldPlay) {
    source->pitch = pitch;
  } else if (source->pitch > 0) {
    // Stops at 0 (the position holds) rather than stepping below it, which
    // would start the loop winding up again.
    source->pitch = std::max(0.0f, source->pitch - kWindDownPitchStep);
  }
  if (!source->isPlaying()) source->Play();
}

void SoundManager::PlayTankEngineSound(bool shouldPlay, float pitch) {
  PlayWindingDown(TankEngineAudioSource, shouldPlay, pitch);
}

void SoundManager::PlayCowboyWalkSound(bool shouldPlay, float pitch) {
  PlayWindingDown(CowboyWalkAudioSource, shouldPlay, pitch);
}

void SoundManager::PlayHydraulicPressOperateSound(bool shouldPlay, float ratio) {
  AudioSource* source = HydraulicPressAudioSource.get();
  if (!source) return;
  const float r = Mathf::Clamp01(ratio);
  source->pitch = Mathf::Lerp(0.25f, 1.7f, r);
  source->setVolume(r);
  PlaySound(source, shouldPlay);
  source->loop = true;
}

void SoundManager::PlayIfSilent(AudioSource* source, const AudioClip* clip) {
  if (source && !ClipSounding(*source, clip)) source->PlayOneShot(clip);
}

void SoundManager::StopCompressionHydraulicPress() {
  PlayIfSilent(HydraulicPressureAudioSource, HydraullicPressureClip);
}

void SoundManager::SetHandBrakeSound() {
  if (isPressureBrake) PlayIfSilent(PressureBrakeAudioSource, PressureBrakeClip);
}

void SoundManager::SetAchievementSound() { playOneShot(SoundAudioSource, AchievementSound); }
void SoundManager::SetGunTransitionSound() { playOneShot(SoundAudioSource, GunTransitionClip); }
void SoundManager::PlayBottleBreakSound() { playOneShot(SoundAudioSource, BottleBreakClip); }
void SoundManager::PlayPlayerDieSound() { playOneShot(CowboyWalkAudioSource, playerDieClip); }

void SoundManager::MuteEveryMusicSourceAndIsolate(AudioSource* keep) {
  MuteMusicSounds(true);
  MuteSound(keep, false);
}

void SoundManager::SetLevelCompleteSound() {
  // An empty list has nothing to pick from; the outcome still silences the
  // rest of the scene.
  if (!LevelCompleteClips.empty()) {
    const int pick = Rand::Range(0, int(LevelCompleteClips.size()));
    playOneShot(SoundAudioSource, LevelCompleteClips[size_t(pick)]);
  }
  MuteEveryMusicSourceAndIsolate(SoundAudioSource);
}

void SoundManager::SetLevelFailSound() {
  log::Infof("More no: {}", LevelFailClip ? LevelFailClip->name : std::string());
  playOneShot(SoundAudioSource, LevelFailClip);
  MuteEveryMusicSourceAndIsolate(SoundAudioSource);
}

void SoundManager::SetTimesUpSound() {
  playOneShot(SoundAudioSource, TimesUpClip);
  MuteEveryMusicSourceAndIsolate(SoundAudioSource);
}

}  // namespace cm
