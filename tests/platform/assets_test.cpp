// The content directory's own files: the asset manifest, the project
// settings and the scene list, their problems, and how diagnostics read.
#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/content.h"

namespace cm::test {
namespace {

// Runs Content::Load on content directories and compares the loaded objects and the full
// Diagnostic text with literal expectations. Valid data comes from a fixture in the source tree,
// while broken data is written by TempContent, whose directory lives as long as the object on the
// test's stack. Problems are collected in a vector passed to each load, so a test that loads more
// than once clears it in between. Kinds registered with AssetDatabase are static state shared by
// the tests in the process. The last tests need no files: they call the wrap mode codec and the
// diagnostic formatting directly.
std::string Lines(const std::vector<Diagnostic>& problems) {
  std::string out;
  for (const Diagnostic& d : problems) out += d.ToString() + "\n";
  return out;
}

// A content directory written for one test and removed afterwards.
class TempContent {
 public:
  // The process id separates test processes running at once, and the static counter separates
  // directories within one process, so two live instances never share a path.
  explicit TempContent(const std::map<std::string, std::string>& files) {
    static int counter = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("cm_content_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    // An ofstream does not create parent directories, so scenes/ has to exist before a name such
    // as "scenes/A.json" is written.
    std::filesystem::create_directories(dir_ / "scenes");
    // The temporary stream is flushed and closed at the end of the statement, so the text is on
    // disk before a test loads it. Binary mode keeps the bytes as given, which the expected line
    // and column numbers depend on.
    for (const auto& [name, text] : files) std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  ~TempContent() {
    // The error_code overload reports failure without throwing; an exception leaving a destructor
    // would end the whole test program.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

// Uses EXPECT because a gtest ASSERT needs a function returning void. The result may therefore be
// null, and callers check it with ASSERT_NE before using it.
std::unique_ptr<Content> LoadFixture() {
  std::vector<Diagnostic> problems;
  auto c = Content::Load(std::filesystem::path(CM_SOURCE_DIR) / "tests/fixtures/content", problems);
  EXPECT_TRUE(problems.empty()) << Lines(problems);
  return c;
}

TEST(AssetsTest, ManifestEntriesOfEveryBuiltInKindLoad) {
  auto content = LoadFixture();
  ASSERT_NE(content, nullptr);
  const AssetDatabase& db = content->assets();

  const AudioClip* jump = db.Get<AudioClip>("Jump");
  ASSERT_NE(jump, nullptr);
  EXPECT_EQ(jump->length, 0.5f);
  EXPECT_EQ(jump->frequency, 22050);
  EXPECT_EQ(jump->channels, 2);
  EXPECT_EQ(jump->file, "audio/jump.wav");
  const AudioClip* click = db.Get<AudioClip>("Click");
  ASSERT_NE(click, nullptr);
  EXPECT_EQ(click->frequency, 44100) << "absent members keep their defaults";

  const Sprite* logo = db.Get<Sprite>("Logo");
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->size, (Vector2{128, 64}));
  // Equality is exact here, so the channel is written as the float division 128/255; a shortened
  // decimal such as 0.502 would not match.
  EXPECT_EQ(logo->color, (Color{1, 128.f / 255.f, 0, 1}));

  const Material* red = db.Get<Material>("Red");
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->shader, "Unlit");
  EXPECT_EQ(red->colors.at("_Color"), (Color{1, 0, 0, 1}));
  EXPECT_EQ(red->floats.at("_Glossiness"), 0.25f);

  const Mesh* quad = db.Get<Mesh>("Quad");
  ASSERT_NE(quad, nullptr);
  EXPECT_EQ(quad->boundsSize, (Vector3{1, 1, 0}));
  EXPECT_EQ(quad->vertices.size(), 4u);
  // Two triangles, 0-1-2 and 0-2-3, share the edge 0-2, which is how six indices cover four
  // vertices.
  EXPECT_EQ(quad->indices, (std::vector<int>{0, 1, 2, 0, 2, 3}));

  const AnimationClip* spin = db.Get<AnimationClip>("Spin");
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->length, 2.f);
  EXPECT_EQ(spin->wrapMode, WrapMode::Loop);

  ASSERT_NE(db.Get<Font>("Sans"), nullptr);
  EXPECT_EQ(db.Get<Font>("Sans")->file, "fonts/sans.ttf");

  EXPECT_EQ(db.Find(AssetKind::Sprite, "Jump"), nullptr) << "names are per kind";
  EXPECT_EQ(db.All(AssetKind::AudioClip).size(), 2u);
}

TEST(AssetsTest, ProjectSettingsDeclareTagsLayersAndRawSections) {
  auto content = LoadFixture();
  ASSERT_NE(content, nullptr);
  EXPECT_TRUE(content->IsTagDeclared("Enemy"));
  EXPECT_TRUE(content->IsTagDeclared("Player")) << "built-in tags are always declared";
  EXPECT_FALSE(content->IsTagDeclared("Boss"));
  EXPECT_EQ(content->LayerByName("Vehicles"), 8);
  EXPECT_EQ(content->LayerByName("Ignore Raycast"), 2);
  // An unknown name gives -1, not 0, since 0 is itself a valid layer number. SceneIndex below
  // follows the same convention.
  EXPECT_EQ(content->LayerByName("Sky"), -1);
  const Json* physics = content->ProjectSection("physics");
  ASSERT_NE(physics, nullptr);
  EXPECT_EQ((*physics)["gravity"][1].get<double>(), -9.81);
  // A section that the project does not have is a null pointer and no problem is raised, so
  // callers test the pointer before reading values.
  EXPECT_EQ(content->ProjectSection("navigation"), nullptr);
  EXPECT_EQ(content->sceneNames(),
            (std::vector<std::string>{"First", "Second", "RoundTrip", "Prefabs"}));
  EXPECT_EQ(content->SceneIndex("RoundTrip"), 2);
  EXPECT_EQ(content->SceneIndex("Nowhere"), -1);
}

TEST(AssetsTest, BadContentFilesReportTheirExactProblem) {
  // The expected list is built from the registered kinds, because another test in this process may
  // already have added one and the message would then name it too.
  std::string sections;
  for (const auto& k : AssetDatabase::Kinds())
    sections += (sections.empty() ? "" : ", ") + k.section;
  // Searching backwards from position 0 can match only at the start, so this checks a prefix: the
  // six built-in sections come first, in this order, and later registrations may follow.
  ASSERT_EQ(sections.rfind("audioClips, sprites, materials, meshes, animationClips, fonts", 0), 0u);
  struct Case {
    const char* file;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"assets.json", R"({"textures": {}})",
       "assets.json: 'textures': unknown asset section \"textures\" (expected one of: " + sections +
           ")"},
      {"assets.json", R"({"audioClips": {"Jump": {}}})",
       "assets.json: 'audioClips/Jump' length: expected a value, found none"},
      {"assets.json", R"({"sprites": {"Logo": {"size": "big"}}})",
       "assets.json: 'sprites/Logo' size: expected [x, y], found \"big\""},
      {"assets.json", R"({"fonts": {"Sans": {"file": "a.ttf", "size": 12}}})",
       "assets.json: 'fonts/Sans' size: unknown member (expected one of: file)"},
      {"assets.json", R"({"animationClips": {"Spin": {"length": 1, "wrapMode": "Bounce"}}})",
       "assets.json: 'animationClips/Spin' wrapMode: expected one of Default, Once, Loop, "
       "PingPong, ClampForever, "
       "found \"Bounce\""},
      {"assets.json", R"({"materials": {"Red": {"colors": {"_Color": "red"}}}})",
       "assets.json: 'materials/Red' colors._Color: expected a colour \"#RRGGBB\" or [r, g, b, a], "
       "found \"red\""},
      {"assets.json",
       R"({"meshes": {"Tri": {"boundsCenter": [0, 0, 0], "boundsSize": [1, 1, 1], "vertices": [[0, 0, 0]], "indices": [0, 0, 1]}}})",
       "assets.json: 'meshes/Tri' indices: expected vertex indices below 1, found 1"},
      {"assets.json", "{\"sprites\": {\n  ]",
       "assets.json:2:3: malformed JSON: syntax error while parsing object "
       "key - unexpected ']'; expected string literal"},
      {"project.json", R"({"tags": "Enemy"})",
       "project.json: tags: expected a list of tag names, found \"Enemy\""},
      {"project.json", R"({"layers": {"40": "Sky"}})",
       "project.json: layers.40: bad layer: expected a layer number 0..31, found \"40\""},
      {"scenes.json", R"({"scenes": ["Ghost"]})",
       "scenes.json: scenes[0]: scene \"Ghost\" is listed but scenes/Ghost.json does not exist"},
      {"scenes.json", R"({"scenes": ["A", "A"]})",
       "scenes.json: scenes[1]: duplicate scene \"A\" (already at index 0)"},
      {"scenes.json", R"({"scenes": [], "extra": 1})",
       "scenes.json: extra: unknown member (expected one of: scenes)"},
      // A key given twice would silently keep the last one.
      {"project.json", R"({"layers": {"8": "Cars", "8": "Boats"}})",
       "project.json:1:26: 8: duplicate key \"8\": the object already has one"},
      {"assets.json", R"({"sprites": {"Logo": {"size": [1, 1]}, "Lo\u0067o": {}}})",
       "assets.json:1:40: Logo: duplicate key \"Logo\": the object already has one"},
      {"assets.json", "{\"sprites\": " + std::string(600, '[') + std::string(600, ']') + "}",
       "assets.json:1:524: lists and objects nested more than 512 levels deep"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // An empty scene list and an existing scene A form a valid base, so the one problem reported
    // comes from the case's own text. Without scenes/A.json the duplicate case would also report a
    // missing scene.
    std::map<std::string, std::string> files = {{"scenes.json", R"({"scenes": []})"},
                                                {"scenes/A.json", "{}"}};
    // Assigning through the key replaces the default scenes.json when the case supplies its own,
    // and adds a file otherwise.
    files[c.file] = c.text;
    TempContent dir(files);
    std::vector<Diagnostic> problems;
    auto content = Content::Load(dir.dir(), problems);
    // These problems do not prevent loading: the caller still receives a Content object and has to
    // look at the problems to learn that something was rejected.
    EXPECT_NE(content, nullptr);
    ASSERT_EQ(problems.size(), 1u) << Lines(problems);
    EXPECT_EQ(problems[0].ToString(), c.expected);
  }
}

// Loading accepts these scene entries without a problem, and the refusal comes when ReadSceneText
// opens the file. A is the control that must still be read.
TEST(AssetsTest, ContentFilesMustBeRegularFilesUnderTheSizeCap) {
  TempContent dir({{"scenes.json", R"({"scenes": ["A", "B", "C", "D"]})"},
                   {"scenes/A.json", R"({"objects": []})"},
                   {"scenes/D.json", std::string(5000, ' ') + R"({"objects": []})"}});
  std::filesystem::create_directory(dir.dir() / "scenes/B.json");
  // Reading /dev/zero never reaches an end of file, so the file type has to be checked through the
  // link before any content is read.
  std::filesystem::create_symlink("/dev/zero", dir.dir() / "scenes/C.json");
  // The cap is set through a free function and not per Content, so the earlier value is kept and
  // put back for later tests. With 4096 bytes, scene D is too large because of its 5000 leading
  // spaces, although its JSON is valid.
  const size_t savedCap = MaxInputFileBytes();
  SetMaxInputFileBytes(4096);
  std::vector<Diagnostic> problems;
  auto content = Content::Load(dir.dir(), problems);
  ASSERT_NE(content, nullptr);
  EXPECT_TRUE(problems.empty()) << Lines(problems);
  const std::pair<const char*, const char*> cases[] = {
      {"A", ""},
      {"B", "scenes/B.json: the file is a folder, not a file"},
      {"C", "scenes/C.json: the file is not a regular file (a device, a pipe or a socket)"},
      {"D", "scenes/D.json: the file is larger than the 4 KiB limit for input files"},
  };
  for (const auto& [scene, expected] : cases) {
    std::string text;
    problems.clear();
    bool read = content->ReadSceneText(scene, text, problems);
    // An empty expectation stands for a successful read, so the return value must be true exactly
    // for those cases.
    EXPECT_EQ(read, *expected == '\0') << scene;
    EXPECT_EQ(problems.empty() ? "" : problems[0].ToString(), expected);
  }
  SetMaxInputFileBytes(savedCap);
}

// Without a usable scene list there is nothing to return, so these loads give null plus one
// problem, unlike the faulty entries tested above, which still give a Content.
TEST(AssetsTest, AMissingDirectoryOrSceneListGivesNoContent) {
  std::vector<Diagnostic> problems;
  EXPECT_EQ(Content::Load("/nonexistent/content", problems), nullptr);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].ToString(), "/nonexistent/content: content directory not found");

  TempContent empty({});
  problems.clear();
  EXPECT_EQ(Content::Load(empty.dir(), problems), nullptr);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].ToString(),
            "scenes.json: missing file: expected the scene list scenes.json");

  // A key given twice would silently keep the last list.
  TempContent twice(std::map<std::string, std::string>{
      {"scenes.json", "{\"scenes\": [\"A\"],\n \"scenes\": []}"}});
  problems.clear();
  // A duplicate key in scenes.json is fatal, whereas the duplicates in project.json and
  // assets.json above still produced a Content. The reported position 2:2 is the quote after the
  // single leading space on the second line.
  EXPECT_EQ(Content::Load(twice.dir(), problems), nullptr);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].ToString(),
            "scenes.json:2:2: scenes: duplicate key \"scenes\": the object already has one");
}

// The constant and the virtual kind() return the same value, so the type and the object always
// agree on the kind.
struct TestController final : Asset {
  static constexpr AssetKind kKind = AssetKind::AnimatorController;
  AssetKind kind() const override { return kKind; }
  int states = 0;
};

// The same directory is loaded before and after registration, so the registration alone explains
// the different result.
TEST(AssetsTest, KindsRegisteredLaterAreKnownToTheNextManifest) {
  TempContent dir({{"scenes.json", R"({"scenes": []})"},
                   {"assets.json", R"({"testControllers": {"Door": {"states": 3}}})"}});
  std::vector<Diagnostic> problems;
  Content::Load(dir.dir(), problems);
  ASSERT_EQ(problems.size(), 1u) << "unknown before it is registered";

  // The reader reports through the callback and returns null on bad input. The return type is
  // spelled out because nullptr and a unique_ptr to TestController would not deduce to one type.
  AssetDatabase::RegisterKind(
      "testControllers", AssetKind::AnimatorController,
      [](const std::string&, const Json& e, const auto& problem) -> std::unique_ptr<Asset> {
        // The order matters: indexing a const JSON object with an absent key is not allowed, so
        // contains() must pass before the value is looked at. A number such as 3.5 fails the
        // integer check.
        if (!e.is_object() || !e.contains("states") || !e["states"].is_number_integer()) {
          problem("states", "expected a whole number");
          return nullptr;
        }
        auto a = std::make_unique<TestController>();
        a->states = e["states"].get<int>();
        return a;
      });
  problems.clear();
  auto content = Content::Load(dir.dir(), problems);
  EXPECT_TRUE(problems.empty()) << Lines(problems);
  const auto* door = content->assets().Get<TestController>("Door");
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->states, 3);
  // The reader above never sets the name, so this shows that the loader fills it in from the
  // manifest key.
  EXPECT_EQ(door->name, "Door");
}

// Add takes ownership and returns false for a name already used within the kind. The refused clip
// is not stored, so one audio clip remains at the end, while the sprite of the same name is
// accepted.
TEST(AssetsTest, AssetNamesAreUniquePerKind) {
  AssetDatabase db;
  auto clip = [](const char* name) {
    auto a = std::make_unique<AudioClip>();
    a->name = name;
    return a;
  };
  EXPECT_TRUE(db.Add(clip("Jump")));
  EXPECT_FALSE(db.Add(clip("Jump")));
  auto sprite = std::make_unique<Sprite>();
  sprite->name = "Jump";
  EXPECT_TRUE(db.Add(std::move(sprite)));
  EXPECT_EQ(db.All(AssetKind::AudioClip).size(), 1u);
}

// Records problems without their location, so the path methods do nothing, and refuses every
// object or asset reference. That suffices for codecs of plain values.
class NullReader final : public ValueReader {
 public:
  void Problem(std::string_view expected, const Json& found) override {
    problems.push_back("expected " + std::string(expected) + ", found " + found.dump());
  }
  void PushMember(std::string_view) override {}
  void PushIndex(size_t) override {}
  void Pop() override {}
  bool ResolveReference(const Json&, const TypeInfo*, Object*&) override { return false; }
  bool ResolveAsset(const Json&, AssetKind, const Asset*&) override { return false; }
  std::vector<std::string> problems;
};

TEST(AssetsTest, WrapModesReadAndWriteByName) {
  const std::pair<const char*, WrapMode> cases[] = {{"Default", WrapMode::Default},
                                                    {"Once", WrapMode::Once},
                                                    {"Loop", WrapMode::Loop},
                                                    {"PingPong", WrapMode::PingPong},
                                                    {"ClampForever", WrapMode::ClampForever}};
  NullReader r;
  for (auto [name, mode] : cases) {
    WrapMode read = WrapMode::Default;
    EXPECT_TRUE(Codec<WrapMode>::Read(Json(name), read, r)) << name;
    EXPECT_EQ(read, mode) << name;
    EXPECT_EQ(Codec<WrapMode>::Write(mode), Json(name));
  }
  // Starting from Loop and not the default makes a reset to Default visible if a failed read were
  // to touch the value.
  WrapMode kept = WrapMode::Loop;
  EXPECT_FALSE(Codec<WrapMode>::Read(Json(2), kept, r)) << "numbers are not names";
  EXPECT_EQ(kept, WrapMode::Loop) << "a failed read leaves the value";
  // The reader is shared with the loop above, so a single entry also proves that the five valid
  // names reported nothing.
  EXPECT_EQ(r.problems,
            std::vector<std::string>{
                "expected one of Default, Once, Loop, PingPong, ClampForever, found 2"});
}

TEST(AssetsTest, DiagnosticsNameOnlyThePartsThatAreKnown) {
  struct Case {
    Diagnostic d;
    const char* text;
  };
  // The initialisers run file, object path, component, member, message, line, column. An empty
  // part drops its separator too: with no component, the member follows the object after a space
  // instead of a dot. Line and column 0 mean that the position is unknown and leave it out, and an
  // empty file name prints as <content>.
  const Case cases[] = {
      {{"scenes/A.json", "Canvas/Pause", "Button", "onClick[0].method", "boom", 0, 0},
       "scenes/A.json: 'Canvas/Pause' Button.onClick[0].method: boom"},
      {{"scenes/A.json", "", "", "", "malformed JSON: x", 3, 7},
       "scenes/A.json:3:7: malformed JSON: x"},
      {{"scenes/A.json", "Player", "", "tag", "boom", 0, 0}, "scenes/A.json: 'Player' tag: boom"},
      {{"scenes/A.json", "Player", "Mover", "", "boom", 0, 0},
       "scenes/A.json: 'Player' Mover: boom"},
      {{"project.json", "", "", "tags[1]", "boom", 0, 0}, "project.json: tags[1]: boom"},
      {{"", "", "", "", "boom", 0, 0}, "<content>: boom"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.d.ToString(), c.text);
}

TEST(AssetsTest, ValuesFoundAreDescribedWithoutWalkingIntoThem) {
  // A discarded value reads as "none", the word also used when a required member is absent. The
  // null text marks the long string, whose expectation is built in the loop.
  const std::pair<Json, const char*> cases[] = {
      {Json("fast"), "\"fast\""},
      {Json(3.5), "3.5"},
      {Json(true), "true"},
      {Json(nullptr), "null"},
      {Json::array({1, 2}), "a list of 2 values"},
      {Json::array({1}), "a list of 1 value"},
      {Json::object(), "an object"},
      {Json(Json::value_t::discarded), "none"},
      {Json(std::string(100, 'x')), nullptr},
  };
  for (const auto& [value, text] : cases) {
    // A string of 100 characters is cut to its first 60, with the dots placed inside the closing
    // quote.
    if (text)
      EXPECT_EQ(detail::DescribeFound(value), text);
    else
      EXPECT_EQ(detail::DescribeFound(value), "\"" + std::string(60, 'x') + "...\"");
  }
}

}  // namespace
}  // namespace cm::test
