// Audio sources timed on the real-time clock: when clips end, what is
// refused, what the trace and the backend are told. Frames are 1/8 s so that
// every clock value below is exact in binary.
#include <cstdlib>
#include <functional>
#include <map>

#include "engine_test_support.h"
#include "platform/audio.h"

namespace cm::test {
namespace {

// Plays AudioSource components in a stepped engine and checks each sound from three sides: the
// state of the source, the "sound." events, and the calls a recording backend received. A test
// makes a source, starts it, advances whole frames and compares the results. AudioSystem owns the
// backend and is owned by the engine, so the recordings sit in a base class that outlives both.
// Voice ids rise with each start, which lets tests find the newest voice. Several settings on
// AudioListener are static, so tests that change them put them back or set them again.
constexpr double kFrame = 0.125;

// What the backend was asked to do, kept outside the module that owns it.
struct BackendLog {
  std::vector<std::string> calls;  // "start 1 beep", "pause 1 on", "stop 1"
  // Holds the newest parameters per voice, from Start or Update. Entries stay after Stop, and the
  // map is ordered by id, so its last entry belongs to the voice started most recently.
  std::map<VoiceId, VoiceParams> last;
};

// Keeps a reference to its log and not a copy, so the log must outlive the backend for as long as
// the audio system may still call it.
class SpyBackend final : public AudioBackend {
 public:
  explicit SpyBackend(BackendLog& log) : log_(log) {}
  const char* name() const override { return "spy"; }
  void Start(VoiceId id, const AudioClip& clip, const VoiceParams& p) override {
    log_.calls.push_back("start " + std::to_string(id) + " " + clip.name);
    log_.last[id] = p;
  }
  // Not added to the call list, so expected call sequences do not depend on how often parameters
  // are refreshed.
  void Update(VoiceId id, const VoiceParams& p) override { log_.last[id] = p; }
  void Pause(VoiceId id, bool paused) override {
    log_.calls.push_back("pause " + std::to_string(id) + (paused ? " on" : " off"));
  }
  void Stop(VoiceId id) override { log_.calls.push_back("stop " + std::to_string(id)); }

 private:
  BackendLog& log_;
};

// Constructed before (and destroyed after) the engine, whose teardown still
// stops sounds and publishes their stop events.
struct AudioFixtureData {
  // In frames of 0.125 s, beep lasts 8 frames and chirp 4 at pitch 1; the frame counts in the
  // tests follow from these lengths.
  AudioFixtureData() {
    beep.name = "beep";
    beep.length = 1;
    chirp.name = "chirp";
    chirp.length = 0.5f;
  }
  // Sources point at these clips without owning them, which is why they have to outlive the
  // engine.
  AudioClip beep, chirp;
  BackendLog backend;
  std::vector<EngineEvent> sounds;
};

// The order of the bases is what gives the lifetimes described above: C++ constructs bases from
// left to right and destroys them in reverse.
class AudioTest : public AudioFixtureData, public EngineTest {
 protected:
  AudioTest() {
    // The engine takes ownership of the module, and the returned pointer is kept for queries. This
    // happens before any source exists, so no sound can start without the recording backend.
    audio = engine.AddModule(
        std::make_unique<AudioSystem>(engine, std::make_unique<SpyBackend>(backend)));
    engine.events().Subscribe([this](const EngineEvent& e) {
      // Matching at position 0 is a prefix test; it keeps the play and stop events and drops the
      // engine's other traffic.
      if (e.kind.rfind("sound.", 0) == 0) sounds.push_back(e);
    });
  }

  // Turns playOnAwake off so that a sound starts only when a test asks for it, which keeps voice
  // ids and event lists predictable.
  AudioSource* MakeSource(const char* name = "Speaker", Transform* parent = nullptr) {
    GameObject* o = engine.CreateGameObject(name, parent);
    auto* s = o->AddComponent<AudioSource>();
    s->playOnAwake = false;
    s->clip = &beep;
    return s;
  }

  // "play beep @Rig/Speaker", "stop beep @Rig/Speaker ended"
  std::vector<std::string> SoundLines() const {
    std::vector<std::string> out;
    for (const EngineEvent& e : sounds) {
      // Anything that is not a play event is printed as a stop, and the reason is added for stop
      // events alone, since play events carry no such field.
      std::string line = (e.kind == "sound.play" ? "play " : "stop ") +
                         e.data["clip"].get<std::string>() + " @" +
                         e.data["source"].get<std::string>();
      if (e.kind == "sound.stop") line += " " + e.data["reason"].get<std::string>();
      out.push_back(line);
    }
    return out;
  }

  AudioSystem* audio = nullptr;
};

using Lines = std::vector<std::string>;

struct LengthCase {
  const char* name;
  float timeScale;
  float pitch;
  bool loop;
  int framesToEnd;  // 0: never ends (checked over 40 frames)
  float timeAfterTwoFrames;
};

// The end comes after length / |pitch| seconds: at pitch 2 the one-second clip takes 0.5 s, or 4
// frames, and at 0.5 it takes 16. The position moves by |pitch| times real time, so two frames at
// pitch -2 give 2 x 0.125 x 2 = 0.5.
TEST_F(AudioTest, IsPlayingFollowsTheClipLengthInRealTime) {
  const LengthCase cases[] = {
      {"pitch 1", 1, 1, false, 8, 0.25f},
      {"time scale 0 does not hold it", 0, 1, false, 8, 0.25f},
      {"time scale 0.5 does not stretch it", 0.5f, 1, false, 8, 0.25f},
      {"pitch 2 halves it", 1, 2, false, 4, 0.5f},
      {"the sign of the pitch does not count", 1, -2, false, 4, 0.5f},
      {"pitch 0.5 doubles it", 1, 0.5f, false, 16, 0.125f},
      {"pitch 0 never advances", 1, 0, false, 0, 0.0f},
      {"a loop never ends", 1, 1, true, 0, 0.25f},
  };
  for (const LengthCase& c : cases) {
    SCOPED_TRACE(c.name);
    sounds.clear();
    AudioSource* s = MakeSource();
    s->pitch = c.pitch;
    s->loop = c.loop;
    engine.SetTimeScale(c.timeScale);
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    Frames(2, kFrame);
    EXPECT_FLOAT_EQ(s->time(), c.timeAfterTwoFrames);
    if (c.framesToEnd == 0) {
      // Together with the two frames above this makes the 40 frames promised for sounds that never
      // end, five times the length of the clip.
      Frames(38, kFrame);
      EXPECT_TRUE(s->isPlaying());
      EXPECT_EQ(SoundLines(), (Lines{"play beep @Speaker"}));
    } else {
      // Two frames have already run, so this stops one frame short of the end and the next single
      // frame must finish the clip. For 4 frames that is 2 + 1 + 1. The formula needs framesToEnd
      // to be at least 3.
      Frames(c.framesToEnd - 3, kFrame);
      EXPECT_TRUE(s->isPlaying());
      Frames(1, kFrame);
      EXPECT_FALSE(s->isPlaying());
      EXPECT_EQ(SoundLines(), (Lines{"play beep @Speaker", "stop beep @Speaker ended"}));
    }
    engine.SetTimeScale(1);
    // The extra frame lets the destruction take effect before the next case creates another
    // Speaker. A loop still sounding is stopped here, and the clear at the top of the loop
    // discards that event.
    engine.Destroy(s->gameObject());
    Frames(1, kFrame);
  }
}

struct RefusedCase {
  const char* name;
  std::function<void(AudioSource*)> disable;
};

// Crosses three ways of being disabled with three ways of starting, nine combinations in all, and
// expects the same single warning from each.
TEST_F(AudioTest, ADisabledSourceWarnsAndPlaysNothing) {
  const RefusedCase states[] = {
      {"component disabled", [](AudioSource* s) { s->setEnabled(false); }},
      {"object inactive", [](AudioSource* s) { s->gameObject()->SetActive(false); }},
      {"parent inactive",
       [](AudioSource* s) { s->transform()->parent()->gameObject()->SetActive(false); }},
  };
  const std::pair<const char*, std::function<void(AudioSource*)>> calls[] = {
      {"Play", [](AudioSource* s) { s->Play(); }},
      {"PlayDelayed", [](AudioSource* s) { s->PlayDelayed(0.25f); }},
      {"PlayOneShot", [this](AudioSource* s) { s->PlayOneShot(&chirp); }},
  };
  for (const RefusedCase& state : states) {
    for (const auto& [callName, call] : calls) {
      SCOPED_TRACE(std::string(state.name) + " / " + callName);
      logLines.clear();
      // The source sits under a parent in each combination because one of the states switches off
      // that parent.
      GameObject* rig = engine.CreateGameObject("Rig");
      AudioSource* s = MakeSource("Speaker", rig->transform());
      state.disable(s);
      call(s);
      EXPECT_EQ(logLines, (Lines{"Can not play a disabled audio source"}));
      EXPECT_FALSE(s->isPlaying());
      // Three frames are 0.375 s, longer than the 0.25 s delay passed to PlayDelayed, so a start
      // that had been queued by mistake would have come due by now.
      Frames(3, kFrame);
      EXPECT_EQ(audio->voiceCount(), 0u);
      engine.Destroy(rig);
      Frames(1, kFrame);
    }
  }
  // Neither list is cleared inside the loop, so this covers all nine combinations, including their
  // clean-up.
  EXPECT_TRUE(sounds.empty());
  EXPECT_TRUE(backend.calls.empty());
}

TEST_F(AudioTest, NullOneShotWarnsAndNegativeScalesAreSilent) {
  AudioSource* s = MakeSource();
  s->PlayOneShot(nullptr);
  s->setEnabled(false);
  s->PlayOneShot(nullptr, 0.5f);  // the missing clip is reported first
  EXPECT_EQ(logLines, (Lines{"PlayOneShot was called with a null AudioClip.",
                             "PlayOneShot was called with a null AudioClip."}));
  EXPECT_EQ(audio->voiceCount(), 0u);
  s->setEnabled(true);
  // The negative scale is clamped to 0 and the sound is not refused: a voice starts, is reported
  // and is timed, at volume 0.
  s->PlayOneShot(&chirp, -2);
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].data["volume"], 0.0);
  EXPECT_EQ(backend.last.begin()->second.volume, 0.0f);
}

// One-shots are voices of their own beside the clip started with Play. They show up in
// PlayingClips, in starting order, but leave isPlaying and each other alone.
TEST_F(AudioTest, OneShotsPlayOnTopAndAreNotIsPlaying) {
  AudioSource* s = MakeSource();
  s->volume = 0.5f;
  s->PlayOneShot(&chirp, 0.5f);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(audio->PlayingClips(s->gameObject()), (Lines{"chirp"}));
  // The whole object is compared, so a field added to or removed from the event makes this fail.
  // The volume is that of the source times the scale, 0.5 x 0.5 = 0.25.
  EXPECT_EQ(sounds.back().data, (Json{{"clip", "chirp"},
                                      {"source", "Speaker"},
                                      {"volume", 0.25},
                                      {"pitch", 1.0},
                                      {"loop", false},
                                      {"oneShot", true},
                                      {"mute", false}}));

  s->Play();
  s->PlayOneShot(&chirp);  // does not cut the first one
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(audio->PlayingClips(s->gameObject()), (Lines{"chirp", "beep", "chirp"}));
  // Four frames are 0.5 s, which ends both chirps in the same frame while the beep is halfway
  // through.
  Frames(4, kFrame);  // the chirps are half a second long
  EXPECT_EQ(audio->PlayingClips(s->gameObject()), (Lines{"beep"}));
  EXPECT_TRUE(s->isPlaying());

  // Stop cuts the one-shots of the source together with its clip.
  s->PlayOneShot(&chirp);
  // The one-shot started just before has not advanced at all, so its "stopped" event below can
  // come only from this call.
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(audio->PlayingClips(s->gameObject()).empty());
  EXPECT_EQ(SoundLines(),
            (Lines{"play chirp @Speaker", "play beep @Speaker", "play chirp @Speaker",
                   "stop chirp @Speaker ended", "stop chirp @Speaker ended", "play chirp @Speaker",
                   "stop beep @Speaker stopped", "stop chirp @Speaker stopped"}));
}

// The restart happens at 0.75 s and seven more frames bring the new run to 0.875 s, still short of
// the end. Without a restart the clip would have ended at frame 8 of these 13. The first run is
// reported as stopped, not ended.
TEST_F(AudioTest, PlayRestartsAPlayingClip) {
  AudioSource* s = MakeSource();
  s->Play();
  Frames(6, kFrame);
  s->Play();
  EXPECT_EQ(s->time(), 0.0f);
  Frames(7, kFrame);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(SoundLines(),
            (Lines{"play beep @Speaker", "stop beep @Speaker stopped", "play beep @Speaker"}));
}

TEST_F(AudioTest, PauseHoldsThePositionAndTheListenerCanHoldEverything) {
  AudioSource* s = MakeSource();
  s->Play();
  Frames(2, kFrame);
  s->Pause();
  EXPECT_FALSE(s->isPlaying());
  // Half a second passes while paused and must not count: the position stays at the 0.25 s reached
  // before.
  Frames(4, kFrame);
  EXPECT_FLOAT_EQ(s->time(), 0.25f);
  EXPECT_TRUE(audio->PlayingClips(s->gameObject()).empty());
  s->UnPause();
  EXPECT_TRUE(s->isPlaying());
  Frames(5, kFrame);
  EXPECT_TRUE(s->isPlaying());
  Frames(1, kFrame);  // 0.25 + 0.75 s: the end
  EXPECT_FALSE(s->isPlaying());

  AudioSource* held = MakeSource("Held");
  AudioSource* unheld = MakeSource("Unheld");
  unheld->ignoreListenerPause = true;
  held->Play();
  unheld->Play();
  // The listener's pause is a static switch over all sources, so it is turned off again below.
  // Unlike Pause on the source, it leaves isPlaying true while the position stands still.
  AudioListener::pause = true;
  Frames(2, kFrame);
  EXPECT_TRUE(held->isPlaying());  // held, not paused by its own hand
  EXPECT_EQ(held->time(), 0.0f);
  EXPECT_FLOAT_EQ(unheld->time(), 0.25f);
  AudioListener::pause = false;
  Frames(1, kFrame);
  EXPECT_FLOAT_EQ(held->time(), 0.125f);
  // Voice 3 ignores the listener's pause, so the backend gets no pause call for it. Voices 2 and 3
  // have no stop entry because both are still sounding at this point.
  EXPECT_EQ(backend.calls, (Lines{"start 1 beep", "pause 1 on", "pause 1 off", "stop 1",
                                  "start 2 beep", "start 3 beep", "pause 2 on", "pause 2 off"}));
}

// While the delay runs the source already counts as playing, yet it has no position, no event and
// no entry in PlayingClips. Time scale 0 shows that neither the delay nor the clip uses scaled
// time: 4 frames of waiting, then 8 of sound.
TEST_F(AudioTest, PlayDelayedCountsTheDelayInRealTime) {
  AudioSource* s = MakeSource();
  engine.SetTimeScale(0);
  s->PlayDelayed(0.5f);
  EXPECT_TRUE(s->isPlaying());
  Frames(3, kFrame);
  EXPECT_TRUE(sounds.empty());
  EXPECT_TRUE(audio->PlayingClips(s->gameObject()).empty());
  EXPECT_EQ(s->time(), 0.0f);
  Frames(1, kFrame);
  EXPECT_EQ(SoundLines(), (Lines{"play beep @Speaker"}));
  EXPECT_EQ(s->time(), 0.0f);  // audible from exactly its due time
  Frames(7, kFrame);
  EXPECT_TRUE(s->isPlaying());
  Frames(1, kFrame);
  EXPECT_FALSE(s->isPlaying());

  // Stopped while it waits: it was never heard, so nothing is reported.
  sounds.clear();
  s->PlayDelayed(1);
  s->Stop();
  // Ten frames are 1.25 s and pass the moment the cancelled sound would have started, so a
  // leftover voice would show up here.
  Frames(10, kFrame);
  EXPECT_TRUE(sounds.empty());
}

TEST_F(AudioTest, PlayOnAwakePlaysOnEveryEnable) {
  GameObject* o = engine.CreateGameObject("Radio");
  // The object is inactive while its components are set up, so clip, loop and playOnAwake hold
  // their final values when it is first enabled.
  o->SetActive(false);
  auto* s = o->AddComponent<AudioSource>();
  s->clip = &beep;
  s->loop = true;
  auto* quiet = o->AddComponent<AudioSource>();
  quiet->clip = &chirp;
  quiet->playOnAwake = false;
  o->SetActive(true);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_FALSE(quiet->isPlaying());
  // Deactivating the object and disabling the component both end the sound with the reason
  // "disabled", and activating the object again starts it anew instead of resuming it.
  o->SetActive(false);
  o->SetActive(true);
  s->setEnabled(false);
  EXPECT_EQ(SoundLines(), (Lines{"play beep @Radio", "stop beep @Radio disabled",
                                 "play beep @Radio", "stop beep @Radio disabled"}));
  EXPECT_TRUE(logLines.empty());
}

// On a change of backend the old one is told to stop its voice, and the new one starts it under
// the same id at the position reached, 2 x 0.125 = 0.25 s. The delayed sound has not started yet,
// so neither backend hears of it during the change.
TEST_F(AudioTest, ANewBackendTakesOverWhatIsSounding) {
  AudioSource* s = MakeSource();
  s->loop = true;
  s->Play();
  AudioSource* waiting = MakeSource("Later");
  waiting->PlayDelayed(1);
  Frames(2, kFrame);
  BackendLog second;
  audio->SetBackend(std::make_unique<SpyBackend>(second));
  EXPECT_EQ(backend.calls, (Lines{"start 1 beep", "stop 1"}));
  EXPECT_EQ(second.calls, (Lines{"start 1 beep"}));
  EXPECT_FLOAT_EQ(second.last[1].startSeconds, 0.25f);
  // Two frames before the change and six after make up the 1 s delay, so the change has not
  // shifted the due time.
  Frames(6, kFrame);
  EXPECT_EQ(second.calls, (Lines{"start 1 beep", "start 2 beep"}));  // the delayed one, on time
  EXPECT_TRUE(s->isPlaying());
  // The log named second is destroyed before the engine, which still owns the backend that refers
  // to it. Stopping both voices now leaves none for the teardown to stop through that backend. It
  // also brings the calls to two starts and two stops.
  s->Stop();
  waiting->Stop();
  EXPECT_EQ(second.calls.size(), 4u);
}

struct StopCase {
  const char* name;
  std::function<void(AudioSource*)> act;
  const char* reason;
};

// Each case starts the same looping sound, ends it in its own way, and expects one stop event with
// the matching reason and one stop call to the backend.
TEST_F(AudioTest, StopEventsSayWhyTheSoundEnded) {
  const StopCase cases[] = {
      {"Stop", [](AudioSource* s) { s->Stop(); }, "stopped"},
      {"component disabled", [](AudioSource* s) { s->setEnabled(false); }, "disabled"},
      {"object deactivated", [](AudioSource* s) { s->gameObject()->SetActive(false); }, "disabled"},
      {"parent deactivated",
       [](AudioSource* s) { s->transform()->parent()->gameObject()->SetActive(false); },
       "disabled"},
      {"component destroyed", [this](AudioSource* s) { engine.Destroy(s); }, "destroyed"},
      {"object destroyed", [this](AudioSource* s) { engine.Destroy(s->gameObject()); },
       "destroyed"},
      {"parent destroyed",
       [this](AudioSource* s) { engine.Destroy(s->transform()->parent()->gameObject()); },
       "destroyed"},
      {"clip ended", [](AudioSource* s) { s->loop = false; }, "ended"},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    sounds.clear();
    backend.calls.clear();
    GameObject* rig = engine.CreateGameObject("Rig");
    // One case destroys the rig itself, so a plain pointer could not be used afterwards; the Ref
    // gives null once the object is gone.
    Ref<GameObject> rigRef = rig;
    AudioSource* s = MakeSource("Speaker", rig->transform());
    s->loop = true;
    // At pitch 2 the clip takes 4 frames. In the last case looping is switched off after frame 1,
    // so the end is reached within the 4 frames that follow.
    s->pitch = 2;
    s->Play();
    Frames(1, kFrame);
    // The action may destroy the source, so s is not used after this call.
    c.act(s);
    Frames(4, kFrame);
    EXPECT_EQ(SoundLines(),
              (Lines{"play beep @Rig/Speaker", std::string("stop beep @Rig/Speaker ") + c.reason}));
    EXPECT_EQ(sounds[0].data, (Json{{"clip", "beep"},
                                    {"source", "Rig/Speaker"},
                                    {"volume", 1.0},
                                    {"pitch", 2.0},
                                    {"loop", true},
                                    {"oneShot", false},
                                    {"mute", false}}));
    ASSERT_EQ(backend.calls.size(), 2u);
    EXPECT_EQ(backend.calls[0].substr(0, 6), "start ");
    // Ids keep rising from case to case, so the number is cut out of the start entry instead of
    // being fixed: "start 5 beep" gives "5", and the call expected next is "stop 5".
    EXPECT_EQ(backend.calls[1],
              "stop " + backend.calls[0].substr(6, backend.calls[0].find(' ', 6) - 6));
    if (GameObject* r = rigRef.get()) engine.Destroy(r);
    Frames(1, kFrame);
  }
}

// Runs at two time scales to show that the temporary object lives for real time. If its life were
// counted in scaled time, at 0.5 it would last 16 frames instead of 8.
TEST_F(AudioTest, PlayClipAtPointLivesAsLongAsItsClip) {
  for (float timeScale : {1.0f, 0.5f}) {
    SCOPED_TRACE(timeScale);
    sounds.clear();
    engine.SetTimeScale(timeScale);
    AudioSource::PlayClipAtPoint(&beep, Vector3{1, 2, 3}, 0.5f);
    GameObject* o = engine.Find("One shot audio");
    ASSERT_NE(o, nullptr);
    auto* s = o->GetComponent<AudioSource>();
    EXPECT_EQ(s->spatialBlend, 1.0f);
    EXPECT_EQ(s->volume, 0.5f);
    EXPECT_EQ(o->transform()->position(), (Vector3{1, 2, 3}));
    EXPECT_TRUE(s->isPlaying());
    Frames(7, kFrame);
    EXPECT_NE(engine.Find("One shot audio"), nullptr);
    Frames(1, kFrame);
    EXPECT_EQ(engine.Find("One shot audio"), nullptr);
    // The object goes in the update phase of the frame in which the clip
    // reaches its end, just before the audio step would have ended it.
    EXPECT_EQ(SoundLines(),
              (Lines{"play beep @One shot audio", "stop beep @One shot audio destroyed"}));
  }
}

struct GainCase {
  const char* name;
  std::function<void(AudioSource*)> setUp;
  float distance;  // metres from the listener
  float gain;
};

// The backend receives one finished number per voice, so volume, mute, listener volume and
// distance must already be combined in it.
TEST_F(AudioTest, TheBackendGetsTheFinalGain) {
  engine.CreateGameObject("Camera")->AddComponent<AudioListener>();
  // Linear roll-off falls from 1 at the minimum distance to 0 at the maximum: at 6, between 1 and
  // 11, it is 1 - 5/10 = 0.5. Beyond the maximum the 3D part is 0, and a blend of 0.5 keeps half
  // of the 2D gain, giving 0.5. Logarithmic roll-off divides by distance, so 4 gives 0.25. Closer
  // than the minimum distance there is no loss.
  const GainCase cases[] = {
      {"volume", [](AudioSource* s) { s->volume = 0.5f; }, 20, 0.5f},
      {"setVolume clamps", [](AudioSource* s) { s->setVolume(2); }, 0, 1},
      {"a stored volume above 1 plays as 1", [](AudioSource* s) { s->volume = 3; }, 0, 1},
      {"mute", [](AudioSource* s) { s->mute = true; }, 0, 0},
      {"listener volume", [](AudioSource* s) { s->volume = 0.5f, AudioListener::volume = 0.5f; }, 0,
       0.25f},
      {"ignoring the listener volume",
       [](AudioSource* s) { s->ignoreListenerVolume = true, AudioListener::volume = 0.5f; }, 0, 1},
      {"2D ignores distance", [](AudioSource*) {}, 20, 1},
      {"linear roll-off halfway",
       [](AudioSource* s) {
         s->spatialBlend = 1, s->rolloffMode = AudioRolloffMode::Linear;
         s->minDistance = 1, s->maxDistance = 11;
       },
       6, 0.5f},
      {"linear roll-off beyond the maximum, half 3D",
       [](AudioSource* s) {
         s->spatialBlend = 0.5f, s->rolloffMode = AudioRolloffMode::Linear;
         s->maxDistance = 10;
       },
       12, 0.5f},
      {"logarithmic roll-off", [](AudioSource* s) { s->spatialBlend = 1; }, 4, 0.25f},
      {"inside the minimum distance",
       [](AudioSource* s) { s->spatialBlend = 1, s->minDistance = 5; }, 4, 1},
  };
  for (const GainCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The listener volume is static and some cases lower it, so each case starts again from 1.
    AudioListener::volume = 1;
    AudioSource* s = MakeSource();
    s->transform()->setPosition(Vector3{c.distance, 0, 0});
    c.setUp(s);
    s->Play();
    Frames(1, kFrame);
    // Earlier voices stay in the map, so the last entry is taken as the one just started.
    EXPECT_NEAR(std::prev(backend.last.end())->second.volume, c.gain, 1e-6);
    engine.Destroy(s->gameObject());
    Frames(1, kFrame);
  }
}

#ifdef CM_TEST_SDL_AUDIO
// Runs only in builds that link SDL2; uses the dummy driver so no device is
// needed. Checks that the generated files load and that timing stays the
// engine's.
TEST(SdlAudio, PlaysContentFilesOnTheDummyDevice) {
  // The final argument 0 keeps a driver already chosen in the environment. The variable has to be
  // set before the backend is created, since SDL reads it when it opens its audio driver.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // Declared before the engine and so destroyed after it, which keeps messages from the teardown
  // off the console. The destructor also restores logging when the test leaves early through the
  // skip.
  struct Capture {
    std::vector<std::string> lines;  // warnings and errors
    Capture() {
      log::SetConsoleEnabled(false);
      log::SetListener([this](log::Level level, std::string_view text) {
        if (level != log::Level::Info) lines.emplace_back(text);
      });
    }
    ~Capture() {
      log::SetListener({});
      log::SetConsoleEnabled(true);
    }
  } capture;
  Engine engine;
  auto device = CreateSdlAudioBackend(std::string(CM_SOURCE_DIR) + "/content/");
  if (!device) GTEST_SKIP() << "no SDL audio driver";
  EXPECT_STREQ(device->name(), "sdl");
  AudioSystem* audio = engine.AddModule(std::make_unique<AudioSystem>(engine, std::move(device)));
  AudioClip click, missing;
  click.name = "click";
  // A length of 0.05 s is shorter than one frame, so the loop has to wrap more than once per step
  // and still count as playing.
  click.length = 0.05f;
  click.file = "audio/click.wav";
  missing.name = "missing";
  missing.length = 0.25f;
  missing.file = "audio/no_such_file.wav";
  auto* s = engine.CreateGameObject("Speaker")->AddComponent<AudioSource>();
  s->clip = &click;
  s->loop = true;
  s->Play();
  s->PlayOneShot(&missing);  // unreadable: silent, still timed
  EXPECT_EQ(audio->PlayingClips(s->gameObject()), (Lines{"click", "missing"}));
  // Two steps are 0.25 s, the length declared for the unreadable clip. It ends on time by that
  // length, although no file could supply one.
  for (int i = 0; i < 2; ++i) engine.Step(kFrame);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(audio->PlayingClips(s->gameObject()), (Lines{"click"}));
  // The clips are declared after the engine and destroyed before it, so the looping voice is
  // stopped while its clip still exists.
  s->Stop();
  engine.Step(kFrame);
  // One message in total means that the missing file is reported once and that the click file
  // loaded without a warning.
  ASSERT_EQ(capture.lines.size(), 1u);
  EXPECT_NE(capture.lines[0].find("cannot load '" + std::string(CM_SOURCE_DIR) +
                                  "/content/audio/no_such_file.wav'"),
            std::string::npos);
}
#endif

}  // namespace
}  // namespace cm::test
