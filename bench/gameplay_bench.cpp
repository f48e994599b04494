// The game's gameplay scene played headless through a Host, as the runner
// plays it: the cost of one frame of level 1 in play, and the real time a
// whole win of level 0 takes when driven like its scenario
// (tests/scenarios/gameplay_level0_win.script): "Ok", the opening chain
// watched to its end, the three destinations ridden into with pauses between
// them, the closing shot and the level-complete screen.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/Game.h"
#include "game_types.h"
#include "core/Timer.h"
#include "frontend/LevelSelection.h"
#include "game_host.h"
#include "platform/host.h"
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

// One frame of level 1 in play: the rider on the way to the warehouse, the
// clock, medals, minimap, cameras, traffic sounds and physics all running.
// When the level's minute is almost gone the level is started again, outside
// the measured time, so every measured frame is a frame of play.
void BM_GameplayFrameLevel1(benchmark::State& state) {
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
BENCHMARK(BM_GameplayFrameLevel1);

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
