// Runs the scene fuzz target over deterministic inputs: random bytes, and
// seeds (fixture scenes, bad files, hostile shapes) mutated byte- and
// token-wise. A crash, a sanitizer report, an exception or an abort from the
// target's own consistency checks fails the test.
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "../fuzz/scene_fuzz.cpp"

namespace cm::test {
namespace {

std::vector<std::string> Seeds() {
  std::vector<std::string> seeds = {
      R"({"objects": []})",
      R"({"objects": [{"name": "A", "id": "a", "tag": "Enemy", "layer": "Vehicles", "active": false,
        "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [1, 1, 1],
        "components": [{"type": "FuzzTarget", "id": "t"}, {"type": "FuzzProbe", "enabled": false, "fields": {
          "count": 3, "speed": 2.5, "title": "x", "offset": [1, 2, 3], "turn": [0, 0, 0, 1], "color": "#FF0000",
          "numbers": [1, 2], "grid": [[1.5], []], "records": [{"weight": 2, "where": "B"}],
          "other": {"id": "a"}, "place": "B/C", "target": {"id": "t"}, "targets": ["A#FuzzTarget", null],
          "icon": "Logo", "onFire": [{"target": "A", "component": "FuzzTarget", "method": "Add", "arg": 2},
            {"target": "A", "component": "FuzzTarget", "method": "Add", "eventValue": true},
            {"target": "B", "component": "FuzzTarget", "method": "Say", "arg": "hi"}]}}]},
        {"name": "B", "components": [{"type": "FuzzTarget"}], "children": [{"name": "C"}]}]})",
      R"({"objects": [{"prefab": "Stack", "name": "S", "position": [0, 1, 0],
        "overrides": {"Low": {"FuzzTarget": {"hits": 5}}, "High/Lid": {"Transform": {}}}},
        {"name": "W", "components": [{"type": "FuzzProbe", "fields": {"target": "S/Low#FuzzTarget"}}]}]})",
      R"({"objects": [{"prefab": "Loop"}, {"prefab": "Nothing"}]})",
  };
  auto fixtures = std::filesystem::path(CM_SOURCE_DIR) / "tests" / "fixtures";
  for (const char* folder : {"content/scenes", "content/prefabs", "bad", "bad/prefabs"}) {
    for (const auto& entry : std::filesystem::directory_iterator(fixtures / folder)) {
      if (entry.path().extension() != ".json") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream s;
      s << in.rdbuf();
      seeds.push_back(s.str());
    }
  }
  return seeds;
}

// Pieces of JSON and of the format that mutations splice in.
const char* const kTokens[] = {"{",
                               "}",
                               "[",
                               "]",
                               ",",
                               ":",
                               "\"",
                               "null",
                               "true",
                               "-0",
                               "1e999",
                               "0.5",
                               "18446744073709551616",
                               "\"NaN\"",
                               "\"#\"",
                               "\"A/\"",
                               "\"/\"",
                               "\"\"",
                               R"({"id": "a"})",
                               R"({"prefab": "Crate"})",
                               R"({"prefab": "Loop"})",
                               R"("components")",
                               R"("children")",
                               R"("fields")",
                               R"("overrides")",
                               R"({"type": "FuzzProbe"})",
                               "\\u0000",
                               "\\ud800",
                               "\xff",
                               "\xc3\xa9",
                               "\xe2\x82"};

std::string Mutate(std::string s, std::mt19937& rng) {
  auto pick = [&](size_t n) { return n ? size_t(rng() % n) : 0; };
  int steps = 1 + int(rng() % 4);
  for (int i = 0; i < steps; ++i) {
    size_t at = pick(s.size() + 1);
    switch (rng() % 6) {
      case 0:
        if (!s.empty()) s[pick(s.size())] = char(rng());
        break;
      case 1:
        s.insert(at, 1, char(rng()));
        break;
      case 2:
        s.erase(at, pick(16) + 1);
        break;
      case 3:
        s.insert(at, kTokens[pick(std::size(kTokens))]);
        break;
      case 4:
        if (!s.empty()) {
          size_t from = pick(s.size());
          s.insert(at, s.substr(from, pick(64) + 1));
        }
        break;
      case 5:
        s.resize(at);
        break;
    }
  }
  return s;
}

// Replaces or removes one value of a seed's JSON tree: the result still
// parses, so it reaches the loader's checks instead of the parser's.
std::string MutateTree(const std::string& seed, std::mt19937& rng) {
  Json doc = Json::parse(seed, nullptr, /*allow_exceptions*/ false);
  if (doc.is_discarded()) return Mutate(seed, rng);
  const Json replacements[] = {nullptr,
                               true,
                               0,
                               -1,
                               1.5,
                               40,
                               "x",
                               "A",
                               "A/B",
                               "#FuzzTarget",
                               "Logo",
                               Json::array(),
                               Json::object(),
                               Json::array({1, 2, 3}),
                               Json{{"id", "a"}},
                               Json{{"prefab", "Crate"}},
                               Json{{"name", "n"}},
                               Json{{"type", "FuzzProbe"}}};
  int steps = 1 + int(rng() % 3);
  for (int i = 0; i < steps; ++i) {
    std::vector<Json*> nodes;  // collected again after every change
    std::vector<Json*> pending = {&doc};
    while (!pending.empty()) {
      Json* n = pending.back();
      pending.pop_back();
      nodes.push_back(n);
      if (n->is_structured())
        for (Json& child : *n) pending.push_back(&child);
    }
    Json* target = nodes[rng() % nodes.size()];
    if (rng() % 4 == 0 && target->is_object() && !target->empty()) {
      auto it = target->begin();
      std::advance(it, rng() % target->size());
      target->erase(it);  // drop a member
    } else if (rng() % 5 == 0) {
      Json copy = *nodes[rng() % nodes.size()];  // another value, possibly an ancestor
      *target = std::move(copy);
    } else {
      *target = replacements[rng() % std::size(replacements)];
    }
  }
  return doc.dump();
}

void Feed(const std::string& input) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

TEST(SceneFuzzTest, LoaderSurvivesRandomAndMutatedInputs) {
  log::SetConsoleEnabled(false);
  // Nesting far beyond any limit, fed once (too slow to mutate): objects in
  // children, lists in field values, bare lists.
  std::string deep = R"({"objects": [)";
  for (int i = 0; i < 2000; ++i) deep += R"({"name": "n", "children": [)";
  for (int i = 0; i < 2000; ++i) deep += "]}";
  Feed(deep + "]}");
  Feed(R"({"objects": [{"name": "A", "components": [{"type": "FuzzProbe", "fields": {"numbers": )" +
       std::string(50000, '[') + std::string(50000, ']') + "}}]}]}");
  Feed(std::string(100000, '['));

  std::vector<std::string> seeds = Seeds();
  for (const std::string& s : seeds) Feed(s);
  std::mt19937 rng(20240611);
  for (int i = 0; i < 1500; ++i) Feed(Mutate(seeds[rng() % seeds.size()], rng));
  for (int i = 0; i < 1500; ++i) Feed(MutateTree(seeds[rng() % seeds.size()], rng));
  for (int i = 0; i < 300; ++i) {
    std::string bytes(rng() % 256, '\0');
    for (char& c : bytes) c = char(rng());
    Feed(bytes);
  }
  log::SetConsoleEnabled(true);
}

TEST(SceneFuzzTest, HostileShapesAreProblemsNotCrashes) {
  Content& content = fuzz::FuzzContent();
  Engine engine;
  struct Case {
    std::string text;
    const char* problem;  // start of the first problem
  };
  // Objects nested `levels` deep: two JSON levels each.
  auto nested = [](int levels) {
    std::string deep = R"({"objects": [)";
    for (int i = 0; i < levels; ++i) deep += R"({"name": "n", "children": [)";
    for (int i = 0; i < levels; ++i) deep += "]}";
    return deep + "]}";
  };
  const Case cases[] = {
      {nested(130), "fuzz.json: 'n/n/n"},  // ... "objects nested more than 128 levels deep"
      {nested(500), "fuzz.json:1:6899: lists and objects nested more than 512 levels deep"},
      {R"({"objects": [{"prefab": "Loop"}]})",
       "prefabs/Loop.json: 'Loop' prefab: prefab cycle: Loop -> Loop"},
      {std::string(100000, '['), "fuzz.json:1:513: lists and objects nested more than 512"},
      {std::string(512, '['), "fuzz.json:1:513: malformed JSON"},
      {R"({"objects": [], "objects": []})", "fuzz.json:1:17: objects: duplicate key \"objects\""},
      {R"({"objects": [{"name": "a", "na\u006de": "b"}]})", "fuzz.json:1:28: name: duplicate key"},
      {"{\"objects\": [{\"name\": \"\xff\"}]}", "fuzz.json:1:24: malformed JSON"},
      {R"({"objects": 1e999})", "fuzz.json"},
  };
  for (const Case& c : cases) {
    std::vector<Diagnostic> problems;
    EXPECT_FALSE(CheckSceneText(engine, content, c.text, "fuzz.json", problems));
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems[0].ToString().rfind(c.problem, 0), 0u) << problems[0].ToString();
  }
}

}  // namespace
}  // namespace cm::test
