#pragma once
// Switching scenes during a run.
//
// Game code asks for a scene by name or build index; the switch happens at
// the end of the frame (the current frame finishes on the old scene):
//   1. every loaded scene is unloaded (OnDisable, then OnDestroy) except the
//      objects marked DontDestroyOnLoad,
//   2. the new scene is created, made active and built (scene_loader.h);
//      Awake/OnEnable of all its objects run together,
//   3. "scene.loaded" {"name", "buildIndex"} is published,
//   4. Start runs on the next frame, before the first Update.
// A scene with problems is not started: "scene.error" {"name", "problems"}
// is published, each problem is logged as an error, and (for game-code
// loads) the old scene is already gone.
//
// Background loads take a few frames of the simulated clock, in proportion
// to the scene's object count (at least 3), with progress 0..0.9; a load
// held with allowSceneActivation = false waits at 0.9, and later loads wait
// behind it.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets.h"
#include "platform/engine.h"

namespace cm {

class Content;

class AsyncOperation {
 public:
  float progress() const { return progress_; }  // 0..0.9 while loading; 0.9 while held; 1 when done
  bool isDone() const { return done_; }
  bool allowSceneActivation = true;
  // Runs once when the operation is done (at once if it already is).
  void OnCompleted(std::function<void(AsyncOperation&)> callback);

  const std::string& sceneName() const { return scene_; }
  // Known once done: whether the scene was built without problems.
  bool succeeded() const { return succeeded_; }
  // Frames the load takes before activation (the simulated loading time).
  int loadFrames() const { return framesNeeded_; }

 private:
  friend class SceneManager;
  void complete(bool succeeded);

  std::string scene_;
  int buildIndex_ = -1;
  bool background_ = true;  // false: a plain LoadScene, done at the next end of frame
  bool started_ = false;
  int framesNeeded_ = 0;
  int framesDone_ = 0;
  float progress_ = 0;
  bool done_ = false;
  bool succeeded_ = false;
  Json doc_;  // parsed when loading starts
  bool parsed_ = false;
  std::vector<Diagnostic> parseProblems_;
  std::vector<std::function<void(AsyncOperation&)>> callbacks_;
};

class SceneManager : public EngineModule {
 public:
  // Objects per frame of simulated loading time.
  static constexpr int kObjectsPerLoadFrame = 200;
  static constexpr int kMinLoadFrames = 3;

  SceneManager(Engine& engine, Content& content);
  // The scene manager of the current engine (null when none was added).
  static SceneManager* Current();

  // Immediate load for hosts (runner start), between frames: replaces the
  // loaded scenes now. The scene is built before anything is unloaded, so a
  // bad scene leaves the current ones running. Any scene file of the content
  // can be loaded this way, listed or not.
  bool LoadSceneNow(std::string_view name, std::vector<Diagnostic>* problems = nullptr);

  // Game-code loads (single mode): the new scene is live from the next frame.
  // A name or index not in the scene list is logged as an error and ignored.
  void LoadScene(std::string_view name);
  void LoadScene(int buildIndex);
  // Background loads; the operation is owned by the manager and stays valid
  // for its lifetime. Null (after logging) for an unknown scene.
  AsyncOperation* LoadSceneAsync(std::string_view name);
  AsyncOperation* LoadSceneAsync(int buildIndex);

  std::string activeSceneName() const;
  int activeSceneBuildIndex() const;
  const std::vector<Diagnostic>& lastProblems() const {
    return lastProblems_;
  }  // of the last failed load
  Content& content() { return content_; }

  void EndOfFrame() override;

 private:
  AsyncOperation* enqueue(const std::string& name, bool background);
  void startLoading(AsyncOperation& op);
  void activate(AsyncOperation& op);
  void unloadLoadedScenes(int except);
  void reportFailure(const std::string& name, const std::vector<Diagnostic>& problems);
  void publishLoaded(int handle);

  Engine& engine_;
  Content& content_;
  std::vector<std::unique_ptr<AsyncOperation>> operations_;  // every operation ever made
  std::deque<AsyncOperation*> queue_;                        // waiting, in request order
  std::vector<Diagnostic> lastProblems_;
};

}  // namespace cm
