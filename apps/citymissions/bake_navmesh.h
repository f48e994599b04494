#pragma once
// `citymissions bake-navmesh`: writes each scene's navigation tiles to
// content/navmesh/NAME.navtiles, so that loading the scene finds its mesh
// instead of building it (see docs/content-format.md).
#include <ostream>
#include <string>
#include <vector>

#include "platform/host.h"

namespace cm::script {

// Bakes `scenes` (every scene of the list when empty) on `host`, each as it
// stands after `frames` frames of play, and writes the tile files into
// `outDir`. A scene without walkable sources gets no file (a stale one is
// removed). Exit code: 0 done, 2 a scene could not be loaded or a file not
// written.
int BakeNavMesh(Host& host, const std::vector<std::string>& scenes, int frames,
                const std::filesystem::path& outDir, std::ostream& out, std::ostream& err);

}  // namespace cm::script
