// Animators (bool transitions, warnings, override sets) and clip lists (wrap
// modes, cross-fades, layers), stepped by the animation module at a fixed
// 1/8 s frame so that every time below is exact in binary.
#include <functional>

#include "engine_test_support.h"
#include "platform/animation.h"

namespace cm::test {
namespace {

constexpr double kFrame = 0.125;

// Sets animator parameters from its Update, the way game code does.
class ParameterSetter : public Component {
  CM_COMPONENT(ParameterSetter, Component)
 public:
  std::function<void(Animator*)> onUpdate;
  std::string seenInLateUpdate;
  void Update() override {
    // The exchange empties the callback before running it, so each one acts in a single frame.
    // Otherwise a trigger would be set again on every frame that follows.
    if (onUpdate) std::exchange(onUpdate, nullptr)(GetComponent<Animator>());
  }
  // Runs after the animation step of the same frame, so it records the state that this frame's
  // parameters led to.
  void LateUpdate() override { seenInLateUpdate = GetComponent<Animator>()->currentStateName(); }
};

// With the default mode the clip has no wrap mode of its own, which leaves the choice to whatever
// plays it.
std::unique_ptr<AnimationClip> Clip(std::string name, float length,
                                    WrapMode mode = WrapMode::Default) {
  auto c = std::make_unique<AnimationClip>();
  c->name = std::move(name);
  c->length = length;
  c->wrapMode = mode;
  return c;
}

// Idle <-> Walk on "Walk"; Walk -> Run needs "Walk" and "Run"; a "Shoot"
// trigger from any state, back to Idle once the shot clip has played.
const char* kSoldier = R"({
  "parameters": { "Idle": true, "Walk": false, "Run": false, "Shoot": "trigger" },
  "states": [ { "name": "Idle", "clip": "idle" }, { "name": "Walk", "clip": "walk" },
              { "name": "Run", "clip": "run", "speed": 2 }, { "name": "Shoot", "clip": "shoot" } ],
  "defaultState": "Idle",
  "transitions": [
    { "from": "Idle", "to": "Walk", "conditions": { "Walk": true } },
    { "from": "Walk", "to": "Run", "conditions": [["Walk", true], ["Run", true]] },
    { "from": "Walk", "to": "Idle", "conditions": { "Walk": false } },
    { "from": "Run", "to": "Idle", "conditions": { "Run": false } },
    { "from": "Any", "to": "Shoot", "conditions": { "Shoot": true } },
    { "from": "Shoot", "to": "Idle", "exitTime": 1.0 } ] })";

// Replaces two of the soldier's clips by name. States, transitions and parameters come from the
// base controller, and the run and shoot states keep their clips.
const char* kCrouch = R"({ "controller": "Soldier",
  "overrides": { "idle": "crouch_idle", "walk": "crouch_walk" } })";

// Assets outlive the engine: tearing the engine down still runs OnDisable
// on every component.
struct AnimationAssets {
  AssetDatabase assets;
  std::vector<std::string> problems;
};

// The order of the bases matters: AnimationAssets comes first, so it is built before the engine
// and destroyed after it. The animation module and the animators hold plain pointers into it.
class AnimationTest : public AnimationAssets, public EngineTest {
 protected:
  AnimationTest() {
    struct ClipRow {
      const char* name;
      float length;  // seconds
      WrapMode mode;
    };
    // The crouch clips last 2 s against 1 s for those they replace, so normalized time also shows
    // which clip is playing. The clips a, b and c loop by themselves and serve the clip list
    // tests.
    const ClipRow rows[] = {{"idle", 1, WrapMode::Default},
                            {"walk", 1, WrapMode::Default},
                            {"run", 1, WrapMode::Default},
                            {"shoot", 0.5f, WrapMode::Default},
                            {"crouch_idle", 2, WrapMode::Default},
                            {"crouch_walk", 2, WrapMode::Default},
                            {"a", 1, WrapMode::Loop},
                            {"b", 1, WrapMode::Loop},
                            {"c", 1, WrapMode::Loop}};
    for (const ClipRow& r : rows) assets.Add(Clip(r.name, r.length, r.mode));
    // Collects parse problems instead of failing here, so that a test can check the list.
    auto problem = [this](std::string field, std::string message) {
      problems.push_back(field + ": " + message);
    };
    assets.Add(ParseAnimatorController("Soldier", Json::parse(kSoldier), problem));
    assets.Add(ParseAnimatorOverride("Crouch", Json::parse(kCrouch), problem));
    // Both pointers are borrowed from the asset database, and are null if parsing gave no asset.
    soldier = assets.Get<AnimatorController>("Soldier");
    crouch = assets.Get<AnimatorOverrideController>("Crouch");
    engine.AddModule(std::make_unique<AnimationSystem>(engine, &assets));
  }

  Animator* MakeAnimator(const Asset* controller = nullptr) {
    GameObject* o = engine.CreateGameObject("Soldier");
    o->SetActive(false);  // set up first, wake with the controller in place
    auto* a = o->AddComponent<Animator>();
    // The asset's kind picks the field, as the two controller types are set through different
    // ones. A null controller takes the second branch and leaves the animator without any.
    if (controller && controller->kind() == AssetKind::AnimatorOverride)
      a->overrideController = static_cast<const AnimatorOverrideController*>(controller);
    else
      a->controller = static_cast<const AnimatorController*>(controller);
    // Holds the setter of the latest animator only. A test that makes several must use it before
    // making the next.
    setter = o->AddComponent<ParameterSetter>();
    o->SetActive(true);
    return a;
  }

  const AnimatorController* soldier = nullptr;
  const AnimatorOverrideController* crouch = nullptr;
  ParameterSetter* setter = nullptr;
};

TEST_F(AnimationTest, ManifestEntriesParseWithoutProblems) {
  // The message is built only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(problems.empty()) << problems.front();
  ASSERT_NE(soldier, nullptr);
  ASSERT_NE(crouch, nullptr);
  EXPECT_TRUE(ValidateAnimationAssets(assets).empty());
}

TEST_F(AnimationTest, ParserNamesEveryBrokenReference) {
  std::vector<std::string> found;
  auto problem = [&](std::string field, std::string message) {
    found.push_back(field + ": " + message);
  };
  // Parsing goes on after a broken reference: the first transition alone yields two problems, one
  // for its target and one for its parameter. Any problem makes the whole result null, so no
  // half-built controller gets out.
  auto bad = ParseAnimatorController("Bad", Json::parse(R"({
      "parameters": { "Walk": false },
      "states": [ { "name": "Idle" } ],
      "transitions": [ { "from": "Idle", "to": "Jump", "conditions": { "Fly": true } },
                       { "from": "Nowhere", "to": "Idle", "exitTime": 1 },
                       { "from": "Idle", "to": "Idle" } ] })"),
                                     problem);
  EXPECT_EQ(bad, nullptr);
  EXPECT_EQ(found, (std::vector<std::string>{
                       "transitions[0].to: state 'Jump' does not exist",
                       "transitions[0].conditions: parameter 'Fly' does not exist",
                       "transitions[1].from: state 'Nowhere' does not exist",
                       "transitions[2]: needs conditions or an exit time",
                   }));
  // Clip names are checked once everything is loaded.
  auto missing = std::make_unique<AnimatorOverrideController>();
  missing->name = "Broken";
  // The base controller exists, which leaves the clip name as the single thing to report.
  missing->controller = "Soldier";
  missing->overrides["idle"] = "no_such_clip";
  assets.Add(std::move(missing));
  auto diagnostics = ValidateAnimationAssets(assets);
  // An assertion rather than an expectation, since the lines below index the first element.
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(diagnostics[0].objectPath, "Broken");
  EXPECT_EQ(diagnostics[0].message, "animation clip 'no_such_clip' does not exist");
}

// Each step sets parameters in Update ("Walk=1", "Shoot!" for a trigger),
// runs some frames and names the state the animator is in afterwards.
struct TransitionStep {
  // A trailing "!" marks a trigger; otherwise the last character is the value, 1 for true and
  // anything else for false.
  std::vector<std::string> set;
  int frames;
  const char* state;
};
// Steps run in order on one animator, so each starts from the state and parameters the previous
// one left.
struct TransitionCase {
  const char* name;
  std::vector<TransitionStep> steps;
};

TEST_F(AnimationTest, BoolTransitionsTakeEffectInTheFrameTheyAreSet) {
  // In the trigger case the shot clip lasts 0.5 s, or four frames. Shoot is entered at the end of
  // its frame with time 0, three more frames reach 0.375 s and stay in it, and the fourth reaches
  // the end and returns to Idle. Setting only "Run" leaves Idle alone, because no transition out
  // of Idle tests it.
  const TransitionCase cases[] = {
      {"one condition", {{{"Walk=1"}, 1, "Walk"}}},
      {"a condition that does not leave this state", {{{"Run=1"}, 3, "Idle"}}},
      {"two conditions need both", {{{"Walk=1"}, 1, "Walk"}, {{"Run=1"}, 1, "Run"}}},
      {"two conditions in one frame take one transition per frame",
       {{{"Walk=1", "Run=1"}, 1, "Walk"}, {{}, 1, "Run"}}},
      {"back when the bool clears", {{{"Walk=1"}, 1, "Walk"}, {{"Walk=0"}, 1, "Idle"}}},
      {"trigger from any state, exit time ends the shot",
       {{{"Walk=1"}, 1, "Walk"}, {{"Shoot!"}, 1, "Shoot"}, {{}, 3, "Shoot"}, {{}, 1, "Idle"}}},
  };
  for (const TransitionCase& c : cases) {
    SCOPED_TRACE(c.name);
    Animator* a = MakeAnimator(soldier);
    for (const TransitionStep& step : c.steps) {
      // The lambda takes its own copy of the parameter list. It runs in the first frame of the
      // step, and the remaining frames leave the parameters as they are.
      setter->onUpdate = [set = step.set](Animator* an) {
        for (const std::string& s : set) {
          if (s.back() == '!')
            an->SetTrigger(s.substr(0, s.size() - 1));
          else
            an->SetBool(s.substr(0, s.find('=')), s.back() == '1');
        }
      };
      Frames(step.frames, kFrame);
      EXPECT_EQ(a->currentStateName(), step.state);
    }
    // The old animator is gone before the next case starts from the default state.
    engine.Destroy(a->gameObject());
    Frames(1, kFrame);
  }
  // Checked after all the cases: none of the parameter calls may have logged a warning.
  EXPECT_TRUE(logLines.empty());
}

TEST_F(AnimationTest, SameFrameLateUpdateSeesTheNewStateAndTriggersAreConsumed) {
  Animator* a = MakeAnimator(soldier);
  setter->onUpdate = [](Animator* an) { an->SetTrigger("Shoot"); };
  Frames(1, kFrame);
  EXPECT_EQ(setter->seenInLateUpdate, "Shoot");
  EXPECT_EQ(a->normalizedTime(), 0.0f);  // entered at the end of this frame's step
  // Taking the transition clears the trigger. If it stayed set, the transition from any state
  // could fire again.
  EXPECT_FALSE(a->GetBool("Shoot"));
  Frames(2, kFrame);
  EXPECT_FLOAT_EQ(a->normalizedTime(), 0.5f);  // 0.25 s of a 0.5 s clip
}

TEST_F(AnimationTest, UnknownParameterWarnsAndChangesNothing) {
  Animator* a = MakeAnimator(soldier);
  a->SetBool("Jump", true);
  EXPECT_EQ(logLines, (std::vector<std::string>{"Parameter 'Jump' does not exist."}));
  // Reading an unknown parameter gives false and warns as well, which accounts for the second log
  // line below.
  EXPECT_FALSE(a->GetBool("Jump"));
  EXPECT_EQ(logLines.size(), 2u);
  EXPECT_TRUE(a->GetBool("Idle"));
  Frames(1, kFrame);
  EXPECT_EQ(a->currentStateName(), "Idle");
}

// breakIt runs before the value is set and fixIt before it is read back, so the read is made on an
// animator that is playing again and adds no warning of its own.
struct NotPlayingCase {
  const char* name;
  std::function<void(Animator*)> breakIt, fixIt;
  bool warns;  // otherwise the value is applied
};

TEST_F(AnimationTest, AnimatorThatIsNotPlayingWarnsAndDropsTheValue) {
  // A local copy, so that the case below can capture the pointer by value.
  const AnimatorController* base = soldier;
  const NotPlayingCase cases[] = {
      {"inactive object", [](Animator* a) { a->gameObject()->SetActive(false); },
       [](Animator* a) { a->gameObject()->SetActive(true); }, true},
      {"inactive parent",
       [this](Animator* a) {
         GameObject* parent = engine.CreateGameObject("Parent");
         a->transform()->SetParent(parent->transform());
         parent->SetActive(false);
       },
       [](Animator* a) { a->transform()->parent()->gameObject()->SetActive(true); }, true},
      {"no controller",
       [](Animator* a) {
         a->setRuntimeAnimatorController(static_cast<const AnimatorController*>(nullptr));
       },
       [base](Animator* a) { a->setRuntimeAnimatorController(base); }, true},
      // A disabled animator on an active object still holds its parameters;
      // it only stops advancing.
      {"component disabled", [](Animator* a) { a->setEnabled(false); }, [](Animator*) {}, false},
  };
  for (const NotPlayingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case compares the whole log, so lines from the case before must go.
    logLines.clear();
    Animator* a = MakeAnimator(soldier);
    c.breakIt(a);
    a->SetBool("Walk", true);
    c.fixIt(a);
    if (c.warns) {
      EXPECT_EQ(logLines,
                (std::vector<std::string>{"Animator is not playing an AnimatorController"}));
      EXPECT_FALSE(a->GetBool("Walk"));
    } else {
      EXPECT_TRUE(logLines.empty());
      EXPECT_TRUE(a->GetBool("Walk"));
    }
    // One case puts the animator under a new parent. Destroying the root removes that parent too,
    // and in the other cases the root is the animator's own object.
    engine.Destroy(a->transform()->root()->gameObject());
    Frames(1, kFrame);
  }
}

TEST_F(AnimationTest, ReactivationResetsUnlessStateIsKept) {
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept" : "reset");
    Animator* a = MakeAnimator(soldier);
    a->keepAnimatorStateOnDisable = keep;
    a->SetBool("Walk", true);
    Frames(1, kFrame);
    // Off and on again with no frame between, so the reset belongs to the switch itself and not to
    // a later animation step.
    a->gameObject()->SetActive(false);
    a->gameObject()->SetActive(true);
    // A reset restores the parameter defaults and the default state together: "Walk" goes back to
    // false and the state to Idle.
    EXPECT_EQ(a->GetBool("Walk"), keep);
    EXPECT_EQ(a->currentStateName(), keep ? "Walk" : "Idle");
  }
}

TEST_F(AnimationTest, OverrideSetSwapsClipsAndResetsParameters) {
  Animator* a = MakeAnimator(soldier);
  a->SetBool("Walk", true);
  Frames(1, kFrame);
  ASSERT_EQ(a->currentClip()->name, "walk");

  // Assigning a different controller starts over, with default state and default parameters, even
  // though both sets share the same states.
  a->setRuntimeAnimatorController(crouch);
  EXPECT_EQ(a->runtimeAnimatorController(), crouch);
  EXPECT_EQ(a->currentStateName(), "Idle");
  EXPECT_FALSE(a->GetBool("Walk"));
  EXPECT_TRUE(a->GetBool("Idle"));
  EXPECT_EQ(a->currentClip()->name, "crouch_idle");

  a->SetBool("Walk", true);
  // The first frame only enters Walk, at its end. The other three advance the clip by 0.375 s,
  // which is 0.1875 of its 2 s.
  Frames(4, kFrame);
  EXPECT_EQ(a->currentClip()->name, "crouch_walk");
  EXPECT_FLOAT_EQ(a->normalizedTime(), 0.375f / 2);  // three frames in a 2 s clip
  a->setRuntimeAnimatorController(crouch);           // the same set again: no reset
  EXPECT_EQ(a->currentStateName(), "Walk");
  // "Walk" is still true from above, so this completes the pair that Walk to Run needs.
  a->SetBool("Run", true);
  Frames(1, kFrame);
  EXPECT_EQ(a->currentClip()->name, "run");  // not overridden

  // Going back to the base set is a change as well, so it resets just like the first swap.
  a->setRuntimeAnimatorController(soldier);
  EXPECT_EQ(a->currentClip()->name, "idle");
  EXPECT_FALSE(a->GetBool("Run"));
  EXPECT_TRUE(logLines.empty());
}

TEST_F(AnimationTest, AnimatorsAdvanceInGameTimeUnlessUnscaled) {
  Animator* scaled = MakeAnimator(soldier);
  Animator* unscaled = MakeAnimator(soldier);
  unscaled->updateMode = AnimatorUpdateMode::UnscaledTime;
  engine.SetTimeScale(0.5f);
  // Four frames are 0.5 s of real time and 0.25 s of game time at half scale. The idle clip lasts
  // 1 s, so these are also the normalized times.
  Frames(4, kFrame);
  EXPECT_FLOAT_EQ(scaled->normalizedTime(), 0.25f);
  EXPECT_FLOAT_EQ(unscaled->normalizedTime(), 0.5f);
  engine.SetTimeScale(0);
  Frames(4, kFrame);
  // With game time stopped the scaled animator keeps its place.
  EXPECT_FLOAT_EQ(scaled->normalizedTime(), 0.25f);
}

// ---------------------------------------------------------------------------
// Clip lists

class ClipListTest : public AnimationTest {
 protected:
  // The object wakes only after its clips are in, because enabling it is what starts the default
  // clip. Without a default clip the list stays silent until Play is called.
  Animation* MakeClipList(std::vector<const char*> clipNames, const char* defaultClip = nullptr) {
    GameObject* o = engine.CreateGameObject("Model");
    o->SetActive(false);
    auto* anim = o->AddComponent<Animation>();
    for (const char* n : clipNames) anim->clips.push_back(assets.Get<AnimationClip>(n));
    if (defaultClip) anim->clip = assets.Get<AnimationClip>(defaultClip);
    o->SetActive(true);
    return anim;
  }
};

struct WrapCase {
  const char* name;
  WrapMode stateMode, listMode;
  const char* clip;  // "idle" has no wrap mode of its own, "a" loops
  // Playback is checked at 0.5 and 1.5 lengths, and the sampled time at 1.25, where looping,
  // ping-pong and clamping all give different answers.
  bool playingAtHalf, playingAtOneAndHalf;
  // Normalized time keeps counting past 1 while the clip plays; the sampled time is the position
  // folded back into the clip.
  float normalizedAtOneAndHalf, sampledAtOneAndQuarter;
};

TEST_F(ClipListTest, WrapModesAtHalfAndOneAndAHalfLengths) {
  // At 1.25 s of a 1 s clip, a loop samples 0.25, ping-pong is on its way back at 2 - 1.25 = 0.75,
  // and a clamped clip holds 1. The last rows check precedence: the state's mode wins, then the
  // clip's own, then the list's. Clip a therefore loops although its list says once.
  const WrapCase cases[] = {
      // A once clip stops at its end and stands at its start again.
      {"once", WrapMode::Once, WrapMode::Default, "idle", true, false, 0.0f, 0.0f},
      {"loop", WrapMode::Loop, WrapMode::Default, "idle", true, true, 1.5f, 0.25f},
      {"ping-pong", WrapMode::PingPong, WrapMode::Default, "idle", true, true, 1.5f, 0.75f},
      {"clamp forever", WrapMode::ClampForever, WrapMode::Default, "idle", true, true, 1.5f, 1.0f},
      {"default everywhere plays once", WrapMode::Default, WrapMode::Default, "idle", true, false,
       0.0f, 0.0f},
      {"default takes the clip's", WrapMode::Default, WrapMode::Once, "a", true, true, 1.5f, 0.25f},
      {"then the list's", WrapMode::Default, WrapMode::PingPong, "idle", true, true, 1.5f, 0.75f},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.name);
    Animation* anim = MakeClipList({c.clip});
    anim->wrapMode = c.listMode;
    AnimationState* s = anim->GetState(c.clip);
    ASSERT_NE(s, nullptr);
    s->wrapMode = c.stateMode;
    ASSERT_TRUE(anim->Play(c.clip));
    Frames(4, kFrame);
    EXPECT_EQ(anim->IsPlaying(c.clip), c.playingAtHalf);
    EXPECT_FLOAT_EQ(s->normalizedTime(), 0.5f);
    // Four frames and then six make ten, or 1.25 s; the two after this bring it to 1.5 s.
    Frames(6, kFrame);
    EXPECT_FLOAT_EQ(s->sampledTime(), c.sampledAtOneAndQuarter);
    Frames(2, kFrame);
    EXPECT_EQ(anim->IsPlaying(c.clip), c.playingAtOneAndHalf);
    // The call without a name asks about the whole list. With one clip in it, both answers must
    // agree.
    EXPECT_EQ(anim->IsPlaying(), c.playingAtOneAndHalf);
    EXPECT_FLOAT_EQ(s->normalizedTime(), c.normalizedAtOneAndHalf);
    engine.Destroy(anim->gameObject());
    Frames(1, kFrame);
  }
}

TEST_F(ClipListTest, CrossFadeDefaultsToAThirdOfASecondOnItsLayer) {
  Animation* anim = MakeClipList({"a", "b", "c"}, "a");  // plays "a" on enable
  anim->GetState("c")->layer = 1;
  ASSERT_TRUE(anim->IsPlaying("a"));
  // Clip c sits on layer 1, so starting it leaves a playing, and the fade to b on layer 0 does not
  // touch it.
  anim->Play("c");
  anim->CrossFade("b");
  Frames(2, kFrame);  // 0.25 s into a 0.3 s fade
  EXPECT_TRUE(anim->IsPlaying("a"));
  EXPECT_NEAR(anim->GetState("a")->weight, 1 - 0.25f / 0.3f, 1e-5);
  EXPECT_NEAR(anim->GetState("b")->weight, 0.25f / 0.3f, 1e-5);
  // The third frame brings the fade to 0.375 s, past its 0.3 s. Clip a is stopped and rewound, and
  // b stands at exactly full weight.
  Frames(1, kFrame);
  EXPECT_FALSE(anim->IsPlaying("a"));
  EXPECT_EQ(anim->GetState("a")->time, 0.0f);
  EXPECT_EQ(anim->GetState("b")->weight, 1.0f);
  EXPECT_TRUE(anim->IsPlaying("c"));  // another layer: untouched
}

TEST_F(ClipListTest, PlayStopsItsLayerOrEverything) {
  Animation* anim = MakeClipList({"a", "b", "c"});
  anim->GetState("c")->layer = 1;
  EXPECT_FALSE(anim->IsPlaying());  // no default clip: nothing plays on enable
  anim->Play("a");
  anim->Play("c");
  Frames(2, kFrame);
  // By default Play stops only the clips on its own layer: a gives way to b while c goes on from
  // where it was.
  anim->Play("b");
  EXPECT_FALSE(anim->IsPlaying("a"));
  EXPECT_EQ(anim->GetState("a")->time, 0.0f);  // stopping rewinds
  EXPECT_TRUE(anim->IsPlaying("c"));
  EXPECT_FLOAT_EQ(anim->GetState("c")->time, 0.25f);
  // Clip b is already playing; this mode clears the other layers too, and b plays on.
  anim->Play("b", PlayMode::StopAll);
  EXPECT_FALSE(anim->IsPlaying("c"));
  EXPECT_TRUE(anim->IsPlaying("b"));
  anim->Stop();
  EXPECT_FALSE(anim->IsPlaying());
  EXPECT_TRUE(logLines.empty());

  // An unknown name is refused with a warning that names both the clip and the object.
  EXPECT_FALSE(anim->Play("missing"));
  EXPECT_EQ(logLines,
            (std::vector<std::string>{"Animation state 'missing' does not exist on 'Model'."}));
  anim->gameObject()->SetActive(false);
  // A clip that exists is refused too while the object is inactive.
  EXPECT_FALSE(anim->Play("a"));
}

TEST_F(ClipListTest, ClipListsAdvanceInGameTimeAtTheirSpeed) {
  Animation* anim = MakeClipList({"a"});
  anim->GetState("a")->speed = 2;
  anim->Play("a");
  engine.SetTimeScale(0.5f);
  // Four frames of 0.125 s at half scale and double speed: 0.5 * 0.5 * 2 = 0.5 s, short of the 1 s
  // loop point.
  Frames(4, kFrame);  // 0.25 s of game time at double speed
  EXPECT_FLOAT_EQ(anim->GetState("a")->time, 0.5f);
  engine.SetTimeScale(0);
  Frames(4, kFrame);
  EXPECT_FLOAT_EQ(anim->GetState("a")->time, 0.5f);
}

}  // namespace
}  // namespace cm::test
