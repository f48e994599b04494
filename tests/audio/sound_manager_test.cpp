// SoundManager: saved volumes on its two source lists, sliders, the "Audio"
// layer switch, one manager per scene, and its play and mute operations.
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioTypes.h"
#include "audio/SoundManager.h"
#include "core/SavedKeys.h"
#include "core/game_scene_fixture.h"
#include "engine_test_support.h"
#include "platform/audio.h"
#include "platform/content.h"
#include "platform/scene_manager.h"
#include "platform/store.h"
#include "platform/ui.h"

namespace cm {
namespace {

// The constructor ties this number to the layer name "Audio", and MakeSource takes the number. Its
// default layer 0 gives a source whose volume is scaled in the usual way.
constexpr int kAudioLayer = 8;

// Runs managers in a bare engine without the game scene. Tests create the sources and a manager,
// fill in its fields and then either run one frame for Start or call an operation directly.
class SoundManagerTest : public test::EngineTest {
 protected:
  SoundManagerTest() {
    // The shared instance of an earlier test's engine means nothing here.
    SoundManager::instance.reset();
    RegisterAudioTypes();
    RegisterUiTypes();
    RegisterAudioGameTypes();
    content->DeclareLayer(kAudioLayer, "Audio");
    engine.AddModule(std::make_unique<SceneManager>(engine, *content));
    audio = engine.AddModule(std::make_unique<AudioSystem>(engine));
    // The engine gets a plain pointer and the fixture keeps ownership, so tests can read the store
    // directly. A test that needs none sets it to null afterwards.
    engine.SetStore(store.get());
  }

  // A source on an object of its own, so that its playing clips can be read
  // per object.
  AudioSource* MakeSource(const std::string& name, int layer = 0) {
    GameObject* o = engine.CreateGameObject(name);
    o->setLayer(layer);
    auto* s = o->AddComponent<AudioSource>();
    // A source sounds only when the manager or the test plays it, so the list from Playing holds
    // nothing that started by itself.
    s->playOnAwake = false;
    return s;
  }
  Slider* MakeSlider(const std::string& name) {
    return engine.CreateGameObject(name)->AddComponent<Slider>();
  }
  // A manager on its own object; Start runs on the next frame.
  SoundManager* MakeManager(const std::string& name = "SoundManager") {
    // Fields assigned after this call and before the next frame are in place when Start reads
    // them. Anything that happens as the component is added sees them unset.
    return engine.CreateGameObject(name)->AddComponent<SoundManager>();
  }
  std::vector<std::string> Playing(const AudioSource* s) const {
    return audio->PlayingClips(s->gameObject());
  }

  std::unique_ptr<Content> content = Content::Empty();
  std::unique_ptr<SavedStore> store = SavedStore::OpenInMemory();
  AudioSystem* audio = nullptr;
};

// ---------------------------------------------------------------------------
// Start: initial volumes, lists and sliders

TEST_F(SoundManagerTest, FirstRunStoresFullVolumesAndPlaysAtMaxVolume) {
  AudioSource* effect = MakeSource("Effect");
  AudioSource* music = MakeSource("Music");
  Slider* soundSlider = MakeSlider("SoundSlider");
  Slider* musicSlider = MakeSlider("MusicSlider");
  SoundManager* m = MakeManager();
  // Each entry pairs a source with its maximum volume. The source plays at the saved volume times
  // that maximum, so a first run gives 1 x 0.8 = 0.8 here and 1 x 0.6 = 0.6 for the music.
  m->_AudioSources = {{effect, 0.8f}};
  m->_MusicAudioSources = {{music, 0.6f}};
  m->SoundsSlider = soundSlider->gameObject();
  m->MusicSlider = musicSlider->gameObject();
  Frames(1);

  EXPECT_TRUE(store->HasKey(keys::SoundVolume));
  EXPECT_FLOAT_EQ(store->GetFloat(keys::SoundVolume), 1);
  EXPECT_FLOAT_EQ(store->GetFloat(keys::MusicVolume), 1);
  EXPECT_FLOAT_EQ(effect->volume, 0.8f);
  EXPECT_FLOAT_EQ(music->volume, 0.6f);
  EXPECT_FLOAT_EQ(soundSlider->value(), 1);
  EXPECT_FLOAT_EQ(musicSlider->value(), 1);
}

TEST_F(SoundManagerTest, SavedVolumesAreKeptAndScaledByMaxVolume) {
  store->SetFloat(keys::SoundVolume, 0.5f);
  store->SetFloat(keys::MusicVolume, 0.25f);
  AudioSource* effect = MakeSource("Effect");
  AudioSource* music = MakeSource("Music");
  Slider* soundSlider = MakeSlider("SoundSlider");
  // The slider's own handler saves what it shows; showing the saved value
  // must not run it.
  int handlerRuns = 0;
  soundSlider->onValueChanged.AddListener([&](float) { ++handlerRuns; });
  SoundManager* m = MakeManager();
  m->_AudioSources = {{effect, 0.8f}};
  m->_MusicAudioSources = {{music, 1}};
  m->SoundsSlider = soundSlider->gameObject();
  Frames(1);

  EXPECT_FLOAT_EQ(store->GetFloat(keys::SoundVolume), 0.5f);
  EXPECT_FLOAT_EQ(store->GetFloat(keys::MusicVolume), 0.25f);
  // Saved 0.5 times the maximum 0.8 gives 0.4. The music has a maximum of 1 and so plays at its
  // saved 0.25.
  EXPECT_FLOAT_EQ(effect->volume, 0.4f);
  EXPECT_FLOAT_EQ(music->volume, 0.25f);
  EXPECT_FLOAT_EQ(soundSlider->value(), 0.5f);
  EXPECT_EQ(handlerRuns, 0);
}

// Sources on the "Audio" layer are switched, not turned down.
TEST_F(SoundManagerTest, AudioLayerSourcesAreOnOnlyAboveTwoTenths) {
  struct Case {
    float soundVolume;
    bool enabled;
  };
  // The limit is exclusive: 0.2 itself still switches the source off, and 0.21 switches it on.
  const Case cases[] = {{0, false}, {0.2f, false}, {0.21f, true}, {1, true}};
  for (const Case& c : cases) {
    store->SetFloat(keys::SoundVolume, c.soundVolume);
    AudioSource* layered = MakeSource("Ambient", kAudioLayer);
    // No case would produce 0.7 from the saved volume times the maximum of 0.5, which is at most
    // 0.5. A source that was wrongly scaled would therefore show.
    layered->volume = 0.7f;
    AudioSource* plain = MakeSource("Plain");
    SoundManager* m = MakeManager();
    m->_AudioSources = {{layered, 0.5f}, {plain, 0.5f}};
    m->setAudio();
    EXPECT_EQ(layered->enabled(), c.enabled) << c.soundVolume;
    EXPECT_FLOAT_EQ(layered->volume, 0.7f) << c.soundVolume;
    EXPECT_FLOAT_EQ(plain->volume, c.soundVolume * 0.5f) << c.soundVolume;
    // Every case gets its own manager. Sources of earlier cases stay in the engine but are not in
    // the new manager's lists, so they do not affect the result.
    engine.Destroy(m->gameObject());
    Frames(1);
  }
}

// Configs without a source are skipped by every list operation.
TEST_F(SoundManagerTest, ConfigsWithoutSourceAreSkipped) {
  store->SetFloat(keys::SoundVolume, 0.5f);
  store->SetFloat(keys::MusicVolume, 0.5f);
  AudioSource* effect = MakeSource("Effect");
  AudioSource* music = MakeSource("Music");
  SoundManager* m = MakeManager();
  // The empty entry comes first, so skipping it has to mean going on to the next one and not
  // leaving the loop.
  m->_AudioSources = {{nullptr, 1}, {effect, 1}};
  m->_MusicAudioSources = {{nullptr, 1}, {music, 1}};
  m->setAudio();
  m->setMusic();
  m->MuteSounds(true);
  m->MuteMusicSounds(true);
  // MuteSounds(true) has just muted the source, and naming it with false makes it audible again.
  m->MuteSound(effect, false);
  // Null names no listed source, so each real one counts as "other" and gets the opposite of true.
  // That undoes the MuteMusicSounds(true) above.
  m->MuteMusic(nullptr, true);
  EXPECT_FLOAT_EQ(effect->volume, 0.5f);
  EXPECT_FLOAT_EQ(music->volume, 0.5f);
  EXPECT_FALSE(effect->mute);
  EXPECT_FALSE(music->mute);  // every source other than the named one gets the opposite
  EXPECT_FALSE(Logged("MissingReference"));
}

// ---------------------------------------------------------------------------
// One manager per scene

TEST_F(SoundManagerTest, NewerManagerDestroysTheOlderOnesObject) {
  SoundManager* first = MakeManager("First");
  EXPECT_EQ(SoundManager::instance.get(), first);
  GameObject* firstObject = first->gameObject();
  // A raw pointer cannot tell whether its object still exists. The Ref turns false once the object
  // is destroyed, which makes the check after the frame possible.
  Ref<GameObject> firstRef(firstObject);
  SoundManager* second = MakeManager("Second");
  // The newer manager takes over the shared instance as soon as it is added, before any frame. The
  // older object is checked only after the next frame, and its removal must not clear the instance
  // again.
  EXPECT_EQ(SoundManager::instance.get(), second);
  Frames(1);
  EXPECT_FALSE(firstRef);
  EXPECT_EQ(SoundManager::instance.get(), second);
  EXPECT_TRUE(second->isActiveAndEnabled());
}

TEST_F(SoundManagerTest, SecondManagerOnTheSameObjectReplacesOnlyTheComponent) {
  SoundManager* first = MakeManager("Managers");
  Ref<SoundManager> firstRef(first);
  // Both managers share one object here, so destroying the object of the older one would take the
  // newer one with it. Only the component may go.
  SoundManager* second = first->gameObject()->AddComponent<SoundManager>();
  Ref<GameObject> object(second->gameObject());
  Frames(1);
  EXPECT_FALSE(firstRef);
  EXPECT_TRUE(object);
  EXPECT_EQ(SoundManager::instance.get(), second);
}

// ---------------------------------------------------------------------------
// Sliders and switches

TEST_F(SoundManagerTest, MovingTheSlidersSavesAndAppliesTheValue) {
  AudioSource* effect = MakeSource("Effect");
  AudioSource* music = MakeSource("Music");
  Slider* soundSlider = MakeSlider("SoundSlider");
  Slider* musicSlider = MakeSlider("MusicSlider");
  SoundManager* m = MakeManager();
  m->_AudioSources = {{effect, 0.5f}};
  m->_MusicAudioSources = {{music, 1}};
  m->SoundsSlider = soundSlider->gameObject();
  m->MusicSlider = musicSlider->gameObject();
  // Bound as a scene would bind them: by component type and method name.
  soundSlider->onValueChanged.persistent.push_back({m->gameObject()->id(),
                                                    "SoundManager",
                                                    "OnSoundValueChanged",
                                                    PersistentCall::Mode::Void,
                                                    {}});
  musicSlider->onValueChanged.persistent.push_back({m->gameObject()->id(),
                                                    "SoundManager",
                                                    "OnMusicValueChanged",
                                                    PersistentCall::Mode::Void,
                                                    {}});
  // Start runs first and stores 1 for both volumes. The values checked below therefore come from
  // the slider moves.
  Frames(1);

  ASSERT_TRUE(soundSlider->SetValueFromPointer(0.4f));
  ASSERT_TRUE(musicSlider->SetValueFromPointer(0.3f));
  EXPECT_FLOAT_EQ(store->GetFloat(keys::SoundVolume), 0.4f);
  EXPECT_FLOAT_EQ(store->GetFloat(keys::MusicVolume), 0.3f);
  // The slider value 0.4 times the maximum 0.5 gives 0.2.
  EXPECT_FLOAT_EQ(effect->volume, 0.2f);
  EXPECT_FLOAT_EQ(music->volume, 0.3f);

  // The switches work through the same saved volumes as the sliders: off sets slider, store and
  // sources to 0, on sets the saved volume to 1. A volume chosen earlier, such as 0.4, is
  // overwritten.
  m->TurnOffSounds();
  EXPECT_FLOAT_EQ(soundSlider->value(), 0);
  EXPECT_FLOAT_EQ(store->GetFloat(keys::SoundVolume), 0);
  EXPECT_FLOAT_EQ(effect->volume, 0);
  m->TurnOnMusic();
  EXPECT_FLOAT_EQ(musicSlider->value(), 1);
  EXPECT_FLOAT_EQ(store->GetFloat(keys::MusicVolume), 1);
  EXPECT_FLOAT_EQ(music->volume, 1);
}

TEST_F(SoundManagerTest, SwitchesWithoutSlidersStillSaveAndApply) {
  AudioSource* effect = MakeSource("Effect");
  AudioSource* music = MakeSource("Music");
  SoundManager* m = MakeManager();
  m->_AudioSources = {{effect, 1}};
  m->_MusicAudioSources = {{music, 1}};
  // No slider is assigned, so Start and the switches below have to work without one, saving and
  // applying the volume themselves.
  Frames(1);
  m->TurnOffSounds();
  m->TurnOffMusic();
  EXPECT_FLOAT_EQ(store->GetFloat(keys::SoundVolume), 0);
  EXPECT_FLOAT_EQ(store->GetFloat(keys::MusicVolume), 0);
  EXPECT_FLOAT_EQ(effect->volume, 0);
  EXPECT_FLOAT_EQ(music->volume, 0);
  m->TurnOnSounds();
  EXPECT_FLOAT_EQ(effect->volume, 1);
}

TEST_F(SoundManagerTest, WithoutStoreLogsOnceAndPlaysAtFullVolume) {
  engine.SetStore(nullptr);
  AudioSource* effect = MakeSource("Effect");
  // Starting at 0.1 proves that the manager really writes the volume. Without a store the saved
  // volume counts as 1, so the source gets 1 x 0.9 = 0.9.
  effect->volume = 0.1f;
  SoundManager* m = MakeManager();
  m->_AudioSources = {{effect, 0.9f}};
  Frames(1);
  // With nowhere to save the 0, the source stays at 0.9. Start and this call both miss the store,
  // but only one message is logged.
  m->TurnOffSounds();
  EXPECT_EQ(LoggedCount("no saved store"), 1);
  EXPECT_FLOAT_EQ(effect->volume, 0.9f);
}

// ---------------------------------------------------------------------------
// Mute

TEST_F(SoundManagerTest, MuteSoundLeavesOnlyTheNamedSourceAudible) {
  AudioSource* a = MakeSource("A");
  AudioSource* b = MakeSource("B");
  AudioSource* c = MakeSource("C");
  SoundManager* m = MakeManager();
  m->_AudioSources = {{a, 1}, {b, 1}, {c, 1}};
  // The named source gets the given state and the others in the list get its opposite. With b and
  // false, a and c are muted; with b and true, only b is.
  m->MuteSound(b, false);
  EXPECT_TRUE(a->mute);
  EXPECT_FALSE(b->mute);
  EXPECT_TRUE(c->mute);
  m->MuteSound(b, true);
  EXPECT_FALSE(a->mute);
  EXPECT_TRUE(b->mute);
  EXPECT_FALSE(c->mute);
}

// ---------------------------------------------------------------------------
// Outcome sounds

class OutcomeSoundTest : public SoundManagerTest {
 protected:
  OutcomeSoundTest() {
    sound = MakeSource("Sound");
    other = MakeSource("Other");
    music = MakeSource("Music");
    music->clip = tune;
    music->loop = true;
    manager = MakeManager();
    manager->SoundAudioSource = sound;
    // The outcome source is itself in the list, after the other one, so isolating it must mute its
    // neighbour and leave it audible.
    manager->_AudioSources = {{other, 1}, {sound, 1}};
    manager->_MusicAudioSources = {{music, 1}};
    manager->LevelCompleteClips = {win};
    manager->LevelFailClip = fail;
    manager->TimesUpClip = timesUp;
    sound->mute = true;  // the outcome makes it audible again
    // Start runs in this frame, so each test body begins with a manager whose volumes are set. The
    // music starts afterwards and has to be still playing after an outcome.
    Frames(1);
    music->Play();
  }
  void ExpectOnlySoundSourceAudible(const char* what) {
    EXPECT_TRUE(music->mute) << what;
    EXPECT_TRUE(other->mute) << what;
    EXPECT_FALSE(sound->mute) << what;
    EXPECT_TRUE(music->isPlaying()) << what << ": music is muted, not stopped";
  }

  const AudioClip *tune = test::MakeClip("tune", 30), *win = test::MakeClip("win", 2),
                  *fail = test::MakeClip("fail", 2), *timesUp = test::MakeClip("timesUp", 2);
  AudioSource* sound = nullptr;
  AudioSource* other = nullptr;
  AudioSource* music = nullptr;
  SoundManager* manager = nullptr;
};

TEST_F(OutcomeSoundTest, EachOutcomePlaysItsClipAndIsolatesTheSoundSource) {
  struct Case {
    const char* name;
    void (*op)(SoundManager&);
    const char* clip;
  };
  const Case cases[] = {
      {"level complete", [](SoundManager& m) { m.SetLevelCompleteSound(); }, "win"},
      {"level fail", [](SoundManager& m) { m.SetLevelFailSound(); }, "fail"},
      {"times up", [](SoundManager& m) { m.SetTimesUpSound(); }, "timesUp"},
  };
  for (const Case& c : cases) {
    sound->Stop();
    // The previous outcome left the music and the other source muted. Unmuting them here makes
    // each case prove the isolation by itself.
    manager->MuteMusicSounds(false);
    manager->MuteSounds(false);
    c.op(*manager);
    EXPECT_EQ(Playing(sound), std::vector<std::string>{c.clip}) << c.name;
    EXPECT_EQ(sound->clip, nullptr) << c.name << ": a one-shot leaves the source's clip alone";
    ExpectOnlySoundSourceAudible(c.name);
  }
  EXPECT_TRUE(Logged("More no: fail"));
}

TEST_F(OutcomeSoundTest, LevelCompleteWithoutClipsStillIsolates) {
  manager->LevelCompleteClips.clear();
  manager->SetLevelCompleteSound();
  // With no clip to choose from nothing is played, but the muting must still happen.
  EXPECT_TRUE(Playing(sound).empty());
  ExpectOnlySoundSourceAudible("no clips");
}

TEST_F(OutcomeSoundTest, LevelCompletePicksEveryClipOfTheList) {
  const AudioClip *other1 = test::MakeClip("win2", 2), *other2 = test::MakeClip("win3", 2);
  manager->LevelCompleteClips = {win, other1, other2};
  std::vector<std::string> seen;
  // The clip is picked at random, so the test draws often enough to see each one. With three
  // equally likely clips, the chance that 60 draws miss one is below one in a billion.
  for (int i = 0; i < 60; ++i) {
    sound->Stop();
    manager->SetLevelCompleteSound();
    auto playing = Playing(sound);
    // Stopping the source before each draw leaves exactly one clip playing. The assert also guards
    // the access to playing[0] below.
    ASSERT_EQ(playing.size(), 1u);
    if (std::find(seen.begin(), seen.end(), playing[0]) == seen.end()) seen.push_back(playing[0]);
  }
  // The order in which the clips first turn up varies from run to run, so it is sorted before the
  // comparison.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"win", "win2", "win3"}));
}

// ---------------------------------------------------------------------------
// Dedicated sources

TEST_F(SoundManagerTest, PlaySoundStartsOnceAndStops) {
  const AudioClip* drill = test::MakeClip("drill", 10);
  AudioSource* s = MakeSource("Driller");
  s->clip = drill;
  SoundManager* m = MakeManager();
  m->DrillerAudioSource = s;
  m->PlayDrillingSound(true);
  Frames(30);
  // The position in the clip shows whether a second call restarts it: a restart would put the time
  // back to 0.
  const float t = s->time();
  EXPECT_GT(t, 0.4f);
  m->PlayDrillingSound(true);  // already playing: not restarted
  EXPECT_FLOAT_EQ(s->time(), t);
  m->PlayDrillingSound(false);
  EXPECT_FALSE(s->isPlaying());
  // A source that was never assigned, or a null passed to PlaySound, is ignored without a
  // missing-reference message.
  m->PlayIndicatorSound(true);  // no indicator source in this scene
  m->PlaySound(nullptr, true);
  EXPECT_FALSE(Logged("MissingReference"));
}

TEST_F(SoundManagerTest, EngineLoopPitchFollowsOrWindsDownToZero) {
  const AudioClip* engineLoop = test::MakeClip("tank", 3);
  AudioSource* s = MakeSource("Tank");
  s->clip = engineLoop;
  s->loop = true;
  SoundManager* m = MakeManager();
  m->TankEngineAudioSource = s;
  m->PlayTankEngineSound(true, 0.015f);
  EXPECT_FLOAT_EQ(s->pitch, 0.015f);
  EXPECT_TRUE(s->isPlaying());
  // Switched off, the call ignores the pitch of 5 and lowers the current one by 0.01: 0.015
  // becomes 0.005. The next call would reach -0.005 and stops at exactly 0, where further calls
  // leave it.
  m->PlayTankEngineSound(false, 5);
  EXPECT_NEAR(s->pitch, 0.005f, 1e-6f);
  m->PlayTankEngineSound(false, 5);
  EXPECT_EQ(s->pitch, 0);
  m->PlayTankEngineSound(false, 5);
  EXPECT_EQ(s->pitch, 0);
  s->Stop();
  m->PlayTankEngineSound(false, 5);  // winding down still (re)starts the loop
  EXPECT_TRUE(s->isPlaying());
}

TEST_F(SoundManagerTest, HydraulicPressFollowsTheRatio) {
  struct Case {
    float ratio, pitch, volume;
  };
  // The ratio is first limited to 0..1, so -1 acts like 0 and 3 like 1. The volume equals the
  // limited ratio and the pitch runs from 0.25 to 1.7: at 0.5 it is 0.25 + 0.5 x 1.45 = 0.975.
  const Case cases[] = {
      {-1, 0.25f, 0}, {0, 0.25f, 0}, {0.5f, 0.975f, 0.5f}, {1, 1.7f, 1}, {3, 1.7f, 1}};
  const AudioClip* press = test::MakeClip("press", 4);
  AudioSource* s = MakeSource("Press");
  s->clip = press;
  SoundManager* m = MakeManager();
  m->HydraulicPressAudioSource = s;
  for (const Case& c : cases) {
    // Cleared before each call, so the loop flag checked below must have been set by the call
    // itself.
    s->loop = false;
    m->PlayHydraulicPressOperateSound(true, c.ratio);
    EXPECT_FLOAT_EQ(s->pitch, c.pitch) << c.ratio;
    EXPECT_FLOAT_EQ(s->volume, c.volume) << c.ratio;
    EXPECT_TRUE(s->loop) << c.ratio;
    EXPECT_TRUE(s->isPlaying()) << c.ratio;
  }
  m->PlayHydraulicPressOperateSound(false, 0.5f);
  EXPECT_FALSE(s->isPlaying());
}

// Guarded one-shots are not stacked while the previous one still sounds.
TEST_F(SoundManagerTest, GuardedOneShotsWaitForTheSourceToFallSilent) {
  const AudioClip *hiss = test::MakeClip("hiss", 1), *pressure = test::MakeClip("pressure", 1);
  AudioSource* brake = MakeSource("Brake");
  AudioSource* hydraulic = MakeSource("Hydraulic");
  SoundManager* m = MakeManager();
  m->PressureBrakeAudioSource = brake;
  m->PressureBrakeClip = hiss;
  m->HydraulicPressureAudioSource = hydraulic;
  m->HydraullicPressureClip = pressure;

  m->SetHandBrakeSound();
  EXPECT_TRUE(Playing(brake).empty()) << "the hiss needs isPressureBrake";
  m->isPressureBrake = true;
  m->SetHandBrakeSound();
  m->SetHandBrakeSound();
  // This guard looks at its own source, so the hiss playing on the brake source does not hold the
  // pressure sound back.
  m->StopCompressionHydraulicPress();
  m->StopCompressionHydraulicPress();
  EXPECT_EQ(Playing(brake), std::vector<std::string>{"hiss"});
  EXPECT_EQ(Playing(hydraulic), std::vector<std::string>{"pressure"});
  // Seventy frames pass the one second only if a frame is longer than about 0.0143 s, so the count
  // depends on the frame step.
  Frames(70);  // past the clips' one second
  EXPECT_TRUE(Playing(brake).empty());
  m->SetHandBrakeSound();
  EXPECT_EQ(Playing(brake), std::vector<std::string>{"hiss"});
}

TEST_F(SoundManagerTest, OneShotsUseTheirSources) {
  const AudioClip *achievement = test::MakeClip("achievement", 2), *gun = test::MakeClip("gun", 2),
                  *bottle = test::MakeClip("bottle", 2), *die = test::MakeClip("die", 2);
  AudioSource* sound = MakeSource("Sound");
  AudioSource* cowboy = MakeSource("Cowboy");
  SoundManager* m = MakeManager();
  m->SoundAudioSource = sound;
  m->CowboyWalkAudioSource = cowboy;
  m->AchievementSound = achievement;
  m->GunTransitionClip = gun;
  m->BottleBreakClip = bottle;
  m->playerDieClip = die;
  // The three calls run without a frame in between, so their clips overlap on one source.
  // One-shots do not cut each other off, and they are listed in the order they started.
  m->SetAchievementSound();
  m->SetGunTransitionSound();
  m->PlayBottleBreakSound();
  m->PlayPlayerDieSound();
  EXPECT_EQ(Playing(sound), (std::vector<std::string>{"achievement", "gun", "bottle"}));
  EXPECT_EQ(Playing(cowboy), std::vector<std::string>{"die"});
}

TEST_F(SoundManagerTest, SetObjectActiveIgnoresAMissingObject) {
  GameObject* o = engine.CreateGameObject("Prop");
  SoundManager* m = MakeManager();
  m->SetObjectActive(o, false);
  EXPECT_FALSE(o->activeSelf());
  m->SetObjectActive(o, true);
  EXPECT_TRUE(o->activeSelf());
  // Passing null must simply return; the test passes if this call does not crash.
  m->SetObjectActive(nullptr, true);
}

}  // namespace
}  // namespace cm
