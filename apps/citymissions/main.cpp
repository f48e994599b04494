// citymissions: the headless host of the game.
//
//   citymissions run [--content DIR] [--scene NAME] [--script FILE] [--trace FILE] ...
//   citymissions validate [--content DIR]
//   citymissions fields [--markdown]
//   citymissions bake-navmesh [--content DIR] [SCENE ...]
//   citymissions view [--content DIR] [--scene NAME] [--frames N] [--screenshot FILE.bmp] ...
//
// docs/scripting.md describes the script language, the exit codes and the
// trace format; docs/viewer.md the desktop viewer (built when SDL2, OpenGL
// and ImGui are there: CM_HAVE_VIEWER).

#include <CLI/CLI.hpp>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "bake_navmesh.h"
#include "expectations.h"
#include "fields.h"
#include "fixture_components.h"
#include "game_types.h"
#include "level_check.h"
#include "platform/content.h"
#include "platform/host.h"
#include "platform/log.h"
#include "script_parser.h"
#include "script_runner.h"
#include "start_scene.h"
#include "story.h"
#include "tree.h"
#ifdef CM_HAVE_VIEWER
#include "viewer.h"
#endif

namespace {

namespace fs = std::filesystem;
using cm::script::kExitError;
using cm::script::kExitFailed;
using cm::script::kExitPassed;

// The game's content: the install prefix's share/citymissions/content next
// to an installed program, then a folder with content/scenes.json found by
// walking up from the program's folder (a build tree inside the source tree).
std::optional<fs::path> FindDefaultContent() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return std::nullopt;
  fs::path installed = exe.parent_path().parent_path() / "share" / "citymissions" / "content";
  if (fs::exists(installed / "scenes.json", ec)) return installed;
  for (fs::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
    if (fs::exists(dir / "content" / "scenes.json", ec)) return dir / "content";
    if (dir == dir.root_path()) break;
  }
  return std::nullopt;
}

// A content folder given on the command line must be there: `run`, `view`,
// `validate` and `bake-navmesh` all refuse a missing one the same way.
bool ResolveContent(const std::string& given, fs::path& out) {
  if (!given.empty()) {
    std::error_code ec;
    if (!fs::is_directory(given, ec)) {
      std::cerr << "citymissions: error: cannot read the content directory '" << given
                << "': no such folder\n";
      return false;
    }
    out = given;
    return true;
  }
  if (auto found = FindDefaultContent()) {
    out = *found;
    return true;
  }
  std::cerr << "citymissions: error: no content directory found under the program's install "
               "prefix or next to it; pass --content DIR\n";
  return false;
}

// The `# content: DIR` line among the leading comments of a script, read
// relative to the script's folder, then to each folder above it (scenario
// files name their content from the project root): so a scenario runs by
// hand as ctest runs it. Empty when the script names none.
std::string ScriptContent(const std::string& text, const fs::path& scriptPath, std::string& why) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line[0] != '#') break;
    const std::string key = "# content:";
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string dir = line.substr(key.size());
    dir.erase(0, dir.find_first_not_of(" \t"));
    dir.erase(dir.find_last_not_of(" \t") + 1);
    if (dir.empty()) break;
    std::error_code ec;
    if (fs::path(dir).is_absolute()) return dir;
    fs::path base = fs::absolute(scriptPath, ec).parent_path();
    for (fs::path at = base; !at.empty(); at = at.parent_path()) {
      if (fs::exists(at / dir / "scenes.json", ec)) return (at / dir).lexically_normal().string();
      if (at == at.root_path()) break;
    }
    why = "the script's '# content: " + dir + "' names no content folder (with scenes.json) " +
          "relative to '" + base.string() + "' or a folder above it; pass --content DIR";
    return {};
  }
  return {};
}

void RegisterProgramTypes() {
  cm::RegisterGame();  // engine kinds and every game type, in their fixed order
  cm::Host::RegisterTypes([] { cm::script::RegisterFixtureComponents(); });
}

// What every command that plays the game says about its host: `run` and
// `view` build their Host from the same options in the same way.
struct HostArgs {
  std::string content;
  std::string scene;
  bool bare = false;
  std::string store;
  bool freshStore = false;
  uint32_t seed = 0;
  int fps = 60;
};

void AddHostOptions(CLI::App* command, HostArgs& a) {
  command->add_option(
      "--content", a.content,
      "Content directory (default: the project's content/, found from the program's folder "
      "upwards, then <prefix>/share/citymissions/content)");
  command->add_option("--scene", a.scene,
                      "Scene to start (default: the first of scenes.json); the first scene plays "
                      "one frame before it, as in the game, for what it keeps for the run");
  command->add_flag("--bare", a.bare,
                    "Start the scene alone, without the first scene's scene controller, ad "
                    "manager and services");
  CLI::Option* storeOpt =
      command->add_option("--store", a.store, "Saved store file (default: the player's store)");
  CLI::Option* freshOpt = command->add_flag("--fresh-store", a.freshStore,
                                            "Start from a new empty store in a temporary file");
  storeOpt->excludes(freshOpt);
  command->add_option("--seed", a.seed, "Seed of the run's random numbers")->capture_default_str();
  command->add_option("--fps", a.fps, "Frames per second of game time")
      ->capture_default_str()
      ->check(CLI::Range(1, 10000));
}

// The host options from the command line; false (with the reason printed)
// when no content directory can be found.
bool MakeHostOptions(const HostArgs& a, cm::HostOptions& options) {
  if (!ResolveContent(a.content, options.contentDir)) return false;
  if (!a.store.empty()) options.storePath = a.store;
  options.freshStore = a.freshStore;
  options.seed = a.seed;
  options.fps = a.fps;
  return true;
}

// False (with the reasons printed) when the host could not be built.
bool HostReady(const cm::Host& host) {
  if (host.ok()) return true;
  for (const std::string& e : host.errors()) std::cerr << "citymissions: error: " << e << "\n";
  return false;
}

struct RunArgs : HostArgs {
  std::string script;
  std::string trace;
  double maxSeconds = 600;
  bool quiet = false;
  bool story = false;
  std::string logLevel = "info";
};

// Reads and parses the script before anything starts (a malformed one runs
// nothing) and, without --content, takes the content its "# content:" line
// names. -1 when it can be played, else the exit code (reasons printed).
struct ScriptArgs {
  std::string script;
};
int ReadScript(const ScriptArgs& a, std::string& content,
               std::optional<cm::script::Script>& script) {
  if (a.script.empty()) return -1;
  std::string text, why;
  if (!cm::ReadInputFile(a.script, text, why)) {
    std::cerr << "citymissions: error: cannot read the script '" << a.script << "': it " << why
              << "\n";
    return kExitError;
  }
  std::vector<cm::script::ParseError> errors;
  script = cm::script::Parse(text, a.script, errors, cm::script::CheckExpectationArgs);
  if (!errors.empty()) {
    for (const auto& e : errors) std::cerr << e.ToString(a.script) << "\n";
    return kExitError;
  }
  if (content.empty()) {
    why.clear();
    content = ScriptContent(text, a.script, why);
    if (!why.empty()) {
      std::cerr << "citymissions: error: " << why << "\n";
      return kExitError;
    }
  }
  return -1;
}

int Run(RunArgs a) {
  std::optional<cm::script::Script> script;
  if (int code = ReadScript({a.script}, a.content, script); code >= 0) return code;
  if (!(a.maxSeconds > 0) || !std::isfinite(a.maxSeconds)) {
    std::cerr << "citymissions: error: --max-seconds must be a positive finite number\n";
    return kExitError;
  }
  cm::HostOptions options;
  if (!MakeHostOptions(a, options)) return kExitError;
  if (a.quiet) cm::log::SetConsoleEnabled(false);
  if (a.logLevel == "warning") cm::log::SetConsoleLevel(cm::log::Level::Warning);
  if (a.logLevel == "error") cm::log::SetConsoleLevel(cm::log::Level::Error);

  cm::Host host(options);
  if (!HostReady(host)) return kExitError;
  cm::script::RunSettings settings;
  settings.scene = a.scene;
  settings.bare = a.bare;
  settings.maxSeconds = a.maxSeconds;
  settings.problemsLogged = !a.quiet;  // errors reach the console at every --log-level
  if (!a.trace.empty()) settings.tracePath = a.trace;
  std::optional<cm::script::StoryTeller> story;
  if (a.story) story.emplace(host.engine().events(), std::cout);
  cm::script::ScriptRunner runner(host, settings);
  return runner.Run(script ? &*script : nullptr, std::cout, std::cerr);
}

#ifdef CM_HAVE_VIEWER
struct ViewArgs : HostArgs {
  int frames = 0;  // 0: until the window closes or the game quits
  std::string screenshot;
  bool mute = false;
  std::string script;
  double speed = 1;
  bool exitAtEnd = false;
  double maxSeconds = 600;
};

int View(ViewArgs a) {
  std::string why;
  if ((!a.screenshot.empty() && !cm::viewer::ScreenshotFormatKnown(a.screenshot, why)) ||
      !cm::viewer::DisplayAvailable(why)) {
    std::cerr << "citymissions: error: " << why << "\n";
    return kExitError;
  }
  std::optional<cm::script::Script> script;
  if (int code = ReadScript({a.script}, a.content, script); code >= 0) return code;
  cm::HostOptions options;
  if (!MakeHostOptions(a, options)) return kExitError;
  cm::Host host(options);
  if (!HostReady(host)) return kExitError;
  cm::viewer::ViewSettings settings;
  settings.scene = a.scene;
  settings.bare = a.bare;
  if (a.frames > 0) settings.frames = a.frames;
  if (!a.screenshot.empty()) settings.screenshot = a.screenshot;
  settings.mute = a.mute;
  settings.speed = a.speed;
  settings.exitAtEnd = a.exitAtEnd;
  if (!script) return cm::viewer::Run(host, settings);

  // A scenario in the window: the runner plays it, the window shows and
  // paces every frame it plays.
  cm::viewer::ScriptedView window(host, settings);
  if (!window.Open(why)) {
    std::cerr << "citymissions: error: " << why << "\n";
    return kExitError;
  }
  cm::script::RunSettings run;
  run.scene = a.scene;
  run.bare = a.bare;
  run.maxSeconds = a.maxSeconds;
  run.problemsLogged = true;
  run.step = [&window] { return window.Frame(); };
  int code = kExitPassed;
  {
    cm::script::ScriptRunner runner(host, run);
    code = runner.Run(&*script, std::cout, std::cerr);
  }
  int shot = window.Finish();
  return code != kExitPassed ? code : shot;
}
#endif

struct BakeArgs {
  std::string content;
  std::string out;  // default: the content's navmesh/ folder
  std::vector<std::string> scenes;
  int frames = 2;
};

int Bake(const BakeArgs& a) {
  cm::HostOptions options;
  HostArgs hostArgs;
  hostArgs.content = a.content;
  hostArgs.freshStore = true;  // the player's progress is neither read nor written
  if (!MakeHostOptions(hostArgs, options)) return kExitError;
  cm::log::SetConsoleEnabled(false);
  cm::Host host(options);
  cm::log::SetConsoleEnabled(true);
  if (!HostReady(host)) return kExitError;
  const fs::path out = a.out.empty() ? options.contentDir / "navmesh" : fs::path(a.out);
  return cm::script::BakeNavMesh(host, a.scenes, a.frames, out, std::cout, std::cerr);
}

struct TreeArgs {
  std::string content;
  std::string scene;
  bool bare = false;
  cm::script::TreeOptions options;
};

// The scene started as `run` starts it, then its object tree.
int Tree(const TreeArgs& a) {
  HostArgs hostArgs;
  hostArgs.content = a.content;
  hostArgs.freshStore = true;  // the player's progress is neither read nor written
  cm::HostOptions options;
  if (!MakeHostOptions(hostArgs, options)) return kExitError;
  cm::log::SetConsoleLevel(cm::log::Level::Warning);
  cm::Host host(options);
  if (!HostReady(host)) return kExitError;
  std::string why;
  if (!cm::script::LoadStartScene(host, {a.scene, a.bare}, why)) {
    std::cerr << "citymissions: error: " << why << "\n";
    return kExitError;
  }
  cm::script::WriteObjectTree(host, a.options, std::cout);
  return kExitPassed;
}

int Validate(const std::string& contentArg) {
  fs::path dir;
  if (!ResolveContent(contentArg, dir)) return kExitError;
  cm::Host::RegisterAllTypes();
  // Building the scenes logs each problem as well; the list below is the report.
  cm::log::SetConsoleEnabled(false);
  std::vector<cm::Diagnostic> problems;
  std::unique_ptr<cm::Content> content = cm::Content::Load(dir, problems);
  if (content) {
    std::vector<cm::Diagnostic> more = content->ValidateAll();
    problems.insert(problems.end(), more.begin(), more.end());
    std::vector<cm::Diagnostic> levels = cm::script::CheckOfferedLevels(*content);
    problems.insert(problems.end(), levels.begin(), levels.end());
  }
  cm::log::SetConsoleEnabled(true);
  for (const cm::Diagnostic& d : problems) std::cout << d.ToString() << "\n";
  if (!problems.empty()) {
    std::cout << problems.size() << (problems.size() == 1 ? " problem" : " problems") << " in '"
              << dir.string() << "'\n";
    return kExitFailed;
  }
  std::cout << "content OK: " << content->sceneFiles().size() << " scenes, "
            << content->prefabNames().size() << " prefabs\n";
  return kExitPassed;
}

}  // namespace

int main(int argc, char** argv) {
  RegisterProgramTypes();

  CLI::App app{
      "City Missions: the game's headless host. Plays scenes from scripts, checks content, "
      "lists component fields and scene objects.\nSee docs/scripting.md."};
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("citymissions ") + CM_VERSION);

  RunArgs runArgs;
  CLI::App* run =
      app.add_subcommand("run",
                         "Play a scene headless at a fixed frame rate, optionally driven "
                         "by a script (exit 0 passed, 1 failed, 2 error)");
  AddHostOptions(run, runArgs);
  run->add_option("--script", runArgs.script, "Script to play (docs/scripting.md)");
  run->add_option("--trace", runArgs.trace, "Write every event as JSON Lines to FILE");
  run->add_option("--max-seconds", runArgs.maxSeconds,
                  "Limit of game time and of host time; a script unfinished then fails (exit 1)")
      ->capture_default_str();
  run->add_flag("--quiet,-q", runArgs.quiet,
                "Do not print engine log lines (the trace still has them)");
  run->add_option("--log-level", runArgs.logLevel,
                  "Lowest level of engine log lines printed: info, warning or error")
      ->check(CLI::IsMember({"info", "warning", "error"}))
      ->capture_default_str();
  run->add_flag("--story", runArgs.story,
                "Print a line for every scene change (\"Splash \u2192 MainMenu\") among the "
                "script's echo lines");

  std::string validateContent;
  CLI::App* validate = app.add_subcommand("validate",
                                          "Check every scene and prefab of the content; print each "
                                          "problem (exit 1 if any)");
  validate->add_option("--content", validateContent, "Content directory (default as for run)");

#ifdef CM_HAVE_VIEWER
  ViewArgs viewArgs;
  CLI::App* view = app.add_subcommand(
      "view", "Play the game in a window with mouse and keyboard (docs/viewer.md)");
  AddHostOptions(view, viewArgs);
  view->add_option("--frames", viewArgs.frames,
                   "Play exactly N game frames, one per drawn frame, then exit")
      ->check(CLI::PositiveNumber);
  view->add_option("--screenshot", viewArgs.screenshot,
                   "Write the last frame to FILE.png (PNG) or FILE.bmp (BMP) before exiting");
  view->add_flag("--mute", viewArgs.mute, "No sound (keep the silent audio backend)");
  view->add_option("--script", viewArgs.script,
                   "Play a scenario script in the window at real speed (docs/viewer.md)");
  view->add_option("--speed", viewArgs.speed, "With --script: play K times faster than real time")
      ->capture_default_str()
      ->check(CLI::Range(0.01, 1000.0));
  view->add_flag("--exit", viewArgs.exitAtEnd,
                 "With --script: close the window when the script ends (default: keep it open "
                 "until it is closed)");
  view->add_option("--max-seconds", viewArgs.maxSeconds,
                   "With --script: limit of game time and of host time, as for run")
      ->capture_default_str();
#endif

  BakeArgs bakeArgs;
  CLI::App* bake = app.add_subcommand("bake-navmesh",
                                      "Bake each scene's navigation mesh into "
                                      "content/navmesh/NAME.navtiles (docs/content-format.md)");
  bake->add_option("--content", bakeArgs.content, "Content directory (default as for run)");
  bake->add_option("--out", bakeArgs.out, "Folder for the tile files (default: CONTENT/navmesh)");
  bake->add_option("--frames", bakeArgs.frames,
                   "Frames each scene plays before its mesh is baked (what its Start switches on)")
      ->capture_default_str()
      ->check(CLI::NonNegativeNumber);
  bake->add_option("scenes", bakeArgs.scenes, "Scenes to bake (default: every scene of the list)");

  TreeArgs treeArgs;
  CLI::App* tree = app.add_subcommand(
      "tree", "Print the objects of a scene as scripts name them (paths, active flags)");
  tree->add_option("--content", treeArgs.content, "Content directory (default as for run)");
  tree->add_option("--scene", treeArgs.scene,
                   "Scene to start, as for run (default: the first of scenes.json)");
  tree->add_flag("--bare", treeArgs.bare, "Start the scene alone, as for run");
  tree->add_flag("--components", treeArgs.options.components,
                 "Also list the components of each object");
  tree->add_flag("--fields", treeArgs.options.fields,
                 "Also list every field value of each component");

  bool markdown = false;
  CLI::App* fields = app.add_subcommand(
      "fields", "List every component type with its fields, types, defaults and methods");
  fields->add_flag("--markdown", markdown, "Write the docs/scene-fields.md form");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int code = app.exit(e);
    // Help is a success; every other command-line problem is a usage error.
    return code == 0 ? kExitPassed : kExitError;
  }

  if (*run) return Run(runArgs);
  if (*validate) return Validate(validateContent);
  if (*bake) return Bake(bakeArgs);
  if (*tree) return Tree(treeArgs);
#ifdef CM_HAVE_VIEWER
  if (*view) return View(viewArgs);
#endif
  if (*fields) {
    cm::Host::RegisterAllTypes();
    cm::script::WriteFieldReference(std::cout, markdown);
    return kExitPassed;
  }
  return kExitError;
}
