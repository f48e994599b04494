#pragma once
// ImGui on the viewer's window: SDL2 events into ImGuiIO, and a GL 3.3 core
// renderer of ImDrawData (one shader, one font texture). The viewer draws
// everything 2D through ImGui: the game's canvases, the ad panel and the
// overlay, so this is the only 2D renderer there is.
#include <SDL2/SDL.h>

#include <string>

#include "viewer_gl.h"

struct ImDrawData;
struct ImFont;

namespace cm::viewer {

class ImGuiGlue {
 public:
  ImGuiGlue() = default;
  ~ImGuiGlue();
  ImGuiGlue(const ImGuiGlue&) = delete;
  ImGuiGlue& operator=(const ImGuiGlue&) = delete;

  // Creates the ImGui context, loads the font (a system TrueType font when
  // one is installed, else ImGui's own) and the GL objects. Needs the GL
  // context current. False with the reason on failure.
  bool Init(SDL_Window* window, std::string* why);

  // Feeds one SDL event to ImGui.
  void ProcessEvent(const SDL_Event& event);
  // Starts an ImGui frame: window size, time since the last frame, mouse.
  void NewFrame(float deltaSeconds);
  // Renders ImGui's draw data into the current framebuffer.
  void Render(const ImDrawData* data);

  // Fonts for the game's texts, drawn at any size (scaled from their own):
  // regular and bold (the regular one again when there is no bold face).
  ImFont* textFont() const { return textFont_; }
  ImFont* boldFont() const { return boldFont_; }

 private:
  bool createFontTexture();

  SDL_Window* window_ = nullptr;
  bool mousePressed_[3] = {false, false, false};  // a click shorter than a frame still counts
  GLuint program_ = 0;
  GLint projectionLoc_ = -1;
  GLint textureLoc_ = -1;
  GLuint vao_ = 0;
  GLuint vbo_ = 0;
  GLuint ebo_ = 0;
  GLuint fontTexture_ = 0;
  ImFont* textFont_ = nullptr;
  ImFont* boldFont_ = nullptr;
  bool contextCreated_ = false;
};

}  // namespace cm::viewer
