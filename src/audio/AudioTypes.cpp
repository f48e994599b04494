/*
 * Makes the audio component and record types known to the reflection system, one Register call
 * each.
 */
#include "audio/AudioTypes.h"

#include "audio/SoundConfig.h"
#include "audio/SoundController.h"
#include "audio/SoundManager.h"
#include "audio/SoundModel.h"

namespace cm {

void RegisterAudioGameTypes() {
  Register<SoundConfig>();
  Register<SoundManager>();
  Register<SoundModel>();
  Register<SoundController>();
}

}  // namespace cm
