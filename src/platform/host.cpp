#include "platform/host.h"

#include <cstdlib>
#include <system_error>

#include "platform/animation.h"
#include "platform/app.h"
#include "platform/content.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/rendering.h"
#include "platform/scene_manager.h"
#include "platform/ui.h"

namespace cm {
namespace {

namespace fs = std::filesystem;

struct Registries {
  std::vector<std::function<void()>> typeRegistrars;
  size_t typeRegistrarsRun = 0;
  bool engineKindsRegistered = false;
  std::vector<Host::Installer> installers;
};

Registries& GetRegistries() {
  static Registries registries;
  return registries;
}

// The host whose engine receives log lines; the listener is process-wide.
Host* gLogHost = nullptr;

Json StoreValue(const StoreWrite& w) {
  switch (w.type) {
    case ValueType::Int:
      return w.intValue;
    case ValueType::Float:
      return Codec<float>::Write(w.floatValue);
    case ValueType::String:
      return w.stringValue;
  }
  return nullptr;
}

// A folder of our own for a fresh store: nothing else writes there, so the
// store starts empty and removing the folder removes its companions too.
fs::path MakeTempDir(std::string* error) {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / "citymissions-store-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    *error = "cannot create a temporary folder for the fresh store under " + base.string();
    return {};
  }
  return fs::path(pattern);
}

}  // namespace

void Host::RegisterTypes(std::function<void()> registrar) {
  GetRegistries().typeRegistrars.push_back(std::move(registrar));
}

void Host::RegisterInstaller(Installer installer) {
  GetRegistries().installers.push_back(std::move(installer));
}

void Host::RegisterAllTypes() {
  Registries& r = GetRegistries();
  if (!r.engineKindsRegistered) {
    // The engine's own kinds first: their types come first in dispatch order.
    r.engineKindsRegistered = true;
    Register<Transform>();
    RegisterRenderingTypes();
    RegisterUiTypes();
    RegisterAnimationTypes();
  }
  // A registrar may register another one: index, not iterators.
  while (r.typeRegistrarsRun < r.typeRegistrars.size()) {
    auto registrar = r.typeRegistrars[r.typeRegistrarsRun++];
    registrar();
  }
}

Host::Host(HostOptions options) : options_(std::move(options)) {
  RegisterAllTypes();
  if (options_.fps <= 0 || options_.fps > 10000) {
    errors_.push_back("frames per second must be between 1 and 10000 (was " +
                      std::to_string(options_.fps) + ")");
    return;
  }
  if (!openStore()) return;

  engine_ = std::make_unique<Engine>(EngineConfig{options_.seed});
  engine_->SetStore(store_.get());
  forwardEvents();

  content_ = Content::Load(options_.contentDir, contentProblems_);
  if (!content_) {
    errors_.push_back("cannot read the content directory '" + options_.contentDir.string() + "'");
  }
  for (const Diagnostic& d : contentProblems_) errors_.push_back(d.ToString());
  if (!ok()) return;

  sceneManager_ = engine_->AddModule(std::make_unique<SceneManager>(*engine_, *content_));
  // Installers may register further installers: index, not iterators.
  for (size_t i = 0; i < GetRegistries().installers.size(); ++i) {
    Installer installer = GetRegistries().installers[i];
    installer(*this);
  }
  if (!engine_->GetModule<InputSystem>())
    engine_->AddModule(std::make_unique<InputSystem>(*engine_));
  if (!engine_->GetModule<AppModule>()) engine_->AddModule(std::make_unique<AppModule>(*engine_));
}

Host::~Host() {
  // Nothing may publish into an engine that is going away: the listeners go
  // first. The store outlives the engine because components may still
  // write it while their scenes are torn down.
  if (store_) {
    store_->SetWriteListener({});
    store_->SetSaveListener({});
  }
  if (gLogHost == this) {
    log::SetListener({});
    gLogHost = nullptr;
  }
  engine_.reset();
  content_.reset();
  store_.reset();
  if (!tempDir_.empty()) {
    std::error_code ec;
    fs::remove_all(tempDir_, ec);
  }
}

bool Host::openStore() {
  std::string error;
  if (options_.freshStore) {
    tempDir_ = MakeTempDir(&error);
    if (!tempDir_.empty()) store_ = SavedStore::Open(tempDir_ / "progress.db", &error);
  } else if (options_.storePath) {
    store_ = SavedStore::Open(*options_.storePath, &error);
  } else {
    store_ = SavedStore::OpenDefault(&error);
  }
  if (!store_) {
    errors_.push_back("cannot open the saved store: " +
                      (error.empty() ? std::string("unknown error") : error));
    return false;
  }
  return true;
}

void Host::forwardEvents() {
  Engine* engine = engine_.get();
  store_->SetWriteListener([engine](const StoreWrite& w) {
    Json data{{"key", w.key}, {"type", ValueTypeName(w.type)}, {"value", StoreValue(w)}};
    if (!w.ok) {  // a write that did not reach the file says so
      data["ok"] = false;
      data["error"] = w.error;
    }
    engine->events().Publish("store.write", std::move(data));
  });
  store_->SetSaveListener([engine](bool ok) {
    engine->events().Publish("store.save", {{"ok", ok}});
  });
  gLogHost = this;
  log::SetListener([engine](log::Level level, std::string_view text) {
    engine->events().Publish("log",
                             {{"level", log::LevelName(level)}, {"text", std::string(text)}});
  });
}

void Host::Step() {
  if (engine_) engine_->Step(frameSeconds());
}

}  // namespace cm
