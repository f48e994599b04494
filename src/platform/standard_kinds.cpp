#include "platform/standard_kinds.h"

#include <string>

#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/content.h"
#include "platform/host.h"
#include "platform/log.h"
#include "platform/navigation.h"
#include "platform/physics.h"

namespace cm {

namespace {

// Applies a module's project.json section; problems are content problems of
// the run, logged as errors naming the section.
template <typename Module>
void ApplySection(Host& host, Module& module, const char* section) {
  const Json* settings = host.content().ProjectSection(section);
  if (!settings) return;
  std::vector<std::string> problems;
  module.ApplySettings(*settings, problems);
  for (const std::string& p : problems) log::Errorf("project.json: {}", p);
}

}  // namespace

void RegisterStandardKinds() {
  static bool done = false;
  if (done) return;
  done = true;
  Host::RegisterTypes([] {
    RegisterPhysicsTypes();
    RegisterNavigationTypes();
    RegisterAnimationTypes();
    RegisterAudioTypes();
  });
  Host::RegisterInstaller([](Host& host) {
    Engine& engine = host.engine();
    if (!engine.GetModule<PhysicsWorld>()) {
      auto* physics = engine.AddModule(std::make_unique<PhysicsWorld>(engine));
      ApplySection(host, *physics, "physics");
    }
    if (!engine.GetModule<NavigationSystem>()) {
      auto* navigation = engine.AddModule(std::make_unique<NavigationSystem>(engine));
      ApplySection(host, *navigation, "navigation");
      // A scene's baked tiles, when the content brings them, are read as the
      // scene loads; its first navigation step then finds them cached.
      std::filesystem::path tilesDir = host.content().dir() / "navmesh";
      engine.events().Subscribe([tilesDir](const EngineEvent& e) {
        if (e.kind != "scene.loaded" || !e.data.contains("name")) return;
        NavigationSystem::LoadTileCacheOnce(tilesDir /
                                            (e.data["name"].get<std::string>() + ".navtiles"));
      });
    }
    if (!engine.GetModule<AnimationSystem>())
      engine.AddModule(std::make_unique<AnimationSystem>(engine, &host.content().assets()));
    if (!engine.GetModule<AudioSystem>()) engine.AddModule(std::make_unique<AudioSystem>(engine));
  });
}

}  // namespace cm
