// Scene and prefab files: field round trips, value and reference forms, the
// table of bad files with their exact errors, prefab instances and
// overrides, run-time prefab copies, and event lists read from data.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <fmt/format.h>

#include "engine_test_support.h"
#include "platform/content.h"
#include "platform/eventlist.h"
#include "platform/scene_loader.h"

namespace cm::test {
namespace {

CM_ENUM(LoadMode, int32_t, Idle = 0, Walk, Run)

struct LoadRecord {
  CM_RECORD(LoadRecord)
  int count = 1;
  std::string label = "a";
  Ref<GameObject> where;
  static void Reflect(Reflector<LoadRecord>& r) {
    r.CM_FIELD(count).CM_FIELD(label).CM_FIELD(where);
  }
};

// A call target for event lists; records what it was asked to do.
class LoadTarget : public Component {
  CM_COMPONENT(LoadTarget, Component)
 public:
  int hits = 0;

  std::vector<std::string> calls;  // run-time record
  static inline int awakes = 0;

  void Awake() override { ++awakes; }
  void Hit() { calls.push_back("Hit"); }
  void Add(int n) { calls.push_back(fmt::format("Add {}", n)); }
  void SetValue(float v) { calls.push_back(fmt::format("SetValue {}", v)); }
  void Toggle(bool b) { calls.push_back(fmt::format("Toggle {}", b)); }
  void Say(std::string s) { calls.push_back("Say " + s); }
  void Point(GameObject* o) { calls.push_back("Point " + (o ? o->name() : std::string("none"))); }
  void Fail() { throw std::runtime_error("Fail went wrong"); }

  static void Reflect(Reflector<LoadTarget>& r) {
    r.CM_FIELD(hits)
        .CM_METHOD(Hit)
        .CM_METHOD(Add)
        .CM_METHOD(SetValue)
        .CM_METHOD(Toggle)
        .CM_METHOD(Say)
        .CM_METHOD(Point)
        .CM_METHOD(Fail);
  }
};

class LoadBase : public Component {
  CM_ABSTRACT_COMPONENT(LoadBase, Component)
};

class LoadDerived : public LoadBase {
  CM_COMPONENT(LoadDerived, LoadBase)
};

// One field of every kind the loader reads.
class LoadProbe : public Component {
  CM_COMPONENT(LoadProbe, Component)
 public:
  bool flag = false;
  int count = 0;
  unsigned ucount = 0;
  int64_t big = 0;
  float speed = 1;  // metres per second
  double precise = 0;
  std::string title = "none";
  Vector2 size;
  Vector3 offset;
  Vector4 tint4;
  Quaternion turn;
  Color color = Color::white();
  LoadMode mode = LoadMode::Idle;
  WrapMode wrap = WrapMode::Default;
  std::vector<int> numbers;
  std::vector<std::string> words;
  std::vector<LoadRecord> records;
  LoadRecord single;
  Ref<GameObject> other;
  Ref<GameObject> self;
  Ref<Transform> otherTransform;
  Ref<LoadTarget> target;
  Ref<LoadBase> base;
  std::vector<Ref<LoadTarget>> targets;
  const Sprite* icon = nullptr;
  const AudioClip* clip = nullptr;
  const Material* material = nullptr;
  EventList onFire;

  static inline int instances = 0;  // shared: not settable from data
  bool awakeSawOther = false;       // run-time: references are resolved before Awake

  void Awake() override { awakeSawOther = other.get() != nullptr; }

  static void Reflect(Reflector<LoadProbe>& r) {
    r.CM_FIELD(flag)
        .CM_FIELD(count)
        .CM_FIELD(ucount)
        .CM_FIELD(big)
        .CM_FIELD(speed, "m/s")
        .CM_FIELD(precise);
    r.CM_FIELD(title).CM_FIELD(size).CM_FIELD(offset).CM_FIELD(tint4).CM_FIELD(turn).CM_FIELD(
        color);
    r.CM_FIELD(mode).CM_FIELD(wrap).CM_FIELD(numbers).CM_FIELD(words).CM_FIELD(records).CM_FIELD(
        single);
    r.CM_FIELD(other)
        .CM_FIELD(self)
        .CM_FIELD(otherTransform)
        .CM_FIELD(target)
        .CM_FIELD(base)
        .CM_FIELD(targets);
    r.CM_FIELD(icon).CM_FIELD(clip).CM_FIELD(material).CM_FIELD(onFire);
    r.property("doubled", [](const LoadProbe& p) { return p.count * 2; });
    r.CM_STATIC(instances);
  }
};

// Registered before any test so content validation knows every fixture type.
const bool kRegistered =
    (Register<LoadTarget>(), Register<LoadDerived>(), Register<LoadProbe>(), true);

std::filesystem::path Fixtures() {
  return std::filesystem::path(CM_SOURCE_DIR) / "tests" / "fixtures";
}

std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Lines(const std::vector<Diagnostic>& problems) {
  std::string out;
  for (const Diagnostic& d : problems) out += d.ToString() + "\n";
  return out;
}

// Numbers compare within float precision: values pass through float fields.
bool Near(const Json& a, const Json& b) {
  if (a.is_number() && b.is_number()) return std::fabs(a.get<double>() - b.get<double>()) < 1e-4;
  if (a.type() != b.type() || a.size() != b.size()) return false;
  if (a.is_array()) {
    for (size_t i = 0; i < a.size(); ++i)
      if (!Near(a[i], b[i])) return false;
    return true;
  }
  if (a.is_object()) {
    for (auto it = a.begin(); it != a.end(); ++it)
      if (!b.contains(it.key()) || !Near(*it, b[it.key()])) return false;
    return true;
  }
  return a == b;
}

class SceneLoaderTest : public EngineTest {
 protected:
  SceneLoaderTest() {
    (void)kRegistered;
    std::vector<Diagnostic> problems;
    content = Content::Load(Fixtures() / "content", problems);
    EXPECT_TRUE(content && problems.empty()) << Lines(problems);
    LoadTarget::awakes = 0;
  }

  int NewScene(const std::string& name) {
    int h = engine.CreateScene(name, -1);
    engine.SetActiveScene(h);
    return h;
  }
  // Loads a scene of the fixture content (or one added as text) into a new scene.
  bool Load(const std::string& name, std::vector<Diagnostic>& problems) {
    return LoadSceneInto(engine, *content, name, NewScene(name), problems);
  }
  void LoadOk(const std::string& name) {
    std::vector<Diagnostic> problems;
    ASSERT_TRUE(Load(name, problems)) << Lines(problems);
  }
  void LoadText(const std::string& text) {
    content->AddSceneText("Inline", text, false);
    LoadOk("Inline");
  }
  template <typename T>
  T* Get(const std::string& path) {
    GameObject* o = engine.Find(path);
    return o ? o->GetComponent<T>() : nullptr;
  }

  std::unique_ptr<Content> content;
};

// ---------------------------------------------------------------------------
// Field values

TEST_F(SceneLoaderTest, EveryDeclaredFieldLoadsBackExactly) {
  LoadOk("RoundTrip");
  auto* probe = Get<LoadProbe>("Probe");
  ASSERT_NE(probe, nullptr);
  Json file = Json::parse(ReadText(Fixtures() / "content/scenes/RoundTrip.json"));
  const Json& fields = file["objects"][0]["components"][0]["fields"];
  LoadProbe defaults;
  for (auto& [declaring, f] : TypeOf<LoadProbe>().AllFields()) {
    if (f->readOnly) continue;
    SCOPED_TRACE(f->name);
    // The fixture must set every field, to a value other than the default,
    // so a field added to the probe without a value here fails this test.
    ASSERT_TRUE(fields.contains(f->name)) << "RoundTrip.json does not set " << f->name;
    Json loaded = f->write(declaring->cast(probe));
    EXPECT_FALSE(Near(loaded, f->write(declaring->cast(&defaults)))) << "value equals the default";
    EXPECT_TRUE(Near(loaded, fields[f->name]))
        << "loaded " << loaded.dump() << ", file " << fields[f->name].dump();
  }
}

TEST_F(SceneLoaderTest, ObjectMembersLoad) {
  LoadOk("RoundTrip");
  GameObject* probe = engine.Find("Probe");
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->tag(), "Enemy");
  EXPECT_EQ(probe->layer(), 8);  // "Vehicles" in project.json
  EXPECT_EQ(probe->transform()->localPosition(), (Vector3{1, 2, 3}));
  EXPECT_EQ(probe->transform()->localRotation(), Quaternion::Euler(0, 90, 0));
  EXPECT_EQ(probe->transform()->localScale(), (Vector3{2, 2, 2}));
  EXPECT_FALSE(Get<LoadTarget>("Targets/B")->enabled());
  EXPECT_TRUE(Get<LoadTarget>("Targets/A")->enabled());
  // Targets are declared after Probe: field values wait for every object.
  EXPECT_TRUE(Get<LoadProbe>("Probe")->awakeSawOther) << "references resolve before Awake";
}

TEST_F(SceneLoaderTest, ValueAndReferenceFormsLoad) {
  struct Case {
    const char* field;
    const char* value;     // JSON in the file
    const char* expected;  // JSON written back
  };
  const Case cases[] = {
      {"other", R"({"id": "a"})", R"("Targets/A")"},
      {"other", R"({"path": "Targets/B"})", R"("Targets/B")"},
      {"other", R"("Targets/B#LoadDerived")", R"("Targets/B")"},  // "#Type" only checks
      {"other", "null", "null"},
      {"otherTransform", R"({"id": "a"})", R"("Targets/A")"},
      {"target", R"("Targets/A")", R"("Targets/A#LoadTarget")"},  // first of the type
      {"target", R"({"id": "a", "component": "LoadTarget"})", R"("Targets/A#LoadTarget")"},
      {"target", R"({"id": "hitter"})", R"("Targets/A#LoadTarget")"},  // a component's own id
      {"base", R"("Targets/B")", R"("Targets/B#LoadDerived")"},        // derived types match
      {"color", R"("#FF000080")", "[1, 0, 0, 0.50196]"},
      {"color", "[0, 1, 0]", "[0, 1, 0, 1]"},
      {"turn", "[0, 0, 0, 1]", "[0, 0, 0]"},
      {"speed", R"("Infinity")", R"("Infinity")"},
      {"count", "3.0", "3"},
      {"icon", "null", "null"},
      {"onFire", "[]", "[]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.value);
    std::string text = fmt::format(R"({{"objects": [
      {{"name": "Probe", "components": [{{"type": "LoadProbe", "fields": {{"{}": {}}}}}]}},
      {{"name": "Targets", "children": [
        {{"name": "A", "id": "a", "components": [{{"type": "LoadTarget", "id": "hitter"}}]}},
        {{"name": "B", "components": [{{"type": "LoadDerived"}}, {{"type": "LoadTarget"}}]}}]}}]}})",
                                   c.field, c.value);
    content->AddSceneText("Forms", text, false);
    std::vector<Diagnostic> problems;
    int scene = NewScene("Forms");
    ASSERT_TRUE(LoadSceneInto(engine, *content, "Forms", scene, problems)) << Lines(problems);
    auto* probe = Get<LoadProbe>("Probe");
    const TypeInfo* declaring = nullptr;
    const FieldInfo* f = TypeOf<LoadProbe>().FindField(c.field, &declaring);
    Json written = f->write(declaring->cast(probe));
    EXPECT_TRUE(Near(written, Json::parse(c.expected))) << written.dump();
    engine.UnloadScene(scene);
  }
}

// ---------------------------------------------------------------------------
// Bad files: one problem each, with its exact text

TEST_F(SceneLoaderTest, BadFilesReportTheirExactProblem) {
  const std::map<std::string, std::string> expected = {
      {"malformed_json",
       "bad/malformed_json.json:2:16: malformed JSON: syntax error while parsing object key - "
       "unexpected ','; "
       "expected string literal"},
      {"not_an_object",
       "bad/not_an_object.json: expected a scene {\"objects\": [...]}, found a list of 3 values"},
      {"unknown_member",
       "bad/unknown_member.json: 'Player' posiiton: unknown member (expected one of: name, id, "
       "tag, layer, active, "
       "position, rotation, scale, components, children)"},
      {"unknown_component", "bad/unknown_component.json: 'Player' Mover: unknown component type"},
      {"abstract_component",
       "bad/abstract_component.json: 'Player' LoadBase: abstract component type: only concrete "
       "types derived "
       "from it can be created"},
      {"unknown_field",
       "bad/unknown_field.json: 'Player' LoadTarget.hitz: unknown field (fields of LoadTarget: "
       "hits)"},
      {"wrong_type",
       "bad/wrong_type.json: 'Player' LoadProbe.speed: expected a number, found \"fast\""},
      {"read_only_field",
       "bad/read_only_field.json: 'Player' LoadProbe.doubled: read-only field: it cannot be set "
       "from scene data"},
      {"static_field",
       "bad/static_field.json: 'Player' LoadProbe.instances: shared (static) field: it cannot be "
       "set from scene "
       "data"},
      {"record_unknown_field",
       "bad/record_unknown_field.json: 'Player' LoadProbe.records[1].labl: unknown field (fields "
       "of LoadRecord: "
       "count, label, where)"},
      {"dangling_path",
       "bad/dangling_path.json: 'Player' LoadProbe.other: dangling reference: no object at path "
       "\"Canvas/Paws\" "
       "in this file"},
      {"dangling_id",
       "bad/dangling_id.json: 'Player' LoadProbe.other: dangling reference: no object with id "
       "\"ghost\" in this "
       "file"},
      {"wrong_component_ref",
       "bad/wrong_component_ref.json: 'Player' LoadProbe.target: reference to a component of the "
       "wrong type: "
       "expected LoadTarget on 'Sign', found Transform, LoadProbe"},
      {"unknown_asset",
       "bad/unknown_asset.json: 'Player' LoadProbe.icon: unknown asset: no Sprite named \"Jump\" "
       "in assets.json"},
      {"duplicate_id", "bad/duplicate_id.json: 'B/C' id: duplicate id \"x\" (already used by 'A')"},
      {"unknown_tag",
       "bad/unknown_tag.json: 'Player' tag: unknown tag \"Boss\": not declared in project.json"},
      {"bad_layer",
       "bad/bad_layer.json: 'Player' layer: bad layer: expected a layer number 0..31 or a layer "
       "name from "
       "project.json, found 40"},
      {"missing_prefab",
       "bad/missing_prefab.json: 'Truck1' prefab: missing prefab \"Truck\": no file "
       "prefabs/Truck.json"},
      {"prefab_cycle",
       "bad/prefabs/CycleB.json: 'B/Again' prefab: prefab cycle: CycleA -> CycleB -> CycleA"},
      {"override_missing_target",
       "bad/override_missing_target.json: 'Car/RearWheel': override target not found: prefab "
       "\"Car\" has no "
       "object \"RearWheel\""},
      {"event_unknown_method",
       "bad/event_unknown_method.json: 'Button' LoadProbe.onFire[1].method: expected a method of "
       "LoadTarget (Hit, "
       "Add, SetValue, Toggle, Say, Point, Fail), found \"Jump\""},
      {"event_arg_kind",
       "bad/event_arg_kind.json: 'Button' LoadProbe.onFire[0].arg: expected a whole number, found "
       "\"five\""},
      {"event_missing_target",
       "bad/event_missing_target.json: 'Button' LoadProbe.onFire[0].target: dangling reference: no "
       "object at "
       "path \"Nowhere\" in this file"},
  };
  for (const auto& entry : std::filesystem::directory_iterator(Fixtures() / "bad" / "prefabs")) {
    std::string name = entry.path().stem().string();
    content->AddPrefabText(name, ReadText(entry.path()), "bad/prefabs/" + name + ".json");
  }
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Fixtures() / "bad")) {
    if (entry.path().extension() != ".json") continue;
    ++files;
    std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    auto row = expected.find(name);
    ASSERT_NE(row, expected.end()) << "bad/" << name << ".json has no expected error in this table";
    content->AddSceneText(name, ReadText(entry.path()), false, "bad/" + name + ".json");
    std::vector<Diagnostic> problems;
    EXPECT_FALSE(Load(name, problems));
    ASSERT_EQ(problems.size(), 1u) << Lines(problems);
    EXPECT_EQ(problems[0].ToString(), row->second);
    // A scene with problems leaves nothing behind and wakes nothing.
    EXPECT_TRUE(engine.AllObjects().empty());
    EXPECT_EQ(LoadTarget::awakes, 0);
  }
  EXPECT_EQ(files, expected.size()) << "a row of the table has no file";
}

TEST_F(SceneLoaderTest, AllProblemsOfAFileAreReportedTogether) {
  content->AddSceneText("Many", R"({"objects": [
    {"name": "A", "tag": "Boss", "components": [{"type": "Nope"}, {"type": "LoadProbe", "fields": {
      "count": "x", "other": "Missing", "icon": "Nothing"}}]},
    {"name": "B", "layer": "Sky"}]})",
                        false);
  std::vector<Diagnostic> problems;
  EXPECT_FALSE(Load("Many", problems));
  // Objects in file order (first pass), then field values (second pass, by field name).
  EXPECT_EQ(
      Lines(problems),
      "scenes/Many.json: 'A' tag: unknown tag \"Boss\": not declared in project.json\n"
      "scenes/Many.json: 'A' Nope: unknown component type\n"
      "scenes/Many.json: 'B' layer: bad layer: expected a layer number 0..31 or a layer name from "
      "project.json, found \"Sky\"\n"
      "scenes/Many.json: 'A' LoadProbe.count: expected a whole number, found \"x\"\n"
      "scenes/Many.json: 'A' LoadProbe.icon: unknown asset: no Sprite named \"Nothing\" in "
      "assets.json\n"
      "scenes/Many.json: 'A' LoadProbe.other: dangling reference: no object at path \"Missing\" in "
      "this file\n");
}

TEST_F(SceneLoaderTest, FixtureContentValidatesClean) {
  std::vector<Diagnostic> problems = content->ValidateAll();
  EXPECT_TRUE(problems.empty()) << Lines(problems);
  EXPECT_TRUE(engine.AllObjects().empty()) << "validation builds into a scratch engine";
  EXPECT_EQ(LoadTarget::awakes, 0);
}

TEST_F(SceneLoaderTest, ValidationFindsProblemsInPrefabFiles) {
  content->AddPrefabText("Broken",
                         R"({"root": {"name": "Broken", "components": [{"type": "LoadTarget",
    "fields": {"hits": true}}]}})");
  std::vector<Diagnostic> problems = content->ValidateAll();
  EXPECT_EQ(Lines(problems),
            "prefabs/Broken.json: 'Broken' LoadTarget.hits: expected a whole number, found true\n");
}

// ---------------------------------------------------------------------------
// Prefab instances

TEST_F(SceneLoaderTest, PrefabInstancesApplyPrefabValuesThenOverrides) {
  LoadOk("Prefabs");
  struct Case {
    const char* path;
    int hits;  // LoadTarget.hits on the instance's wheel
  };
  // Wheel.json says 1, Car.json overrides its wheel to 2, the scene overrides Car1's to 3.
  for (const Case& c : {Case{"Car1/FrontWheel", 3}, Case{"Car2/FrontWheel", 2}}) {
    SCOPED_TRACE(c.path);
    auto* wheel = Get<LoadTarget>(c.path);
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(wheel->hits, c.hits);
    EXPECT_EQ(wheel->transform()->localPosition(), (Vector3{0, 0, 1}));
  }
  auto* car1 = Get<LoadProbe>("Car1");
  auto* car2 = Get<LoadProbe>("Car2");
  ASSERT_TRUE(car1 && car2);
  EXPECT_EQ(car1->title, "first");
  EXPECT_EQ(car2->title, "car");
  EXPECT_EQ(car1->count, 4);  // prefab value kept under the override
  EXPECT_EQ(car1->transform()->localPosition(), (Vector3{5, 0, 0}));
  EXPECT_EQ(engine.Find("Car1/Body")->tag(), "Enemy");
}

TEST_F(SceneLoaderTest, ReferencesInsidePrefabInstancesPointIntoTheirOwnInstance) {
  LoadOk("Prefabs");
  auto* car1 = Get<LoadProbe>("Car1");
  auto* car2 = Get<LoadProbe>("Car2");
  ASSERT_TRUE(car1 && car2);
  EXPECT_EQ(car1->other.get(), engine.Find("Car1/Body"));
  EXPECT_EQ(car2->other.get(), engine.Find("Car2/Body"));
  EXPECT_EQ(car1->target.get(), Get<LoadTarget>("Car1/FrontWheel"));
  EXPECT_EQ(car2->self.get(), car2->gameObject()) << "ids resolve within the instance";
  // Scene references reach into instances by path.
  auto* watcher = Get<LoadProbe>("Watcher");
  EXPECT_EQ(watcher->other.get(), engine.Find("Car1/Body"));
  EXPECT_EQ(watcher->target.get(), Get<LoadTarget>("Car2/FrontWheel"));
}

TEST_F(SceneLoaderTest, InstantiatedPrefabsReferIntoTheCopy) {
  NewScene("Game");
  GameObject* a = InstantiatePrefab(engine, *content, "Car");
  GameObject* b = InstantiatePrefab(engine, *content, "Car");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->name(), "Car(Clone)");
  for (GameObject* car : {a, b}) {
    auto* probe = car->GetComponent<LoadProbe>();
    EXPECT_EQ(probe->other.get(), car->transform()->Find("Body")->gameObject());
    EXPECT_EQ(probe->target.get(),
              car->transform()->Find("FrontWheel")->gameObject()->GetComponent<LoadTarget>());
    EXPECT_EQ(probe->self.get(), car);
    EXPECT_EQ(probe->title, "car");
  }
  // The template stays asleep and out of sight: only the two copies woke.
  EXPECT_EQ(LoadTarget::awakes, 2);
  EXPECT_EQ(engine.FindObjectsOfType<LoadProbe>(true).size(), 2u);
  EXPECT_EQ(engine.Find("Car"), nullptr);
}

TEST_F(SceneLoaderTest, InstantiatingABadPrefabLogsItsProblems) {
  NewScene("Game");
  content->AddPrefabText("Broken",
                         R"({"root": {"name": "Broken", "components": [{"type": "Ghost"}]}})");
  EXPECT_EQ(InstantiatePrefab(engine, *content, "Broken"), nullptr);
  EXPECT_TRUE(Logged("prefabs/Broken.json: 'Broken' Ghost: unknown component type"));
  EXPECT_TRUE(Logged("Prefab 'Broken' couldn't be instantiated"));
  EXPECT_EQ(InstantiatePrefab(engine, *content, "Nowhere"), nullptr);
  EXPECT_TRUE(Logged("missing prefab \"Nowhere\""));
}

// ---------------------------------------------------------------------------
// Event lists from data

class EventListTest : public SceneLoaderTest {
 protected:
  // A button whose onFire list is `calls`, targets "T" (LoadTarget) and "U".
  void Button(const std::string& calls) {
    LoadText(R"({"objects": [
      {"name": "T", "components": [{"type": "LoadTarget"}]},
      {"name": "U", "components": [{"type": "LoadTarget"}]},
      {"name": "Button", "components": [{"type": "LoadProbe", "fields": {"onFire": )" +
             calls + "}}]}]}");
    list = &Get<LoadProbe>("Button")->onFire;
    t = Get<LoadTarget>("T");
  }
  EventList* list = nullptr;
  LoadTarget* t = nullptr;
};

TEST_F(EventListTest, PersistentCallsRunInOrderThenListenersFromASnapshot) {
  Button(R"([{"target": "T", "component": "LoadTarget", "method": "Hit"},
             {"target": "T", "component": "LoadTarget", "method": "Say", "arg": "hi"},
             {"target": "U", "component": "LoadTarget", "method": "Point", "arg": "T"},
             {"target": "T", "component": "LoadTarget", "method": "Toggle", "arg": false}])");
  list->AddListener([&](float) {
    t->calls.push_back("listener 1");
    list->AddListener([&](float) { t->calls.push_back("added while invoking"); });
  });
  list->AddListener([&](float) { t->calls.push_back("listener 2"); });
  list->Invoke();
  EXPECT_EQ(t->calls, (std::vector<std::string>{"Hit", "Say hi", "Toggle false", "listener 1",
                                                "listener 2"}));
  EXPECT_EQ(Get<LoadTarget>("U")->calls, std::vector<std::string>{"Point T"});
}

TEST_F(EventListTest, EventValueIsConvertedToTheMethodsArgument) {
  Button(R"([{"target": "T", "component": "LoadTarget", "method": "Add", "eventValue": true},
             {"target": "T", "component": "LoadTarget", "method": "Toggle", "eventValue": true},
             {"target": "T", "component": "LoadTarget", "method": "SetValue", "eventValue": true}])");
  struct Case {
    float value;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {2.5f, {"Add 2", "Toggle true", "SetValue 2.5"}},  // halves round to even
      {3.5f, {"Add 4", "Toggle true", "SetValue 3.5"}},
      {-0.5f, {"Add 0", "Toggle true", "SetValue -0.5"}},
      {0.f, {"Add 0", "Toggle false", "SetValue 0"}},
  };
  for (const Case& c : cases) {
    t->calls.clear();
    list->Invoke(c.value);
    EXPECT_EQ(t->calls, c.calls) << c.value;
  }
}

TEST_F(EventListTest, CallsReachInactiveTargetsAndSkipDestroyedOnes) {
  Button(R"([{"target": "T", "component": "LoadTarget", "method": "Hit"},
             {"target": "U", "component": "LoadTarget", "method": "Hit"},
             {"target": "T", "component": "LoadTarget", "method": "Fail"},
             {"target": "T", "component": "LoadTarget", "method": "Add", "arg": 1}])");
  t->setEnabled(false);
  t->gameObject()->SetActive(false);
  engine.Destroy(engine.Find("U"));
  Frames(1);
  list->Invoke();
  // No active or enabled check; the destroyed target is skipped; a failing
  // call is logged and the next one still runs.
  EXPECT_EQ(t->calls, (std::vector<std::string>{"Hit", "Add 1"}));
  EXPECT_TRUE(Logged("Fail went wrong"));
}

TEST_F(EventListTest, CopiesOfAnObjectCallIntoTheCopy) {
  LoadText(R"({"objects": [{"name": "Panel", "children": [
    {"name": "T", "components": [{"type": "LoadTarget"}]},
    {"name": "Button", "components": [{"type": "LoadProbe", "fields": {"onFire": [
      {"target": "Panel/T", "component": "LoadTarget", "method": "Hit"}]}}]}]}]})");
  GameObject* copy = engine.Instantiate(engine.Find("Panel"));
  copy->transform()->Find("Button")->gameObject()->GetComponent<LoadProbe>()->onFire.Invoke();
  EXPECT_EQ(copy->transform()->Find("T")->gameObject()->GetComponent<LoadTarget>()->calls,
            std::vector<std::string>{"Hit"});
  EXPECT_TRUE(Get<LoadTarget>("Panel/T")->calls.empty());
}

TEST_F(EventListTest, ReadingRejectsCallsThatCannotBind) {
  struct Case {
    const char* call;
    const char* problem;
  };
  const Case cases[] = {
      {R"({"target": "T", "component": "Ghost", "method": "Hit"})",
       "onFire[0].component: expected a component type name, found \"Ghost\""},
      {R"({"target": "T", "component": "LoadTarget", "method": "Hit", "arg": 1})",
       "onFire[0].arg: expected no argument (Hit takes none), found 1"},
      {R"({"target": "T", "component": "LoadTarget", "method": "Add"})",
       "onFire[0].arg: expected an argument of type int, found none"},
      {R"({"target": "T", "component": "LoadTarget", "method": "Say", "eventValue": true})",
       "onFire[0].eventValue: expected a method taking an int, float or bool (Say takes string), "
       "found true"},
      {R"({"target": "T", "component": "LoadTarget", "method": "Toggle", "arg": 1})",
       "onFire[0].arg: expected true or false, found 1"},
      {R"({"target": null, "component": "LoadTarget", "method": "Hit"})",
       "onFire[0].target: expected a target object, found null"},
      {R"({"target": "T", "component": "LoadTarget", "method": "Hit", "when": 1})",
       "onFire[0]: expected a call member (target, component, method, arg, eventValue), found "
       "\"when\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    content->AddSceneText(
        "Calls",
        std::string(R"({"objects": [{"name": "T", "components": [{"type": "LoadTarget"}]},
      {"name": "B", "components": [{"type": "LoadProbe", "fields": {"onFire": [)") +
            c.call + "]}}]}]}",
        false);
    std::vector<Diagnostic> problems;
    EXPECT_FALSE(Load("Calls", problems));
    ASSERT_EQ(problems.size(), 1u) << Lines(problems);
    EXPECT_EQ(problems[0].ToString(), std::string("scenes/Calls.json: 'B' LoadProbe.") + c.problem);
  }
}

}  // namespace
}  // namespace cm::test
