// The game's gameplay scene played headless through a Host, as the runner
// plays it: the cost of one frame of level 1 in play (standing, and riding
// with the throttle held), and the real time a
// whole win of level 0 takes when driven like its scenario
// (tests/scenarios/gameplay_level0_win.script): "Ok", the opening chain
// watched to its end, the three destinations ridden into with pauses between
// them, the closing shot and the level-complete screen.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/Game.h"
#include "core/Timer.h"
#include "frontend/LevelSelection.h"
#include "game_host.h"
#include "game_types.h"
#include "platform/host.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/scene_manager.h"
#include "platform/ui.h"

namespace {

using namespace cm;

// One host on the game's content with a fresh store, and the few moves a
// player makes.
class Session {
 public:
  Session() { host_ = bench::MakeGameHost(); }
  ~Session() { log::SetConsoleEnabled(true); }

  bool ok() const { return host_->ok(); }
  const std::string firstError() const {
    return host_->errors().empty() ? "" : host_->errors().front();
  }

  // Loads the gameplay scene on `level` and runs its first frame (the
  // objective panel).
  bool Load(int level) {
    LevelSelection::levelSelected = level;
    if (!host_->sceneManager().LoadSceneNow("GamePlay")) return false;
    host_->Step();
    return true;
  }
  bool Press(const char* path) {
    GameObject* o = host_->engine().Find(path);
    Button* button = o ? o->GetComponent<Button>() : nullptr;
    return button && button->Press();
  }
  bool Move(const char* path, Vector3 to) {
    GameObject* o = host_->engine().Find(path);
    if (!o) return false;
    o->transform()->setPosition(to);
    return true;
  }
  bool Active(const char* path) const {
    GameObject* o = host_->engine().Find(path);
    return o && o->activeInHierarchy();
  }
  // Steps until `path` is active, at most `seconds` of frames; the frames run.
  int StepUntilActive(const char* path, double seconds) {
    int frames = 0;
    const int limit = int(seconds * host_->options().fps);
    while (!Active(path) && frames < limit) {
      host_->Step();
      ++frames;
    }
    return frames;
  }
  int StepSeconds(double seconds) {
    const int frames = int(seconds * host_->options().fps + 0.5);
    for (int i = 0; i < frames; ++i) host_->Step();
    return frames;
  }
  void Step() { host_->Step(); }
  Timer* LevelTimer() const {
    Game* game = host_->engine().FindObjectOfType<Game>();
    return game ? game->model->general->timer.get() : nullptr;
  }

 private:
  std::unique_ptr<Host> host_;
};

// Level 1 from "Ok" to the controls, with the opening chain skipped.
bool StartLevel1(Session& s) {
  if (!s.Load(1) || !s.Press("Canvas/Objective/Ok")) return false;
  for (int i = 0; i < 2; ++i) s.Press("Canvas/Skip");
  s.StepUntilActive("Canvas/Controls", 2);
  return s.Active("Canvas/Controls");
}

// One frame of level 1 in play with no input and nothing moving: the rider
// waiting at the start, the clock, medals, minimap, cameras, traffic sounds
// and physics all running. When the level's minute is almost gone the level
// is started again, outside the measured time, so every measured frame is a
// frame of play.
void BM_GameplayFrameLevel1Idle(benchmark::State& state) {
  Session s;
  if (!s.ok()) return state.SkipWithError(s.firstError().c_str());
  if (!StartLevel1(s)) return state.SkipWithError("level 1 did not reach its controls");
  for (auto _ : state) {
    s.Step();
    if (s.LevelTimer()->timeStart < 2) {
      state.PauseTiming();
      if (!StartLevel1(s)) return state.SkipWithError("level 1 did not restart");
      state.ResumeTiming();
    }
  }
  state.counters["frames/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GameplayFrameLevel1Idle);

// Where the level-1 route runs: from the bike's start towards the warehouse
// (reached at z = 55, which ends the ride), at riding speed.
constexpr float kRouteStartZ = 0, kRouteEndZ = 45, kRideSpeed = 10;  // m, m/s

// One frame of level 1 with the bike riding the route, the throttle held
// through the host's input as a player holds it (the vertical axis at 1
// and a finger on the throttle pedal of the on-screen controls). The bike
// has no riding physics yet: as in the scenarios, it is moved from code by
// the distance the frame covers, so the frame carries its cameras, minimap,
// the physics sync of a moving body and the input feed. At the end of the
// route or of the level's minute the level starts again, outside the
// measured time.
void BM_GameplayFrameLevel1Riding(benchmark::State& state) {
  Session s;
  if (!s.ok()) return state.SkipWithError(s.firstError().c_str());
  if (!StartLevel1(s)) return state.SkipWithError("level 1 did not reach its controls");
  InputSystem* input = InputSystem::Current();
  if (!input) return state.SkipWithError("the host has no input");
  auto holdThrottle = [&] {
    input->SetAxis("Vertical", 1);
    // The pedal sits 330, -220 px from the centre of the 800 x 600 canvas.
    input->SetTouches({Touch{0, {730, 80}, {0, 0}, TouchPhase::Stationary}});
  };
  holdThrottle();
  float z = kRouteStartZ;
  const float step = kRideSpeed / 60;
  for (auto _ : state) {
    z += step;
    s.Move("Players/Motorbike", {200, 0, z});
    s.Step();
    if (z >= kRouteEndZ || s.LevelTimer()->timeStart < 2) {
      state.PauseTiming();
      if (!StartLevel1(s)) return state.SkipWithError("level 1 did not restart");
      holdThrottle();
      z = kRouteStartZ;
      state.ResumeTiming();
    }
  }
  if (!s.Active("Players/Motorbike")) state.SkipWithError("the bike left the route");
  state.counters["frames/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GameplayFrameLevel1Riding);

// A whole win of level 0, scene load included, as its scenario plays it.
void BM_Level0Win(benchmark::State& state) {
  Session s;
  if (!s.ok()) return state.SkipWithError(s.firstError().c_str());
  int frames = 0;
  for (auto _ : state) {
    if (!s.Load(0) || !s.Press("Canvas/Objective/Ok"))
      return state.SkipWithError("level 0 did not start");
    frames = 1;
    frames += s.StepUntilActive("Canvas/Controls", 10);
    frames += s.StepSeconds(3);
    s.Move("Players/Motorbike", {0, 0, 60});
    frames += s.StepSeconds(4);
    s.Move("Players/Motorbike", {40, 0, 120});
    frames += s.StepSeconds(4);
    s.Move("Players/Motorbike", {40, 0, 212});
    frames += s.StepUntilActive("Canvas/LevelComplete", 5);
    if (!s.Active("Canvas/LevelComplete")) return state.SkipWithError("level 0 was not won");
  }
  state.counters["frames"] = frames;
  state.counters["game s"] = frames / 60.0;
}
BENCHMARK(BM_Level0Win)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
