#pragma once
// The game's content on a host with a fresh saved store and the console log
// off, as the benchmarks that play real scenes need it.
#include <memory>

#include "game_types.h"
#include "platform/host.h"
#include "platform/log.h"

namespace cm::bench {

inline std::unique_ptr<Host> MakeGameHost() {
  RegisterGame();
  log::SetConsoleEnabled(false);
  HostOptions options;
  options.contentDir = CM_SOURCE_DIR "/content";
  options.freshStore = true;
  return std::make_unique<Host>(options);
}

}  // namespace cm::bench
