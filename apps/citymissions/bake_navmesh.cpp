#include "bake_navmesh.h"

#include <chrono>
#include <filesystem>

#include "platform/content.h"
#include "platform/log.h"
#include "platform/navigation.h"
#include "platform/scene_manager.h"
#include "script_runner.h"

namespace cm::script {

int BakeNavMesh(Host& host, const std::vector<std::string>& scenes, int frames,
                const std::filesystem::path& outDir, std::ostream& out, std::ostream& err) {
  NavigationSystem* nav = host.engine().GetModule<NavigationSystem>();
  if (!nav) {
    err << "citymissions: error: this build has no navigation module\n";
    return kExitError;
  }
  std::vector<std::string> names = scenes;
  if (names.empty()) names = host.content().sceneNames();
  int code = kExitPassed;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    const auto started = std::chrono::steady_clock::now();
    out << "[" << i + 1 << "/" << names.size() << "] " << name << ": " << std::flush;
    std::vector<Diagnostic> problems;
    // The scenes' own log lines would interleave with the progress lines.
    log::SetConsoleEnabled(false);
    const bool loaded = host.sceneManager().LoadSceneNow(name, &problems);
    if (loaded)
      for (int f = 0; f < frames; ++f) host.Step();
    log::SetConsoleEnabled(true);
    bool baked = false;
    if (loaded) {
      // Built afresh, not from tiles an earlier file or scene left in
      // memory; the bake's own errors are shown.
      NavigationSystem::ClearTileCache();
      baked = nav->Bake();
    }
    if (!loaded) {
      out << "not loaded\n";
      for (const Diagnostic& d : problems) err << d.ToString() << "\n";
      if (problems.empty())
        err << "citymissions: error: scene '" << name << "' is not in the list\n";
      code = kExitError;
      continue;
    }
    const auto& stats = nav->bakeStats();
    const std::filesystem::path file = outDir / (name + ".navtiles");
    std::error_code ec;
    if ((!baked && stats.sources > 0) || stats.tilesFailed > 0) {
      // A failed bake must not replace (or remove) the file a good one wrote.
      out << "bake failed\n";
      err << "citymissions: error: the navigation mesh of '" << name
          << "' could not be baked (see the errors above); its tile file is left as it was\n";
      code = kExitError;
      continue;
    }
    if (stats.tiles == 0) {
      bool removed = std::filesystem::remove(file, ec);
      out << "no walkable sources" << (removed ? " (old tile file removed)" : "") << "\n";
      continue;
    }
    std::string why;
    if (!nav->SaveTileCache(file, &why)) {
      out << "not written\n";
      err << "citymissions: error: " << why << "\n";
      code = kExitError;
      continue;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    out << stats.tiles << " tiles, " << stats.polygons << " polygons -> " << file.string() << " ("
        << std::filesystem::file_size(file, ec) / 1024 << " KiB, " << seconds << " s)\n";
  }
  return code;
}

}  // namespace cm::script
