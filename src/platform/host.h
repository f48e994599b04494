#pragma once
// The one engine surface every host drives: the headless runner, the tests
// and the desktop viewer construct a Host, step it, feed it and read it; none
// of them assembles an engine by hand.
//
// Construction, in this order:
//   1. component types and asset kinds are registered (RegisterAllTypes)
//   2. the saved store opens: the file given, a fresh one in a temporary
//      folder (removed with the host), or the default one
//   3. the engine is created with the seed and given the store; store writes
//      become "store.write" {"key", "type", "value"} events, a Save()
//      becomes "store.save" {"ok"}, and log lines become "log" {"level", "text"} events
//   4. the content directory is read
//   5. the scene manager is added, then every registered installer runs, in
//      registration order, then the input and application modules are added
//      when no installer added them
// A step that fails stops the construction: ok() is false and errors() says
// why (content problems one per line). A host that is not ok() must not be
// stepped; engine() is usable once step 3 is done, content() once step 4 is.
//
// Engine kinds outside the core (physics, navigation, audio...) join every
// host through the two static registries below instead of an edit here.
// A registration made from a static initialiser only runs when its object
// file is linked: put it in a file the program already needs (the kind's
// module or components), not in a file of its own in a static library.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/assets.h"
#include "platform/engine.h"
#include "platform/store.h"

namespace cm {

class Content;
class SceneManager;

struct HostOptions {
  std::filesystem::path contentDir;                // holds scenes.json
  std::optional<std::filesystem::path> storePath;  // absent: SavedStore::DefaultPath()
  bool freshStore = false;  // a new empty store in a temporary file, removed at exit
  uint32_t seed = 0;        // the run's one random generator
  int fps = 60;             // frames per second: Step() advances 1/fps seconds
};

class Host {
 public:
  using Installer = std::function<void(Host&)>;

  // Adds component types and asset kinds to the registries; run once, before
  // any content is read (also by `citymissions fields`, which needs no host).
  static void RegisterTypes(std::function<void()> registrar);
  // Adds modules to every host constructed later; called with the engine,
  // store, content and scene manager ready.
  static void RegisterInstaller(Installer installer);
  static void AddModuleInstaller(Installer installer) { RegisterInstaller(std::move(installer)); }
  // Runs every type registrar that has not run yet (the engine's own kinds
  // first). Hosts call it; so may tools that only read the type registry.
  static void RegisterAllTypes();

  explicit Host(HostOptions options);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  bool ok() const { return errors_.empty(); }
  const std::vector<std::string>& errors() const { return errors_; }
  // The problems Content::Load reported (also in errors(), as text).
  const std::vector<Diagnostic>& contentProblems() const { return contentProblems_; }

  Engine& engine() { return *engine_; }
  Content& content() { return *content_; }
  SceneManager& sceneManager() { return *sceneManager_; }
  SavedStore& store() { return *store_; }
  bool hasEngine() const { return engine_ != nullptr; }
  bool hasContent() const { return content_ != nullptr; }
  const HostOptions& options() const { return options_; }

  // One frame of 1/fps seconds.
  void Step();
  double frameSeconds() const { return 1.0 / double(options_.fps); }

 private:
  bool openStore();
  void forwardEvents();

  HostOptions options_;
  std::vector<std::string> errors_;
  std::vector<Diagnostic> contentProblems_;
  std::filesystem::path tempDir_;  // the fresh store's folder, removed at exit
  std::unique_ptr<SavedStore> store_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<Content> content_;
  SceneManager* sceneManager_ = nullptr;  // owned by the engine
};

}  // namespace cm
