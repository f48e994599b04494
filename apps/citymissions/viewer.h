#pragma once
// `citymissions view`: the game in a desktop window, played with mouse and
// keyboard. The host is built exactly as for `run` (main.cpp); the viewer
// starts the scene, then steps the host at its fixed frame rate from the
// real clock and draws after every batch of steps. docs/viewer.md has the
// controls and what is drawn.
#include <filesystem>
#include <optional>
#include <string>

namespace cm {
class Host;
}

namespace cm::viewer {

struct ViewSettings {
  std::string scene;  // empty: the first scene of the list
  bool bare = false;  // start the scene alone, not after the first one (start_scene.h)
  // Set: play exactly this many game frames, one per drawn frame and
  // independent of the clock (a repeatable run), then exit.
  std::optional<int> frames;
  std::optional<std::filesystem::path> screenshot;  // the last frame, as a BMP
  bool mute = false;                                // keep the silent audio backend
};

// Runs the window until it is closed, the game quits or the frames are
// played. Exit code: 0, or 2 when the scene, the window or the screenshot
// cannot be had (the reason is on standard error).
int Run(Host& host, const ViewSettings& settings);

}  // namespace cm::viewer
