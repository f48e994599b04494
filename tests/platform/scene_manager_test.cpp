// Scene switching: lifecycle order around a load, replacement at the end of
// the frame, objects that survive loads, background loads and their
// progress, and loads of bad scenes.
#include <filesystem>

#include "engine_test_support.h"
#include "platform/content.h"
#include "platform/scene_manager.h"

namespace cm::test {
namespace {

// Writes "Name.Callback" for every lifecycle call it gets.
class SceneRecorder : public Component {
  CM_COMPONENT(SceneRecorder, Component)
 public:
  // Set by a test: the next Update of "Hero" asks for this scene.
  static inline std::string loadOnUpdate;

  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  // The request is made in the middle of Update and the string is then cleared, so one assignment
  // to loadOnUpdate causes one load request. Objects with other names leave the string alone.
  void Update() override {
    Note("Update");
    if (!loadOnUpdate.empty() && name() == "Hero") {
      SceneManager::Current()->LoadScene(loadOnUpdate);
      loadOnUpdate.clear();
    }
  }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

 private:
  // Callbacks go into the same list the fixture's event subscriber writes to, which is what lets a
  // test check their order relative to scene.loaded and scene.error.
  void Note(const char* what) { Calls().push_back(name() + "." + what); }
};

// Survives scene loads, like a game's singleton holder.
class SceneKeeper : public Component {
  CM_COMPONENT(SceneKeeper, Component)
 public:
  void Awake() override { Engine::Current()->DontDestroyOnLoad(gameObject()); }
};

// The comma expression registers both component types during static initialisation and then yields
// true. The fixture's constructor names the constant so that it counts as used.
const bool kRegistered = (Register<SceneRecorder>(), Register<SceneKeeper>(), true);

class SceneManagerTest : public EngineTest {
 protected:
  SceneManagerTest() {
    (void)kRegistered;
    // The string is static and would carry over from an earlier test that set it but ran no Update
    // on Hero afterwards.
    SceneRecorder::loadOnUpdate.clear();
    std::vector<Diagnostic> problems;
    content =
        Content::Load(std::filesystem::path(CM_SOURCE_DIR) / "tests/fixtures/content", problems);
    EXPECT_TRUE(content && problems.empty());
    manager = engine.AddModule(std::make_unique<SceneManager>(engine, *content));
    engine.events().Subscribe([this](const EngineEvent& e) {
      // Other engine events would disturb the exact call lists, so just these two kinds are
      // recorded, as a short text in Calls() and in full in events.
      if (e.kind != "scene.loaded" && e.kind != "scene.error") return;
      Calls().push_back(e.kind + " " + e.data["name"].get<std::string>());
      events.push_back(e);
    });
  }
  // Calls since the last Take, then forgets them.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(Calls());
    return out;
  }
  // The text is valid JSON but names the component type Ghost, which is not registered, so the
  // load fails on the component rather than on the syntax.
  void AddBadScene() {
    content->AddSceneText("Bad",
                          R"({"objects": [{"name": "Oops", "components": [{"type": "Ghost"}]}]})");
  }

  std::unique_ptr<Content> content;
  SceneManager* manager = nullptr;
  std::vector<EngineEvent> events;
};

using Strings = std::vector<std::string>;

TEST_F(SceneManagerTest, AwakeAndOnEnableThenSceneLoadedThenStart) {
  ASSERT_TRUE(manager->LoadSceneNow("First"));
  // Awake and OnEnable run inside LoadSceneNow, before any frame; Start waits for the first frame
  // and comes just ahead of the first Update.
  EXPECT_EQ(Take(), (Strings{"Hero.Awake", "Hero.OnEnable", "scene.loaded First"}))
      << "the inactive Sleeper gets nothing";
  Frames(1);
  EXPECT_EQ(Take(), (Strings{"Hero.Start", "Hero.Update", "Hero.LateUpdate"}));
  EXPECT_EQ(manager->activeSceneName(), "First");
  EXPECT_EQ(manager->activeSceneBuildIndex(), 0);
  EXPECT_EQ(events.back().data, (Json{{"name", "First"}, {"buildIndex", 0}}));
  EXPECT_EQ(SceneManager::Current(), manager);
}

TEST_F(SceneManagerTest, GameCodeLoadFinishesTheFrameThenReplacesTheScene) {
  ASSERT_TRUE(manager->LoadSceneNow("First"));
  Frames(1);
  Take();
  SceneRecorder::loadOnUpdate = "Second";
  Frames(1);
  // LateUpdate still runs after the request made in Update. The old scene is then torn down
  // completely before Villain wakes, and Villain's Start falls in the following frame.
  EXPECT_EQ(Take(), (Strings{"Hero.Update", "Hero.LateUpdate", "Hero.OnDisable", "Hero.OnDestroy",
                             "Villain.Awake", "Villain.OnEnable", "scene.loaded Second"}));
  Frames(1);
  EXPECT_EQ(Take(), (Strings{"Villain.Start", "Villain.Update", "Villain.LateUpdate"}));
  EXPECT_EQ(manager->activeSceneName(), "Second");
  EXPECT_EQ(manager->activeSceneBuildIndex(), 1);
  EXPECT_EQ(engine.Find("Hero"), nullptr);
}

TEST_F(SceneManagerTest, SurvivorsOutliveLoadsAndAReloadMakesASecondCopy) {
  ASSERT_TRUE(manager->LoadSceneNow("First"));
  GameObject* keeper = engine.Find("Keeper");
  ASSERT_NE(keeper, nullptr);
  EXPECT_EQ(keeper->sceneHandle(), engine.dontDestroyScene());
  manager->LoadScene(1);
  Frames(1);
  EXPECT_EQ(engine.Find("Keeper"), keeper);
  EXPECT_EQ(engine.FindObjectsOfType<SceneKeeper>().size(), 1u);
  manager->LoadScene("First");
  Frames(1);
  // The first keeper survived and First brings its own again: 1 + 1 = 2.
  EXPECT_EQ(engine.FindObjectsOfType<SceneKeeper>().size(), 2u);
  ASSERT_EQ(engine.loadedScenes().size(), 1u)
      << "the DontDestroyOnLoad scene is not a loaded scene";
  EXPECT_EQ(engine.loadedScenes()[0]->name, "First");
}

TEST_F(SceneManagerTest, UnknownScenesAreLoggedAndIgnored) {
  ASSERT_TRUE(manager->LoadSceneNow("First"));
  Take();
  manager->LoadScene("Nowhere");
  manager->LoadScene(9);
  EXPECT_EQ(manager->LoadSceneAsync("Nowhere"), nullptr);
  EXPECT_EQ(manager->LoadSceneAsync(-1), nullptr);
  Frames(2);
  EXPECT_TRUE(Logged(
      "Scene 'Nowhere' couldn't be loaded because it has not been added to the build settings or "
      "the AssetBundle has not been loaded."));
  EXPECT_TRUE(Logged(
      "Scene with build index: 9 couldn't be loaded because it has not been added to the build "
      "settings."));
  EXPECT_EQ(manager->activeSceneName(), "First");
  // Hero keeps running during those frames, so its callbacks are expected here; an entry
  // containing "scene." would mean a load or a scene error.
  for (const std::string& c : Take()) EXPECT_EQ(c.find("scene."), std::string::npos) << c;
}

TEST_F(SceneManagerTest, BackgroundLoadHoldsAtNinetyPercentUntilActivationIsAllowed) {
  ASSERT_TRUE(manager->LoadSceneNow("First"));
  AsyncOperation* op = manager->LoadSceneAsync("Second");
  ASSERT_NE(op, nullptr);
  // Has to be cleared before the first frame runs, or the load could activate by itself as soon as
  // it is ready.
  op->allowSceneActivation = false;
  int completions = 0;
  op->OnCompleted([&](AsyncOperation& done) {
    ++completions;
    EXPECT_EQ(&done, op);
    EXPECT_EQ(manager->activeSceneName(), "Second") << "completion comes with the activation";
  });
  EXPECT_EQ(op->loadFrames(), SceneManager::kMinLoadFrames);
  EXPECT_EQ(op->progress(), 0.f);
  std::vector<float> progress;
  for (int i = 0; i < 6; ++i) {
    Frames(1);
    progress.push_back(op->progress());
    EXPECT_FALSE(op->isDone());
  }
  // Loading covers the range up to 0.9 in three equal steps of 0.3; the remaining 0.1 stands for
  // activation, so frames 4 to 6 stay at 0.9.
  const float expected[] = {0.3f, 0.6f, 0.9f, 0.9f, 0.9f, 0.9f};
  for (size_t i = 0; i < progress.size(); ++i)
    EXPECT_NEAR(progress[i], expected[i], 1e-6) << "frame " << i + 1;
  EXPECT_EQ(manager->activeSceneName(), "First") << "the old scene runs while the new one loads";
  EXPECT_NE(engine.Find("Hero"), nullptr);

  op->allowSceneActivation = true;
  Frames(1);
  EXPECT_TRUE(op->isDone());
  EXPECT_TRUE(op->succeeded());
  EXPECT_EQ(op->progress(), 1.f);
  EXPECT_EQ(manager->activeSceneName(), "Second");
  Frames(3);
  EXPECT_EQ(completions, 1);
  op->OnCompleted([&](AsyncOperation&) { ++completions; });  // already done: runs at once
  EXPECT_EQ(completions, 2);
}

TEST_F(SceneManagerTest, BackgroundLoadTimeGrowsWithTheObjectCount) {
  struct Case {
    int objects;
    int frames;
  };
  // The cases fit one frame per 200 objects, rounded up, with a floor of three: 600 / 200 = 3, 601
  // gives 4, 1000 gives 5, and 1 is raised to 3.
  for (const Case& c : {Case{1, 3}, Case{600, 3}, Case{601, 4}, Case{1000, 5}}) {
    SCOPED_TRACE(c.objects);
    std::string text = R"({"objects": [)";
    for (int i = 0; i < c.objects; ++i) text += std::string(i ? "," : "") + R"({"name": "o"})";
    content->AddSceneText("Big", text + "]}");
    AsyncOperation* op = manager->LoadSceneAsync("Big");
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->loadFrames(), c.frames);
    // A load that does not finish stops at 100 frames and fails the comparison instead of hanging
    // the test.
    int frames = 0;
    while (!op->isDone() && frames < 100) Frames(1), ++frames;
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(engine.loadedScenes()[0]->roots.size(), size_t(c.objects));
  }
}

TEST_F(SceneManagerTest, LoadsRequestedWhileOneIsHeldWaitBehindIt) {
  ASSERT_TRUE(manager->LoadSceneNow("First"));
  Take();
  AsyncOperation* held = manager->LoadSceneAsync("Second");
  held->allowSceneActivation = false;
  manager->LoadScene("RoundTrip");
  // Five frames exceed the three that Second needs, so it is the held operation that keeps
  // RoundTrip waiting.
  Frames(5);
  EXPECT_EQ(manager->activeSceneName(), "First");
  held->allowSceneActivation = true;
  Frames(2);
  Strings loads;
  for (const std::string& c : Take())
    if (c.rfind("scene.", 0) == 0) loads.push_back(c);
  EXPECT_EQ(loads, (Strings{"scene.loaded Second", "scene.loaded RoundTrip"}));
}

TEST_F(SceneManagerTest, HostLoadOfABadSceneLeavesTheRunningSceneAlone) {
  AddBadScene();
  ASSERT_TRUE(manager->LoadSceneNow("First"));
  Take();
  std::vector<Diagnostic> problems;
  // Besides the return value, the failure is reported four ways, and the checks below cover them:
  // the out parameter, the scene.error event, the log and lastProblems().
  EXPECT_FALSE(manager->LoadSceneNow("Bad", &problems));
  ASSERT_EQ(problems.size(), 1u);
  const std::string text = "scenes/Bad.json: 'Oops' Ghost: unknown component type";
  EXPECT_EQ(problems[0].ToString(), text);
  EXPECT_EQ(Take(), Strings{"scene.error Bad"}) << "no OnDisable: the old scene keeps running";
  EXPECT_EQ(events.back().data, (Json{{"name", "Bad"}, {"problems", {text}}}));
  EXPECT_TRUE(Logged(text));
  EXPECT_EQ(manager->lastProblems().size(), 1u);
  EXPECT_EQ(manager->activeSceneName(), "First");
  // No frame had run since First was loaded, so Hero's Start is still due and arrives now as if
  // the bad load had not happened.
  Frames(1);
  EXPECT_EQ(Take(), (Strings{"Hero.Start", "Hero.Update", "Hero.LateUpdate"}));
}

TEST_F(SceneManagerTest, GameCodeLoadOfABadSceneEndsWithNoSceneButTheSurvivors) {
  AddBadScene();
  ASSERT_TRUE(manager->LoadSceneNow("First"));
  Frames(1);
  Take();
  // Unlike LoadSceneNow, this route removes the old scene and then reports the failure, so
  // scene.error is the last call recorded and Hero.OnDestroy lies before it.
  AsyncOperation* op = manager->LoadSceneAsync("Bad");
  while (!op->isDone()) Frames(1);
  EXPECT_FALSE(op->succeeded());
  Strings calls = Take();
  EXPECT_EQ(calls.back(), "scene.error Bad");
  EXPECT_NE(std::find(calls.begin(), calls.end(), "Hero.OnDestroy"), calls.end())
      << "the old scene is gone";
  EXPECT_TRUE(engine.loadedScenes().empty());
  EXPECT_EQ(manager->activeSceneName(), "");
  EXPECT_NE(engine.Find("Keeper"), nullptr);
  EXPECT_TRUE(Logged("scenes/Bad.json: 'Oops' Ghost: unknown component type"));
}

}  // namespace
}  // namespace cm::test
