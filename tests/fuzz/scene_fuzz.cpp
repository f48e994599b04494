// Fuzz target of the scene loader: any bytes as a scene file.
//
// With libFuzzer (clang, the fuzz preset; tests/fuzz/CMakeLists.txt):
//   cmake --preset fuzz && cmake --build --preset fuzz
//   build/fuzz/tests/fuzz/scene_fuzz -max_total_time=600 tests/fuzz/corpus/scene
// tests/platform/scene_fuzz_test.cpp runs the same entry over a few thousand
// generated inputs in every test run, and fuzz.scene.smoke over the corpus.
//
// Besides "no crash", each input checks that validating and loading agree
// and that a refused scene leaves no object behind.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/content.h"
#include "platform/engine.h"
#include "platform/eventlist.h"
#include "platform/log.h"
#include "platform/scene_loader.h"

namespace cm::fuzz {

struct FuzzRecord {
  CM_RECORD(FuzzRecord)
  int weight = 1;
  Ref<GameObject> where;
  static void Reflect(Reflector<FuzzRecord>& r) { r.CM_FIELD(weight).CM_FIELD(where); }
};

class FuzzTarget : public Component {
  CM_COMPONENT(FuzzTarget, Component)
 public:
  int hits = 0;
  void Hit() { ++hits; }
  void Add(int n) { hits += n; }
  void Say(std::string s) { hits += int(s.size()); }
  static void Reflect(Reflector<FuzzTarget>& r) {
    r.CM_FIELD(hits).CM_METHOD(Hit).CM_METHOD(Add).CM_METHOD(Say);
  }
};

class FuzzProbe : public Component {
  CM_COMPONENT(FuzzProbe, Component)
 public:
  int count = 0;
  float speed = 1;
  std::string title;
  Vector3 offset;
  Quaternion turn;
  Color color = Color::white();
  std::vector<int> numbers;
  std::vector<std::vector<float>> grid;
  std::vector<FuzzRecord> records;
  Ref<GameObject> other;
  Ref<Transform> place;
  Ref<FuzzTarget> target;
  std::vector<Ref<FuzzTarget>> targets;
  const Sprite* icon = nullptr;
  EventList onFire;
  static inline int shared = 0;
  static void Reflect(Reflector<FuzzProbe>& r) {
    r.CM_FIELD(count).CM_FIELD(speed).CM_FIELD(title).CM_FIELD(offset).CM_FIELD(turn).CM_FIELD(
        color);
    r.CM_FIELD(numbers).CM_FIELD(grid).CM_FIELD(records).CM_FIELD(other).CM_FIELD(place).CM_FIELD(
        target);
    r.CM_FIELD(targets).CM_FIELD(icon).CM_FIELD(onFire);
    r.property("twice", [](const FuzzProbe& p) { return p.count * 2; });
    r.CM_STATIC(shared);
  }
};

// Prefabs the inputs may use: a plain one, one made of instances, a cycle.
inline Content& FuzzContent() {
  static std::unique_ptr<Content> content = [] {
    Register<FuzzTarget>();
    Register<FuzzProbe>();
    auto c = Content::Empty();
    c->AddPrefabText("Crate", R"({"root": {"name": "Crate", "id": "c", "components": [
      {"type": "FuzzTarget", "fields": {"hits": 1}},
      {"type": "FuzzProbe", "fields": {"other": {"id": "c"}, "target": "Crate#FuzzTarget"}}],
      "children": [{"name": "Lid"}]}})");
    c->AddPrefabText("Stack", R"({"root": {"name": "Stack", "children": [
      {"prefab": "Crate", "name": "Low"}, {"prefab": "Crate", "name": "High",
       "overrides": {"": {"FuzzTarget": {"hits": 2}}, "Lid": {"Transform": {}}}}]}})");
    c->AddPrefabText("Loop", R"({"root": {"prefab": "Loop"}})");
    c->DeclareTag("Enemy");
    c->DeclareLayer(8, "Vehicles");
    auto logo = std::make_unique<Sprite>();
    logo->name = "Logo";
    c->assets().Add(std::move(logo));
    return c;
  }();
  return *content;
}

}  // namespace cm::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cm;
  Content& content = fuzz::FuzzContent();
  std::string text(reinterpret_cast<const char*>(data), size);
  Engine engine;

  std::vector<Diagnostic> checked;
  bool valid = CheckSceneText(engine, content, text, "fuzz.json", checked);

  content.AddSceneText("Fuzz", text, false);
  int scene = engine.CreateScene("Fuzz", -1);
  engine.SetActiveScene(scene);
  std::vector<Diagnostic> loaded;
  bool built = LoadSceneInto(engine, content, "Fuzz", scene, loaded);
  if (built != valid || checked.size() != loaded.size()) std::abort();
  if (!built && !engine.AllObjects().empty()) std::abort();

  // Problems travel in JSON events: their text must always be valid UTF-8
  // (dump throws otherwise, which the harness reports).
  Json texts = Json::array();
  for (const Diagnostic& d : loaded) texts.push_back(d.ToString());
  (void)texts.dump();

  if (built) {
    for (auto* probe : engine.FindObjectsOfType<fuzz::FuzzProbe>(true)) {
      (void)Codec<EventList>::Write(probe->onFire).dump();
      probe->onFire.Invoke(1.5f);
    }
    engine.Step(1.0 / 60.0);
    engine.UnloadScene(scene);
  }
  return 0;
}
