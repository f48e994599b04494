#pragma once
// Animation: state-machine animators driven by bool (and trigger)
// parameters, override sets that swap the clips of a controller, and legacy
// clip lists played by name.
//
// Everything advances in game time (Time::deltaTime) in one engine module,
// AnimationSystem, during PreLateUpdate: after Update and the routines of the
// frame, before LateUpdate. A parameter set in Update is therefore seen by
// the transitions of the same frame. Every Host gets the module, with the
// content's assets, through the host's installer registry; an engine built
// by hand adds it itself:
//
//   engine.AddModule(std::make_unique<cm::AnimationSystem>(engine, &assets));
//
// The module's asset database resolves the clip names inside controllers and
// the base controller of override sets; without it states have no clip and
// last one second, and override sets whose `base` is not set directly cannot
// play. Running animators and clip lists register themselves with the module
// while they are enabled on an active object (no per-frame search, no
// per-frame allocation).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets.h"
#include "platform/engine.h"
#include "platform/gameobject.h"

namespace cm {

class AnimationSystem;

// ---------------------------------------------------------------------------
// Animator controller assets (manifest sections "animatorControllers" and
// "animatorOverrides").
//
//   "animatorControllers": {
//     "Door": {
//       "parameters": { "OpenDoor": false, "Slam": "trigger" },
//       "states": [ { "name": "Closed", "clip": "door_closed" },
//                   { "name": "Open", "clip": "door_open", "speed": 1.5 } ],
//       "defaultState": "Closed",                       // optional: first state
//       "transitions": [
//         { "from": "Closed", "to": "Open", "conditions": { "OpenDoor": true } },
//         { "from": "Any", "to": "Closed", "conditions": [["Slam", true]] },
//         { "from": "Open", "to": "Closed", "exitTime": 1.0,
//           "conditions": { "OpenDoor": false } } ] } }
//   "animatorOverrides": {
//     "DoorHeavy": { "controller": "Door", "overrides": { "door_open": "heavy_open" } } }

enum class AnimatorParameterType { Bool, Trigger };

struct AnimatorParameter {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Bool;
  bool defaultValue = false;  // triggers always start unset
  int hash = 0;               // Animator::StringToHash(name), filled by Compile
};

struct AnimatorState {
  std::string name;
  std::string clip;  // AnimationClip asset name; empty: no motion (the state lasts 1 s)
  float speed = 1;   // multiplier of game time
};

struct AnimatorCondition {
  std::string parameter;
  bool value = true;        // a bool must equal it; a trigger must be set
  int parameterIndex = -1;  // filled by Compile
};

struct AnimatorTransition {
  std::string from;  // state name, or "Any" (checked before the current state's own)
  std::string to;
  std::vector<AnimatorCondition> conditions;  // all must hold
  float exitTime = -1;  // normalized time the source state must have reached; < 0: none
  bool canTransitionToSelf = false;  // "Any" transitions only: may re-enter the current state
  int fromIndex = -1;                // -1: Any; filled by Compile
  int toIndex = -1;                  // filled by Compile
};

using AssetProblem = std::function<void(std::string field, std::string message)>;

struct AnimatorController final : Asset {
  static constexpr AssetKind kKind = AssetKind::AnimatorController;
  AssetKind kind() const override { return kKind; }

  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorState> states;
  std::string defaultState;  // empty: the first state
  std::vector<AnimatorTransition> transitions;
  int defaultIndex = -1;  // filled by Compile

  // Resolves the names used by transitions into indices, reporting every
  // name that does not exist. Controllers built in code call it once.
  bool Compile(const AssetProblem& problem);
  int FindParameter(std::string_view name) const;
  int FindParameter(int hash) const;
  int FindState(std::string_view name) const;
};

// The parameters, states and transitions of a base controller with some of
// its clips replaced.
struct AnimatorOverrideController final : Asset {
  static constexpr AssetKind kKind = AssetKind::AnimatorOverride;
  AssetKind kind() const override { return kKind; }

  std::string controller;                    // base controller asset name
  const AnimatorController* base = nullptr;  // set in code, or looked up by `controller`
  std::map<std::string, std::string, std::less<>> overrides;  // original clip -> replacement clip

  // The clip name a state of the base controller plays under this set.
  const std::string& ClipFor(const std::string& original) const;
};

// Manifest parsers (also handy for building controllers in tests).
std::unique_ptr<AnimatorController> ParseAnimatorController(const std::string& name,
                                                            const Json& entry,
                                                            const AssetProblem& problem);
std::unique_ptr<AnimatorOverrideController> ParseAnimatorOverride(const std::string& name,
                                                                  const Json& entry,
                                                                  const AssetProblem& problem);

// Registers the two manifest sections and the components of this file.
// Safe to call more than once.
void RegisterAnimationTypes();

// Checks, once every asset is loaded, that the clips named by controllers
// and override sets and the base controllers of override sets exist.
std::vector<Diagnostic> ValidateAnimationAssets(const AssetDatabase& assets);

// ---------------------------------------------------------------------------
// Animator: plays one controller (or override set) on one layer.

CM_ENUM(AnimatorUpdateMode, int32_t, Normal = 0, UnscaledTime = 2)

struct AnimatorStateInfo {
  const AnimatorState* state = nullptr;  // null when the animator is not playing
  float normalizedTime = 0;              // whole part: completed loops of the state
  float length = 0;                      // seconds of the state's clip (1 without a clip)
  float speed = 1;                       // the state's speed
  bool IsName(std::string_view name) const { return state && state->name == name; }
};

// State machine of one animator (see Advance):
//
//   Rebind ──> [default state, t = 0] ──each step: t += dt·speed/length──┐
//                  ^                                                     │
//                  └── first transition whose conditions hold ("Any"     │
//                      ones first, then the current state's, in manifest │
//                      order; exit time checked against t) ──> [to, t=0] ┘
//
// Transitions are instantaneous and at most one fires per step; triggers
// used by the transition that fires are consumed.
class Animator : public Component {
  CM_COMPONENT(Animator, Component)
 public:
  // --- scene data ------------------------------------------------------------
  // The controller to play. An override set, when given, wins over
  // `controller`; assigning either field (or setRuntimeAnimatorController)
  // rebinds: state and parameters go back to the new controller's defaults.
  const AnimatorController* controller = nullptr;
  const AnimatorOverrideController* overrideController = nullptr;
  float speed = 1;                                             // multiplier of every state's speed
  AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;  // UnscaledTime ignores timeScale
  bool keepAnimatorStateOnDisable = false;  // false: re-enabling resets state and parameters

  static void Reflect(Reflector<Animator>& r) {
    r.CM_FIELD(controller)
        .CM_FIELD(overrideController, "wins over controller when set")
        .CM_FIELD(speed, "multiplier")
        .CM_FIELD(updateMode)
        .CM_FIELD(keepAnimatorStateOnDisable)
        .property("currentState", [](const Animator& a) { return a.currentStateName(); })
        .property("normalizedTime", [](const Animator& a) { return a.normalizedTime(); })
        .method("SetTrigger", &Animator::SetTriggerByName);
  }

  // --- parameters ------------------------------------------------------------
  // Unknown name: warning "Parameter 'NAME' does not exist." and nothing
  // else. Inactive object or no controller: warning "Animator is not playing
  // an AnimatorController" and the value is not kept. A disabled animator on
  // an active object still takes values; it only stops advancing.
  void SetBool(std::string_view name, bool value);
  void SetBool(int id, bool value);
  bool GetBool(std::string_view name) const;
  bool GetBool(int id) const;
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  static int StringToHash(std::string_view name);

  // --- controller ------------------------------------------------------------
  // Swaps what the animator plays. Assigning what is already assigned does
  // nothing; anything else rebinds.
  void setRuntimeAnimatorController(const AnimatorController* c);
  void setRuntimeAnimatorController(const AnimatorOverrideController* o);
  const Asset* runtimeAnimatorController() const;
  // The controller whose states and transitions run (an override set's base).
  const AnimatorController* playingController() const;
  // True on an active object with a controller: parameters can be set.
  bool isPlaying() const;

  // --- state -----------------------------------------------------------------
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;
  std::string currentStateName() const;  // empty when not playing
  float normalizedTime() const;
  const AnimationClip* currentClip() const;  // after overrides; null without one
  // Back to the default state with default parameters.
  void Rebind();

  // One step of the state machine (called by AnimationSystem).
  void Advance(float gameDeltaTime, float unscaledDeltaTime);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  bool checkPlaying() const;  // warns when it is not
  int findParameter(std::string_view name) const;
  int findParameter(int hash) const;
  void setParameter(int index, bool value);
  void bindIfChanged() const;  // a field was assigned directly: rebind
  bool conditionsHold(const AnimatorTransition& t) const;
  void enter(int state);
  float stateLength(int state) const;
  void resolveClips() const;

  // Run-time state. Mutable so that reading a state may first pick up a
  // controller assigned through the public fields.
  mutable const AnimatorController* boundController_ = nullptr;
  mutable const AnimatorOverrideController* boundOverride_ = nullptr;
  mutable const AnimatorController* playing_ = nullptr;
  mutable std::vector<uint8_t> values_;              // per parameter
  mutable std::vector<const AnimationClip*> clips_;  // per state, after overrides
  mutable bool clipsResolved_ = false;
  mutable int current_ = -1;
  mutable float stateTime_ = 0;  // seconds in the current state, scaled by its speed
  bool needsRebind_ = true;
  AnimationSystem* system_ = nullptr;  // the module stepping it while it runs
  size_t registryIndex_ = SIZE_MAX;
  friend class AnimationSystem;
  void SetTriggerByName(const std::string& name) { SetTrigger(name); }
};

// ---------------------------------------------------------------------------
// Legacy clip list.

enum class PlayMode { StopSameLayer = 0, StopAll = 4 };

class Animation;

// One clip of a clip list and how it is playing.
class AnimationState {
 public:
  float speed = 1;   // multiplier of game time; negative plays backwards
  float time = 0;    // seconds since the start; keeps growing past the end (see sampledTime)
  float weight = 0;  // blend weight 0..1
  int layer = 0;
  bool enabled = false;                   // playing
  WrapMode wrapMode = WrapMode::Default;  // Default: the clip's, else the Animation's, else Once

  const std::string& name() const { return name_; }
  const AnimationClip* clip() const { return clip_; }
  float length() const { return clip_ ? clip_->length : 0.0f; }
  float normalizedTime() const { return length() > 0 ? time / length() : 0.0f; }
  void setNormalizedTime(float t) { time = t * length(); }
  // The wrap mode in force after the Default fallbacks.
  WrapMode effectiveWrapMode() const;
  // The position inside the clip that `time` maps to under the wrap mode.
  float sampledTime() const;

 private:
  friend class Animation;
  std::string name_;
  const AnimationClip* clip_ = nullptr;
  const Animation* owner_ = nullptr;
  float fadeTarget_ = 1;  // weight the state fades towards
  float fadeRate_ = 0;    // weight per second; 0: no fade running
  bool stopWhenFaded_ = false;
};

class Animation : public Component {
  CM_COMPONENT(Animation, Component)
 public:
  // --- scene data ------------------------------------------------------------
  const AnimationClip* clip = nullptr;      // default clip (Play() without a name)
  std::vector<const AnimationClip*> clips;  // one state per clip, named after it
  bool playAutomatically = true;            // play the default clip on enable
  WrapMode wrapMode = WrapMode::Default;    // fallback of states left at Default

  static void Reflect(Reflector<Animation>& r) {
    r.CM_FIELD(clip, "default clip")
        .CM_FIELD(clips)
        .CM_FIELD(playAutomatically)
        .CM_FIELD(wrapMode)
        .property("isPlaying", [](const Animation& a) { return a.IsPlaying(); })
        .method("Play", &Animation::PlayByName)
        .method("Stop", &Animation::StopAll);
  }

  // Plays the state from where it stands (a stopped state stands at its
  // start); StopSameLayer stops the other states of its layer, StopAll every
  // other state. False when there is no such state or the object is inactive.
  bool Play(PlayMode mode = PlayMode::StopSameLayer);
  bool Play(std::string_view name, PlayMode mode = PlayMode::StopSameLayer);
  // Fades the state in over `fadeLength` seconds and the others out (the
  // same layer, or all); states faded out stop.
  void CrossFade(std::string_view name, float fadeLength = 0.3f,
                 PlayMode mode = PlayMode::StopSameLayer);
  // Fades one state towards a weight without touching the others.
  void Blend(std::string_view name, float targetWeight = 1.0f, float fadeLength = 0.3f);
  void Stop();  // every state: stops and rewinds
  void Stop(std::string_view name);
  void Rewind();
  void Rewind(std::string_view name);
  bool IsPlaying() const;  // any state
  bool IsPlaying(std::string_view name) const;

  AnimationState* GetState(std::string_view name);
  const AnimationState* GetState(std::string_view name) const;
  AnimationState* operator[](std::string_view name) { return GetState(name); }
  void AddClip(const AnimationClip* clip, std::string name);
  int GetClipCount() const;
  // Sets the fallback and every state's own wrap mode, like assigning the
  // wrap mode of the whole list.
  void setWrapMode(WrapMode mode);

  // Advances time, wrap modes and fades (called by AnimationSystem).
  void Advance(float deltaTime);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void syncStates() const;  // a state per clip of `clips` and `clip`
  AnimationState* find(std::string_view name) const;
  void stopState(AnimationState& s) const;
  bool canPlay() const;
  void PlayByName(const std::string& name) { Play(name); }
  void StopAll() { Stop(); }

  mutable std::vector<std::unique_ptr<AnimationState>> states_;  // stable addresses
  mutable std::vector<const AnimationClip*> knownClips_;         // `clips` + `clip` as last synced
  AnimationSystem* system_ = nullptr;  // the module stepping it while it runs
  size_t registryIndex_ = SIZE_MAX;
  friend class AnimationSystem;
};

// ---------------------------------------------------------------------------

class AnimationSystem final : public EngineModule {
 public:
  explicit AnimationSystem(Engine& engine, const AssetDatabase* assets = nullptr);
  ~AnimationSystem() override;
  AnimationSystem(const AnimationSystem&) = delete;
  AnimationSystem& operator=(const AnimationSystem&) = delete;

  // The module of the current engine (the most recent one alive).
  static AnimationSystem* Current();

  void SetAssets(const AssetDatabase* assets) { assets_ = assets; }
  const AssetDatabase* assets() const { return assets_; }

  // Clip lists first, then animators.
  void PreLateUpdate() override;

  size_t runningAnimators() const { return animators_.size(); }
  size_t runningClipLists() const { return clipLists_.size(); }

 private:
  friend class Animator;
  friend class Animation;
  template <typename T>
  static void Enlist(AnimationSystem* owner, std::vector<T*>& list, T* item);
  template <typename T>
  static void Delist(std::vector<T*>& list, T* item);

  Engine& engine_;
  const AssetDatabase* assets_;
  std::vector<Animator*> animators_;
  std::vector<Animation*> clipLists_;
  AnimationSystem* previous_ = nullptr;
};

}  // namespace cm
