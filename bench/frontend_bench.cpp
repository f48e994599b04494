// The game's front-end scenes played headless through a Host on the real
// content (fresh store, "Consent" = 1 so the main menu opens on its main
// panel). Scenes are loaded by name. No ad manager is alive in the switch and
// frame benchmarks (the splash screen that leaves one behind is not played),
// so the scenes' ad calls are logged and skipped.
//
// BM_SceneSwitch/<from>_to_<to>: the real time a player waits for a scene
//   switch made as game code makes it: SceneManager::LoadScene(<to>) while
//   <from> runs (the scene file is read and parsed in that call), the frame
//   that finishes on <from> and ends with the switch (old scene unloaded,
//   new one built, Awake/OnEnable), and the new scene's first frame (Start,
//   first Update). Counters split that time: request_ms (the LoadScene call),
//   switch_frame_ms, first_frame_ms. LoadSceneNow is not measured: it is the
//   hosts' between-frames load, not what a player waits for.
// BM_LoadingToGamePlay: the path through the loading screen. From
//   LoadScene("Loading") in the garage until the gameplay scene, loaded in
//   the background by the Loading scene, is active and has run its first
//   frame. Counters: loading_frames (frames the Loading scene is the active
//   scene), to_loading_ms (request to Loading's first frame done; its Start
//   reads and parses the gameplay file), background_us (Loading's frames
//   while the load runs, before the activating one), activation_frame_ms
//   (the Loading frame whose end builds the gameplay scene), first_frame_ms
//   (gameplay's first frame), loading_game_ms (the game time the loading
//   screen is up at 60 frames per second).
// BM_SceneFrame/<scene>: the real time of one frame of a front-end scene
//   once it runs (MainMenu on its main panel, LevelSelection, Garage with
//   its turntable turning, TestPanel).
// BM_LoadingFrame: one frame of the Loading scene while its background load
//   of the gameplay scene is still running: the frames after its first
//   (Start, which starts the load) and before the one that activates the
//   gameplay scene. The load takes a few frames (one per 200 objects, at
//   least 3), so each visit gives loadFrames - 2 such frames; the rest of
//   every visit is run outside the measured time (manual timing).
// BM_ConfigRequestStalled: the remote ad configuration while the
//   configuration service stalls. In a running MainMenu an "Ads" object with
//   the ad manager (ZephramMonetization) and a ConfigurationHandler points
//   at a loopback server that accepts the connection and never answers;
//   each iteration is one request cycle: InitializeServerData(), then frames
//   paced at 60 per second of wall time until the request has timed out
//   (requestTimeoutSeconds = 1) and the handler has fallen back to its
//   defaults. Every frame's real duration (the Step only, not the pacing
//   sleep) is recorded; the InitializeServerData() call itself, which sends
//   the request and which game code makes inside a frame, counts to the
//   request's first frame. Counters: request_max_us / request_median_us over
//   all frames of the request, waiting_max_us over those before the answer,
//   answer_frame_us (the frame that hands the failure back and applies the
//   defaults), start_call_us (the InitializeServerData() call), and
//   base_max_us / base_median_us over one second of frames of the same scene
//   measured the same way just before each request, without one.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ads/ConfigurationHandler.h"
#include "ads/ZephramMonetization.h"
#include "core/SavedKeys.h"
#include "frontend/LevelSelection.h"
#include "frontend/Loading.h"
#include "game_host.h"
#include "game_types.h"
#include "platform/host.h"
#include "platform/log.h"
#include "platform/scene_manager.h"

namespace {

using namespace cm;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// One host on the game's content with a fresh store in which the player has
// agreed to the consent notice.
class Session {
 public:
  Session() {
    host_ = bench::MakeGameHost();
    if (host_->ok()) host_->store().SetInt(keys::Consent, 1);
    LevelSelection::levelSelected = 0;
  }
  ~Session() {
    host_.reset();
    log::SetConsoleEnabled(true);
  }

  bool ok() const { return host_->ok(); }
  std::string firstError() const { return host_->errors().empty() ? "" : host_->errors().front(); }
  Host& host() { return *host_; }
  SceneManager& scenes() { return host_->sceneManager(); }
  std::string active() const { return host_->sceneManager().activeSceneName(); }
  void Step() { host_->Step(); }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) host_->Step();
  }
  // Steps until the Loading scene, if it is the active one, has handed over.
  void FinishLoading() {
    for (int i = 0; active() == "Loading" && i < 600; ++i) host_->Step();
  }
  // The real time of one frame.
  Clock::duration TimedStep() {
    auto t0 = Clock::now();
    host_->Step();
    return Clock::now() - t0;
  }

  // Loads `scene` as a host does and runs `frames` frames of it (the first
  // one runs Start); false when it did not load or did not stay active.
  // A Loading scene still running is played out first: LoadSceneNow leaves
  // its background load queued, and that load would replace `scene`.
  bool Enter(const char* scene, int frames = 10) {
    FinishLoading();
    if (!host_->sceneManager().LoadSceneNow(scene)) return false;
    Steps(frames);
    return active() == scene;
  }

 private:
  std::unique_ptr<Host> host_;
};

constexpr int kSettleFrames = 10;  // frames a scene runs before it is left or measured

// ---------------------------------------------------------------------------
// 1. Scene switches

void BM_SceneSwitch(benchmark::State& state, const char* from, const char* to) {
  Session s;
  if (!s.ok()) return state.SkipWithError(s.firstError().c_str());
  double request = 0, switchFrame = 0, firstFrame = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!s.Enter(from, kSettleFrames)) return state.SkipWithError("the scene to leave did not run");
    state.ResumeTiming();
    auto t0 = Clock::now();
    s.scenes().LoadScene(to);
    auto t1 = Clock::now();
    s.Step();  // the last frame of `from`, ending with the switch
    auto t2 = Clock::now();
    s.Step();  // the first frame of `to`
    auto t3 = Clock::now();
    request += Ms(t1 - t0);
    switchFrame += Ms(t2 - t1);
    firstFrame += Ms(t3 - t2);
    if (s.active() != to) return state.SkipWithError("the new scene is not the active scene");
  }
  const double n = double(state.iterations());
  state.counters["request_ms"] = request / n;
  state.counters["switch_frame_ms"] = switchFrame / n;
  state.counters["first_frame_ms"] = firstFrame / n;
  state.counters["objects"] = double(s.host().engine().AllObjects().size());
}
BENCHMARK_CAPTURE(BM_SceneSwitch, LevelSelection_to_MainMenu, "LevelSelection", "MainMenu")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_SceneSwitch, MainMenu_to_LevelSelection, "MainMenu", "LevelSelection")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_SceneSwitch, LevelSelection_to_Garage, "LevelSelection", "Garage")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_SceneSwitch, Garage_to_Loading, "Garage", "Loading")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Garage -> Loading -> (background load) -> GamePlay, to gameplay's first frame.
void BM_LoadingToGamePlay(benchmark::State& state) {
  Session s;
  if (!s.ok()) return state.SkipWithError(s.firstError().c_str());
  constexpr int kFrameLimit = 600;  // ten seconds of game time
  double toLoading = 0, background = 0, activation = 0, firstFrame = 0;
  int loadingFrames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!s.Enter("Garage", kSettleFrames)) return state.SkipWithError("the garage did not run");
    state.ResumeTiming();
    auto t0 = Clock::now();
    s.scenes().LoadScene("Loading");
    s.Step();  // the garage's last frame, ending with the switch
    s.Step();  // Loading's first frame: Start starts the background load
    auto t1 = Clock::now();
    if (s.active() != "Loading") return state.SkipWithError("the Loading scene is not active");
    int frames = 1;
    Clock::duration last{};
    while (s.active() == "Loading" && frames < kFrameLimit) {
      last = s.TimedStep();
      ++frames;
    }
    auto t2 = Clock::now();
    s.Step();  // gameplay's first frame
    auto t3 = Clock::now();
    if (s.active() != "GamePlay") return state.SkipWithError("the gameplay scene did not load");
    loadingFrames = frames;
    toLoading += Ms(t1 - t0);
    background += Ms((t2 - t1) - last);
    activation += Ms(last);
    firstFrame += Ms(t3 - t2);
  }
  const double n = double(state.iterations());
  state.counters["loading_frames"] = loadingFrames;
  state.counters["loading_game_ms"] = loadingFrames * s.host().frameSeconds() * 1000;
  state.counters["to_loading_ms"] = toLoading / n;
  state.counters["background_us"] = background * 1000 / n;
  state.counters["activation_frame_ms"] = activation / n;
  state.counters["first_frame_ms"] = firstFrame / n;
}
BENCHMARK(BM_LoadingToGamePlay)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---------------------------------------------------------------------------
// 2. Frames of the running front-end scenes

void BM_SceneFrame(benchmark::State& state, const char* scene) {
  Session s;
  if (!s.ok()) return state.SkipWithError(s.firstError().c_str());
  if (!s.Enter(scene, kSettleFrames)) return state.SkipWithError("the scene did not run");
  if (std::string(scene) == "MainMenu") {
    GameObject* panel = s.host().engine().Find("Canvas/MainPanel");
    if (!panel || !panel->activeInHierarchy())
      return state.SkipWithError("the main menu's main panel is not open");
  }
  for (auto _ : state) s.Step();
  if (s.active() != scene) return state.SkipWithError("the scene did not stay active");
  state.counters["frames/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["objects"] = double(s.host().engine().AllObjects().size());
}
BENCHMARK_CAPTURE(BM_SceneFrame, MainMenu, "MainMenu")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_SceneFrame, LevelSelection, "LevelSelection")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_SceneFrame, Garage, "Garage")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_SceneFrame, TestPanel, "TestPanel")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// One Loading frame with the background load still running. Each visit:
// LoadSceneNow("Loading") and its first frame (Start) outside the measured
// time, then the frames 2 .. loadFrames-1 measured, then the activating frame
// and the rest outside the measured time.
void BM_LoadingFrame(benchmark::State& state) {
  Session s;
  if (!s.ok()) return state.SkipWithError(s.firstError().c_str());
  int frame = 0;     // frames of the current visit run so far
  int lastPure = 0;  // last frame of the visit before the activating one
  int visits = 0;
  for (auto _ : state) {
    if (frame == 0 || frame >= lastPure) {
      // Run the visit out and start a new one.
      s.FinishLoading();
      if (!s.scenes().LoadSceneNow("Loading")) return state.SkipWithError("Loading did not load");
      s.Step();  // Start: the background load starts
      auto* loading = s.host().engine().FindObjectOfType<Loading>();
      if (!loading || !loading->async) return state.SkipWithError("no background load");
      lastPure = loading->async->loadFrames() - 1;
      if (lastPure < 2) return state.SkipWithError("the background load is too short to measure");
      frame = 1;
      ++visits;
    }
    auto d = s.TimedStep();
    ++frame;
    if (s.active() != "Loading") return state.SkipWithError("the load finished early");
    state.SetIterationTime(std::chrono::duration<double>(d).count());
  }
  state.counters["visits"] = visits;
  state.counters["load_frames"] = lastPure + 1;
}
BENCHMARK(BM_LoadingFrame)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(300);

// ---------------------------------------------------------------------------
// 3. Remote configuration during a stalled request

// An HTTP server on 127.0.0.1 that accepts every connection, reads what the
// client sends and never answers; a connection is closed when its client
// leaves.
class SilentServer {
 public:
  SilentServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ok_ = ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
          ::listen(listener_, 16) == 0;
    socklen_t n = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
    if (ok_) thread_ = std::thread([this] { Serve(); });
  }
  ~SilentServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }
  bool ok() const { return ok_; }
  int port() const { return port_; }
  int accepted() const { return accepted_; }

 private:
  void Serve() {
    std::vector<int> clients;
    while (!stop_) {
      std::vector<pollfd> fds{{listener_, POLLIN, 0}};
      for (int c : clients) fds.push_back({c, POLLIN, 0});
      if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        int c = ::accept(listener_, nullptr, nullptr);
        if (c >= 0) {
          clients.push_back(c);
          ++accepted_;
        }
      }
      for (size_t i = 1; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buffer[4096];
        if (::recv(fds[i].fd, buffer, sizeof buffer, 0) <= 0) {
          ::close(fds[i].fd);
          clients.erase(std::find(clients.begin(), clients.end(), fds[i].fd));
        }
      }
    }
    for (int c : clients) ::close(c);
  }

  int listener_ = -1;
  int port_ = 0;
  bool ok_ = false;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
};

// Frames paced at the host's rate in wall time, as a device shows them; the
// recorded duration is the frame's own work, not the wait for the next one.
class PacedFrames {
 public:
  explicit PacedFrames(Session& s)
      : s_(s),
        period_(std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(s.host().frameSeconds()))),
        next_(Clock::now()) {}
  Clock::duration Step() {
    std::this_thread::sleep_until(next_);
    next_ = std::max(next_ + period_, Clock::now());
    return s_.TimedStep();
  }

 private:
  Session& s_;
  Clock::duration period_;
  Clock::time_point next_;
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}
double Max(const std::vector<double>& v) {
  return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

void BM_ConfigRequestStalled(benchmark::State& state) {
  constexpr float kRequestTimeout = 1;  // seconds
  // Declared before the session, which publishes events until it is gone.
  bool answered = false, fellBack = false;
  std::string error;
  SilentServer server;
  if (!server.ok()) return state.SkipWithError("no loopback port for the silent server");
  Session s;
  if (!s.ok()) return state.SkipWithError(s.firstError().c_str());
  if (!s.Enter("MainMenu", kSettleFrames)) return state.SkipWithError("the main menu did not run");

  // Watch the request's hand-back and the handler's fallback.
  s.host().engine().events().Subscribe([&](const EngineEvent& e) {
    if (e.kind == "http.response") {
      answered = true;
      error = e.data.value("error", std::string());
    } else if (e.kind == "log" &&
               e.data.value("text", std::string()).rfind("ad configuration: no answer", 0) == 0) {
      fellBack = true;
    }
  });

  GameObject* ads = s.host().engine().CreateGameObject("Ads");
  ads->AddComponent<ZephramMonetization>();
  auto* handler = ads->AddComponent<ConfigurationHandler>();
  handler->url = "http://127.0.0.1:" + std::to_string(server.port()) + "/api/adNetwork?";
  handler->appId = "42";
  handler->connectTimeoutSeconds = kRequestTimeout;
  handler->requestTimeoutSeconds = kRequestTimeout;
  Ref<ConfigurationHandler> live(handler);

  PacedFrames paced(s);
  // Start (the defaults, the networks, the first loads and the overlay),
  // then a while for the first ad loads and the overlay to settle.
  const int second = int(1 / s.host().frameSeconds() + 0.5);
  for (int i = 0; i < 5 * second; ++i) paced.Step();
  if (!live) return state.SkipWithError("the ad object did not survive (a second ad manager?)");

  std::vector<double> base, request, waiting;
  std::vector<double> answerFrames, startCalls;
  int framesPerRequest = 0, fallbacks = 0;
  const int frameLimit = int(10 * kRequestTimeout * second);
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < second; ++i) base.push_back(Us(paced.Step()));
    answered = fellBack = false;
    error.clear();
    state.ResumeTiming();

    // Game code makes the call inside a frame (an event handler), so its
    // time (the request is sent from it) counts to the first frame.
    auto t0 = Clock::now();
    live->InitializeServerData();
    const double call = Us(Clock::now() - t0);
    startCalls.push_back(call);
    int frames = 0;
    double last = 0;
    while (!answered && frames < frameLimit) {
      last = Us(paced.Step()) + (frames == 0 ? call : 0);
      request.push_back(last);
      if (!answered) waiting.push_back(last);
      ++frames;
    }
    if (!answered) return state.SkipWithError("the request was not handed back in time");
    if (error.empty()) return state.SkipWithError("the silent server was answered");
    if (!fellBack) return state.SkipWithError("the handler did not fall back to its defaults");
    answerFrames.push_back(last);
    framesPerRequest = frames;
    ++fallbacks;
  }
  state.counters["request_max_us"] = Max(request);
  state.counters["request_median_us"] = Median(request);
  state.counters["waiting_max_us"] = Max(waiting);
  state.counters["answer_frame_us"] = Median(answerFrames);
  state.counters["start_call_us"] = Median(startCalls);
  state.counters["base_max_us"] = Max(base);
  state.counters["base_median_us"] = Median(base);
  state.counters["request_frames"] = framesPerRequest;
  state.counters["fallbacks"] = fallbacks;
  state.counters["connections"] = server.accepted();
}
BENCHMARK(BM_ConfigRequestStalled)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
