#pragma once
// Plays a scene on a Host, driven by a parsed script (docs/scripting.md).
//
// The runner subscribes to the engine's event stream once, before the first
// scene loads, and hands every event to the trace writer and to its own
// history, which `expect event` and `expect log` read. Its own doings are
// events of the same stream: "script" before each command, "expect" after
// each expectation, "echo" for echo, so the trace tells the whole story.
//
// Exit codes: 0 every command ran and every expectation held; 1 an
// expectation failed, a widget refused a pointer action, or the run hit
// --max-seconds; 2 the script or the scene data is wrong (a missing object
// or field, a bad value, a scene that does not load).
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "expectations.h"
#include "platform/events.h"
#include "script_parser.h"
#include "trace_writer.h"

namespace cm {
class Host;
}

namespace cm::script {

enum ExitCode { kExitPassed = 0, kExitFailed = 1, kExitError = 2 };

struct RunSettings {
  std::string scene;        // empty: the first scene of the scene list
  bool bare = false;        // start the scene alone, not after the first one (start_scene.h)
  double maxSeconds = 600;  // limit on game time and on host time
  std::optional<std::filesystem::path> tracePath;
  double untilSeconds = 30;  // `until` without `within`: host seconds
  // Set: plays each frame instead of Host::Step (the viewer steps, draws and
  // paces); false when the frame could not be played (the window closed).
  std::function<bool()> step;
  // The engine's log reaches the console: a scene's load problems are on
  // it already, so the run's error names the scene without listing them again.
  bool problemsLogged = false;
};

class ScriptRunner final : public ExpectContext {
 public:
  ScriptRunner(Host& host, RunSettings settings);
  ~ScriptRunner() override;
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;

  // Loads the start scene and plays `script` (or, without one, until the
  // game quits or the limit). Failures and errors go to `err`, echo and the
  // closing summary to `out`. Returns the exit code.
  int Run(const Script* script, std::ostream& out, std::ostream& err);

  // ExpectContext
  Host& host() override { return host_; }
  GameObject* FindObject(std::string_view path) override;
  bool ReadAddress(std::string_view address, Json& out, std::string* why,
                   bool* objectMissing = nullptr) override;
  const std::vector<EngineEvent>& events() const override { return history_; }

 private:
  // What a command or a frame came to; `message` is complete, ready to print.
  struct Outcome {
    int code = kExitPassed;
    std::string message;
    bool ok() const { return code == kExitPassed; }
  };
  using Handler = Outcome (ScriptRunner::*)(const Command&);

  void onEvent(const EngineEvent& e);
  Outcome startScene();
  Outcome execute(const Command& c);
  Outcome stepFrame(const Command* c);
  Outcome checkSceneError(const Command* c);

  Outcome error(const Command* c, const std::string& what) const;
  Outcome failure(const Command* c, const std::string& what, const std::string& detail) const;
  std::string where(const Command* c) const;
  std::string when() const;
  GameObject* objectArg(const Command& c, size_t index, Outcome& fail);
  void publishExpect(const Command& c, bool ok);

  Outcome cmdWait(const Command& c);
  Outcome cmdWaitReal(const Command& c);
  Outcome cmdFrames(const Command& c);
  Outcome cmdUntil(const Command& c);
  Outcome cmdExpect(const Command& c);
  Outcome cmdPress(const Command& c);
  Outcome cmdSlide(const Command& c);
  Outcome cmdToggle(const Command& c);
  Outcome cmdSet(const Command& c);
  Outcome cmdCall(const Command& c);
  Outcome cmdMove(const Command& c);
  Outcome cmdActivate(const Command& c);
  Outcome cmdKey(const Command& c);
  Outcome cmdAxis(const Command& c);
  Outcome cmdStore(const Command& c);
  Outcome cmdLoad(const Command& c);
  Outcome cmdTimescale(const Command& c);
  Outcome cmdEcho(const Command& c);

  Host& host_;
  RunSettings settings_;
  std::string file_;  // the script's name in messages
  std::ostream* out_ = nullptr;
  EventBus::Token token_ = 0;
  TraceWriter trace_;
  std::vector<EngineEvent> history_;
  std::string sceneError_;  // set by a "scene.error" event, reported at the next check
  int expectations_ = 0;
};

}  // namespace cm::script
