/*
 * Connects Dear ImGui to an SDL2 window and draws its output through OpenGL 3.3 core. Init has to
 * succeed first: it creates the ImGui context, maps keys, loads fonts, sets up the shader and
 * vertex array, and uploads the font atlas. In each frame ProcessEvent takes the SDL events,
 * NewFrame copies window and mouse state into ImGuiIO and opens the ImGui frame, and Render turns
 * the finished draw data into GL calls. NewFrame consumes the mouse presses that ProcessEvent
 * latched, so events go in before the frame starts. The destructor deletes GL objects and
 * therefore needs the GL context still current.
 */
#include "viewer_imgui.h"

#include <imgui.h>

#include <cstddef>
#include <filesystem>

namespace cm::viewer {
namespace {

// TrueType faces looked for, regular and bold; the first pair found is used.
struct FontFace {
  const char* regular;
  const char* bold;
};
// Earlier entries win. Init tests only the regular file when choosing, so a missing bold file does
// not move the search on to the next entry.
constexpr FontFace kFaces[] = {
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
     "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
    {"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
     "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf"},
    {"/usr/share/fonts/truetype/freefont/FreeSans.ttf",
     "/usr/share/fonts/truetype/freefont/FreeSansBold.ttf"},
    {"/usr/share/fonts/TTF/DejaVuSans.ttf", "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf"},
};

constexpr float kUiPixels = 16;    // ImGui windows (overlay, ad panel)
constexpr float kTextPixels = 40;  // game texts: large, so that scaling mostly shrinks

// Attribute locations 0, 1 and 2 must match the VertexAttribPointer calls in Init, and the uniform
// names are looked up there as strings.
const char* kVertexShader = R"(#version 330 core
uniform mat4 uProjection;
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uProjection * vec4(aPosition, 0.0, 1.0);
}
)";

// The vertex colour tints the texel. ImGui's solid shapes sample a white spot of the font atlas,
// so one shader serves both text and shapes.
const char* kFragmentShader = R"(#version 330 core
uniform sampler2D uTexture;
in vec2 vUv;
in vec4 vColor;
out vec4 outColor;
void main() { outColor = vColor * texture(uTexture, vUv); }
)";

// The error_code overload makes an unreadable path count as absent instead of throwing.
bool Exists(const char* path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

}  // namespace

// Each handle is tested because Init can stop halfway. The fonts belong to the context's atlas, so
// textFont_ and boldFont_ are not freed here and die with the context.
ImGuiGlue::~ImGuiGlue() {
  if (vao_) gl::DeleteVertexArrays(1, &vao_);
  if (vbo_) gl::DeleteBuffers(1, &vbo_);
  if (ebo_) gl::DeleteBuffers(1, &ebo_);
  if (program_) gl::DeleteProgram(program_);
  if (fontTexture_) glDeleteTextures(1, &fontTexture_);
  if (contextCreated_) ImGui::DestroyContext();
}

bool ImGuiGlue::Init(SDL_Window* window, std::string* why) {
  window_ = window;
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  // Set before any step that can fail, so that the destructor also frees the context after an
  // unsuccessful Init.
  contextCreated_ = true;
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini next to wherever the viewer was started
  io.BackendPlatformName = "citymissions-sdl2";
  io.BackendRendererName = "citymissions-gl33";
  // Lets ImGui put more than 65536 vertices in one list despite 16-bit indices. Render keeps this
  // promise by passing VtxOffset as the base vertex.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  ImGui::StyleColorsDark();

  // ImGui keys read SDL scancodes out of KeysDown[] (SDL_NUM_SCANCODES is 512).
  io.KeyMap[ImGuiKey_Tab] = SDL_SCANCODE_TAB;
  io.KeyMap[ImGuiKey_LeftArrow] = SDL_SCANCODE_LEFT;
  io.KeyMap[ImGuiKey_RightArrow] = SDL_SCANCODE_RIGHT;
  io.KeyMap[ImGuiKey_UpArrow] = SDL_SCANCODE_UP;
  io.KeyMap[ImGuiKey_DownArrow] = SDL_SCANCODE_DOWN;
  io.KeyMap[ImGuiKey_PageUp] = SDL_SCANCODE_PAGEUP;
  io.KeyMap[ImGuiKey_PageDown] = SDL_SCANCODE_PAGEDOWN;
  io.KeyMap[ImGuiKey_Home] = SDL_SCANCODE_HOME;
  io.KeyMap[ImGuiKey_End] = SDL_SCANCODE_END;
  io.KeyMap[ImGuiKey_Insert] = SDL_SCANCODE_INSERT;
  io.KeyMap[ImGuiKey_Delete] = SDL_SCANCODE_DELETE;
  io.KeyMap[ImGuiKey_Backspace] = SDL_SCANCODE_BACKSPACE;
  io.KeyMap[ImGuiKey_Space] = SDL_SCANCODE_SPACE;
  io.KeyMap[ImGuiKey_Enter] = SDL_SCANCODE_RETURN;
  io.KeyMap[ImGuiKey_Escape] = SDL_SCANCODE_ESCAPE;
  io.KeyMap[ImGuiKey_KeyPadEnter] = SDL_SCANCODE_KP_ENTER;
  io.KeyMap[ImGuiKey_A] = SDL_SCANCODE_A;
  io.KeyMap[ImGuiKey_C] = SDL_SCANCODE_C;
  io.KeyMap[ImGuiKey_V] = SDL_SCANCODE_V;
  io.KeyMap[ImGuiKey_X] = SDL_SCANCODE_X;
  io.KeyMap[ImGuiKey_Y] = SDL_SCANCODE_Y;
  io.KeyMap[ImGuiKey_Z] = SDL_SCANCODE_Z;

  // Fonts: the first entry is ImGui's default (windows); then the game's.
  const FontFace* face = nullptr;
  for (const FontFace& f : kFaces)
    if (Exists(f.regular)) {
      face = &f;
      break;
    }
  if (face) {
    io.Fonts->AddFontFromFileTTF(face->regular, kUiPixels);
    // Glyphs are baked at one pixel size, so the same file is added again for the larger game
    // texts.
    textFont_ = io.Fonts->AddFontFromFileTTF(face->regular, kTextPixels);
    boldFont_ =
        Exists(face->bold) ? io.Fonts->AddFontFromFileTTF(face->bold, kTextPixels) : nullptr;
  } else {
    ImFontConfig config;
    config.SizePixels = 13;
    io.Fonts->AddFontDefault(&config);
    // Twice the built-in bitmap font's native 13 pixels, so its dots are enlarged evenly.
    config.SizePixels = 26;
    textFont_ = io.Fonts->AddFontDefault(&config);
  }
  if (!boldFont_) boldFont_ = textFont_;

  program_ = gl::BuildProgram(kVertexShader, kFragmentShader, why);
  if (!program_) return false;
  projectionLoc_ = gl::GetUniformLocation(program_, "uProjection");
  textureLoc_ = gl::GetUniformLocation(program_, "uTexture");
  gl::GenVertexArrays(1, &vao_);
  gl::GenBuffers(1, &vbo_);
  gl::GenBuffers(1, &ebo_);
  // The vertex array records the attribute layout, the buffer bound at each VertexAttribPointer
  // call and the element buffer. Both buffers must therefore be bound after it and before the
  // pointers are set.
  gl::BindVertexArray(vao_);
  gl::BindBuffer(GL_ARRAY_BUFFER, vbo_);
  gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
  gl::EnableVertexAttribArray(0);
  gl::EnableVertexAttribArray(1);
  gl::EnableVertexAttribArray(2);
  gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                          reinterpret_cast<void*>(offsetof(ImDrawVert, pos)));
  gl::VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                          reinterpret_cast<void*>(offsetof(ImDrawVert, uv)));
  // The colour is four bytes; GL_TRUE normalises them, so 255 reaches the shader as 1.0 and 51 as
  // 0.2.
  gl::VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert),
                          reinterpret_cast<void*>(offsetof(ImDrawVert, col)));
  gl::BindVertexArray(0);
  if (!createFontTexture()) {
    if (why) *why = "cannot build the font atlas";
    return false;
  }
  return true;
}

// Bakes the fonts added so far into one RGBA image and uploads it, so it has to run after the last
// AddFont call in Init.
bool ImGuiGlue::createFontTexture() {
  ImGuiIO& io = ImGui::GetIO();
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  if (!pixels) return false;
  glGenTextures(1, &fontTexture_);
  glBindTexture(GL_TEXTURE_2D, fontTexture_);
  // The default minifying filter expects mipmaps, and none are uploaded; without this line the
  // texture would be incomplete. Linear filtering also smooths text drawn at other sizes than it
  // was baked.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Zero means tightly packed rows. A row length left over from another upload would skew the
  // atlas.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  // The GL name travels as an integer inside ImTextureID; Render casts it back before binding.
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(fontTexture_)));
  return true;
}

void ImGuiGlue::ProcessEvent(const SDL_Event& event) {
  ImGuiIO& io = ImGui::GetIO();
  switch (event.type) {
    case SDL_MOUSEWHEEL:
      // Only the sign counts: an event with y = 3 scrolls one step, like one with y = 1.
      if (event.wheel.x > 0) io.MouseWheelH += 1;
      if (event.wheel.x < 0) io.MouseWheelH -= 1;
      if (event.wheel.y > 0) io.MouseWheel += 1;
      if (event.wheel.y < 0) io.MouseWheel -= 1;
      break;
    case SDL_MOUSEBUTTONDOWN:
      // Only presses are latched. Releases need no case here, because NewFrame polls the current
      // button state.
      if (event.button.button == SDL_BUTTON_LEFT) mousePressed_[0] = true;
      if (event.button.button == SDL_BUTTON_RIGHT) mousePressed_[1] = true;
      if (event.button.button == SDL_BUTTON_MIDDLE) mousePressed_[2] = true;
      break;
    case SDL_TEXTINPUT:
      io.AddInputCharactersUTF8(event.text.text);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      int key = event.key.keysym.scancode;
      if (key >= 0 && key < int(IM_ARRAYSIZE(io.KeysDown)))
        io.KeysDown[key] = event.type == SDL_KEYDOWN;
      SDL_Keymod mods = SDL_GetModState();
      io.KeyShift = (mods & KMOD_SHIFT) != 0;
      io.KeyCtrl = (mods & KMOD_CTRL) != 0;
      io.KeyAlt = (mods & KMOD_ALT) != 0;
      io.KeySuper = (mods & KMOD_GUI) != 0;
      break;
    }
    default:
      break;
  }
}

void ImGuiGlue::NewFrame(float deltaSeconds) {
  ImGuiIO& io = ImGui::GetIO();
  int w = 0;
  int h = 0;
  int dw = 0;
  int dh = 0;
  SDL_GetWindowSize(window_, &w, &h);
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  io.DisplaySize = ImVec2(float(w), float(h));
  // Window size is in screen units and drawable size in pixels: 800 units over 1600 pixels give a
  // scale of 2. A zero-sized window keeps the previous scale and avoids the division.
  if (w > 0 && h > 0)
    io.DisplayFramebufferScale = ImVec2(float(dw) / float(w), float(dh) / float(h));
  // ImGui needs a positive time step, so a zero or negative one becomes a sixtieth of a second.
  io.DeltaTime = deltaSeconds > 0 ? deltaSeconds : 1.0f / 60.0f;

  int mx = 0;
  int my = 0;
  Uint32 buttons = SDL_GetMouseState(&mx, &my);
  // The latch is combined with the polled state: a button pressed and released between two frames
  // reads as down in this frame and up in the next.
  io.MouseDown[0] = mousePressed_[0] || (buttons & SDL_BUTTON(SDL_BUTTON_LEFT)) != 0;
  io.MouseDown[1] = mousePressed_[1] || (buttons & SDL_BUTTON(SDL_BUTTON_RIGHT)) != 0;
  io.MouseDown[2] = mousePressed_[2] || (buttons & SDL_BUTTON(SDL_BUTTON_MIDDLE)) != 0;
  mousePressed_[0] = mousePressed_[1] = mousePressed_[2] = false;
  if (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS)
    io.MousePos = ImVec2(float(mx), float(my));
  else
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
  ImGui::NewFrame();
}

void ImGuiGlue::Render(const ImDrawData* data) {
  int fbWidth = int(data->DisplaySize.x * data->FramebufferScale.x);
  int fbHeight = int(data->DisplaySize.y * data->FramebufferScale.y);
  // A minimised window has no pixels; leaving here also avoids dividing by zero in the projection.
  if (fbWidth <= 0 || fbHeight <= 0) return;

  glEnable(GL_BLEND);
  gl::BlendEquation(GL_FUNC_ADD);
  // Alpha has its own factors so that an opaque target stays opaque: source alpha 0.5 over 1 gives
  // 0.5 + 1 * 0.5 = 1.
  gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // Blending, culling and depth testing are not restored afterwards, so code that draws 3D next
  // must set its own state.
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_SCISSOR_TEST);
  glViewport(0, 0, fbWidth, fbHeight);

  // Pixels with the origin at the top left, as ImGui lays them out.
  const float l = data->DisplayPos.x;
  const float r = data->DisplayPos.x + data->DisplaySize.x;
  const float t = data->DisplayPos.y;
  const float b = data->DisplayPos.y + data->DisplaySize.y;
  // Column-major orthographic matrix. For an 800 by 600 display at the origin, x = 400 maps to 400
  // * 2 / 800 - 1 = 0, and y = 0 maps to 1, the top edge.
  const float projection[16] = {
      2.0f / (r - l),    0, 0, 0, 0, 2.0f / (t - b), 0, 0, 0, 0, -1, 0, (r + l) / (l - r),
      (t + b) / (b - t), 0, 1,
  };
  gl::UseProgram(program_);
  gl::Uniform1i(textureLoc_, 0);
  gl::UniformMatrix4fv(projectionLoc_, 1, GL_FALSE, projection);
  gl::ActiveTexture(GL_TEXTURE0);
  gl::BindVertexArray(vao_);
  // The array buffer binding is not part of the vertex array, and BufferData below writes to
  // whatever is bound.
  gl::BindBuffer(GL_ARRAY_BUFFER, vbo_);
  gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);

  const ImVec2 clipOff = data->DisplayPos;
  const ImVec2 clipScale = data->FramebufferScale;
  for (int n = 0; n < data->CmdListsCount; ++n) {
    const ImDrawList* list = data->CmdLists[n];
    gl::BufferData(GL_ARRAY_BUFFER,
                   GLsizeiptr(list->VtxBuffer.Size) * GLsizeiptr(sizeof(ImDrawVert)),
                   list->VtxBuffer.Data, GL_STREAM_DRAW);
    gl::BufferData(GL_ELEMENT_ARRAY_BUFFER,
                   GLsizeiptr(list->IdxBuffer.Size) * GLsizeiptr(sizeof(ImDrawIdx)),
                   list->IdxBuffer.Data, GL_STREAM_DRAW);
    for (int i = 0; i < list->CmdBuffer.Size; ++i) {
      const ImDrawCmd& cmd = list->CmdBuffer[i];
      if (cmd.UserCallback) {
        // The reset request is a marker value, not a real function, so it must not be called.
        if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(list, &cmd);
        continue;
      }
      float x0 = (cmd.ClipRect.x - clipOff.x) * clipScale.x;
      float y0 = (cmd.ClipRect.y - clipOff.y) * clipScale.y;
      float x1 = (cmd.ClipRect.z - clipOff.x) * clipScale.x;
      float y1 = (cmd.ClipRect.w - clipOff.y) * clipScale.y;
      // An empty clip shows nothing, and a negative size would be a GL error.
      if (x1 <= x0 || y1 <= y0) continue;
      // GL measures the scissor box from the bottom: with a height of 600, a clip from y 100 to
      // 250 starts at 350 and is 150 high.
      glScissor(int(x0), int(float(fbHeight) - y1), int(x1 - x0), int(y1 - y0));
      glBindTexture(GL_TEXTURE_2D, GLuint(reinterpret_cast<intptr_t>(cmd.GetTexID())));
      // IdxOffset counts indices while GL wants bytes, hence the multiplication.
      gl::DrawElementsBaseVertex(
          GL_TRIANGLES, GLsizei(cmd.ElemCount),
          sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
          reinterpret_cast<void*>(intptr_t(cmd.IdxOffset * sizeof(ImDrawIdx))),
          GLint(cmd.VtxOffset));
    }
  }
  gl::BindVertexArray(0);
  // A scissor left on would also clip the next frame's clear.
  glDisable(GL_SCISSOR_TEST);
}

}  // namespace cm::viewer
