/*
 * Plays a parsed script, or the bare game, against a host and turns what happens into output text
 * and an exit code. A run loads the start scene, then hands the commands one by one to a handler
 * looked up by name; handlers that need time to pass advance it through one shared frame step,
 * which also enforces the time limit. Results travel back as an outcome holding a code and a
 * message, and the first one that is not ok ends the run. Scene load errors take another path: an
 * engine event handler latches them in a member, which is checked after the start, after each
 * frame and after each command. Waits and limits are measured on the engine's two clocks, game
 * time and host time.
 */
#include "script_runner.h"

#include <cmath>
#include <limits>
#include <map>

#include <fmt/format.h>

#include "addressing.h"
#include "platform/content.h"
#include "platform/host.h"
#include "platform/scene_manager.h"
#include "script_extras.h"
#include "start_scene.h"
#include "story.h"
#include "suggest.h"
#include "widgets.h"

namespace cm::script {
namespace {

// Clocks are sums of frame times: compare with a little slack so that
// 60 frames of 1/60 s make one second.
constexpr double kClockSlack = 1e-9;

// A JSON string is used as it is; going through ValueText is left to the other kinds of value.
std::string ProblemText(const Json& p) {
  return p.is_string() ? p.get<std::string>() : ValueText(p);
}

// "scene 'X' failed to load:\n  problem..." as one line that points at the
// problems the log has printed: "scene 'X' failed to load: the 3 problems
// printed above".
std::string OnceShown(const std::string& message) {
  // The text is shortened only if its first line ends in a colon; other messages pass unchanged.
  // Each newline counts as one problem, so "scene 'A' failed to load:\n  x\n  y" has two and
  // becomes "scene 'A' failed to load: the 2 problems printed above". The result has no newline
  // left, so applying this twice does no harm.
  size_t newline = message.find('\n');
  if (newline == std::string::npos || newline == 0 || message[newline - 1] != ':') return message;
  size_t problems = 0;
  for (size_t at = newline; at != std::string::npos; at = message.find('\n', at + 1)) ++problems;
  return message.substr(0, newline) + " the " + std::to_string(problems) +
         (problems == 1 ? " problem" : " problems") + " printed above";
}

}  // namespace

// The subscription captures `this`, so the runner must stay at the same address while subscribed.
// The host is held by reference and must outlive the runner, since the destructor still uses it to
// unsubscribe.
ScriptRunner::ScriptRunner(Host& host, RunSettings settings)
    : host_(host), settings_(std::move(settings)) {
  token_ = host_.engine().events().Subscribe([this](const EngineEvent& e) { onEvent(e); });
}

ScriptRunner::~ScriptRunner() { host_.engine().events().Unsubscribe(token_); }

// Runs inside the engine's Publish, so it can't stop the run itself: it records the event and
// leaves an error text for checkSceneError to pick up.
void ScriptRunner::onEvent(const EngineEvent& e) {
  history_.push_back(e);
  trace_.Write(e);
  // Only the first scene error is kept, because later ones are often consequences of it. The event
  // data is probed step by step, so a missing name becomes "?" and a missing problem list leaves
  // just the heading.
  if (e.kind == "scene.error" && sceneError_.empty()) {
    std::string name =
        e.data.is_object() && e.data.contains("name") ? ProblemText(e.data["name"]) : "?";
    sceneError_ = "scene '" + name + "' failed to load:";
    if (e.data.is_object() && e.data.contains("problems") && e.data["problems"].is_array())
      for (const Json& p : e.data["problems"]) sceneError_ += "\n  " + ProblemText(p);
    if (settings_.problemsLogged) sceneError_ = OnceShown(sceneError_);
  }
}

// ---------------------------------------------------------------------------
// Messages

std::string ScriptRunner::where(const Command* c) const {
  // Without a command the message is about the run as a whole: it names the script file, or the
  // program when no script is played.
  if (!c) return file_.empty() ? std::string("citymissions") : file_;
  return file_ + ":" + std::to_string(c->line);
}

std::string ScriptRunner::when() const {
  const TimeState& t = host_.engine().time();
  return fmt::format("at frame {}, game time {:.6f} s, host time {:.6f} s", t.frameCount, t.time,
                     t.realtimeSinceStartup);
}

// For commands that can't be carried out at all, such as an unknown object or a bad value; ends
// the run with kExitError. Compare failure(), which is for a game that did not behave as the
// script demanded.
ScriptRunner::Outcome ScriptRunner::error(const Command* c, const std::string& what) const {
  std::string m = where(c) + ": error: " + what;
  if (c) m += "\n  in: " + c->source;
  return {kExitError, m};
}

// For expectations that did not hold, refused widgets and exceeded limits; ends the run with
// kExitFailed. Unlike error() it adds the clocks, since the moment matters for finding out why.
// `detail` must bring its own indentation.
ScriptRunner::Outcome ScriptRunner::failure(const Command* c, const std::string& what,
                                            const std::string& detail) const {
  std::string m = where(c) + ": " + what;
  if (c) m += "\n  in: " + c->source;
  if (!detail.empty()) m += "\n" + detail;
  m += "\n  " + when();
  return {kExitFailed, m};
}

// ---------------------------------------------------------------------------
// ExpectContext

GameObject* ScriptRunner::FindObject(std::string_view path) {
  return FindObjectByPath(host_.engine(), path);
}

// Resolving and reading both report through `why`, but `objectMissing` is passed to the resolving
// step alone: a field that resolves and then can't be read is not a missing object.
bool ScriptRunner::ReadAddress(std::string_view address, Json& out, std::string* why,
                               bool* objectMissing) {
  ResolvedField f;
  return ResolveField(host_.engine(), address, f, why, objectMissing) && ReadField(f, out, why);
}

// ---------------------------------------------------------------------------
// The run

int ScriptRunner::Run(const Script* script, std::ostream& out, std::ostream& err) {
  // cmdEcho writes through this pointer, so `out` has to live as long as commands run.
  out_ = &out;
  file_ = script ? script->file : std::string();
  // The trace is opened before the start scene loads so that events of the load are written too.
  // If it can't be opened, nothing is played.
  if (settings_.tracePath) {
    std::string why;
    if (!trace_.Open(*settings_.tracePath, &why)) {
      err << "citymissions: error: " << why << "\n";
      return kExitError;
    }
  }
  Outcome result = startScene();
  size_t commands = 0;
  if (result.ok() && script) {
    for (const Command& c : script->commands) {
      // Published before the command runs, so that in the trace the events a command causes follow
      // the line that caused them.
      host_.engine().events().Publish("script", {{"line", c.line}, {"command", c.source}});
      try {
        result = execute(c);
      } catch (const std::exception& e) {
        // An exception that escapes a handler becomes an ordinary error with file and line, so the
        // trace is still closed and the caller still gets an exit code.
        result = error(&c, std::string("internal error: ") + e.what());
      }
      // Commands that step no frame can still set off a scene error; checking here pins it on the
      // command that was running.
      if (result.ok()) result = checkSceneError(&c);
      if (!result.ok()) break;
      ++commands;
    }
  } else if (result.ok()) {
    // No script: play until the game quits or the limit.
    while (!host_.engine().quitRequested()) {
      // Without a script, reaching the limit is a normal end. This is the same test as in
      // stepFrame, made first, so the limit failure there does not come up in this loop.
      const TimeState& t = host_.engine().time();
      if (t.time + kClockSlack >= settings_.maxSeconds ||
          t.realtimeSinceStartup + kClockSlack >= settings_.maxSeconds)
        break;
      result = stepFrame(nullptr);
      if (!result.ok()) break;
    }
  }
  // The trace is closed after failed runs too, but a closing error is reported only if the run was
  // fine until then, so it can't hide the real cause.
  std::string traceError;
  if (!trace_.Close(&traceError) && result.ok())
    result = {kExitError, "citymissions: error: " + traceError};
  if (!result.ok()) {
    err << result.message << "\n";
    return result.code;
  }
  const TimeState& t = host_.engine().time();
  if (script) {
    // The expectation count covers both `expect` and `until`, each adding one when it holds.
    out << fmt::format(
        "{}: passed: {} commands, {} expectations held, {} frames, game time {:.6f} s\n", file_,
        commands, expectations_, t.frameCount, t.time);
  } else {
    out << fmt::format("played {} frames, game time {:.6f} s{}\n", t.frameCount, t.time,
                       host_.engine().quitRequested() ? " (the game quit)" : "");
  }
  return kExitPassed;
}

ScriptRunner::Outcome ScriptRunner::startScene() {
  std::string why;
  bool hadProblems = false;
  if (!LoadStartScene(host_, {settings_.scene, settings_.bare}, why, &hadProblems)) {
    // When the loader did not report problems of its own, the text collected from the scene.error
    // event says more than `why`. It may already be shortened, which OnceShown leaves alone.
    if (!hadProblems && !sceneError_.empty()) why = sceneError_;
    if (settings_.problemsLogged) why = OnceShown(why);
    return {kExitError, "citymissions: error: " + why};
  }
  // A load that returns success can still have published a scene error, which must stop the run
  // before the first command.
  return checkSceneError(nullptr);
}

// The latched error is not cleared, so once set it makes every later check fail as well. A null
// command leaves out the line number and source.
ScriptRunner::Outcome ScriptRunner::checkSceneError(const Command* c) {
  if (sceneError_.empty()) return {};
  return error(c, sceneError_);
}

// The one way commands here let time pass. The limit is tested before the frame, on both clocks:
// host time alone ends a run whose game time stands still, so a `wait` at time scale 0 fails at
// the limit instead of looping forever. With a limit of 10, a clock at 9.9999999999 counts as
// having reached it thanks to the slack.
ScriptRunner::Outcome ScriptRunner::stepFrame(const Command* c) {
  const TimeState& t = host_.engine().time();
  if (t.time + kClockSlack >= settings_.maxSeconds ||
      t.realtimeSinceStartup + kClockSlack >= settings_.maxSeconds) {
    std::string what =
        fmt::format("the run reached the --max-seconds limit of {} s before the script ended",
                    settings_.maxSeconds);
    std::string detail;
    if (t.timeScale == 0)
      detail = "  game time stands still at time scale 0: only host time was moving";
    return failure(c, what, detail);
  }
  // A caller-supplied step function replaces the host's own step; its false return means the
  // window is gone, which is a failure because the script still had work to do.
  if (settings_.step) {
    if (!settings_.step()) return failure(c, "the window was closed before the script ended", {});
  } else {
    host_.Step();
  }
  return checkSceneError(c);
}

// Picks the handler by name. Built-in commands are looked up first, so an added command of the
// same name would not be reached.
ScriptRunner::Outcome ScriptRunner::execute(const Command& c) {
  static const std::map<std::string, Handler, std::less<>> handlers = {
      {"wait", &ScriptRunner::cmdWait},
      {"wait-real", &ScriptRunner::cmdWaitReal},
      {"frames", &ScriptRunner::cmdFrames},
      {"until", &ScriptRunner::cmdUntil},
      {"expect", &ScriptRunner::cmdExpect},
      {"press", &ScriptRunner::cmdPress},
      {"slide", &ScriptRunner::cmdSlide},
      {"toggle", &ScriptRunner::cmdToggle},
      {"set", &ScriptRunner::cmdSet},
      {"call", &ScriptRunner::cmdCall},
      {"move", &ScriptRunner::cmdMove},
      {"activate", &ScriptRunner::cmdActivate},
      {"key", &ScriptRunner::cmdKey},
      {"axis", &ScriptRunner::cmdAxis},
      {"store", &ScriptRunner::cmdStore},
      {"load", &ScriptRunner::cmdLoad},
      {"timescale", &ScriptRunner::cmdTimescale},
      {"echo", &ScriptRunner::cmdEcho},
  };
  auto it = handlers.find(c.name);
  if (it == handlers.end()) {
    // An added command gets the runner as its ExpectContext. A non-empty return is the error that
    // stops the script; a definition without `run` does nothing and succeeds.
    if (const CommandDef* added = FindCommand(c.name)) {
      std::string why = added->run ? added->run(*this, c) : std::string();
      return why.empty() ? Outcome{} : error(&c, why);
    }
    return error(&c, "unknown command '" + c.name + "'");
  }
  return (this->*(it->second))(c);
}

// Returns null exactly when `fail` has been filled, so callers return `fail` at once. `index` must
// be within the arguments, which the parser's check of the command's shape ensures. The object is
// looked up anew for each command, since scenes may have changed in between.
GameObject* ScriptRunner::objectArg(const Command& c, size_t index, Outcome& fail) {
  GameObject* o = FindObject(c.args[index].text);
  if (!o)
    fail = error(&c, "no object '" + c.args[index].text + "' in the loaded scenes" +
                         DidYouMeanObject(host_.engine(), c.args[index].text));
  return o;
}

// Called once per `expect` or `until` with the final verdict; the intermediate tries of `until`
// and evaluation errors publish nothing.
void ScriptRunner::publishExpect(const Command& c, bool ok) {
  host_.engine().events().Publish("expect", {{"line", c.line}, {"text", c.source}, {"ok", ok}});
}

// ---------------------------------------------------------------------------
// Driving

ScriptRunner::Outcome ScriptRunner::cmdWait(const Command& c) {
  // The result of ParseNumber is ignored here and in similar handlers because the parser has
  // already required a number.
  double seconds = 0;
  ParseNumber(c.args[0].text, seconds);
  // The target is fixed once, so the wait rounds up to whole frames without adding up errors: with
  // frames of 1/60 s, `wait 0.02` is still short at 0.0167 and ends after the second frame at
  // 0.0333. Zero or less steps no frame.
  double target = host_.engine().time().time + seconds;
  while (host_.engine().time().time + kClockSlack < target) {
    Outcome o = stepFrame(&c);
    if (!o.ok()) return o;
  }
  return {};
}

ScriptRunner::Outcome ScriptRunner::cmdWaitReal(const Command& c) {
  double seconds = 0;
  ParseNumber(c.args[0].text, seconds);
  // Same loop as `wait` but on host time, so it also ends while the time scale is 0.
  double target = host_.engine().time().realtimeSinceStartup + seconds;
  while (host_.engine().time().realtimeSinceStartup + kClockSlack < target) {
    Outcome o = stepFrame(&c);
    if (!o.ok()) return o;
  }
  return {};
}

ScriptRunner::Outcome ScriptRunner::cmdFrames(const Command& c) {
  long long n = 0;
  ParseInteger(c.args[0].text, n);
  // A count of zero or less steps no frame.
  for (long long i = 0; i < n; ++i) {
    Outcome o = stepFrame(&c);
    if (!o.ok()) return o;
  }
  return {};
}

ScriptRunner::Outcome ScriptRunner::cmdUntil(const Command& c) {
  // A negative `within` is the parser's mark for "not given" and selects the default. The deadline
  // uses host time, so a paused game can't hold it off.
  double within = c.within >= 0 ? c.within : settings_.untilSeconds;
  double deadline = host_.engine().time().realtimeSinceStartup + within;
  while (true) {
    // Evaluated before the first frame and again before each deadline test: a condition that
    // already holds costs no frame, `within 0` means exactly one try, and the state at the
    // deadline still gets its chance.
    ExpectResult r = EvaluateExpectation(*this, c.args);
    if (r.status == ExpectResult::Status::Error) {
      // An object that does not exist yet may come with a scene load or a
      // spawn: keep waiting. Any other error will not go away.
      if (!r.objectMissing) return error(&c, r.error);
      // These texts are for the timeout message, so that it tells which object never turned up.
      r.expected = "the object to exist";
      r.actual = r.error;
    }
    if (r.held()) {
      ++expectations_;
      publishExpect(c, true);
      return {};
    }
    if (host_.engine().time().realtimeSinceStartup + kClockSlack >= deadline) {
      publishExpect(c, false);
      return failure(&c, fmt::format("expectation did not hold within {} s", within),
                     "  expected: " + r.expected + "\n  actual:   " + r.actual);
    }
    Outcome o = stepFrame(&c);
    if (!o.ok()) return o;
  }
}

ScriptRunner::Outcome ScriptRunner::cmdExpect(const Command& c) {
  // Judges the state as it is now, without stepping a frame. A missing object is an error at once,
  // where `until` would go on waiting.
  ExpectResult r = EvaluateExpectation(*this, c.args);
  if (r.status == ExpectResult::Status::Error) return error(&c, r.error);
  // Published before the result is returned, so that a failed expectation also shows up in the
  // trace.
  publishExpect(c, r.held());
  if (!r.held())
    return failure(&c, "expectation failed",
                   "  expected: " + r.expected + "\n  actual:   " + r.actual);
  ++expectations_;
  return {};
}

ScriptRunner::Outcome ScriptRunner::cmdPress(const Command& c) {
  Outcome fail;
  GameObject* o = objectArg(c, 0, fail);
  if (!o) return fail;
  WidgetOutcome w = PressButton(o);
  // No suitable widget means the script addresses the wrong thing, an error; a widget that refuses
  // is the game's behaviour, a failure. `slide` and `toggle` draw the same line. None of the three
  // steps a frame, so effects that need one call for a wait afterwards.
  if (w.status == WidgetOutcome::Status::NoWidget) return error(&c, w.message);
  if (w.status == WidgetOutcome::Status::Refused)
    return failure(&c, "press refused: " + w.message, {});
  return {};
}

ScriptRunner::Outcome ScriptRunner::cmdSlide(const Command& c) {
  Outcome fail;
  GameObject* o = objectArg(c, 0, fail);
  if (!o) return fail;
  double v = 0;
  ParseNumber(c.args[1].text, v);
  // The value is narrowed to float before it reaches the slider.
  WidgetOutcome w = SlideSlider(o, float(v));
  if (w.status == WidgetOutcome::Status::NoWidget) return error(&c, w.message);
  if (w.status == WidgetOutcome::Status::Refused)
    return failure(&c, "slide refused: " + w.message, {});
  return {};
}

ScriptRunner::Outcome ScriptRunner::cmdToggle(const Command& c) {
  Outcome fail;
  GameObject* o = objectArg(c, 0, fail);
  if (!o) return fail;
  WidgetOutcome w = ClickToggle(o);
  if (w.status == WidgetOutcome::Status::NoWidget) return error(&c, w.message);
  if (w.status == WidgetOutcome::Status::Refused)
    return failure(&c, "toggle refused: " + w.message, {});
  return {};
}

ScriptRunner::Outcome ScriptRunner::cmdSet(const Command& c) {
  ResolvedField f;
  std::string why;
  // The enabled flag of a component is not an ordinary field, so it is tried before the address is
  // resolved and is set through setEnabled. Only the bare words true and false are accepted, not
  // "true" in quotes.
  if (Component* owner = EnabledFlagOwner(host_.engine(), c.args[0].text)) {
    if (c.args[1].quoted || (c.args[1].text != "true" && c.args[1].text != "false"))
      return error(&c, "enabled takes true or false, found '" + c.args[1].text + "'");
    owner->setEnabled(c.args[1].text == "true");
    return {};
  }
  if (!ResolveField(host_.engine(), c.args[0].text, f, &why)) return error(&c, why);
  Json value;
  if (!ParseValue(c.args[1], value, &why)) return error(&c, "bad value: " + why);
  // Empty `steps` means the address ends at the field itself and not at a part inside it; only
  // then do the enum check and the text rule below apply. That rule takes the token's text, so a
  // bare 1.50 stays "1.50" in a text field instead of passing through a number.
  if (f.steps.empty() && !EnumValueByNumber(*f.field, c.args[1], value, why))
    return error(&c, "cannot set " + c.args[0].text + ": " + why);
  // A bare word or number written for a text field is that text.
  if (f.field->typeName == "string" && f.steps.empty() && !value.is_string() && !c.args[1].quoted)
    value = c.args[1].text;
  ScriptValueReader reader(host_.engine(), &host_.content().assets());
  if (!WriteField(f, value, reader, &why)) {
    // The reader's own problems, when there are any, take precedence over the general reason from
    // WriteField.
    std::string detail = reader.problems().empty() ? why : reader.problems();
    return error(&c, "cannot set " + c.args[0].text + " (" + f.field->typeName + "): " + detail);
  }
  return {};
}

ScriptRunner::Outcome ScriptRunner::cmdCall(const Command& c) {
  ResolvedMethod m;
  std::string why;
  // Two shapes of method follow: those with an argument list go through callWith, those with at
  // most one argument through call or, for routines, through start.
  if (!ResolveMethod(host_.engine(), c.args[0].text, m, &why)) return error(&c, why);
  const std::string name = m.method->name;
  // One argument read by its kind; the problem, or empty.
  auto read = [&](const Token& t, ArgKind kind, MethodArg& arg) -> std::string {
    arg.kind = kind;
    switch (kind) {
      case ArgKind::Int: {
        // Parsed as long long and range-checked before the cast, so 3000000000 is reported instead
        // of being cut down to an int. Quoted digits are text and are rejected.
        long long v = 0;
        if (t.quoted || !ParseInteger(t.text, v) || v < std::numeric_limits<int>::min() ||
            v > std::numeric_limits<int>::max())
          return name + " takes a whole number, found '" + t.text + "'";
        arg.intValue = int(v);
        break;
      }
      case ArgKind::Float: {
        double v = 0;
        if (t.quoted || !ParseNumber(t.text, v))
          return name + " takes a number, found '" + t.text + "'";
        arg.floatValue = float(v);
        break;
      }
      case ArgKind::String:
        arg.stringValue = t.text;
        break;
      case ArgKind::Bool:
        if (t.quoted || (t.text != "true" && t.text != "false"))
          return name + " takes true or false, found '" + t.text + "'";
        arg.boolValue = t.text == "true";
        break;
      case ArgKind::Object: {
        // A bare none or null leaves the argument's object value at its default. In quotes the
        // same word is looked up as an object's name.
        if (!t.quoted && (t.text == "none" || t.text == "null")) break;
        GameObject* o = FindObject(t.text);
        if (!o)
          return "no object '" + t.text + "' in the loaded scenes" +
                 DidYouMeanObject(host_.engine(), t.text);
        // The object is handed over by id, not by pointer.
        arg.objectValue = o->id();
        break;
      }
      case ArgKind::None:
        break;
    }
    return {};
  };
  Component* target = m.component;
  if (!m.method->args.empty()) {
    // A method of several arguments: one value for each, in order.
    const std::vector<ArgKind>& kinds = m.method->args;
    std::string list;
    for (ArgKind k : kinds) list += (list.empty() ? "" : ", ") + std::string(ArgKindName(k));
    // args[0] is the method's address, so the values start at args[1] and their number is one less
    // than the size.
    if (c.args.size() - 1 != kinds.size())
      return error(&c, fmt::format("{} takes {} arguments ({}), found {}", name, kinds.size(), list,
                                   c.args.size() - 1));
    std::vector<MethodArg> values(kinds.size());
    // All values are read before the call, so one bad argument means the method does not run at
    // all.
    for (size_t i = 0; i < kinds.size(); ++i)
      if (std::string problem = read(c.args[i + 1], kinds[i], values[i]); !problem.empty())
        return error(&c, problem);
    try {
      m.method->callWith(target, values);
    } catch (const std::exception& e) {
      // Reported to the engine and not returned as an error: an exception in game code does not
      // end the script by itself.
      host_.engine().ReportException(target, name.c_str(), e);
    }
    return {};
  }
  MethodArg arg;
  arg.kind = m.method->arg;
  const size_t given = c.args.size() - 1;
  // A routine accepts no value from the script, whatever argument kind it declares.
  if (m.method->isRoutine || arg.kind == ArgKind::None) {
    if (given > 0) return error(&c, name + " takes no argument");
  } else if (given != 1) {
    return error(&c, name + " takes an argument (" + ArgKindName(arg.kind) + ")" +
                         (given ? fmt::format(", found {}", given) : std::string()));
  } else if (std::string problem = read(c.args[1], arg.kind, arg); !problem.empty()) {
    return error(&c, problem);
  }
  try {
    if (m.method->isRoutine)
      target->StartCoroutine(m.method->start(target, arg));
    else
      m.method->call(target, arg);
  } catch (const std::exception& e) {
    // Like a callback: the engine reports it and the run goes on.
    host_.engine().ReportException(target, m.method->name.c_str(), e);
  }
  return {};
}

ScriptRunner::Outcome ScriptRunner::cmdMove(const Command& c) {
  Outcome fail;
  GameObject* o = objectArg(c, 0, fail);
  if (!o) return fail;
  double x = 0, y = 0, z = 0;
  ParseNumber(c.args[1].text, x);
  ParseNumber(c.args[2].text, y);
  ParseNumber(c.args[3].text, z);
  // The three coordinates are narrowed to float.
  o->transform()->setPosition(Vector3{float(x), float(y), float(z)});
  return {};
}

ScriptRunner::Outcome ScriptRunner::cmdActivate(const Command& c) {
  Outcome fail;
  GameObject* o = objectArg(c, 0, fail);
  if (!o) return fail;
  // Any word other than true deactivates the object; the parser is relied on to let through
  // nothing unexpected.
  o->SetActive(c.args[1].text == "true");
  return {};
}

ScriptRunner::Outcome ScriptRunner::cmdKey(const Command& c) {
  std::string why;
  // Every second word other than "down" counts as a release. An unusable key name comes back in
  // `why` and stops the script.
  if (!FeedKey(c.args[0].text, c.args[1].text == "down", &why)) return error(&c, why);
  return {};
}

ScriptRunner::Outcome ScriptRunner::cmdAxis(const Command& c) {
  double v = 0;
  ParseNumber(c.args[1].text, v);
  std::string why;
  if (!FeedAxis(c.args[0].text, float(v), &why)) return error(&c, why);
  return {};
}

ScriptRunner::Outcome ScriptRunner::cmdStore(const Command& c) {
  // The parser has checked `set KEY TYPE VALUE`.
  const std::string& key = c.args[1].text;
  // args[0] is the word `set`, so key, type and value follow from index 1. Types other than int
  // and float are stored as text.
  const std::string& type = c.args[2].text;
  const std::string& value = c.args[3].text;
  SavedStore& store = host_.store();
  if (type == "int") {
    long long v = 0;
    ParseInteger(value, v);
    store.SetInt(key, int(v));
  } else if (type == "float") {
    double v = 0;
    ParseNumber(value, v);
    store.SetFloat(key, float(v));
  } else {
    store.SetString(key, value);
  }
  return {};
}

ScriptRunner::Outcome ScriptRunner::cmdLoad(const Command& c) {
  Content& content = host_.content();
  const std::string& name = c.args[0].text;
  long long index = -1;
  // Names win over numbers: a scene called "2" is loaded by name even when 2 is also a valid
  // index. A quoted number is never taken as an index, and a negative or too large one ends in the
  // unknown scene error. The frame stepped at the end also checks for scene errors, so a load that
  // fails there is reported on this line of the script.
  if (content.SceneIndex(name) >= 0 || content.HasScene(name)) {
    host_.sceneManager().LoadScene(name);
  } else if (!c.args[0].quoted && ParseInteger(name, index) && index >= 0 &&
             size_t(index) < content.sceneNames().size()) {
    host_.sceneManager().LoadScene(int(index));
  } else {
    std::string known;
    for (const std::string& s : content.sceneNames()) known += (known.empty() ? "" : ", ") + s;
    return error(&c, "unknown scene '" + name + "' (scenes: " + known + ")");
  }
  // The load takes effect at the end of a frame.
  return stepFrame(&c);
}

ScriptRunner::Outcome ScriptRunner::cmdTimescale(const Command& c) {
  double v = 0;
  ParseNumber(c.args[0].text, v);
  host_.engine().SetTimeScale(float(v));
  return {};
}

ScriptRunner::Outcome ScriptRunner::cmdEcho(const Command& c) {
  std::string text;
  // Tokens are joined with single spaces, so wider gaps survive only inside quotes or groups.
  for (const Token& t : c.args) text += (text.empty() ? "" : " ") + t.text;
  std::string why, expanded;
  // Expansion works on the joined text and comes before any output: if it fails, nothing is
  // printed or published.
  if (!ExpandValues(*this, text, expanded, why)) return error(&c, why);
  text = expanded;
  *out_ << text << "\n";
  host_.engine().events().Publish("echo", {{"line", c.line}, {"text", text}});
  return {};
}

}  // namespace cm::script
