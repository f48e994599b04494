#pragma once
// Audio: sources that play clips, the listener, and the system that times
// every voice and hands it to an output backend.
//
// All timing is the engine's: a voice's position advances on the real-time
// clock (Time::realtimeSinceStartup, unaffected by timeScale) in
// AudioSystem::PostLateUpdate, scaled by |pitch|. A non-looping clip stops by
// itself once length / |pitch| real seconds have passed (pitch 0 never
// advances). The backend only renders: the null backend is silent, the SDL
// backend (audio/sdl_output.cpp) mixes to the default device. Either way isPlaying,
// time and the trace are the same, so a headless run sounds "the same in
// time" as one with a device.
//
// Every Host gets the module (silent) through the host's installer registry;
// a host with a device moves it to SDL output:
//   host.engine().GetModule<cm::AudioSystem>()->SetBackend(cm::CreateSdlAudioBackend(dir));
// An engine built by hand adds it itself:
//   engine.AddModule(std::make_unique<cm::AudioSystem>(engine));
// Without the module, sources play nothing and report not playing.
//
// Trace events (engine.events()):
//   "sound.play" {clip, source (object path), volume, pitch, loop, oneShot, mute}
//   "sound.stop" {clip, source, reason: "stopped" | "ended" | "destroyed" | "disabled"}
// A voice delayed with PlayDelayed publishes "sound.play" when it becomes
// audible; a voice stopped before that publishes nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets.h"
#include "platform/engine.h"
#include "platform/gameobject.h"

namespace cm {

using VoiceId = uint32_t;  // 0: none

// What a backend needs to render one voice, recomputed every frame.
struct VoiceParams {
  float volume = 1;  // final gain 0..1: source volume x one-shot scale x mute x listener x distance
  float pitch = 1;   // playback rate; the sign is ignored (no reverse play)
  bool loop = false;
  float spatialBlend = 0;  // 0: 2D, 1: fully positional
  Vector3 position;        // world position of the source
  float startSeconds = 0;  // where in the clip the voice starts
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual const char* name() const = 0;
  virtual void Start(VoiceId voice, const AudioClip& clip, const VoiceParams& params) = 0;
  virtual void Update(VoiceId voice, const VoiceParams& params) = 0;
  virtual void Pause(VoiceId voice, bool paused) = 0;
  virtual void Stop(VoiceId voice) = 0;
};

// Headless output: keeps nothing and makes no sound. The system's clock
// still ends voices exactly as a device would.
class NullAudioBackend final : public AudioBackend {
 public:
  const char* name() const override { return "null"; }
  void Start(VoiceId, const AudioClip&, const VoiceParams&) override {}
  void Update(VoiceId, const VoiceParams&) override {}
  void Pause(VoiceId, bool) override {}
  void Stop(VoiceId) override {}
};

// The default output device through SDL2 (audio/sdl_output.cpp). Clip files are
// read from `contentDir` + clip.file. Null (after logging why) when no device
// can be opened. Hosts that call it link SDL2.
std::unique_ptr<AudioBackend> CreateSdlAudioBackend(std::string contentDir);

CM_ENUM(AudioRolloffMode, int32_t, Logarithmic = 0, Linear = 1)

class AudioSource : public Component {
  CM_COMPONENT(AudioSource, Component)
 public:
  // --- scene data ------------------------------------------------------------
  const AudioClip* clip = nullptr;
  float volume = 1;  // 0..1; setVolume clamps, playback clamps whatever is stored
  float pitch = 1;   // playback rate (sign ignored); 0 holds the position
  bool loop = false;
  bool mute = false;        // silent but still advancing; unmuting restores `volume`
  bool playOnAwake = true;  // plays `clip` every time the source is enabled
  int priority = 128;       // 0 (highest) .. 256; no voice limit applies, kept for content
  float spatialBlend = 0;   // 0: 2D, 1: attenuated by distance to the listener
  float minDistance = 1;    // metres: full volume inside
  float maxDistance = 500;  // metres: attenuation ends here
  AudioRolloffMode rolloffMode = AudioRolloffMode::Logarithmic;
  float dopplerLevel = 1;      // kept for content; no Doppler shift is rendered
  bool bypassEffects = false;  // kept for content (no effects chain)
  bool bypassListenerEffects = false;
  bool bypassReverbZones = false;
  bool ignoreListenerVolume = false;  // not scaled by AudioListener::volume
  bool ignoreListenerPause = false;   // keeps playing while AudioListener::pause is set

  static void Reflect(Reflector<AudioSource>& r) {
    r.CM_FIELD(clip)
        .CM_FIELD(volume, "0..1")
        .CM_FIELD(pitch, "rate")
        .CM_FIELD(loop)
        .CM_FIELD(mute)
        .CM_FIELD(playOnAwake)
        .CM_FIELD(priority, "0 highest .. 256")
        .CM_FIELD(spatialBlend, "0 = 2D, 1 = 3D")
        .CM_FIELD(minDistance, "metres")
        .CM_FIELD(maxDistance, "metres")
        .CM_FIELD(rolloffMode)
        .CM_FIELD(dopplerLevel)
        .CM_FIELD(bypassEffects)
        .CM_FIELD(bypassListenerEffects)
        .CM_FIELD(bypassReverbZones)
        .CM_FIELD(ignoreListenerVolume)
        .CM_FIELD(ignoreListenerPause)
        .property("isPlaying", [](const AudioSource& s) { return s.isPlaying(); })
        .property(
            "time", [](const AudioSource& s) { return s.time(); }, "seconds")
        .CM_METHOD(Play)
        .CM_METHOD(Stop)
        .CM_METHOD(Pause)
        .CM_METHOD(UnPause)
        .CM_METHOD(PlayDelayed);
  }

  // --- playback --------------------------------------------------------------
  // Plays `clip` from the start (a playing clip restarts). On a disabled
  // source or an inactive object: warning "Can not play a disabled audio
  // source" and nothing plays. No clip: nothing plays.
  void Play();
  // As Play, audible after `delaySeconds` of real time; isPlaying is true
  // from the call.
  void PlayDelayed(float delaySeconds);
  // Stops the clip and every one-shot of the source.
  void Stop();
  // Holds the clip where it is (isPlaying false) until UnPause.
  void Pause();
  void UnPause();
  // Plays `oneShot` on top of whatever plays, at volume x volumeScale
  // (negative scales count as 0). Not reflected in isPlaying. A null clip:
  // warning "PlayOneShot was called with a null AudioClip."
  void PlayOneShot(const AudioClip* oneShot, float volumeScale = 1.0f);
  // A temporary object "One shot audio" at `position` (fully positional)
  // that plays the clip and is destroyed after its length, in game time
  // scaled by the time scale at the call (so about `length` real seconds).
  static void PlayClipAtPoint(const AudioClip* clip, const Vector3& position, float volume = 1.0f);

  bool isPlaying() const;  // the clip started by Play, not one-shots
  float time() const;      // seconds into the clip
  void setTime(float seconds);
  void setVolume(float v);  // clamped to 0..1

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class AudioSystem;
  bool canPlay() const;
  VoiceId mainVoice_ = 0;
  float startSeconds_ = 0;  // where the next Play starts (setTime while stopped)
};

// The ears of the scene: distances for positional sources are measured from
// the first active listener.
class AudioListener : public Component {
  CM_COMPONENT(AudioListener, Component)
 public:
  static inline float volume = 1;    // master gain 0..1
  static inline bool pause = false;  // holds every voice of sources that do not ignore it

  static void Reflect(Reflector<AudioListener>& r) { r.CM_STATIC(volume, "0..1").CM_STATIC(pause); }
};

// Registers AudioSource and AudioListener (safe to call more than once).
void RegisterAudioTypes();

class AudioSystem final : public EngineModule {
 public:
  // A null `backend` means the silent one. Resets AudioListener::volume and
  // ::pause: they belong to the run.
  explicit AudioSystem(Engine& engine, std::unique_ptr<AudioBackend> backend = nullptr);
  ~AudioSystem() override;
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  // The module of the current engine (the most recent one alive).
  static AudioSystem* Current();
  AudioBackend& backend() { return *backend_; }
  // Moves to another output (null: the silent one); sounds playing now go
  // on from their current position on the new one.
  void SetBackend(std::unique_ptr<AudioBackend> backend);

  // Advances every voice to the current real time, ends finished ones and
  // sends volumes to the backend.
  void PostLateUpdate() override;

  // Clips audible now on the sources of `object` (main clips and one-shots,
  // not paused, not still waiting for a delay), in start order.
  std::vector<std::string> PlayingClips(const GameObject* object) const;
  size_t voiceCount() const { return voices_.size(); }

 private:
  friend class AudioSource;
  struct Voice {
    VoiceId id = 0;
    Ref<AudioSource> source;
    const AudioClip* clip = nullptr;
    float volumeScale = 1;  // one-shots
    double position = 0;    // seconds into the clip
    double clock = 0;       // real time the position was last brought up to
    double audibleAt = 0;   // real time it starts sounding (PlayDelayed)
    bool oneShot = false;
    bool audible = false;      // started on the backend
    bool paused = false;       // by AudioSource::Pause
    bool backendHeld = false;  // the backend was told to pause it
    bool alive = true;         // false once stopped (removed at the next update)
  };

  VoiceId Start(AudioSource& source, const AudioClip& clip, bool oneShot, float volumeScale,
                double delaySeconds, float startSeconds);
  void StopVoice(Voice& v, const char* reason);
  void StopSource(const AudioSource& source, const char* reason);  // main clip and one-shots
  Voice* Find(VoiceId id);
  const Voice* Find(VoiceId id) const;
  void MakeAudible(Voice& v, AudioSource& s);
  void CatchUp(Voice& v, const AudioSource& s, double now) const;  // advance the position to `now`
  bool Held(const Voice& v, const AudioSource& s) const;           // paused, or by the listener
  void SyncHeld(Voice& v, const AudioSource& s);                   // tells the backend
  double ProjectedPosition(const Voice& v, const AudioSource& s) const;
  VoiceParams ParamsFor(const Voice& v, const AudioSource& s) const;
  double Now() const { return engine_.time().realtimeSinceStartup; }

  Engine& engine_;
  std::unique_ptr<AudioBackend> backend_;
  std::vector<Voice> voices_;  // in start order
  VoiceId nextId_ = 1;
  CachedFind<AudioListener> listener_;
  AudioSystem* previous_ = nullptr;
};

}  // namespace cm
