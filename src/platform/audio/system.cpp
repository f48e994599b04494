/*
 * Times sounds on the engine's own clock and tells an audio backend what to render. AudioSource
 * methods look up the current AudioSystem and reach their main voice by id, while one-shot voices
 * are tied to the source but not remembered by it. Each voice holds a position in seconds and the
 * clock reading at which it was correct. PostLateUpdate starts delayed voices when due, advances
 * positions, loops or ends clips and sends fresh parameters to the backend. Starting and stopping
 * publish events whose subscribers may add voices, so a pointer or reference into the voice list
 * must not be used after a publish.
 */
#include "platform/audio.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"

namespace cm {

namespace {
// The system that AudioSource calls act on. While it is null they play nothing. Systems can nest:
// each remembers the one it displaced in previous_ and puts it back on destruction.
AudioSystem* gCurrentAudio = nullptr;

constexpr const char* kDisabledSource = "Can not play a disabled audio source";

// Returns a gain from 0 to 1. With a minimum of 1 and a maximum of 11, a distance of 6 gives 1 -
// 5/10 = 0.5 in linear mode; in the other mode a distance of 4 gives 1/4, and anything past 11
// stays at 1/11.
float Attenuation(AudioRolloffMode mode, float distance, float minDistance, float maxDistance) {
  // These two clamps keep both divisions below away from zero. When the two distances are equal,
  // linear mode has already returned 1 or 0 before it would divide by their difference.
  minDistance = std::max(minDistance, 1e-4f);
  maxDistance = std::max(maxDistance, minDistance);
  if (distance <= minDistance) return 1;
  if (mode == AudioRolloffMode::Linear) {
    if (distance >= maxDistance) return 0;
    return 1 - (distance - minDistance) / (maxDistance - minDistance);
  }
  // Inverse-distance roll-off that stops falling at the maximum distance.
  return minDistance / std::min(distance, maxDistance);
}
}  // namespace

void RegisterAudioTypes() {
  Register<AudioListener>();
  Register<AudioSource>();
}

// ---------------------------------------------------------------------------
// AudioSource

bool AudioSource::canPlay() const { return isActiveAndEnabled(); }

void AudioSource::setVolume(float v) { volume = Mathf::Clamp01(v); }

void AudioSource::Play() { PlayDelayed(0); }

// Replaces the source's main voice instead of layering a second one over it; PlayOneShot is the
// way to overlap sounds. A start position stored by setTime is used once and then cleared, so the
// next Play begins at 0.
void AudioSource::PlayDelayed(float delaySeconds) {
  if (!canPlay()) {
    log::Warn(kDisabledSource);
    return;
  }
  AudioSystem* sys = AudioSystem::Current();
  if (!sys || !clip) return;
  if (AudioSystem::Voice* v = sys->Find(mainVoice_)) sys->StopVoice(*v, "stopped");
  mainVoice_ = sys->Start(*this, *clip, false, 1, delaySeconds, startSeconds_);
  startSeconds_ = 0;
}

void AudioSource::Stop() {
  startSeconds_ = 0;
  if (AudioSystem* sys = AudioSystem::Current()) sys->StopSource(*this, "stopped");
}

// Affects the main voice only; one-shots of this source keep sounding.
void AudioSource::Pause() {
  AudioSystem* sys = AudioSystem::Current();
  AudioSystem::Voice* v = sys ? sys->Find(mainVoice_) : nullptr;
  if (!v || v->paused) return;
  // Must come before the flag is set: CatchUp adds no time to a held voice, so the stretch played
  // since the last update would be lost.
  sys->CatchUp(*v, *this, sys->Now());
  v->paused = true;
  sys->SyncHeld(*v, *this);
}

void AudioSource::UnPause() {
  AudioSystem* sys = AudioSystem::Current();
  AudioSystem::Voice* v = sys ? sys->Find(mainVoice_) : nullptr;
  if (!v || !v->paused) return;
  v->paused = false;
  // Restarts the measurement from now, so that time spent paused is not counted as played.
  v->clock = sys->Now();
  sys->SyncHeld(*v, *this);
}

// The voice is not stored in mainVoice_, so Pause, time and isPlaying ignore it, but Stop and
// disabling the source end it. It still follows the source's volume, pitch and mute through
// ParamsFor.
void AudioSource::PlayOneShot(const AudioClip* oneShot, float volumeScale) {
  if (!oneShot) {
    log::Warn("PlayOneShot was called with a null AudioClip.");
    return;
  }
  if (!canPlay()) {
    log::Warn(kDisabledSource);
    return;
  }
  if (AudioSystem* sys = AudioSystem::Current())
    sys->Start(*this, *oneShot, true, std::max(volumeScale, 0.0f), 0, 0);
}

void AudioSource::PlayClipAtPoint(const AudioClip* clip, const Vector3& position, float volume) {
  Engine* engine = Engine::Current();
  if (!clip || !engine) return;
  GameObject* o = engine->CreateGameObject("One shot audio");
  o->transform()->setPosition(position);
  // Play comes last because Start reads the blend and volume at once, when it hands the voice to
  // the backend.
  auto* s = o->AddComponent<AudioSource>();
  s->clip = clip;
  s->spatialBlend = 1;
  s->setVolume(volume);
  s->Play();
  // The object outlives the sound by game time scaled like the clock at the
  // call; a near-zero time scale still gives it a (long) end.
  engine->Destroy(o, clip->length * std::max(Time::timeScale(), 0.01f));
}

// A main voice still waiting for its delay counts as playing, and a looping one does until it is
// stopped or paused.
bool AudioSource::isPlaying() const {
  AudioSystem* sys = AudioSystem::Current();
  const AudioSystem::Voice* v = sys ? sys->Find(mainVoice_) : nullptr;
  if (!v || v->paused) return false;
  if (!v->audible || loop) return true;
  // Exact between updates too: the clip has ended once its length is reached.
  return sys->ProjectedPosition(*v, *this) < double(v->clip->length);
}

// Without a voice this is the position the next Play will start from. The projected position may
// lie past the end, so it is wrapped or capped: 5.5 s into a 2 s clip reads 1.5 when looping and 2
// otherwise.
float AudioSource::time() const {
  AudioSystem* sys = AudioSystem::Current();
  const AudioSystem::Voice* v = sys ? sys->Find(mainVoice_) : nullptr;
  if (!v) return startSeconds_;
  double len = v->clip->length;
  double p = sys->ProjectedPosition(*v, *this);
  if (len <= 0) return 0;
  return float(loop ? std::fmod(p, len) : std::min(p, len));
}

// With no main voice the value is only stored, for the next Play to use; Stop clears it.
void AudioSource::setTime(float seconds) {
  AudioSystem* sys = AudioSystem::Current();
  AudioSystem::Voice* v = sys ? sys->Find(mainVoice_) : nullptr;
  float len = clip ? clip->length : 0;
  seconds = std::clamp(seconds, 0.0f, std::max(len, 0.0f));
  if (!v) {
    startSeconds_ = seconds;
    return;
  }
  v->position = seconds;
  // The clock moves along with the position; otherwise the time since the last update would be
  // added on top of the new one.
  v->clock = sys->Now();
  if (v->audible) {
    // The backend restarts the voice at the new position.
    sys->backend_->Stop(v->id);
    sys->backend_->Start(v->id, *v->clip, sys->ParamsFor(*v, *this));
  }
}

void AudioSource::OnEnable() {
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
  // Destroying an object disables its components first while the object
  // still counts as active; switching it off clears one of the two flags.
  const char* reason = !enabled() || !gameObject()->activeInHierarchy() ? "disabled" : "destroyed";
  if (AudioSystem* sys = AudioSystem::Current()) sys->StopSource(*this, reason);
}

// Voices that OnDisable already stopped are no longer alive, so this does not report them a second
// time.
void AudioSource::OnDestroy() {
  if (AudioSystem* sys = AudioSystem::Current()) sys->StopSource(*this, "destroyed");
}

// ---------------------------------------------------------------------------
// AudioSystem

AudioSystem::AudioSystem(Engine& engine, std::unique_ptr<AudioBackend> backend)
    : engine_(engine), backend_(std::move(backend)) {
  // backend_ is never null from here on, so the other methods call it without checking.
  if (!backend_) backend_ = std::make_unique<NullAudioBackend>();
  voices_.reserve(64);
  AudioListener::volume = 1;
  AudioListener::pause = false;
  previous_ = gCurrentAudio;
  gCurrentAudio = this;
}

AudioSystem::~AudioSystem() {
  for (Voice& v : voices_)
    if (v.alive && v.audible) backend_->Stop(v.id);
  // Steps back only if this system is still the current one; a newer system that took over stays
  // in place.
  if (gCurrentAudio == this) gCurrentAudio = previous_;
}

AudioSystem* AudioSystem::Current() { return gCurrentAudio; }

// Stops the audible voices on the old backend, then starts them on the new one under the same ids.
// No play or stop events are published, since the sounds themselves go on.
void AudioSystem::SetBackend(std::unique_ptr<AudioBackend> backend) {
  if (!backend) backend = std::make_unique<NullAudioBackend>();
  for (Voice& v : voices_)
    if (v.alive && v.audible) backend_->Stop(v.id);
  backend_ = std::move(backend);
  // What is sounding now carries on from where it stands.
  for (Voice& v : voices_) {
    AudioSource* s = v.source.get();
    if (!v.alive || !v.audible || !s) continue;
    CatchUp(v, *s, Now());
    backend_->Start(v.id, *v.clip, ParamsFor(v, *s));
    // The new backend begins the voice unpaused. Clearing the flag makes SyncHeld send the pause
    // again if the voice is held.
    v.backendHeld = false;
    SyncHeld(v, *s);
  }
}

// Returns null for id 0, for unknown ids and for voices that were stopped but not yet removed. The
// pointer is valid only until the voice list changes.
AudioSystem::Voice* AudioSystem::Find(VoiceId id) {
  if (id == 0) return nullptr;
  for (Voice& v : voices_)
    if (v.id == id) return v.alive ? &v : nullptr;
  return nullptr;
}

const AudioSystem::Voice* AudioSystem::Find(VoiceId id) const {
  return const_cast<AudioSystem*>(this)->Find(id);
}

VoiceId AudioSystem::Start(AudioSource& source, const AudioClip& clip, bool oneShot,
                           float volumeScale, double delaySeconds, float startSeconds) {
  Voice v;
  v.id = nextId_++;
  // Id 0 means "no voice", so the counter skips it when it wraps round.
  if (nextId_ == 0) nextId_ = 1;
  v.source = &source;
  v.clip = &clip;
  v.volumeScale = volumeScale;
  v.oneShot = oneShot;
  v.position = startSeconds;
  v.clock = Now();
  // With a delay of 0.5 s at time 10 the voice is due at 10.5. An update at 10.52 starts it and
  // then credits it with the 0.02 s already gone, times the pitch.
  v.audibleAt = v.clock + std::max(delaySeconds, 0.0);
  voices_.push_back(v);
  if (delaySeconds <= 0) MakeAudible(voices_.back(), source);
  // Returns the id from the local copy, because the event published by MakeAudible may have moved
  // the list.
  return v.id;
}

void AudioSystem::MakeAudible(Voice& v, AudioSource& s) {
  v.audible = true;
  const bool loop = !v.oneShot && s.loop;
  backend_->Start(v.id, *v.clip, ParamsFor(v, s));
  v.backendHeld = false;
  SyncHeld(v, s);
  // Copy what the event needs: a subscriber may start sounds (and move the
  // voice list) while it is delivered.
  Json data = {{"clip", v.clip->name},
               {"source", s.gameObject()->Path()},
               {"volume", Mathf::Clamp01(s.volume) * v.volumeScale},
               {"pitch", s.pitch},
               {"loop", loop},
               {"oneShot", v.oneShot},
               {"mute", s.mute}};
  engine_.events().Publish("sound.play", std::move(data));
}

void AudioSystem::StopVoice(Voice& v, const char* reason) {
  if (!v.alive) return;
  // Marked dead before the event goes out, so a subscriber that stops the same source again finds
  // nothing left to stop. The entry itself stays until PostLateUpdate removes it, which keeps
  // indices stable for loops in progress.
  v.alive = false;
  AudioSource* s = v.source.get();
  if (s && !v.oneShot && s->mainVoice_ == v.id) s->mainVoice_ = 0;
  if (!v.audible) return;  // never heard: nothing to report
  backend_->Stop(v.id);
  Json data = {{"clip", v.clip->name},
               {"source", s ? Json(s->gameObject()->Path()) : Json(nullptr)},
               {"reason", reason}};
  engine_.events().Publish("sound.stop", std::move(data));
}

// Ends the main voice and the one-shots of the source alike, including delayed ones that were
// never heard.
void AudioSystem::StopSource(const AudioSource& source, const char* reason) {
  // By index: a subscriber of the stop event may start new voices.
  for (size_t i = 0; i < voices_.size(); ++i) {
    Voice& v = voices_[i];
    if (v.alive && v.source.id() == source.id()) StopVoice(v, reason);
  }
}

// A voice is held by its own pause or by the listener's global pause, unless its source ignores
// the latter. Held voices stay alive but do not advance.
bool AudioSystem::Held(const Voice& v, const AudioSource& s) const {
  return v.paused || (AudioListener::pause && !s.ignoreListenerPause);
}

// Tells the backend only about changes; backendHeld records the last state it was given.
void AudioSystem::SyncHeld(Voice& v, const AudioSource& s) {
  bool held = Held(v, s);
  if (!v.audible || held == v.backendHeld) return;
  backend_->Pause(v.id, held);
  v.backendHeld = held;
}

// Brings the position up to `now`: at pitch 2, a voice at 1.2 s whose clock is 0.5 s behind moves
// to 2.2 s. The whole stretch is judged by the present held state, so call this before changing
// it. Pitch counts by magnitude, as in ParamsFor, which keeps this clock in step with the backend.
void AudioSystem::CatchUp(Voice& v, const AudioSource& s, double now) const {
  if (v.audible && !Held(v, s)) v.position += (now - v.clock) * std::fabs(double(s.pitch));
  v.clock = now;
}

// The same sum as CatchUp without storing it, for queries between updates. The result can exceed
// the clip's length.
double AudioSystem::ProjectedPosition(const Voice& v, const AudioSource& s) const {
  if (!v.audible || Held(v, s)) return v.position;
  return v.position + (Now() - v.clock) * std::fabs(double(s.pitch));
}

// Volume 0.8, scale 0.5 and listener volume 0.5 give a gain of 0.2. Distance then counts only as
// far as the blend says: an attenuation of 0.25 at blend 0.5 multiplies by 0.625. Without a
// listener there is no attenuation. The scale has no upper limit, so the gain can exceed 1.
VoiceParams AudioSystem::ParamsFor(const Voice& v, const AudioSource& s) const {
  VoiceParams p;
  float gain = s.mute ? 0.0f : Mathf::Clamp01(s.volume) * v.volumeScale;
  if (!s.ignoreListenerVolume) gain *= Mathf::Clamp01(AudioListener::volume);
  p.position = s.transform()->position();
  p.spatialBlend = Mathf::Clamp01(s.spatialBlend);
  if (p.spatialBlend > 0 && gain > 0) {
    if (const AudioListener* listener = listener_.get()) {
      float d = Vector3::Distance(p.position, listener->transform()->position());
      gain *= Mathf::Lerp(1.0f, Attenuation(s.rolloffMode, d, s.minDistance, s.maxDistance),
                          p.spatialBlend);
    }
  }
  p.volume = gain;
  p.pitch = std::fabs(s.pitch);
  p.loop = !v.oneShot && s.loop;
  p.startSeconds = float(v.position);
  return p;
}

void AudioSystem::PostLateUpdate() {
  const double now = Now();
  // By index and re-reading the voice after anything that publishes: event
  // subscribers may start new sounds.
  for (size_t i = 0; i < voices_.size(); ++i) {
    if (!voices_[i].alive) continue;
    AudioSource* s = voices_[i].source.get();
    // The source is gone, so nothing can supply parameters for the voice any more.
    if (!s) {
      StopVoice(voices_[i], "destroyed");
      continue;
    }
    if (!voices_[i].audible) {
      if (voices_[i].paused || now < voices_[i].audibleAt) continue;
      // It became audible at its due time, not at this update.
      voices_[i].clock = voices_[i].audibleAt;
      MakeAudible(voices_[i], *s);
    }
    Voice& v = voices_[i];
    CatchUp(v, *s, now);
    const double len = v.clip->length;
    if (v.position >= len) {
      // Wrapping keeps the overshoot: 2.05 s in a 2 s clip continues at 0.05 s. One-shots never
      // loop, and a looping clip of zero length ends here instead of reaching fmod with a zero
      // divisor.
      if (!v.oneShot && s->loop && len > 0) {
        v.position = std::fmod(v.position, len);
      } else {
        StopVoice(v, "ended");
        continue;
      }
    }
    SyncHeld(v, *s);
    // A held voice gets no updates; changes made meanwhile reach the backend in the first pass
    // after its release.
    if (!v.backendHeld) backend_->Update(v.id, ParamsFor(v, *s));
  }
  // Dead voices are removed only here, once the loop is done, so no index shifts while events are
  // being delivered.
  std::erase_if(voices_, [](const Voice& v) { return !v.alive; });
}

// Lists only what is audible and not held, oldest voice first. A clip playing in several voices
// appears once for each.
std::vector<std::string> AudioSystem::PlayingClips(const GameObject* object) const {
  std::vector<std::string> out;
  for (const Voice& v : voices_) {
    const AudioSource* s = v.source.get();
    if (!v.alive || !v.audible || !s || s->gameObject() != object || Held(v, *s)) continue;
    out.push_back(v.clip->name);
  }
  return out;
}

}  // namespace cm
