// Scene loading: the game's real gameplay scene (about 250 objects) as the
// game loads it, and a generated stress scene of 5,000 objects with its
// idle and busy frame costs.
//
// The stress scene mixes plain hierarchies and prefab instances with
// overrides and references: 100 plain groups of 10 objects and 400
// instances of a 10-object prefab. Goal: parse + build in under 100 ms.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "game_host.h"
#include "platform/content.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene_loader.h"

namespace {

using namespace cm;

// Data only: no per-frame hook, so an idle scene costs the engine nothing per object.
class BenchMarker : public Component {
  CM_COMPONENT(BenchMarker, Component)
 public:
  int score = 0;
  float weight = 1;  // kilograms
  std::string label;
  Vector3 offset;
  Ref<GameObject> owner;
  static void Reflect(Reflector<BenchMarker>& r) {
    r.CM_FIELD(score).CM_FIELD(weight, "kg").CM_FIELD(label).CM_FIELD(offset).CM_FIELD(owner);
  }
};

// Has an Update: the busy counterpart of the idle scene.
class BenchSpinner : public Component {
  CM_COMPONENT(BenchSpinner, Component)
 public:
  float angle = 0;   // degrees
  float speed = 90;  // degrees per second
  void Update() override { angle += speed * Time::deltaTime(); }
  static void Reflect(Reflector<BenchSpinner>& r) {
    r.CM_FIELD(angle, "degrees").CM_FIELD(speed, "degrees/s");
  }
};

constexpr int kGroups = 100;     // plain roots with 9 children each
constexpr int kInstances = 400;  // prefab instances of 10 objects each
constexpr int kObjects = kGroups * 10 + kInstances * 10;

std::string CarPrefab(const char* extra) {
  std::string children;
  for (int i = 0; i < 9; ++i)
    children += fmt::format(
        R"({}{{"name": "Part{}", "position": [{}, 0, 0], "components": [{{"type": "BenchMarker",
      "fields": {{"score": {}, "label": "part", "owner": "Car"}}}}{}]}})",
        i ? "," : "", i, i, i, extra);
  return fmt::format(
      R"({{"root": {{"name": "Car", "id": "car", "components": [{{"type": "BenchMarker",
    "fields": {{"weight": 1200, "owner": {{"id": "car"}}}}}}{}], "children": [{}]}}}})",
      extra, children);
}

std::string GeneratedScene(const char* extra) {
  std::string objects;
  for (int g = 0; g < kGroups; ++g) {
    std::string children;
    for (int c = 0; c < 9; ++c)
      children += fmt::format(R"({}{{"name": "Item{}", "tag": "Pickup", "position": [{}, 1, {}],
        "components": [{{"type": "BenchMarker", "fields": {{"score": {}, "offset": [0, 1, 0],
        "owner": "Group{}"}}}}{}]}})",
                              c ? "," : "", c, c, g, c * g, g, extra);
    objects += fmt::format(
        R"({}{{"name": "Group{}", "components": [{{"type": "BenchMarker"}}{}], "children": [{}]}})",
        g ? "," : "", g, extra, children);
  }
  for (int i = 0; i < kInstances; ++i)
    objects += fmt::format(R"(,{{"prefab": "Car", "name": "Car{}", "position": [{}, 0, 5],
      "overrides": {{"": {{"BenchMarker": {{"score": {}}}}}, "Part3": {{"BenchMarker": {{"label": "wheel"}}}}}}}})",
                           i, i * 3, i);
  return R"({"objects": [)" + objects + "]}";
}

std::unique_ptr<Content> MakeContent(bool spinning) {
  Register<BenchMarker>();
  Register<BenchSpinner>();
  const char* extra = spinning ? R"(, {"type": "BenchSpinner"})" : "";
  auto content = Content::Empty();
  content->DeclareTag("Pickup");
  content->AddPrefabText("Car", CarPrefab(extra));
  content->AddSceneText("Level", GeneratedScene(extra));
  return content;
}

int LoadLevel(Engine& engine, Content& content, benchmark::State& state) {
  int scene = engine.CreateScene("Level", 0);
  engine.SetActiveScene(scene);
  std::vector<Diagnostic> problems;
  if (!LoadSceneInto(engine, content, "Level", scene, problems)) {
    state.SkipWithError(problems.empty() ? "load failed" : problems[0].ToString().c_str());
    return -1;
  }
  return scene;
}

void BM_ParseScene(benchmark::State& state) {
  log::SetConsoleEnabled(false);
  std::string text = GeneratedScene("");
  for (auto _ : state) {
    Json doc;
    std::vector<Diagnostic> problems;
    benchmark::DoNotOptimize(ParseJson(text, "Level", doc, problems));
  }
  state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_ParseScene)->Unit(benchmark::kMillisecond);

// The stress scene: read + parse + both passes + Awake/OnEnable of every object.
void BM_ParseAndBuildScene(benchmark::State& state) {
  log::SetConsoleEnabled(false);
  auto content = MakeContent(false);
  Engine engine;
  for (auto _ : state) {
    int scene = LoadLevel(engine, *content, state);
    if (scene < 0) break;
    state.PauseTiming();
    engine.UnloadScene(scene);
    state.ResumeTiming();
  }
  state.counters["objects"] = kObjects;
}
BENCHMARK(BM_ParseAndBuildScene)->Unit(benchmark::kMillisecond);

// The real gameplay scene from its file: read, parse, both build passes and
// Awake/OnEnable of every object, on the game's content and modules (a
// host, fresh store). Unloading it again is not measured.
void BM_LoadGameplayScene(benchmark::State& state) {
  auto host = bench::MakeGameHost();
  if (!host->ok()) return state.SkipWithError(host->errors().front().c_str());
  Engine& engine = host->engine();
  Content& content = host->content();
  const int index = content.SceneIndex("GamePlay");
  size_t objects = 0;
  for (auto _ : state) {
    const int scene = engine.CreateScene("GamePlay", index);
    std::vector<Diagnostic> problems;
    if (!LoadSceneInto(engine, content, "GamePlay", scene, problems))
      return state.SkipWithError(problems.empty() ? "load failed" : problems[0].ToString().c_str());
    state.PauseTiming();
    objects = engine.AllObjects().size();
    engine.UnloadScene(scene);
    state.ResumeTiming();
  }
  state.counters["objects"] = double(objects);
  log::SetConsoleEnabled(true);
}
BENCHMARK(BM_LoadGameplayScene)->Unit(benchmark::kMillisecond);

void BM_IdleFrame(benchmark::State& state) {
  log::SetConsoleEnabled(false);
  auto content = MakeContent(false);
  Engine engine;
  if (LoadLevel(engine, *content, state) < 0) return;
  engine.Step(1.0 / 60.0);  // Start calls
  for (auto _ : state) engine.Step(1.0 / 60.0);
  state.counters["objects"] = double(engine.AllObjects().size());
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);

void BM_FrameWithAnUpdatePerObject(benchmark::State& state) {
  log::SetConsoleEnabled(false);
  auto content = MakeContent(true);
  Engine engine;
  if (LoadLevel(engine, *content, state) < 0) return;
  engine.Step(1.0 / 60.0);
  for (auto _ : state) engine.Step(1.0 / 60.0);
  state.counters["updates"] = double(engine.FindObjectsOfType<BenchSpinner>().size());
}
BENCHMARK(BM_FrameWithAnUpdatePerObject)->Unit(benchmark::kMicrosecond);

}  // namespace
