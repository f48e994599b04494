/*
 * Reads animator controllers and override sets from JSON, and plays them as state machines next to
 * a simpler clip list with weights and fades. Parsing collects problems and then compiles names
 * into indices, which the state machine uses when it steps. An `Animator` binds to its controller,
 * holds one value per parameter and a clock for the current state; an `Animation` keeps one state
 * per clip name. Both enlist with the current `AnimationSystem` when enabled and leave it when
 * disabled. The system advances the clip lists first and then the animators, and its asset
 * database turns clip names into clips.
 */
#include "platform/animation.h"

#include <algorithm>
#include <cmath>

#include "platform/content.h"
#include "platform/log.h"

namespace cm {

namespace {

// Reserved as a transition source. It compiles to source index -1, which `Advance` tests whatever
// the current state is, and `Compile` refuses a state of this name.
constexpr std::string_view kAnyState = "Any";

// The most recently created module still alive. The constructor saves the one before it and the
// destructor puts that back; null when there is none.
AnimationSystem* gCurrentSystem = nullptr;

std::string Indexed(std::string_view field, size_t index) {
  return std::string(field) + "[" + std::to_string(index) + "]";
}

// `out` is already written when the finite check fails, so its value must not be used after a
// false result.
bool ReadNumber(const Json& j, float& out) {
  if (!j.is_number()) return false;
  out = j.get<float>();
  return std::isfinite(out);
}

// Conditions are written either as an object {"Walk": true} or as a list of
// pairs [["Walk", true]]; the pair form keeps the author's order.
bool ReadConditions(const Json& j, const std::string& field, std::vector<AnimatorCondition>& out,
                    const AssetProblem& problem) {
  auto add = [&](const std::string& parameter, const Json& value) {
    if (!value.is_boolean()) {
      problem(field + "." + parameter, "expected true or false");
      return false;
    }
    // The parameter index stays -1 until `Compile` looks the name up.
    out.push_back(AnimatorCondition{parameter, value.get<bool>(), -1});
    return true;
  };
  bool ok = true;
  if (j.is_object()) {
    // `add` stands before `&& ok` so that it still runs after an earlier failure; the other order
    // would stop checking and hide the later problems. The parsers below follow the same pattern.
    for (auto it = j.begin(); it != j.end(); ++it) ok = add(it.key(), it.value()) && ok;
    return ok;
  }
  if (!j.is_array()) {
    problem(field, "expected {\"Parameter\": true, ...} or [[\"Parameter\", true], ...]");
    return false;
  }
  for (size_t i = 0; i < j.size(); ++i) {
    const Json& pair = j[i];
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string()) {
      problem(Indexed(field, i), "expected [\"Parameter\", true or false]");
      ok = false;
      continue;
    }
    ok = add(pair[0].get<std::string>(), pair[1]) && ok;
  }
  return ok;
}

// A JSON bool becomes the parameter's default value. The string "trigger" makes a trigger, which
// `Rebind` starts unset.
bool ReadParameters(const Json& j, AnimatorController& c, const AssetProblem& problem) {
  if (!j.is_object()) {
    problem("parameters", "expected {\"Name\": default bool or \"trigger\", ...}");
    return false;
  }
  bool ok = true;
  for (auto it = j.begin(); it != j.end(); ++it) {
    AnimatorParameter p;
    p.name = it.key();
    if (it.value().is_boolean()) {
      p.defaultValue = it.value().get<bool>();
    } else if (it.value() == "trigger") {
      p.type = AnimatorParameterType::Trigger;
    } else {
      problem("parameters." + p.name, "expected a default bool or \"trigger\"");
      ok = false;
      continue;
    }
    c.parameters.push_back(std::move(p));
  }
  return ok;
}

bool ReadStates(const Json& j, AnimatorController& c, const AssetProblem& problem) {
  if (!j.is_array()) {
    problem("states", "expected a list of {\"name\", \"clip\", \"speed\"}");
    return false;
  }
  bool ok = true;
  for (size_t i = 0; i < j.size(); ++i) {
    const Json& e = j[i];
    const std::string field = Indexed("states", i);
    if (!e.is_object() || !e.contains("name") || !e["name"].is_string()) {
      problem(field, "expected an object with a \"name\"");
      ok = false;
      continue;
    }
    AnimatorState s;
    for (auto it = e.begin(); it != e.end(); ++it) {
      if (it.key() == "name") {
        s.name = it.value().get<std::string>();
      } else if (it.key() == "clip" && it.value().is_string()) {
        s.clip = it.value().get<std::string>();
      } else if (it.key() == "speed" && ReadNumber(it.value(), s.speed)) {
      } else {
        // Known keys with a value of the wrong type also land here, which is why the message
        // depends on the key. A good speed was already stored by `ReadNumber` in the condition
        // above.
        problem(field + "." + it.key(), it.key() == "clip" ? "expected a clip name"
                                        : it.key() == "speed"
                                            ? "expected a number"
                                            : "unknown field (name, clip, speed)");
        ok = false;
      }
    }
    // The state is added even after a bad field, so that reading goes on and finds further
    // problems. The false result makes `ParseAnimatorController` drop the whole controller.
    c.states.push_back(std::move(s));
  }
  return ok;
}

bool ReadTransitions(const Json& j, AnimatorController& c, const AssetProblem& problem) {
  if (!j.is_array()) {
    problem("transitions", "expected a list of {\"from\", \"to\", \"conditions\", \"exitTime\"}");
    return false;
  }
  bool ok = true;
  for (size_t i = 0; i < j.size(); ++i) {
    const Json& e = j[i];
    const std::string field = Indexed("transitions", i);
    if (!e.is_object()) {
      problem(field, "expected an object");
      ok = false;
      continue;
    }
    AnimatorTransition t;
    for (auto it = e.begin(); it != e.end(); ++it) {
      const std::string& key = it.key();
      const Json& v = it.value();
      bool good = true;
      if (key == "from" || key == "to") {
        good = v.is_string();
        if (good) (key == "from" ? t.from : t.to) = v.get<std::string>();
      } else if (key == "conditions") {
        // `ReadConditions` has already reported what is wrong, so `continue` skips the general
        // message below and avoids reporting it twice.
        good = ReadConditions(v, field + ".conditions", t.conditions, problem);
        if (!good) ok = false;
        continue;
      } else if (key == "exitTime") {
        // A negative time is refused because a negative `exitTime` means that the transition has
        // none, both in `Compile` and in `Advance`.
        good = ReadNumber(v, t.exitTime) && t.exitTime >= 0;
      } else if (key == "canTransitionToSelf") {
        good = v.is_boolean();
        if (good) t.canTransitionToSelf = v.get<bool>();
      } else {
        problem(field + "." + key,
                "unknown field (from, to, conditions, exitTime, canTransitionToSelf)");
        ok = false;
        continue;
      }
      if (!good) {
        problem(field + "." + key, key == "exitTime" ? "expected a normalized time >= 0"
                                   : key == "canTransitionToSelf" ? "expected true or false"
                                                                  : "expected a state name");
        ok = false;
      }
    }
    c.transitions.push_back(std::move(t));
  }
  return ok;
}

// A base set directly wins over one named in the asset. A name can be looked up only while a
// module with assets exists; until then the result is null and `bindIfChanged` tries again.
const AnimatorController* ResolveBase(const AnimatorOverrideController* o) {
  if (!o) return nullptr;
  if (o->base) return o->base;
  AnimationSystem* sys = AnimationSystem::Current();
  if (sys && sys->assets()) return sys->assets()->Get<AnimatorController>(o->controller);
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Controller assets

int AnimatorController::FindParameter(std::string_view n) const {
  // The first match wins; `Compile` relies on this to find duplicates.
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == n) return int(i);
  return -1;
}

int AnimatorController::FindParameter(int hash) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].hash == hash) return int(i);
  return -1;
}

int AnimatorController::FindState(std::string_view n) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == n) return int(i);
  return -1;
}

// Turns names into indices and reports what does not fit, going on after a failure so that one run
// shows the other problems too. After a false result some indices may be -1, and the parser
// discards the controller.
bool AnimatorController::Compile(const AssetProblem& problem) {
  bool ok = true;
  auto fail = [&](std::string field, std::string message) {
    problem(std::move(field), std::move(message));
    ok = false;
  };
  for (size_t i = 0; i < parameters.size(); ++i) {
    parameters[i].hash = Animator::StringToHash(parameters[i].name);
    // A repeated name finds its first holder: in Walk, Run, Walk the entry at index 2 finds index
    // 0, and the mismatch is reported.
    if (FindParameter(parameters[i].name) != int(i))
      fail("parameters." + parameters[i].name, "declared twice");
  }
  if (states.empty()) fail("states", "a controller needs at least one state");
  for (size_t i = 0; i < states.size(); ++i) {
    if (states[i].name == kAnyState)
      fail(Indexed("states", i), "\"Any\" names every state and cannot be a state");
    else if (FindState(states[i].name) != int(i))
      fail(Indexed("states", i), "state '" + states[i].name + "' declared twice");
  }
  // Without a named default the first state is used. An unknown name gives -1, and so does an
  // empty state list, which was reported above.
  defaultIndex = defaultState.empty() ? (states.empty() ? -1 : 0) : FindState(defaultState);
  if (!defaultState.empty() && defaultIndex < 0)
    fail("defaultState", "state '" + defaultState + "' does not exist");
  for (size_t i = 0; i < transitions.size(); ++i) {
    AnimatorTransition& t = transitions[i];
    const std::string field = Indexed("transitions", i);
    // Both "Any" and an unknown name give -1, so the check that follows must look at the name as
    // well as the index.
    t.fromIndex = t.from == kAnyState ? -1 : FindState(t.from);
    if (t.from != kAnyState && t.fromIndex < 0)
      fail(field + ".from", "state '" + t.from + "' does not exist");
    t.toIndex = FindState(t.to);
    if (t.toIndex < 0) fail(field + ".to", "state '" + t.to + "' does not exist");
    for (AnimatorCondition& cond : t.conditions) {
      cond.parameterIndex = FindParameter(cond.parameter);
      if (cond.parameterIndex < 0)
        fail(field + ".conditions", "parameter '" + cond.parameter + "' does not exist");
    }
    // A transition with neither would fire on every step.
    if (t.conditions.empty() && t.exitTime < 0) fail(field, "needs conditions or an exit time");
  }
  return ok;
}

// Returns a reference to the map entry or to the argument itself, so the argument must outlive the
// result; a temporary string would not.
const std::string& AnimatorOverrideController::ClipFor(const std::string& original) const {
  auto it = overrides.find(original);
  return it == overrides.end() ? original : it->second;
}

std::unique_ptr<AnimatorController> ParseAnimatorController(const std::string& name,
                                                            const Json& entry,
                                                            const AssetProblem& problem) {
  if (!entry.is_object()) {
    problem("", "expected an object with parameters, states and transitions");
    return nullptr;
  }
  auto c = std::make_unique<AnimatorController>();
  c->name = name;
  bool ok = true;
  for (auto it = entry.begin(); it != entry.end(); ++it) {
    const std::string& key = it.key();
    if (key == "parameters") {
      ok = ReadParameters(it.value(), *c, problem) && ok;
    } else if (key == "states") {
      ok = ReadStates(it.value(), *c, problem) && ok;
    } else if (key == "transitions") {
      ok = ReadTransitions(it.value(), *c, problem) && ok;
    } else if (key == "defaultState" && it.value().is_string()) {
      c->defaultState = it.value().get<std::string>();
    } else {
      problem(key, key == "defaultState"
                       ? "expected a state name"
                       : "unknown field (parameters, states, defaultState, transitions)");
      ok = false;
    }
  }
  // Names are only checked once the lists are well formed.
  if (!ok || !c->Compile(problem)) return nullptr;
  return c;
}

std::unique_ptr<AnimatorOverrideController> ParseAnimatorOverride(const std::string& name,
                                                                  const Json& entry,
                                                                  const AssetProblem& problem) {
  // Only the form is checked here. Whether the base controller and the clips exist is left to
  // `ValidateAnimationAssets`, which has the whole database to look in.
  if (!entry.is_object()) {
    problem("", "expected an object with controller and overrides");
    return nullptr;
  }
  auto o = std::make_unique<AnimatorOverrideController>();
  o->name = name;
  bool ok = true;
  for (auto it = entry.begin(); it != entry.end(); ++it) {
    const std::string& key = it.key();
    const Json& v = it.value();
    if (key == "controller" && v.is_string()) {
      o->controller = v.get<std::string>();
    } else if (key == "overrides" && v.is_object()) {
      for (auto c = v.begin(); c != v.end(); ++c) {
        if (!c.value().is_string()) {
          problem("overrides." + c.key(), "expected a clip name");
          ok = false;
          continue;
        }
        o->overrides[c.key()] = c.value().get<std::string>();
      }
    } else {
      problem(key, key == "controller"  ? "expected a controller name"
                   : key == "overrides" ? "expected {\"original clip\": \"replacement clip\", ...}"
                                        : "unknown field (controller, overrides)");
      ok = false;
    }
  }
  // A controller name of the wrong type was not stored, so it is reported here as well as in the
  // loop.
  if (o->controller.empty()) {
    problem("controller", "an override set needs its base controller");
    ok = false;
  }
  return ok ? std::move(o) : nullptr;
}

void RegisterAnimationTypes() {
  static bool registered = false;
  // Further calls do nothing, so the asset kinds and component types are registered once per
  // process.
  if (registered) return;
  registered = true;
  AssetDatabase::RegisterKind("animatorControllers", AssetKind::AnimatorController,
                              [](const std::string& name, const Json& entry,
                                 const AssetProblem& problem) -> std::unique_ptr<Asset> {
                                return ParseAnimatorController(name, entry, problem);
                              });
  AssetDatabase::RegisterKind("animatorOverrides", AssetKind::AnimatorOverride,
                              [](const std::string& name, const Json& entry,
                                 const AssetProblem& problem) -> std::unique_ptr<Asset> {
                                return ParseAnimatorOverride(name, entry, problem);
                              });
  Register<Animation>();
  Register<Animator>();
}

// Checks the links between assets that parsing one entry cannot see. Findings are returned as
// diagnostics and no asset is changed. A state with an empty clip name is allowed, since it simply
// has no motion.
std::vector<Diagnostic> ValidateAnimationAssets(const AssetDatabase& assets) {
  std::vector<Diagnostic> out;
  auto report = [&](const char* section, const std::string& asset, std::string field,
                    std::string message) {
    Diagnostic d;
    d.component = section;
    d.objectPath = asset;
    d.field = std::move(field);
    d.message = std::move(message);
    out.push_back(std::move(d));
  };
  for (const Asset* a : assets.All(AssetKind::AnimatorController)) {
    auto* c = static_cast<const AnimatorController*>(a);
    for (size_t i = 0; i < c->states.size(); ++i) {
      const std::string& clip = c->states[i].clip;
      if (!clip.empty() && !assets.Get<AnimationClip>(clip))
        report("animatorControllers", c->name, Indexed("states", i) + ".clip",
               "animation clip '" + clip + "' does not exist");
    }
  }
  for (const Asset* a : assets.All(AssetKind::AnimatorOverride)) {
    auto* o = static_cast<const AnimatorOverrideController*>(a);
    const AnimatorController* base =
        o->base ? o->base : assets.Get<AnimatorController>(o->controller);
    if (!base) {
      report("animatorOverrides", o->name, "controller",
             "animator controller '" + o->controller + "' does not exist");
      // Without the base there are no state clips to compare the overrides with.
      continue;
    }
    // One entry can give two findings: the clip it replaces is not played by the base, and the
    // replacement does not exist.
    for (const auto& [original, replacement] : o->overrides) {
      const std::string& clip = original;  // a structured binding cannot be captured in C++20
      bool used = std::any_of(base->states.begin(), base->states.end(),
                              [&](const AnimatorState& s) { return s.clip == clip; });
      if (!used)
        report("animatorOverrides", o->name, "overrides." + original,
               "clip '" + original + "' is not played by controller '" + base->name + "'");
      if (!assets.Get<AnimationClip>(replacement))
        report("animatorOverrides", o->name, "overrides." + original,
               "animation clip '" + replacement + "' does not exist");
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Animator

int Animator::StringToHash(std::string_view name) {
  // FNV-1a: stable across runs and platforms, which is all ids need.
  uint32_t h = 2166136261u;
  for (char ch : name) {
    // The cast to an unsigned byte matters for non-ASCII names: `char` is signed on some
    // platforms, and a sign-extended byte would give another hash there.
    h ^= uint8_t(ch);
    h *= 16777619u;
  }
  // Large hashes come out as negative ints, so a negative id is still valid and must not be taken
  // for "not found".
  return int(h);
}

// Starts over from the controller's defaults: parameter values, set triggers and the time in the
// state are lost. An override set takes precedence over `controller`. The bound pointers are
// remembered so that `bindIfChanged` can tell when either has been replaced.
void Animator::Rebind() {
  boundController_ = controller;
  boundOverride_ = overrideController;
  playing_ = overrideController ? ResolveBase(overrideController) : controller;
  values_.clear();
  clips_.clear();
  clipsResolved_ = false;
  current_ = -1;
  stateTime_ = 0;
  needsRebind_ = false;
  if (!playing_) return;
  values_.reserve(playing_->parameters.size());
  for (const AnimatorParameter& p : playing_->parameters)
    values_.push_back(p.type == AnimatorParameterType::Bool && p.defaultValue);
  // One empty slot per state; `resolveClips` fills them on first need, when the assets may be
  // attached.
  clips_.assign(playing_->states.size(), nullptr);
  // A default index of -1 starts in the first state.
  if (!playing_->states.empty()) current_ = std::max(0, playing_->defaultIndex);
}

// Notices when `controller` or `overrideController` was assigned directly instead of through a
// setter. It is const because getters call it too, so even a read such as `isPlaying` can rebind
// and reset the parameters.
void Animator::bindIfChanged() const {
  // An override set whose base could not be found yet (the assets were not
  // attached when it was bound) is retried, so that late wiring still works.
  if (controller != boundController_ || overrideController != boundOverride_ ||
      (boundOverride_ && !playing_))
    const_cast<Animator*>(this)->Rebind();
}

void Animator::setRuntimeAnimatorController(const AnimatorController* c) {
  // Setting the controller that already plays keeps its state and parameters. With an override set
  // active the call goes on, since that set has to be removed.
  if (c == controller && !overrideController) return;
  controller = c;
  overrideController = nullptr;
  Rebind();
}

void Animator::setRuntimeAnimatorController(const AnimatorOverrideController* o) {
  // Null passes this test on purpose: it clears the controller as well, and after the rebind
  // nothing plays.
  if (o == overrideController && o) return;
  overrideController = o;
  if (!o) controller = nullptr;
  Rebind();
}

const Asset* Animator::runtimeAnimatorController() const {
  if (overrideController) return overrideController;
  return controller;
}

const AnimatorController* Animator::playingController() const {
  bindIfChanged();
  return playing_;
}

bool Animator::isPlaying() const {
  bindIfChanged();
  // An inactive object counts as not playing, so parameter calls on it warn and change nothing.
  return gameObject()->activeInHierarchy() && playing_ && current_ >= 0;
}

bool Animator::checkPlaying() const {
  if (isPlaying()) return true;
  log::Warn("Animator is not playing an AnimatorController");
  return false;
}

// Needs a bound controller, since `playing_` is used without a test; callers go through
// `checkPlaying` first.
int Animator::findParameter(std::string_view name) const {
  int i = playing_->FindParameter(name);
  if (i < 0) log::Warnf("Parameter '{}' does not exist.", name);
  return i;
}

int Animator::findParameter(int hash) const {
  int i = playing_->FindParameter(hash);
  if (i < 0) log::Warnf("Parameter '{}' does not exist.", hash);
  return i;
}

void Animator::setParameter(int index, bool value) { values_[size_t(index)] = value; }

void Animator::SetBool(std::string_view name, bool value) {
  if (!checkPlaying()) return;
  if (int i = findParameter(name); i >= 0) setParameter(i, value);
}

void Animator::SetBool(int id, bool value) {
  if (!checkPlaying()) return;
  if (int i = findParameter(id); i >= 0) setParameter(i, value);
}

bool Animator::GetBool(std::string_view name) const {
  if (!checkPlaying()) return false;
  int i = findParameter(name);
  return i >= 0 && values_[size_t(i)];
}

bool Animator::GetBool(int id) const {
  if (!checkPlaying()) return false;
  int i = findParameter(id);
  return i >= 0 && values_[size_t(i)];
}

void Animator::SetTrigger(std::string_view name) {
  if (!checkPlaying()) return;
  // The trigger stays set until a transition that uses it is taken or `ResetTrigger` clears it;
  // time alone does not.
  if (int i = findParameter(name); i >= 0) setParameter(i, true);
}

void Animator::ResetTrigger(std::string_view name) {
  if (!checkPlaying()) return;
  if (int i = findParameter(name); i >= 0) setParameter(i, false);
}

// Looks up the clips once per binding. Without a database the flag stays false and the next call
// tries again. The lookup goes by state, through the override set when one is bound, so `clips_`
// has the same order as the states.
void Animator::resolveClips() const {
  if (clipsResolved_ || !playing_) return;
  AnimationSystem* sys = AnimationSystem::Current();
  const AssetDatabase* db = sys ? sys->assets() : nullptr;
  if (!db) return;  // retried once the module has its assets
  for (size_t i = 0; i < playing_->states.size(); ++i) {
    const std::string& original = playing_->states[i].clip;
    const std::string& name = boundOverride_ ? boundOverride_->ClipFor(original) : original;
    clips_[i] = name.empty() ? nullptr : db->Get<AnimationClip>(name);
  }
  clipsResolved_ = true;
}

float Animator::stateLength(int state) const {
  resolveClips();
  const AnimationClip* c =
      state >= 0 && size_t(state) < clips_.size() ? clips_[size_t(state)] : nullptr;
  // A state without motion lasts one second, so exit times still work.
  return c && c->length > 0 ? c->length : 1.0f;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int /*layer*/) const {
  AnimatorStateInfo info;
  if (!isPlaying()) return info;
  info.state = &playing_->states[size_t(current_)];
  info.length = stateLength(current_);
  // Whole loops are counted, not wrapped: 3 s into a clip of 2 s gives 1.5. The division cannot be
  // by zero, because `stateLength` returns a positive length.
  info.normalizedTime = stateTime_ / info.length;
  info.speed = info.state->speed;
  return info;
}

std::string Animator::currentStateName() const {
  AnimatorStateInfo info = GetCurrentAnimatorStateInfo();
  return info.state ? info.state->name : std::string();
}

float Animator::normalizedTime() const { return GetCurrentAnimatorStateInfo().normalizedTime; }

const AnimationClip* Animator::currentClip() const {
  if (!isPlaying()) return nullptr;
  resolveClips();
  return clips_[size_t(current_)];
}

// The conditions are joined by "and", and an empty list holds, which leaves such a transition to
// its exit time. For a trigger the written true or false is ignored: it must be set.
bool Animator::conditionsHold(const AnimatorTransition& t) const {
  for (const AnimatorCondition& c : t.conditions) {
    if (c.parameterIndex < 0) return false;
    const AnimatorParameter& p = playing_->parameters[size_t(c.parameterIndex)];
    bool v = values_[size_t(c.parameterIndex)] != 0;
    if (p.type == AnimatorParameterType::Trigger ? !v : v != c.value) return false;
  }
  return true;
}

void Animator::enter(int state) {
  current_ = state;
  stateTime_ = 0;
}

void Animator::Advance(float gameDeltaTime, float unscaledDeltaTime) {
  bindIfChanged();
  if (!playing_ || current_ < 0) return;
  float dt = updateMode == AnimatorUpdateMode::UnscaledTime ? unscaledDeltaTime : gameDeltaTime;
  // The component's and the state's speed both scale the clock, so 2 and 0.5 cancel out.
  stateTime_ += dt * speed * playing_->states[size_t(current_)].speed;
  const float normalized = stateTime_ / stateLength(current_);
  // "Any" transitions are checked before the current state's own.
  for (int pass = 0; pass < 2; ++pass) {
    for (const AnimatorTransition& t : playing_->transitions) {
      if (t.toIndex < 0) continue;
      if (pass == 0) {
        // A transition from "Any" into the current state would restart it at each step while its
        // conditions hold, so it needs `canTransitionToSelf`.
        if (t.fromIndex != -1 || (t.toIndex == current_ && !t.canTransitionToSelf)) continue;
      } else if (t.fromIndex != current_) {
        continue;
      }
      // The exit time is a lower bound, not a moment: with 0.9 and a clip of 2 s the transition
      // may fire from 1.8 s on, including in later loops.
      if (t.exitTime >= 0 && normalized < t.exitTime) continue;
      if (!conditionsHold(t)) continue;
      // Triggers are used up only when their transition is taken. One set before the exit time
      // therefore waits, and triggers that this transition does not name stay set.
      for (const AnimatorCondition& c : t.conditions)
        if (playing_->parameters[size_t(c.parameterIndex)].type == AnimatorParameterType::Trigger)
          values_[size_t(c.parameterIndex)] = 0;
      enter(t.toIndex);
      // One transition at most per step. The list order decides between several that fit, and the
      // new state starts at 0 without the time left over.
      return;
    }
  }
}

void Animator::Awake() { Rebind(); }

void Animator::OnEnable() {
  // Carries out the reset that `OnDisable` put off. Without a current module the animator is not
  // enlisted here; a module created later picks it up in its constructor.
  if (needsRebind_) Rebind();
  if (AnimationSystem* sys = AnimationSystem::Current())
    AnimationSystem::Enlist(sys, sys->animators_, this);
}

void Animator::OnDisable() {
  if (system_) AnimationSystem::Delist(system_->animators_, this);
  // With `keepAnimatorStateOnDisable` on, the state, its time and the parameters carry on at the
  // next enable.
  if (!keepAnimatorStateOnDisable) needsRebind_ = true;
}

// ---------------------------------------------------------------------------
// Legacy clip list

WrapMode AnimationState::effectiveWrapMode() const {
  // The most specific setting wins: the state, then its clip, then the component. Default means
  // "ask the next one", and Once is the last resort.
  if (wrapMode != WrapMode::Default) return wrapMode;
  if (clip_ && clip_->wrapMode != WrapMode::Default) return clip_->wrapMode;
  if (owner_ && owner_->wrapMode != WrapMode::Default) return owner_->wrapMode;
  return WrapMode::Once;
}

float AnimationState::sampledTime() const {
  const float len = length();
  if (len <= 0) return 0;
  // `time` itself may run past the end and is folded here. At 2.5 s in a clip of 2 s, Loop gives
  // 0.5, PingPong 1.5 and the rest 2.
  switch (effectiveWrapMode()) {
    case WrapMode::Loop:
      return Mathf::Repeat(time, len);
    case WrapMode::PingPong:
      return Mathf::PingPong(time, len);
    default:
      return std::clamp(time, 0.0f, len);
  }
}

// Adds states for clips that were put into `clips` or `clip` directly. The remembered list holds
// `clips` followed by `clip`, hence the size plus one, and that size test must come first because
// `back()` on an empty list is undefined. States are added but not removed, so a clip taken out of
// the list can still be played.
void Animation::syncStates() const {
  // Compare with the last sync without allocating: clips..., then clip.
  bool same = knownClips_.size() == clips.size() + 1 && knownClips_.back() == clip &&
              std::equal(clips.begin(), clips.end(), knownClips_.begin());
  if (same) return;
  knownClips_.assign(clips.begin(), clips.end());
  knownClips_.push_back(clip);
  for (const AnimationClip* c : knownClips_) {
    if (!c) continue;
    bool exists =
        std::any_of(states_.begin(), states_.end(),
                    [&](const std::unique_ptr<AnimationState>& s) { return s->name_ == c->name; });
    // States are matched by name, so a second clip with a name already in use gets no state.
    if (exists) continue;
    auto s = std::make_unique<AnimationState>();
    s->name_ = c->name;
    s->clip_ = c;
    s->owner_ = this;
    // States are held by pointer, so one handed out by `GetState` keeps its address when the list
    // grows.
    states_.push_back(std::move(s));
  }
}

AnimationState* Animation::find(std::string_view name) const {
  syncStates();
  for (const auto& s : states_)
    if (s->name_ == name) return s.get();
  return nullptr;
}

AnimationState* Animation::GetState(std::string_view name) { return find(name); }
const AnimationState* Animation::GetState(std::string_view name) const { return find(name); }

void Animation::AddClip(const AnimationClip* c, std::string name) {
  if (!c) return;
  if (AnimationState* s = find(name)) {
    // Only the clip is exchanged; a running state keeps its time, weight and fade.
    s->clip_ = c;
    return;
  }
  auto s = std::make_unique<AnimationState>();
  s->name_ = std::move(name);
  s->clip_ = c;
  s->owner_ = this;
  states_.push_back(std::move(s));
}

int Animation::GetClipCount() const {
  syncStates();
  return int(states_.size());
}

void Animation::setWrapMode(WrapMode mode) {
  syncStates();
  wrapMode = mode;
  // Writes the mode into the existing states, replacing their own settings. States made later pick
  // it up through `effectiveWrapMode`, as long as neither they nor their clips set a mode.
  for (auto& s : states_) s->wrapMode = mode;
}

bool Animation::canPlay() const { return gameObject()->activeInHierarchy(); }

void Animation::stopState(AnimationState& s) const {
  s.enabled = false;
  s.time = 0;
  s.weight = 0;
  s.fadeRate_ = 0;
  s.stopWhenFaded_ = false;
}

bool Animation::Play(PlayMode mode) {
  if (!clip) return false;
  return Play(clip->name, mode);
}

bool Animation::Play(std::string_view name, PlayMode mode) {
  AnimationState* s = find(name);
  if (!s) {
    log::Warnf("Animation state '{}' does not exist on '{}'.", name, gameObject()->Path());
    return false;
  }
  if (!canPlay()) return false;
  // `StopAll` reaches across layers; otherwise only states on the same layer as the new one are
  // stopped.
  for (auto& other : states_)
    if (other.get() != s && (mode == PlayMode::StopAll || other->layer == s->layer))
      stopState(*other);
  // The time is not reset, so playing a state that is already running lets it go on. A stopped one
  // starts at 0 because `stopState` rewound it.
  s->enabled = true;
  s->weight = 1;
  s->fadeRate_ = 0;
  s->stopWhenFaded_ = false;
  return true;
}

void Animation::CrossFade(std::string_view name, float fadeLength, PlayMode mode) {
  // Without a fade there is nothing to blend, and the rate below would divide by zero.
  if (fadeLength <= 0) {
    Play(name, mode);
    return;
  }
  AnimationState* s = find(name);
  if (!s) {
    log::Warnf("Animation state '{}' does not exist on '{}'.", name, gameObject()->Path());
    return;
  }
  if (!canPlay()) return;
  // Weight per second: a fade of 0.25 s gives 4, so a state at weight 0.5 is gone after half that
  // time.
  const float rate = 1.0f / fadeLength;
  for (auto& other : states_) {
    if (other.get() == s || !other->enabled) continue;
    if (mode != PlayMode::StopAll && other->layer != s->layer) continue;
    other->fadeTarget_ = 0;
    other->fadeRate_ = rate;
    other->stopWhenFaded_ = true;
  }
  // A state that is already running fades on from its present weight; a stopped one comes in from
  // 0.
  if (!s->enabled) {
    s->enabled = true;
    s->weight = 0;
  }
  s->fadeTarget_ = 1;
  s->fadeRate_ = rate;
  // Rescues a state that an earlier fade was about to stop.
  s->stopWhenFaded_ = false;
}

void Animation::Blend(std::string_view name, float targetWeight, float fadeLength) {
  AnimationState* s = find(name);
  if (!s || !canPlay()) return;
  if (!s->enabled) {
    s->enabled = true;
    s->weight = 0;
  }
  // A state blended down to 0 stays enabled and its time runs on, unlike one faded out by
  // `CrossFade`.
  s->stopWhenFaded_ = false;
  if (fadeLength <= 0) {
    s->weight = targetWeight;
    s->fadeRate_ = 0;
    return;
  }
  s->fadeTarget_ = targetWeight;
  s->fadeRate_ = 1.0f / fadeLength;
}

void Animation::Stop() {
  syncStates();
  for (auto& s : states_) stopState(*s);
}

void Animation::Stop(std::string_view name) {
  if (AnimationState* s = find(name)) stopState(*s);
}

void Animation::Rewind() {
  syncStates();
  for (auto& s : states_) s->time = 0;
}

void Animation::Rewind(std::string_view name) {
  if (AnimationState* s = find(name)) s->time = 0;
}

bool Animation::IsPlaying() const {
  return std::any_of(states_.begin(), states_.end(), [](const auto& s) { return s->enabled; });
}

bool Animation::IsPlaying(std::string_view name) const {
  const AnimationState* s = find(name);
  return s && s->enabled;
}

void Animation::Advance(float dt) {
  for (auto& ptr : states_) {
    AnimationState& s = *ptr;
    if (!s.enabled) continue;
    s.time += dt * s.speed;
    if (s.effectiveWrapMode() == WrapMode::Once) {
      const float len = s.length();
      // Playing backward ends at the start instead of the end. An empty clip ends at its first
      // step. The other wrap modes do not end by time and stay enabled.
      bool ended = len <= 0 || (s.speed > 0 && s.time >= len) || (s.speed < 0 && s.time <= 0);
      if (ended) {
        // A clip played once stops at its end and stands at its start again.
        stopState(s);
        continue;
      }
    }
    if (s.fadeRate_ > 0) {
      s.weight = Mathf::MoveTowards(s.weight, s.fadeTarget_, s.fadeRate_ * dt);
      // The exact comparison works because `MoveTowards` returns the target itself once it is
      // within one step. A rate of 4 at dt = 0.05 moves the weight by 0.2, so a full fade takes
      // about five steps.
      if (s.weight == s.fadeTarget_) {
        s.fadeRate_ = 0;
        if (s.stopWhenFaded_ && s.fadeTarget_ <= 0) stopState(s);
      }
    }
  }
}

void Animation::Awake() { syncStates(); }

void Animation::OnEnable() {
  if (AnimationSystem* sys = AnimationSystem::Current())
    AnimationSystem::Enlist(sys, sys->clipLists_, this);
  if (playAutomatically && clip) Play();
}

void Animation::OnDisable() {
  if (system_) AnimationSystem::Delist(system_->clipLists_, this);
  // A clip list that is switched off stands still at its start; enabling it
  // again plays the default clip afresh when it plays automatically.
  Stop();
}

// ---------------------------------------------------------------------------
// The module

AnimationSystem::AnimationSystem(Engine& engine, const AssetDatabase* assets)
    : engine_(engine), assets_(assets) {
  // Modules can be nested, but must end in reverse order of creation: the saved pointer is put
  // back later without a check that its module still exists.
  previous_ = gCurrentSystem;
  gCurrentSystem = this;
  animators_.reserve(64);
  clipLists_.reserve(64);
  // Components that were enabled before the host added the module.
  for (Animator* a : engine.FindObjectsOfType<Animator>())
    if (a->isActiveAndEnabled() && !a->system_) Enlist(this, animators_, a);
  for (Animation* a : engine.FindObjectsOfType<Animation>())
    if (a->isActiveAndEnabled() && !a->system_) Enlist(this, clipLists_, a);
}

AnimationSystem::~AnimationSystem() {
  // Clearing the back pointers lets components outlive the module: their `OnDisable` then skips
  // it, and another module can enlist them.
  for (Animator* a : animators_) a->system_ = nullptr, a->registryIndex_ = SIZE_MAX;
  for (Animation* a : clipLists_) a->system_ = nullptr, a->registryIndex_ = SIZE_MAX;
  if (gCurrentSystem == this) gCurrentSystem = previous_;
}

AnimationSystem* AnimationSystem::Current() { return gCurrentSystem; }

template <typename T>
void AnimationSystem::Enlist(AnimationSystem* owner, std::vector<T*>& list, T* item) {
  // A component belongs to one module at a time, so a second call changes nothing.
  if (item->system_) return;
  item->system_ = owner;
  item->registryIndex_ = list.size();
  list.push_back(item);
}

template <typename T>
void AnimationSystem::Delist(std::vector<T*>& list, T* item) {
  size_t i = item->registryIndex_;
  if (i >= list.size() || list[i] != item) return;
  // The last entry fills the gap, so removal takes constant time but changes the order: [A, B, C]
  // without A becomes [C, B]. When the item is itself the last entry, the next line writes its
  // index again, so the item's own fields must be cleared at the end.
  list[i] = list.back();
  list[i]->registryIndex_ = i;
  list.pop_back();
  item->system_ = nullptr;
  item->registryIndex_ = SIZE_MAX;
}

void AnimationSystem::PreLateUpdate() {
  const TimeState& t = engine_.time();
  // Advancing calls no game code, so the lists cannot change meanwhile.
  for (Animation* a : clipLists_) a->Advance(t.deltaTime);
  // Both times are passed on because each animator picks game or unscaled time by its
  // `updateMode`; clip lists run on game time.
  for (Animator* a : animators_) a->Advance(t.deltaTime, t.unscaledDeltaTime);
}

}  // namespace cm
