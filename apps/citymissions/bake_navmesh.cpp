#include "bake_navmesh.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "core/Levels.h"
#include "frontend/LevelSelection.h"
#include "platform/content.h"
#include "platform/log.h"
#include "platform/navigation.h"
#include "platform/scene_manager.h"
#include "script_runner.h"

namespace cm::script {
namespace {

// Loads `name` with the level index `level` chosen (as level selection
// hands it over; -1: as it stands), plays `frames` frames and bakes its
// mesh afresh. False when the scene did not load (`problems` say why).
bool LoadAndBake(Host& host, NavigationSystem& nav, const std::string& name, int level, int frames,
                 std::vector<Diagnostic>& problems, bool& baked) {
  if (level >= 0) LevelSelection::levelSelected = level;
  // The scenes' own log lines would interleave with the progress lines.
  log::SetConsoleEnabled(false);
  const bool loaded = host.sceneManager().LoadSceneNow(name, &problems);
  if (loaded)
    for (int f = 0; f < frames; ++f) host.Step();
  log::SetConsoleEnabled(true);
  baked = false;
  if (loaded) {
    // Built afresh, not from tiles an earlier file or scene left in
    // memory; the bake's own errors are shown.
    NavigationSystem::ClearTileCache();
    baked = nav.Bake();
  }
  return loaded;
}

// The number of levels the loaded scene holds (the children of its
// `Levels` object), 0 when it has none.
int LevelCount() {
  Levels* levels = FindObjectOfType<Levels>();
  return levels ? levels->transform()->childCount() : 0;
}

// Tile files (as SaveTileCache writes them) joined into one: every tile of
// each, once. Layout: "CMNAVTL1", u32 version, u32 count, then per tile
// u64 inputHash, u64 dataHash, u32 polygons, u32 size and size bytes.
bool JoinTileFiles(const std::vector<std::filesystem::path>& parts,
                   const std::filesystem::path& file, int& tiles, std::string& why) {
  constexpr size_t kHead = 16, kTileHead = 24;
  std::string joined, records;
  std::set<uint64_t> seen;
  tiles = 0;
  for (const auto& part : parts) {
    std::ifstream in(part, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < kHead || (!joined.empty() && bytes.compare(0, 12, joined, 0, 12) != 0)) {
      why = "the tile file '" + part.string() + "' is not one this bake wrote";
      return false;
    }
    if (joined.empty()) joined = bytes.substr(0, 12);
    size_t at = kHead;
    while (at + kTileHead <= bytes.size()) {
      uint64_t inputHash = 0;
      uint32_t size = 0;
      std::memcpy(&inputHash, bytes.data() + at, 8);
      std::memcpy(&size, bytes.data() + at + 20, 4);
      const size_t end = at + kTileHead + size;
      if (end > bytes.size()) break;
      if (seen.insert(inputHash).second) {
        records.append(bytes, at, end - at);
        ++tiles;
      }
      at = end;
    }
    if (at != bytes.size()) {
      why = "the tile file '" + part.string() + "' is cut short";
      return false;
    }
  }
  const uint32_t count = uint32_t(tiles);
  joined.append(reinterpret_cast<const char*>(&count), 4);
  joined += records;
  std::ofstream outFile(file, std::ios::binary | std::ios::trunc);
  outFile.write(joined.data(), std::streamsize(joined.size()));
  if (!outFile) {
    why = "cannot write '" + file.string() + "'";
    return false;
  }
  return true;
}

}  // namespace

int BakeNavMesh(Host& host, const std::vector<std::string>& scenes, int frames,
                const std::filesystem::path& outDir, std::ostream& out, std::ostream& err) {
  NavigationSystem* nav = host.engine().GetModule<NavigationSystem>();
  if (!nav) {
    err << "citymissions: error: this build has no navigation module\n";
    return kExitError;
  }
  std::vector<std::string> names = scenes;
  if (names.empty()) names = host.content().sceneNames();
  const int32_t chosenLevel = LevelSelection::levelSelected;
  int code = kExitPassed;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    const auto started = std::chrono::steady_clock::now();
    out << "[" << i + 1 << "/" << names.size() << "] " << name << ": " << std::flush;
    std::vector<Diagnostic> problems;
    bool baked = false;
    const bool loaded = LoadAndBake(host, *nav, name, -1, frames, problems, baked);
    if (!loaded) {
      out << "not loaded\n";
      for (const Diagnostic& d : problems) err << d.ToString() << "\n";
      if (problems.empty())
        err << "citymissions: error: scene '" << name << "' is not in the list\n";
      code = kExitError;
      continue;
    }
    // A scene holding the game's levels shows one of them at a time: each
    // is baked in turn (chosen as level selection chooses it), and the file
    // holds the tiles of all of them.
    const int levels = LevelCount();
    const std::filesystem::path file = outDir / (name + ".navtiles");
    std::vector<std::filesystem::path> parts;
    bool failed = false;
    int polygons = 0;
    for (int level = 0; level < std::max(levels, 1) && !failed; ++level) {
      if (levels > 0) {
        out << (level ? ", " : "") << "level " << level << " " << std::flush;
        if (!LoadAndBake(host, *nav, name, level, frames, problems, baked)) {
          for (const Diagnostic& d : problems) err << d.ToString() << "\n";
          failed = true;
          break;
        }
      }
      const auto& stats = nav->bakeStats();
      if ((!baked && stats.sources > 0) || stats.tilesFailed > 0) {
        failed = true;
        break;
      }
      if (stats.tiles == 0) {
        if (levels > 0) out << "none";
        continue;
      }
      polygons += stats.polygons;
      if (levels > 0) out << stats.tiles << " tiles";
      const std::filesystem::path part =
          levels > 0 ? outDir / (name + ".level" + std::to_string(level) + ".navtiles.part") : file;
      std::string why;
      if (!nav->SaveTileCache(part, &why)) {
        out << "not written\n";
        err << "citymissions: error: " << why << "\n";
        failed = true;
        code = kExitError;
        break;
      }
      parts.push_back(part);
    }
    LevelSelection::levelSelected = chosenLevel;
    if (levels > 0) out << ": ";
    std::error_code ec;
    if (failed) {
      for (const auto& part : parts)
        if (part != file) std::filesystem::remove(part, ec);
      if (code == kExitError && !parts.empty()) continue;  // "not written" said it
      // A failed bake must not replace (or remove) the file a good one wrote.
      out << "bake failed\n";
      err << "citymissions: error: the navigation mesh of '" << name
          << "' could not be baked (see the errors above); its tile file is left as it was\n";
      code = kExitError;
      continue;
    }
    if (parts.empty()) {
      bool removed = std::filesystem::remove(file, ec);
      out << "no walkable sources" << (removed ? " (old tile file removed)" : "") << "\n";
      continue;
    }
    int tiles = nav->bakeStats().tiles;
    if (levels > 0) {
      std::string why;
      const bool joined = JoinTileFiles(parts, file, tiles, why);
      for (const auto& part : parts) std::filesystem::remove(part, ec);
      if (!joined) {
        out << "not written\n";
        err << "citymissions: error: " << why << "\n";
        code = kExitError;
        continue;
      }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (levels > 0)
      out << tiles << " tiles of " << levels << " levels";
    else
      out << tiles << " tiles, " << polygons << " polygons";
    out << " -> " << file.string() << " (" << std::filesystem::file_size(file, ec) / 1024
        << " KiB, " << seconds << " s)\n";
  }
  return code;
}

}  // namespace cm::script
