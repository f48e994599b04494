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
#include "core/LevelView.h"
#include "core/Timer.h"
#include "frontend/LevelSelection.h"
#include "game_host.h"
#include "game_types.h"
#include "packages/vehicle_physics/driver_input.h"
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
  // Steps until `done` holds or `seconds` of game time passed; frames run.
  template <typename Done>
  int StepUntil(Done done, double seconds) {
    int frames = 0;
    for (int n = int(seconds * 60); n > 0 && !done(); --n, ++frames) host_->Step();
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

// One frame of level 1 with the bike riding: the throttle held through the
// driver's input axis, as the viewer's keys and the runner's `throttle` set
// it, so the frame carries the bike's own physics (wheels, lean, the rigid
// body on Bullet), its follow camera, the minimap and the level's checks.
// After 4 s of riding (before the bike reaches the warehouse, which ends the
// ride) or at the end of the level's minute the level starts again, outside
// the measured time.
void BM_GameplayFrameLevel1Riding(benchmark::State& state) {
  Session s;
  if (!s.ok()) return state.SkipWithError(s.firstError().c_str());
  if (!StartLevel1(s)) return state.SkipWithError("level 1 did not reach its controls");
  InputSystem* input = InputSystem::Current();
  if (!input) return state.SkipWithError("the host has no input");
  constexpr int kRideFrames = 4 * 60;
  // The bike is found again after each restart: a restart loads the scene.
  GameObject* bike = Engine::Current()->Find("Players/Motorbike");
  if (!bike) return state.SkipWithError("no Players/Motorbike");
  Vector3 start = bike->transform()->position();
  float ridden = 0;  // metres covered in the last ride
  int frames = 0;
  input->SetAxis(driver_input::kThrottle, 1);
  for (auto _ : state) {
    s.Step();
    if (++frames >= kRideFrames || s.LevelTimer()->timeStart < 2) {
      state.PauseTiming();
      ridden = Vector3::Distance(start, bike->transform()->position());
      input->SetAxis(driver_input::kThrottle, 0);
      if (!StartLevel1(s)) return state.SkipWithError("level 1 did not restart");
      bike = Engine::Current()->Find("Players/Motorbike");
      if (!bike) return state.SkipWithError("no Players/Motorbike after the restart");
      start = bike->transform()->position();
      input->SetAxis(driver_input::kThrottle, 1);
      frames = 0;
      state.ResumeTiming();
    }
  }
  if (!s.Active("Players/Motorbike")) state.SkipWithError("the bike left the route");
  state.counters["frames/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["m per ride"] = ridden;
}
BENCHMARK(BM_GameplayFrameLevel1Riding);

// A whole win of level 0, scene load included, ridden as its scenario rides
// it: throttle held, a right turn after the gate, a left turn after the
// market, on to the bridge.
void BM_Level0Win(benchmark::State& state) {
  Session s;
  if (!s.ok()) return state.SkipWithError(s.firstError().c_str());
  InputSystem* input = InputSystem::Current();
  if (!input) return state.SkipWithError("the host has no input");
  auto axis = [&](const char* name, float v) { input->SetAxis(name, v); };
  auto destination = [] {
    GameObject* o = Engine::Current()->Find("Game/View/Levels/Level0");
    LevelView* view = o ? o->GetComponent<LevelView>() : nullptr;
    return view ? view->currentDestination : -1;
  };
  int frames = 0;
  for (auto _ : state) {
    axis(driver_input::kThrottle, 0);
    axis(driver_input::kSteering, 0);
    axis(driver_input::kBrake, 0);
    if (!s.Load(0) || !s.Press("Canvas/Objective/Ok"))
      return state.SkipWithError("level 0 did not start");
    frames = 1;
    frames += s.StepUntilActive("Canvas/Controls", 10);
    axis(driver_input::kThrottle, 1);
    frames += s.StepUntil([&] { return destination() >= 1; }, 8);
    axis(driver_input::kSteering, 1);
    frames += s.StepSeconds(0.9);
    axis(driver_input::kSteering, 0);
    frames += s.StepUntil([&] { return destination() >= 2; }, 6);
    axis(driver_input::kSteering, -1);
    frames += s.StepSeconds(0.9);
    axis(driver_input::kSteering, 0);
    frames += s.StepUntilActive("Canvas/LevelComplete", 10);
    if (!s.Active("Canvas/LevelComplete")) return state.SkipWithError("level 0 was not won");
  }
  state.counters["frames"] = frames;
  state.counters["game s"] = frames / 60.0;
}
BENCHMARK(BM_Level0Win)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
