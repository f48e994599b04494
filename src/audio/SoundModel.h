#pragma once
// The gameplay scene's audio sources and clips.
#include <vector>

#include "core/GameElements.h"
#include "platform/assets.h"
#include "platform/audio.h"

namespace cm {

class SoundModel : public GameElements {
  CM_COMPONENT(SoundModel, GameElements)
 public:
  Ref<AudioSource> CameraSource;  // game-play music (music volume)
  Ref<AudioSource> PanelsSource;  // objective and pause panel music (music volume)
  Ref<AudioSource> LevelsSource;  // level-complete and level-failed jingles (sound volume)
  Ref<AudioSource> ButtonSource;  // button clicks (sound volume)
  Ref<AudioSource> OtherSource1;  // spare effect source (sound volume)
  Ref<AudioSource> OtherSource2;  // spare effect source; the danger-zone warning (sound volume)
  const AudioClip* GamePlay = nullptr;
  const AudioClip* PauseMenu = nullptr;
  const AudioClip* LevelComplete = nullptr;
  const AudioClip* LevelFailed = nullptr;
  const AudioClip* ButtonClick = nullptr;
  const AudioClip* ObjectiveMenu = nullptr;
  const AudioClip* OtherClip1 = nullptr;
  const AudioClip* OtherClip2 = nullptr;
  std::vector<Ref<GameObject>> CarsAudioSources;  // first element's children: ambient car sounds

  static void Reflect(Reflector<SoundModel>& r) {
    r.CM_FIELD(CameraSource)
        .CM_FIELD(PanelsSource)
        .CM_FIELD(LevelsSource)
        .CM_FIELD(ButtonSource)
        .CM_FIELD(OtherSource1)
        .CM_FIELD(OtherSource2)
        .CM_FIELD(GamePlay)
        .CM_FIELD(PauseMenu)
        .CM_FIELD(LevelComplete)
        .CM_FIELD(LevelFailed)
        .CM_FIELD(ButtonClick)
        .CM_FIELD(ObjectiveMenu)
        .CM_FIELD(OtherClip1)
        .CM_FIELD(OtherClip2)
        .CM_FIELD(CarsAudioSources);
  }
};

}  // namespace cm
