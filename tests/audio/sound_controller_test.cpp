// SoundController: the gameplay scene's music per screen, the ambient car,
// helicopter and siren sounds, the spare effect sources, and the volumes
// (0.5 until the player has moved a slider).
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioTypes.h"
#include "audio/SoundController.h"
#include "audio/SoundModel.h"
#include "core/CoreTypes.h"
#include "core/Game.h"
#include "core/SavedKeys.h"
#include "core/game_scene_fixture.h"
#include "platform/audio.h"
#include "platform/store.h"
#include "platform/ui.h"

namespace cm {
namespace {

// Stands in for the vehicle-physics package's audio component: only the
// four volumes the sound controller sets.
class TestCarAudio : public Component {
  CM_COMPONENT(TestCarAudio, Component)
 public:
  // These start at 1 so that a missed write shows. The highest value the volume table expects here
  // is 0.4, half of 0.8, so a field still at 1 fails its check.
  float engineIdleVolume = 1;
  float engineThrottleVolumeBoost = 1;
  float engineMaxVolume = 1;
  float wheelSkidMaxVolume = 1;

  // The controller cannot name this type, which is local to this test, so it can reach the volumes
  // only through the names registered here. Renaming a field breaks that link without a compile
  // error.
  static void Reflect(Reflector<TestCarAudio>& r) {
    r.CM_FIELD(engineIdleVolume)
        .CM_FIELD(engineThrottleVolumeBoost)
        .CM_FIELD(engineMaxVolume)
        .CM_FIELD(wheelSkidMaxVolume);
  }
};

// Adds the audio part to the game scene fixture, which supplies the root, the controller and the
// sound, UI and general models. A test calls BuildScene first. One that needs a second scene calls
// UnloadScene in between, while the engine and the store carry over.
class SoundControllerTest : public test::GameSceneTest {
 protected:
  SoundControllerTest() {
    RegisterAudioTypes();
    RegisterUiTypes();
    RegisterCoreTypes();
    RegisterAudioGameTypes();
    // The engine takes ownership of the audio system, and the fixture keeps a plain pointer for
    // reading back which clips play. It is added once per test, so scenes built one after another
    // share it.
    audio = engine.AddModule(std::make_unique<AudioSystem>(engine));
  }

  // The gameplay scene's sound part, woken together as a scene load would.
  void BuildScene() {
    BeginScene({.soundModel = true, .uiModel = true, .soundController = true});
    sounds->CameraSource = Source("CameraSource");
    sounds->PanelsSource = Source("PanelsSource");
    sounds->LevelsSource = Source("LevelsSource");
    sounds->ButtonSource = Source("ButtonSource");
    sounds->OtherSource1 = Source("OtherSource1");
    sounds->OtherSource2 = Source("OtherSource2");
    sounds->GamePlay = gamePlayTune;
    sounds->PauseMenu = pauseTune;
    sounds->ObjectiveMenu = objectiveTune;
    sounds->LevelComplete = completeJingle;
    sounds->LevelFailed = failedJingle;
    sounds->ButtonClick = click;
    sounds->OtherClip1 = construction;
    sounds->OtherClip2 = warning;

    GameObject* cars = Child("CarsAudio", root);
    for (const char* name : {"Car1", "Car2"}) {
      AudioSource* s = Source(name, cars, traffic);
      // The screen test checks enabled and isPlaying together for these sources, so switching one
      // on has to be enough to make it sound.
      s->playOnAwake = true;
      carSources.push_back(s);
    }
    // The list holds parent objects, not sources: the two car sources sit on children of the first
    // entry. The second entry has no source below it, so the controller has to cope with an empty
    // one.
    sounds->CarsAudioSources = {cars, Child("Unused", root)};

    general->HeliCopterSound = Source("Helicopter", root, rotor);
    general->HeliCopterSound->playOnAwake = true;
    general->policeSiren = Source("Siren", root, siren);
    general->policeSiren->playOnAwake = true;
    GameObject* car = Child("PlayerCar", root);
    // The audio component sits on a child while CarReferenceForAudio names the car above it, so
    // the controller has to search below the object it is given.
    carAudio = Child("Body", car)->AddComponent<TestCarAudio>();
    general->CarReferenceForAudio = car;

    // Both sliders hang below the root, so UnloadScene removes them with the rest and the next
    // BuildScene starts with fresh ones.
    ui->sounds = Child("SoundsSlider", root)->AddComponent<Slider>();
    ui->musics = Child("MusicsSlider", root)->AddComponent<Slider>();
    // Bound as the scene binds them: by component type and method name.
    ui->sounds->onValueChanged.persistent.push_back({soundController->gameObject()->id(),
                                                     "SoundController",
                                                     "onSoundVolumeChange",
                                                     PersistentCall::Mode::Void,
                                                     {}});
    ui->musics->onValueChanged.persistent.push_back({soundController->gameObject()->id(),
                                                     "SoundController",
                                                     "onMusicVolumeChange",
                                                     PersistentCall::Mode::Void,
                                                     {}});
    // Waking comes last because the start-up code reads the references wired above. Tests check
    // the resulting volumes right after BuildScene, without running a frame of their own.
    WakeScene();
  }

  // The scene goes, as on a reload; the store stays.
  void UnloadScene() {
    engine.Destroy(root);
    // The frame lets the destruction take effect before another scene is built.
    Frames(1);
    // BuildScene appends to this list, so without the clear a second scene would keep pointers to
    // the destroyed sources of the first.
    carSources.clear();
  }

  // A looping source on an object of its own, by default on the root.
  AudioSource* Source(const char* name, GameObject* parent = nullptr,
                      const AudioClip* clip = nullptr) {
    // Each source gets its own object because Playing asks the audio system per object, and two
    // sources on one object could not be told apart.
    return LoopingSource(Child(name, parent ? parent : root), clip);
  }
  std::vector<std::string> Playing(const AudioSource* s) const {
    return audio->PlayingClips(s->gameObject());
  }

  // The second argument is the length in seconds. The 60 s tunes outlast the few frames a test
  // runs, so a source found silent was stopped and did not just reach its end.
  const AudioClip *gamePlayTune = test::MakeClip("gamePlayTune", 60),
                  *pauseTune = test::MakeClip("pauseTune", 60),
                  *objectiveTune = test::MakeClip("objectiveTune", 60),
                  *completeJingle = test::MakeClip("completeJingle", 3),
                  *failedJingle = test::MakeClip("failedJingle", 3),
                  *click = test::MakeClip("click", 0.2f),
                  *construction = test::MakeClip("construction", 60),
                  *warning = test::MakeClip("warning", 60),
                  *traffic = test::MakeClip("traffic", 60), *rotor = test::MakeClip("rotor", 60),
                  *siren = test::MakeClip("siren", 60);
  TestCarAudio* carAudio = nullptr;
  std::vector<AudioSource*> carSources;
};

// ---------------------------------------------------------------------------
// Music per screen

TEST_F(SoundControllerTest, MusicFollowsTheScreen) {
  BuildScene();
  struct Step {
    const char* name;
    void (*op)(SoundController&);
    const char* music;  // the one playing source among camera, panels and levels
    const char* clip;
    bool gamePlay;  // spare sources audible, car sounds on
  };
  // The steps run in order on one controller, so each starts from the state the last one left.
  // "Extra time", for example, has to bring back the car sounds that "time up" switched off. The
  // indices 0, 2 and 7 given to LevelFail lead to the same result.
  const Step steps[] = {
      {"objective", [](SoundController& c) { c.ObjectiveMenu(); }, "PanelsSource", "objectiveTune",
       false},
      {"ok", [](SoundController& c) { c.GamePlay(); }, "CameraSource", "gamePlayTune", true},
      {"pause", [](SoundController& c) { c.PauseMenu(); }, "PanelsSource", "pauseTune", false},
      {"resume", [](SoundController& c) { c.GamePlay(); }, "CameraSource", "gamePlayTune", true},
      {"time up", [](SoundController& c) { c.LevelFail(2); }, "LevelsSource", "failedJingle",
       false},
      {"extra time", [](SoundController& c) { c.GamePlay(); }, "CameraSource", "gamePlayTune",
       true},
      {"complete", [](SoundController& c) { c.LevelComplete(); }, "LevelsSource", "completeJingle",
       false},
      {"fail, index 0", [](SoundController& c) { c.LevelFail(0); }, "LevelsSource", "failedJingle",
       false},
      {"fail, index 7", [](SoundController& c) { c.LevelFail(7); }, "LevelsSource", "failedJingle",
       false},
  };
  for (const Step& s : steps) {
    s.op(*soundController);
    Frames(1);
    // Checking all three sources proves that the old music stops as well as that the new one
    // starts. In the "pause" step PanelsSource must play while CameraSource and LevelsSource are
    // silent.
    for (AudioSource* music :
         {sounds->CameraSource.get(), sounds->PanelsSource.get(), sounds->LevelsSource.get()}) {
      const bool expected = music->gameObject()->name() == s.music;
      EXPECT_EQ(music->isPlaying(), expected) << s.name << ": " << music->gameObject()->name();
      if (expected) {
        EXPECT_EQ(Playing(music), std::vector<std::string>{s.clip}) << s.name;
      }
    }
    // The spare sources are muted and not stopped, so a sound started on one of them survives a
    // pause. The car sources and the siren are disabled instead, and the helicopter is muted like
    // the spare ones.
    EXPECT_EQ(sounds->OtherSource1->mute, !s.gamePlay) << s.name;
    EXPECT_EQ(sounds->OtherSource2->mute, !s.gamePlay) << s.name;
    EXPECT_FALSE(sounds->ButtonSource->isPlaying()) << s.name;
    for (AudioSource* car : carSources) {
      EXPECT_EQ(car->enabled(), s.gamePlay) << s.name;
      EXPECT_EQ(car->isPlaying(), s.gamePlay) << s.name;
    }
    EXPECT_EQ(general->HeliCopterSound->mute, !s.gamePlay) << s.name;
    EXPECT_EQ(general->policeSiren->enabled(), s.gamePlay) << s.name;
    EXPECT_EQ(general->policeSiren->isPlaying(), s.gamePlay) << s.name;
  }
}

// Screens are entered from buttons whose click has just started.
TEST_F(SoundControllerTest, ScreenChangeLetsTheButtonClickFinish) {
  BuildScene();
  soundController->GamePlay();
  soundController->ButtonClick();
  EXPECT_EQ(sounds->ButtonSource->clip, click);
  soundController->PauseMenu();
  EXPECT_EQ(Playing(sounds->ButtonSource), std::vector<std::string>{"click"});
  // Twenty frames outlast the click only if a frame is longer than 0.01 s. A finer frame step
  // would need a higher count here.
  Frames(20);  // the click is 0.2 s long
  EXPECT_TRUE(Playing(sounds->ButtonSource).empty());
}

TEST_F(SoundControllerTest, DangerZoneWarningIsSilencedByPausingAndStoppedOnLeaving) {
  BuildScene();
  soundController->GamePlay();
  soundController->OtherSource2();
  EXPECT_EQ(Playing(sounds->OtherSource2), std::vector<std::string>{"warning"});
  // Pausing only mutes the warning, so it runs on unheard and GamePlay makes it audible again
  // without a new OtherSource2 call.
  soundController->PauseMenu();
  EXPECT_TRUE(sounds->OtherSource2->mute);
  EXPECT_TRUE(sounds->OtherSource2->isPlaying());
  soundController->GamePlay();
  EXPECT_FALSE(sounds->OtherSource2->mute);
  soundController->OtherSource2Stop();
  EXPECT_FALSE(sounds->OtherSource2->isPlaying());

  soundController->OtherSource1();
  EXPECT_EQ(Playing(sounds->OtherSource1), std::vector<std::string>{"construction"});
  soundController->OtherSource2();
  // With both spare sources playing, this call stops the second one and leaves the first
  // untouched.
  soundController->StopConstructionSound();
  EXPECT_FALSE(sounds->OtherSource2->isPlaying());
  EXPECT_TRUE(sounds->OtherSource1->isPlaying());
}

// ---------------------------------------------------------------------------
// Volumes

TEST_F(SoundControllerTest, VolumesAreHalfUntilTheSliderHasMoved) {
  struct Case {
    const char* name;
    int startSound;  // -1: key absent
    float soundVolume;
    int startMusic;
    float musicVolume;
    float sound, music;  // expected
  };
  // Only a start key of exactly 1 makes the saved volume count; absent, 0 and 2 all give 0.5. The
  // last row shows that a chosen volume of 0 is kept as silence and not taken for a missing value.
  const Case cases[] = {
      {"fresh installation", -1, 0.8f, -1, 0.6f, 0.5f, 0.5f},
      {"start keys 0", 0, 0.8f, 0, 0.6f, 0.5f, 0.5f},
      {"start keys 2 are not 1", 2, 0.8f, 2, 0.6f, 0.5f, 0.5f},
      {"chosen", 1, 0.8f, 1, 0.6f, 0.8f, 0.6f},
      {"only sound chosen", 1, 0.3f, 0, 0.6f, 0.3f, 0.5f},
      {"chosen silence", 1, 0, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    store->DeleteAll();
    if (c.startSound >= 0) store->SetInt(keys::StartSoundVolume, c.startSound);
    if (c.startMusic >= 0) store->SetInt(keys::StartMusicVolume, c.startMusic);
    // The volumes are stored in every case, even without a start key, so an expected 0.5 can only
    // come from the start key and not from a missing volume.
    store->SetFloat(keys::SoundVolume, c.soundVolume);
    store->SetFloat(keys::MusicVolume, c.musicVolume);
    BuildScene();

    EXPECT_FLOAT_EQ(ui->sounds->value(), c.sound) << c.name;
    for (AudioSource* s :
         {sounds->LevelsSource.get(), sounds->ButtonSource.get(), sounds->OtherSource1.get(),
          sounds->OtherSource2.get(), general->HeliCopterSound.get(), general->policeSiren.get()})
      EXPECT_FLOAT_EQ(s->volume, c.sound) << c.name << ": " << s->gameObject()->name();
    // The car gets half the sound volume: 0.8 becomes 0.4 and the default 0.5 becomes 0.25.
    for (float v : {carAudio->engineIdleVolume, carAudio->engineThrottleVolumeBoost,
                    carAudio->engineMaxVolume, carAudio->wheelSkidMaxVolume})
      EXPECT_FLOAT_EQ(v, c.sound * 0.5f) << c.name;
    EXPECT_FLOAT_EQ(ui->musics->value(), c.music) << c.name;
    EXPECT_FLOAT_EQ(sounds->CameraSource->volume, c.music) << c.name;
    EXPECT_FLOAT_EQ(sounds->PanelsSource->volume, c.music) << c.name;
    // Showing the volume on the sliders is not a choice by the player.
    EXPECT_EQ(store->HasKey(keys::StartSoundVolume), c.startSound >= 0) << c.name;
    // GetInt gives 0 for an absent key, so the -1 rows expect 0 here. The HasKey check above tells
    // an absent key from a stored 0.
    EXPECT_EQ(store->GetInt(keys::StartSoundVolume), std::max(c.startSound, 0)) << c.name;
    EXPECT_FLOAT_EQ(store->GetFloat(keys::SoundVolume), c.soundVolume) << c.name;
    EXPECT_EQ(store->GetInt(keys::StartMusicVolume), std::max(c.startMusic, 0)) << c.name;
    UnloadScene();
  }
}

TEST_F(SoundControllerTest, MovingASliderChoosesTheVolumeForLaterScenes) {
  // A volume is saved but no start key, so the scene still opens at 0.5 and the later 0.3 can only
  // come from the slider.
  store->SetFloat(keys::SoundVolume, 0.9f);
  BuildScene();
  ASSERT_TRUE(ui->sounds->SetValueFromPointer(0.3f));
  // The slider runs its bound handler within SetValueFromPointer, so the store and the sources are
  // already up to date without a frame.
  EXPECT_EQ(store->GetInt(keys::StartSoundVolume), 1);
  EXPECT_FLOAT_EQ(store->GetFloat(keys::SoundVolume), 0.3f);
  EXPECT_FLOAT_EQ(sounds->LevelsSource->volume, 0.3f);
  EXPECT_FLOAT_EQ(carAudio->engineMaxVolume, 0.15f);
  EXPECT_FALSE(store->HasKey(keys::StartMusicVolume)) << "the music slider has not moved";
  EXPECT_FLOAT_EQ(sounds->CameraSource->volume, 0.5f);

  ASSERT_TRUE(ui->musics->SetValueFromPointer(0.7f));
  EXPECT_EQ(store->GetInt(keys::StartMusicVolume), 1);
  EXPECT_FLOAT_EQ(store->GetFloat(keys::MusicVolume), 0.7f);
  EXPECT_FLOAT_EQ(sounds->PanelsSource->volume, 0.7f);

  // The rebuilt scene has new sliders and sources, so 0.3 and 0.7 can reach them only through the
  // store.
  UnloadScene();
  BuildScene();
  EXPECT_FLOAT_EQ(ui->sounds->value(), 0.3f);
  EXPECT_FLOAT_EQ(sounds->OtherSource2->volume, 0.3f);
  EXPECT_FLOAT_EQ(general->policeSiren->volume, 0.3f);
  EXPECT_FLOAT_EQ(ui->musics->value(), 0.7f);
  EXPECT_FLOAT_EQ(sounds->CameraSource->volume, 0.7f);
}

// ---------------------------------------------------------------------------
// Missing scene parts

TEST_F(SoundControllerTest, CarWithoutVehicleAudioIsReportedOnce) {
  BuildScene();
  GameObject* bike = engine.CreateGameObject("PlayerBike", root->transform());
  general->CarReferenceForAudio = bike;
  soundController->SetVolumeOfSounds();
  soundController->ChangeSoundSetting(1);
  // Both calls find no component below the bike, yet only one line is logged, so repeated volume
  // changes do not flood the log.
  EXPECT_EQ(LoggedCount("no vehicle-audio component"), 1);
  EXPECT_TRUE(Logged("engineIdleVolume"));

  general->CarReferenceForAudio = nullptr;  // a level without the car: nothing to set
  logLines.clear();
  soundController->SetVolumeOfSounds();
  EXPECT_TRUE(logLines.empty());
}

TEST_F(SoundControllerTest, WithoutTheSceneRootTheOperationsDoNothing) {
  GameObject* lone = engine.CreateGameObject("LoneSoundController");
  SoundController* c = lone->AddComponent<SoundController>();
  c->ObjectiveMenu();
  c->GamePlay();
  c->ButtonClick();
  c->onSoundVolumeChange();
  Frames(1);
  // Four operations without a scene root share one message. The last of them must also give up
  // before it saves, or the start key would appear in the store.
  EXPECT_EQ(LoggedCount("no Game"), 1);
  EXPECT_FALSE(store->HasKey(keys::StartSoundVolume));
}

TEST_F(SoundControllerTest, WithoutStoreVolumesStayHalf) {
  // The store is removed before the scene is built, so the start-up code already runs without one.
  engine.SetStore(nullptr);
  BuildScene();
  EXPECT_FLOAT_EQ(sounds->ButtonSource->volume, 0.5f);
  EXPECT_FLOAT_EQ(sounds->CameraSource->volume, 0.5f);
  ASSERT_TRUE(ui->sounds->SetValueFromPointer(0.2f));
  // The slider itself accepts the move, but with nowhere to save the choice the sources stay at
  // 0.5.
  EXPECT_FLOAT_EQ(sounds->ButtonSource->volume, 0.5f);
  EXPECT_TRUE(Logged("no saved store"));
}

}  // namespace
}  // namespace cm
