#pragma once
// `citymissions view`: the game in a desktop window, played with mouse and
// keyboard. The host is built exactly as for `run` (main.cpp); the viewer
// starts the scene, then steps the host at its fixed frame rate from the
// real clock and draws after every batch of steps. docs/viewer.md has the
// controls and what is drawn.
//
// `view --script` shows a scripted run instead: the script runner drives the
// host and calls ScriptedView::Frame for every frame it plays, which steps,
// draws and waits for the real time of one frame (divided by the speed).
#include <filesystem>
#include <memory>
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
  // The last frame, as a PNG (.png) or a 24-bit BMP (.bmp).
  std::optional<std::filesystem::path> screenshot;
  bool mute = false;       // keep the silent audio backend
  double speed = 1;        // scripted runs: game frames play this many times faster than real time
  bool exitAtEnd = false;  // scripted runs: close the window when the script ends
};

// False with `why` when there is no display a window could appear on: neither
// DISPLAY nor WAYLAND_DISPLAY is set, or SDL_VIDEODRIVER names a driver that
// shows nothing (offscreen, dummy). Checked before anything else starts.
bool DisplayAvailable(std::string& why);

// False with `why` unless `path` ends in .png or .bmp (any case).
bool ScreenshotFormatKnown(const std::filesystem::path& path, std::string& why);

// Runs the window until it is closed, the game quits or the frames are
// played. Exit code: 0, or 2 when the scene, the window or the screenshot
// cannot be had (the reason is on standard error).
int Run(Host& host, const ViewSettings& settings);

// A window over a run that someone else steps (the script runner).
class ScriptedView {
 public:
  ScriptedView(Host& host, const ViewSettings& settings);
  ~ScriptedView();
  ScriptedView(const ScriptedView&) = delete;
  ScriptedView& operator=(const ScriptedView&) = delete;

  // Opens the window, the renderer and the sound. False with `why`.
  bool Open(std::string& why);
  // Steps the host one frame, draws it and waits out the frame's real time;
  // false once the window has been closed (the frame is not played).
  bool Frame();
  // After the script: keeps drawing until the window is closed (unless
  // exitAtEnd), then writes the screenshot. 0, or 2 when it cannot be written.
  int Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
  ViewSettings settings_;
};

}  // namespace cm::viewer
