// Audio output through SDL2's own audio device API.
//
// Why plain SDL2 and not a mixer library: the add-on mixer is not among the
// packages the project builds with, and what the engine needs of a device is
// small. The engine keeps all timing (positions, ends, delays) on its own
// clock; the device only has to render voices of small PCM files at a gain
// and a rate, looped or not. A callback that mixes them with linear
// interpolation is all of that.
//
// Threading: SDL calls the mixer from its audio thread. The voice list is
// shared and only touched under SDL_LockAudioDevice; decoded clips are owned
// by the cache (main thread) and never freed while the device is open, so
// the callback reads them without locking and allocates nothing.
//
// Kept in its own file so that headless builds and tests never pull in SDL:
// nothing else in the engine refers to this backend. When the SDL2 headers
// are missing, the factory reports that and returns null.
#include "platform/audio.h"
#include "platform/log.h"

#if __has_include(<SDL2/SDL.h>)
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <unordered_map>

namespace cm {
namespace {

using AudioFormat = SDL_AudioSpec;

struct Pcm {
  std::vector<float> samples;  // mono, -1..1
  int frequency = 0;           // samples per second
};

class SdlAudioBackend final : public AudioBackend {
 public:
  static std::unique_ptr<AudioBackend> Open(std::string contentDir);
  ~SdlAudioBackend() override;

  const char* name() const override { return "sdl"; }
  void Start(VoiceId id, const AudioClip& clip, const VoiceParams& params) override;
  void Update(VoiceId id, const VoiceParams& params) override;
  void Pause(VoiceId id, bool paused) override;
  void Stop(VoiceId id) override;

 private:
  struct MixVoice {
    VoiceId id = 0;
    const Pcm* pcm = nullptr;
    double position = 0;  // in source samples
    float gain = 1;
    float rate = 1;  // pitch
    bool loop = false;
    bool paused = false;
    bool done = false;  // ran out (not looping); removed by the main thread
  };

  explicit SdlAudioBackend(std::string contentDir) : dir_(std::move(contentDir)) {
    voices_.reserve(64);
  }
  static void Callback(void* self, Uint8* stream, int bytes);
  void Mix(float* out, int frames);
  const Pcm* Load(const AudioClip& clip);
  MixVoice* find(VoiceId id);

  SDL_AudioDeviceID device_ = 0;
  AudioFormat output_{};
  std::string dir_;
  std::unordered_map<std::string, std::unique_ptr<Pcm>>
      cache_;  // file -> samples (null: unreadable)
  std::vector<MixVoice> voices_;
};

std::unique_ptr<AudioBackend> SdlAudioBackend::Open(std::string contentDir) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log::Errorf("SDL audio: cannot start the audio subsystem: {}", SDL_GetError());
    return nullptr;
  }
  std::unique_ptr<SdlAudioBackend> backend(new SdlAudioBackend(std::move(contentDir)));
  AudioFormat want{};
  want.freq = 44100;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &SdlAudioBackend::Callback;
  want.userdata = backend.get();
  // No changes allowed: SDL converts to whatever the device really takes, so
  // the mixer always writes float stereo at 44.1 kHz.
  backend->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &backend->output_, 0);
  if (backend->device_ == 0) {
    log::Errorf("SDL audio: cannot open the default device: {}", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  SDL_PauseAudioDevice(backend->device_, 0);
  log::Infof("SDL audio: {} at {} Hz", SDL_GetCurrentAudioDriver(), backend->output_.freq);
  return backend;
}

SdlAudioBackend::~SdlAudioBackend() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

const Pcm* SdlAudioBackend::Load(const AudioClip& clip) {
  auto it = cache_.find(clip.file);
  if (it != cache_.end()) return it->second.get();
  std::unique_ptr<Pcm>& slot = cache_[clip.file];  // stays null when the file cannot be used
  // The manifest names files relative to the content directory.
  const std::string path = (std::filesystem::path(dir_) / clip.file).string();
  AudioFormat file{};
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV(path.c_str(), &file, &buffer, &length)) {
    log::Warnf("SDL audio: cannot load '{}' for clip '{}': {}", path, clip.name, SDL_GetError());
    return nullptr;
  }
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, file.format, file.channels, file.freq, AUDIO_F32SYS, 1, file.freq) <
      0) {
    log::Warnf("SDL audio: cannot convert '{}': {}", path, SDL_GetError());
    SDL_FreeWAV(buffer);
    return nullptr;
  }
  std::vector<Uint8> work(size_t(length) * size_t(std::max(cvt.len_mult, 1)));
  std::memcpy(work.data(), buffer, length);
  SDL_FreeWAV(buffer);
  size_t bytes = length;
  if (cvt.needed) {
    cvt.buf = work.data();
    cvt.len = int(length);
    if (SDL_ConvertAudio(&cvt) != 0) {
      log::Warnf("SDL audio: cannot convert '{}': {}", path, SDL_GetError());
      return nullptr;
    }
    bytes = size_t(cvt.len_cvt);
  }
  auto pcm = std::make_unique<Pcm>();
  pcm->frequency = file.freq;
  pcm->samples.resize(bytes / sizeof(float));
  std::memcpy(pcm->samples.data(), work.data(), pcm->samples.size() * sizeof(float));
  slot = std::move(pcm);
  return slot.get();
}

SdlAudioBackend::MixVoice* SdlAudioBackend::find(VoiceId id) {
  for (MixVoice& v : voices_)
    if (v.id == id) return &v;
  return nullptr;
}

void SdlAudioBackend::Start(VoiceId id, const AudioClip& clip, const VoiceParams& params) {
  const Pcm* pcm = Load(clip);
  if (!pcm || pcm->samples.empty()) return;  // silent; the engine still times it
  MixVoice v;
  v.id = id;
  v.pcm = pcm;
  v.position = double(params.startSeconds) * pcm->frequency;
  v.gain = params.volume;
  v.rate = params.pitch;
  v.loop = params.loop;
  SDL_LockAudioDevice(device_);
  std::erase_if(voices_, [](const MixVoice& m) { return m.done; });
  voices_.push_back(v);
  SDL_UnlockAudioDevice(device_);
}

void SdlAudioBackend::Update(VoiceId id, const VoiceParams& params) {
  SDL_LockAudioDevice(device_);
  if (MixVoice* v = find(id)) {
    v->gain = params.volume;
    v->rate = params.pitch;
    v->loop = params.loop;
  }
  SDL_UnlockAudioDevice(device_);
}

void SdlAudioBackend::Pause(VoiceId id, bool paused) {
  SDL_LockAudioDevice(device_);
  if (MixVoice* v = find(id)) v->paused = paused;
  SDL_UnlockAudioDevice(device_);
}

void SdlAudioBackend::Stop(VoiceId id) {
  SDL_LockAudioDevice(device_);
  std::erase_if(voices_, [id](const MixVoice& m) { return m.id == id; });
  SDL_UnlockAudioDevice(device_);
}

void SdlAudioBackend::Callback(void* self, Uint8* stream, int bytes) {
  auto* backend = static_cast<SdlAudioBackend*>(self);
  const int channels = backend->output_.channels;
  backend->Mix(reinterpret_cast<float*>(stream), bytes / int(sizeof(float)) / channels);
}

void SdlAudioBackend::Mix(float* out, int frames) {
  const int channels = output_.channels;
  std::fill(out, out + size_t(frames) * size_t(channels), 0.0f);
  for (MixVoice& v : voices_) {
    if (v.paused || v.done || v.rate <= 0 || v.gain <= 0) continue;
    const std::vector<float>& s = v.pcm->samples;
    const double n = double(s.size());
    const double step = double(v.rate) * v.pcm->frequency / output_.freq;
    for (int f = 0; f < frames; ++f) {
      size_t i = size_t(v.position);
      float frac = float(v.position - double(i));
      float a = s[i];
      float b = i + 1 < s.size() ? s[i + 1] : (v.loop ? s[0] : 0.0f);
      float sample = (a + (b - a) * frac) * v.gain;
      for (int c = 0; c < channels; ++c) out[f * channels + c] += sample;
      v.position += step;
      if (v.position >= n) {
        if (!v.loop) {
          v.done = true;
          break;
        }
        v.position = std::fmod(v.position, n);
      }
    }
  }
  for (int i = 0; i < frames * channels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace

std::unique_ptr<AudioBackend> CreateSdlAudioBackend(std::string contentDir) {
  return SdlAudioBackend::Open(std::move(contentDir));
}

}  // namespace cm

#else  // no SDL2 headers

namespace cm {
std::unique_ptr<AudioBackend> CreateSdlAudioBackend(std::string) {
  log::Error("SDL audio: this build has no SDL2; sounds stay silent");
  return nullptr;
}
}  // namespace cm

#endif
