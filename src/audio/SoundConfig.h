#pragma once
// One audio source in a sound manager's lists, with the ceiling its volume
// is scaled to: the applied volume is the saved volume x maxVolume.
#include "platform/audio.h"
#include "platform/reflect.h"

namespace cm {

struct SoundConfig {
  CM_RECORD(SoundConfig)
  Ref<AudioSource> m_AudioSource;  // may be unset: every operation skips it then
  float maxVolume = 1;             // multiplier of the saved volume (the source clamps to 0..1)

  static void Reflect(Reflector<SoundConfig>& r) {
    r.CM_FIELD(m_AudioSource).CM_FIELD(maxVolume, "multiplier of the saved volume");
  }
};

}  // namespace cm
