/*
 * Queues scene loads and replaces the running scenes at the end of a frame. A request is checked
 * against the content's scene list, then its text is read and parsed at once into an
 * AsyncOperation that joins a first-in, first-out queue. EndOfFrame advances the front operation,
 * and activation unloads the old scenes, builds the new one, publishes the outcome and then runs
 * the completion callbacks. LoadSceneNow bypasses that queue for hosts working between frames and
 * builds before it unloads.
 */
#include "platform/scene_manager.h"

#include <algorithm>

#include "platform/content.h"
#include "platform/log.h"
#include "platform/scene_loader.h"

namespace cm {

// An empty callback is dropped. On an operation that is already done the callback runs inside this
// call, so late registration still gets its notification.
void AsyncOperation::OnCompleted(std::function<void(AsyncOperation&)> callback) {
  if (!callback) return;
  if (done_) {
    callback(*this);
    return;
  }
  callbacks_.push_back(std::move(callback));
}

void AsyncOperation::complete(bool succeeded) {
  done_ = true;
  succeeded_ = succeeded;
  progress_ = 1;
  // The list is moved out and done_ is already set, so a callback that registers another one has
  // it run immediately instead of growing the list being walked.
  auto callbacks = std::move(callbacks_);
  callbacks_.clear();
  for (auto& cb : callbacks) {
    // Catching per callback lets the remaining ones run after one throws a std::exception.
    try {
      cb(*this);
    } catch (const std::exception& e) {
      log::Errorf("{} (in a scene load completion callback)", e.what());
    }
  }
}

// ---------------------------------------------------------------------------

SceneManager::SceneManager(Engine& engine, Content& content) : engine_(engine), content_(content) {}

SceneManager* SceneManager::Current() {
  Engine* e = Engine::Current();
  return e ? e->GetModule<SceneManager>() : nullptr;
}

std::string SceneManager::activeSceneName() const {
  const SceneInfo* s = engine_.scene(engine_.activeScene());
  return s && s->handle >= 0 ? s->name : std::string();
}

int SceneManager::activeSceneBuildIndex() const {
  const SceneInfo* s = engine_.scene(engine_.activeScene());
  return s && s->handle >= 0 ? s->buildIndex : -1;
}

void SceneManager::LoadScene(std::string_view name) {
  if (content_.SceneIndex(name) < 0) {
    log::Errorf(
        "Scene '{}' couldn't be loaded because it has not been added to the build settings or the "
        "AssetBundle has not been loaded.",
        name);
    return;
  }
  enqueue(std::string(name), false);
}

void SceneManager::LoadScene(int buildIndex) {
  // The negative test comes before the cast to size_t. With 3 scenes, indexes 0 to 2 pass, while
  // -1 and 3 are logged and queue nothing.
  if (buildIndex < 0 || size_t(buildIndex) >= content_.sceneNames().size()) {
    log::Errorf(
        "Scene with build index: {} couldn't be loaded because it has not been added to the build "
        "settings.",
        buildIndex);
    return;
  }
  enqueue(content_.sceneNames()[size_t(buildIndex)], false);
}

AsyncOperation* SceneManager::LoadSceneAsync(std::string_view name) {
  if (content_.SceneIndex(name) < 0) {
    log::Errorf(
        "Scene '{}' couldn't be loaded because it has not been added to the build settings or the "
        "AssetBundle has not been loaded.",
        name);
    // Callers must expect null here: no operation exists, so no completion callback will report
    // this failure.
    return nullptr;
  }
  return enqueue(std::string(name), true);
}

AsyncOperation* SceneManager::LoadSceneAsync(int buildIndex) {
  if (buildIndex < 0 || size_t(buildIndex) >= content_.sceneNames().size()) {
    log::Errorf(
        "Scene with build index: {} couldn't be loaded because it has not been added to the build "
        "settings.",
        buildIndex);
    return nullptr;
  }
  return enqueue(content_.sceneNames()[size_t(buildIndex)], true);
}

AsyncOperation* SceneManager::enqueue(const std::string& name, bool background) {
  auto op = std::make_unique<AsyncOperation>();
  op->scene_ = name;
  op->buildIndex_ = content_.SceneIndex(name);
  op->background_ = background;
  startLoading(*op);
  AsyncOperation* raw = op.get();
  // operations_ owns the operation, while queue_ and the caller hold the raw pointer. Moving the
  // unique_ptr does not move the object, so that pointer stays valid.
  operations_.push_back(std::move(op));
  queue_.push_back(raw);
  return raw;
}

void SceneManager::startLoading(AsyncOperation& op) {
  op.started_ = true;
  // The file is read and parsed up front; building waits for activation so
  // the old scene runs untouched meanwhile.
  std::string text;
  // Parsing is skipped when reading fails. Either failure is only stored here; the operation still
  // takes its turn in the queue and activate reports the problems.
  op.parsed_ = content_.ReadSceneText(op.scene_, text, op.parseProblems_) &&
               ParseJson(text, content_.SceneFile(op.scene_), op.doc_, op.parseProblems_);
  if (!op.background_) {
    op.framesNeeded_ = 0;
    return;
  }
  // Simulated loading time: whole frames, so a run is the same at any speed.
  size_t objects = op.parsed_ ? CountSceneObjects(op.doc_) : 0;
  // Division rounded up: at 50 objects per frame, 101 objects would give (101 + 49) / 50 = 3
  // frames. An empty or unparsed scene gives 0, which the minimum below then raises.
  int frames = int((objects + kObjectsPerLoadFrame - 1) / kObjectsPerLoadFrame);
  op.framesNeeded_ = std::max(kMinLoadFrames, frames);
}

// Handles at most one operation per call, and only the front one counts frames. With 3 frames
// needed, progress goes 0.3, 0.6, 0.9, and the third call also activates unless activation is
// held. A held operation is tested again on each call.
void SceneManager::EndOfFrame() {
  if (queue_.empty()) return;
  AsyncOperation& op = *queue_.front();
  if (op.framesDone_ < op.framesNeeded_) {
    ++op.framesDone_;
    op.progress_ = 0.9f * float(op.framesDone_) / float(op.framesNeeded_);
  }
  if (op.framesDone_ < op.framesNeeded_) return;
  if (op.background_) op.progress_ = 0.9f;
  // A held load keeps every later load waiting behind it.
  if (op.background_ && !op.allowSceneActivation) return;
  // Popped before activation, so completion callbacks may queue further loads, which wait for a
  // later call. The reference stays valid because operations_ owns the object.
  queue_.pop_front();
  activate(op);
}

void SceneManager::unloadLoadedScenes(int except) {
  // Handles are copied first, so unloading does not disturb the list being iterated.
  std::vector<int> handles;
  for (const SceneInfo* s : engine_.loadedScenes())
    if (s->handle != except) handles.push_back(s->handle);
  for (int h : handles) engine_.UnloadScene(h);
}

void SceneManager::publishLoaded(int handle) {
  const SceneInfo* s = engine_.scene(handle);
  engine_.events().Publish("scene.loaded", {{"name", s->name}, {"buildIndex", s->buildIndex}});
}

void SceneManager::reportFailure(const std::string& name, const std::vector<Diagnostic>& problems) {
  // Replaces the problems of the previous failure rather than adding to them.
  lastProblems_ = problems;
  Json texts = Json::array();
  for (const Diagnostic& d : problems) {
    std::string line = d.ToString();
    log::Error(line);
    texts.push_back(std::move(line));
  }
  engine_.events().Publish("scene.error", {{"name", name}, {"problems", std::move(texts)}});
}

void SceneManager::activate(AsyncOperation& op) {
  // Single mode: the old scenes go first, then the new one is built.
  unloadLoadedScenes(-1);
  int handle = engine_.CreateScene(op.scene_, op.buildIndex_);
  engine_.SetActiveScene(handle);
  std::vector<Diagnostic> problems = op.parseProblems_;
  bool ok = op.parsed_ && BuildSceneDocument(engine_, content_, op.doc_,
                                             content_.SceneFile(op.scene_), handle, problems);
  // Frees the parsed document, since the operation object itself outlives activation.
  op.doc_ = Json();
  if (ok) {
    engine_.MarkSceneLoaded();
    publishLoaded(handle);
  } else {
    // The old scenes are already gone at this point, so a failed queued load ends with neither
    // them nor the new scene, unlike LoadSceneNow.
    engine_.UnloadScene(handle);
    reportFailure(op.scene_, problems);
  }
  // Comes last so that callbacks run after the scene is built and its event published, or after
  // the failure is reported.
  op.complete(ok);
}

// Failures are appended to the caller's list, if given, as well as logged and published. Queued
// operations are left as they are.
bool SceneManager::LoadSceneNow(std::string_view name, std::vector<Diagnostic>* problems) {
  std::vector<Diagnostic> local;
  auto fail = [&] {
    reportFailure(std::string(name), local);
    if (problems) problems->insert(problems->end(), local.begin(), local.end());
    return false;
  };
  if (engine_.inFrame()) {
    Diagnostic d;
    d.file = content_.SceneFile(name);
    d.message = "LoadSceneNow is for hosts between frames; game code uses LoadScene";
    local.push_back(std::move(d));
    return fail();
  }
  std::string text;
  Json doc;
  std::string file = content_.SceneFile(name);
  if (!content_.ReadSceneText(name, text, local) || !ParseJson(text, file, doc, local))
    return fail();

  // Build first (nothing wakes inside the batch), so a bad scene leaves the
  // running ones alone; then unload the old scenes and wake the new one.
  engine_.BeginBatch();
  int handle = engine_.CreateScene(std::string(name), content_.SceneIndex(name));
  if (!BuildSceneDocument(engine_, content_, doc, file, handle, local)) {
    // Unloading before EndBatch removes the scene while the batch still holds back waking. The
    // batch must be closed on this path too.
    engine_.UnloadScene(handle);
    engine_.EndBatch();
    return fail();
  }
  unloadLoadedScenes(handle);
  // Set before EndBatch, so Awake and OnEnable of the new objects already see their own scene as
  // the active one.
  engine_.SetActiveScene(handle);
  engine_.EndBatch();
  engine_.MarkSceneLoaded();
  publishLoaded(handle);
  return true;
}

}  // namespace cm
