#include "viewer.h"

#include <SDL2/SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <memory>
#include <vector>

#include "platform/app.h"
#include "platform/audio.h"
#include "platform/content.h"
#include "platform/host.h"
#include "platform/input.h"
#include "platform/scene_manager.h"
#include "services/ad_networks.h"
#include "start_scene.h"
#include "viewer_ads.h"
#include "viewer_canvas.h"
#include "viewer_gl.h"
#include "viewer_imgui.h"
#include "viewer_input.h"
#include "viewer_layout.h"
#include "viewer_onfoot.h"
#include "viewer_pointer.h"
#include "viewer_scene.h"
#include "viewer_screenshot.h"
#include "viewer_vehicles.h"

namespace cm::viewer {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitError = 2;
// Frames of game time the clock may owe before the rest is dropped: a long
// stall (a dragged window, a slow disk) does not replay as a burst.
constexpr int kMaxCatchUpFrames = 4;
constexpr size_t kOverlayEvents = 10;

int Fail(const std::string& what) {
  std::cerr << "citymissions: error: " << what << "\n";
  return kExitError;
}

// The last few trace events, one short line each, for the overlay.
class EventTail {
 public:
  explicit EventTail(Engine& engine) : engine_(engine) {
    token_ = engine.events().Subscribe([this](const EngineEvent& e) { add(e); });
  }
  ~EventTail() { engine_.events().Unsubscribe(token_); }
  EventTail(const EventTail&) = delete;
  EventTail& operator=(const EventTail&) = delete;

  const std::deque<std::string>& lines() const { return lines_; }

 private:
  void add(const EngineEvent& e) {
    // Mouse look changes its axes nearly every frame: they would push the
    // game's own events out of the overlay.
    if (e.kind == "input.axis" && e.data.is_object() &&
        e.data.value("axis", std::string()).rfind("Mouse ", 0) == 0)
      return;
    std::string line = std::to_string(e.frame) + "  " + e.kind;
    if (!e.data.is_null() && !(e.data.is_object() && e.data.empty()))
      line += " " + e.data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (line.size() > 110) line = line.substr(0, 107) + "...";
    lines_.push_back(std::move(line));
    while (lines_.size() > kOverlayEvents) lines_.pop_front();
  }

  Engine& engine_;
  EventBus::Token token_ = 0;
  std::deque<std::string> lines_;
};

// Measured drawn frames per second, over half-second windows.
class FpsMeter {
 public:
  void Frame(double now) {
    if (start_ < 0) start_ = now;
    ++count_;
    if (now - start_ >= 0.5) {
      fps_ = double(count_) / (now - start_);
      start_ = now;
      count_ = 0;
    }
  }
  double fps() const { return fps_; }

 private:
  double start_ = -1;
  int count_ = 0;
  double fps_ = 0;
};

class Window {
 public:
  ~Window() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }

  bool Open(std::string& why) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      why = std::string("cannot start the display: ") + SDL_GetError();
      return false;
    }
    videoStarted_ = true;
    // SDL falls back to drivers that show nothing when no display answers.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (std::string(driver) == "offscreen" || std::string(driver) == "dummy")) {
      why = std::string("no display to show a window on (SDL chose its '") + driver +
            "' video driver); `citymissions run` plays headless";
      return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    window_ =
        SDL_CreateWindow("City Missions", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 800, 600,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
      why = std::string("cannot open a window: ") + SDL_GetError();
      return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
      why = std::string("cannot get an OpenGL 3.3 core context: ") + SDL_GetError();
      return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    SDL_GL_SetSwapInterval(1);  // vsync where the driver has it; the clock paces the game anyway
    return gl::Load(&why);
  }

  SDL_Window* get() const { return window_; }
  Vector2 size() const {
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {float(w), float(h)};
  }
  void drawableSize(int& w, int& h) const { SDL_GL_GetDrawableSize(window_, &w, &h); }

 private:
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool videoStarted_ = false;
};

class Viewer {
 public:
  Viewer(Host& host, const ViewSettings& settings)
      : host_(host), settings_(settings), events_(host.engine()) {}

  // The window, the renderer, ImGui and the sound.
  bool Open(std::string& why) {
    if (!window_.Open(why)) return false;
    if (!scene_.Init(&why)) return false;
    if (!imgui_.Init(window_.get(), &why)) return false;
    startSound();
    if (AppModule* app = host_.engine().GetModule<AppModule>())
      app->settings().openUrl = [](const std::string& url) { SDL_OpenURL(url.c_str()); };
    opened_ = true;
    frameStart_ = SDL_GetPerformanceCounter();
    return true;
  }

  // One frame of a scripted run: the frame is played, drawn and shown, then
  // the rest of its real time (1/fps divided by the speed) is waited out.
  // False once the window has been closed.
  bool ScriptFrame() {
    if (!pollEvents()) return false;
    step();
    const double tick = 1.0 / double(SDL_GetPerformanceFrequency());
    const Uint64 now = SDL_GetPerformanceCounter();
    draw(float(double(now - frameStart_) * tick));
    SDL_GL_SwapWindow(window_.get());
    fps_.Frame(double(now) * tick);
    const double frame = host_.frameSeconds() / std::max(settings_.speed, 1e-6);
    const double busy = double(SDL_GetPerformanceCounter() - frameStart_) * tick;
    if (frame - busy > 0.001) SDL_Delay(Uint32((frame - busy) * 1000));
    frameStart_ = SDL_GetPerformanceCounter();
    return true;
  }

  // Keeps the last state on screen until the window is closed.
  void Hold() {
    while (pollEvents()) {
      draw(0);
      SDL_GL_SwapWindow(window_.get());
      SDL_Delay(Uint32(host_.frameSeconds() * 1000));
    }
  }

  // The screenshot of the state the run ended in, read before it is shown.
  int Screenshot() {
    if (!settings_.screenshot || !opened_) return kExitOk;
    std::string why;
    draw(0);
    int w = 0;
    int h = 0;
    window_.drawableSize(w, h);
    int code = kExitOk;
    if (!SaveScreenshot(*settings_.screenshot, w, h, why)) code = Fail(why);
    SDL_GL_SwapWindow(window_.get());
    return code;
  }

  int Run() {
    std::string why;
    // The window first: without a display the viewer fails before the game starts.
    if (!Open(why)) return Fail(why);
    if (!script::LoadStartScene(host_, {settings_.scene, settings_.bare}, why)) return Fail(why);

    const double frameSeconds = host_.frameSeconds();
    const double tick = 1.0 / double(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    double owed = 0;
    bool running = true;
    while (running) {
      running = pollEvents();
      const Uint64 now = SDL_GetPerformanceCounter();
      const double elapsed = double(now - last) * tick;
      last = now;
      int steps = 0;
      if (settings_.frames) {
        steps = 1;  // one game frame per drawn frame, whatever the clock says
      } else {
        owed += elapsed;
        steps = int(owed / frameSeconds);
        owed -= steps * frameSeconds;
        if (steps > kMaxCatchUpFrames) {
          steps = kMaxCatchUpFrames;
          owed = 0;
        }
      }
      for (int i = 0; i < steps && running; ++i) running = step();
      draw(float(elapsed));
      SDL_GL_SwapWindow(window_.get());
      fps_.Frame(double(now) * tick);
      // Nothing changes on screen between game frames, so the loop waits for
      // the next one rather than spinning where the swap does not wait for
      // the display.
      if (!settings_.frames && running) {
        const double busy = double(SDL_GetPerformanceCounter() - now) * tick;
        const double wait = frameSeconds - owed - busy;
        if (wait > 0.001) SDL_Delay(Uint32(wait * 1000) + 1);
      }
    }

    int code = Screenshot();
    stopSound();
    return code;
  }

  ~Viewer() { stopSound(); }

 private:
  void startSound() {
    if (settings_.mute) return;
    AudioSystem* audio = host_.engine().GetModule<AudioSystem>();
    if (!audio) return;
    // Without a device (a headless display) the sound stays silent. Clip
    // files are named relative to the content folder.
    if (auto backend = CreateSdlAudioBackend(host_.options().contentDir.string()))
      audio->SetBackend(std::move(backend));
  }
  void stopSound() {
    if (AudioSystem* audio = host_.engine().GetModule<AudioSystem>()) audio->SetBackend(nullptr);
  }

  AdService* ads() { return host_.engine().GetModule<AdService>(); }
  bool covered() {
    AdService* a = ads();
    return a && a->covering();
  }

  const UiLayout& layout() {
    if (!layout_) layout_ = LayOut(host_.engine(), window_.size());
    return *layout_;
  }

  // Plays one game frame; false once the game has asked to quit or the
  // frames to play are played.
  bool step() {
    InputSystem* input = host_.engine().GetModule<InputSystem>();
    if (covered()) {
      if (!wasCovered_) {
        if (input) feed_.ReleaseAll(*input);
        if (input) driver_.ReleaseAll(*input);
        if (input) onFoot_.ReleaseAll(*input);
        router_.Release();
      }
      wasCovered_ = true;
    } else {
      wasCovered_ = false;
      if (input) feed_.Flush(*input);
      if (input) driver_.Flush(*input, layout());
      if (input) onFoot_.Flush(*input, layout());
      if (input && onFoot_.keepsLeftButton()) input->SetMouseButton(0, false);  // a HUD press
    }
    host_.Step();
    layout_.reset();
    ++played_;
    if (host_.engine().quitRequested()) return false;
    if (settings_.frames && played_ >= *settings_.frames) return false;
    // The UI under a still pointer may have changed: hover follows it.
    if (!covered() && pointerInside_) router_.Move(layout(), pointer_);
    return true;
  }

  bool pollEvents() {
    bool running = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      imgui_.ProcessEvent(e);
      if (e.type == SDL_QUIT) running = false;
      if (e.type == SDL_WINDOWEVENT) {
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) running = false;
        if (e.window.event == SDL_WINDOWEVENT_LEAVE) {
          pointerInside_ = false;
          router_.Release();
        }
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) layout_.reset();
      }
      if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F1 && !e.key.repeat) {
        showOverlay_ = !showOverlay_;
        continue;  // the viewer's own key: the game never sees it
      }
      if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F2 && !e.key.repeat) {
        setMouseLook(!mouseLook_);
        continue;  // the viewer's own key too
      }
      if (covered()) {
        // An ad covers the game: only its panel (ImGui) takes input.
        router_.Release();
        setMouseLook(false);
        continue;
      }
      const bool mouseEvent =
          e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP;
      feed_.Gather(e, int(window_.size().y), !mouseLook_);
      onFoot_.Gather(e, mouseLook_);
      if (mouseLook_ && mouseEvent) continue;  // a captured mouse only looks and fires
      driver_.Gather(e);
      routePointer(e);
    }
    return running;
  }

  // Mouse look captures the pointer (relative mouse mode): the HUD lets go
  // of it, and the pointer comes back where it was when it ends.
  void setMouseLook(bool on) {
    if (on == mouseLook_) return;
    mouseLook_ = on;
    router_.Release();
    SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
  }

  void routePointer(const SDL_Event& e) {
    const bool overImGui = ImGui::GetIO().WantCaptureMouse;
    switch (e.type) {
      case SDL_MOUSEMOTION:
        pointer_ = {float(e.motion.x), float(e.motion.y)};
        pointerInside_ = true;
        if (!overImGui || router_.dragging()) router_.Move(layout(), pointer_);
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button != SDL_BUTTON_LEFT || overImGui) break;
        pointer_ = {float(e.button.x), float(e.button.y)};
        router_.Down(layout(), pointer_);
        layout_.reset();  // a handler may have changed the screen
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT) break;
        pointer_ = {float(e.button.x), float(e.button.y)};
        router_.Up(layout(), pointer_);
        layout_.reset();
        break;
      default:
        break;
    }
  }

  void draw(float deltaSeconds) {
    int fw = 0;
    int fh = 0;
    window_.drawableSize(fw, fh);
    const Vector2 size = window_.size();
    imgui_.NewFrame(deltaSeconds);

    const UiLayout& ui = layout();
    ImDrawList* back = ImGui::GetBackgroundDrawList();
    DrawCanvases(back, ui, {imgui_.textFont(), imgui_.boldFont()},
                 covered() ? nullptr : router_.hovered());
    AdService* adService = ads();
    if (adService) DrawBanners(back, *adService, size, FitCanvas({800, 600}, size).scale);
    if (showOverlay_) drawOverlay();
    if (adService) {
      AdCover cover = CoverOf(*adService);
      if (cover.covering) Answer(*adService, DrawAdPanel(cover, imgui_.textFont()));
    }
    ImGui::Render();

    scene_.Draw(host_.engine(), fw, fh);
    imgui_.Render(ImGui::GetDrawData());
  }

  void drawOverlay() {
    const TimeState& t = host_.engine().time();
    ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.8f);
    if (ImGui::Begin("City Missions (F1)", &showOverlay_,
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
      ImGui::Text("scene      %s", host_.sceneManager().activeSceneName().c_str());
      ImGui::Text("frame      %lld", static_cast<long long>(t.frameCount));
      ImGui::Text("game time  %.2f s", t.time);
      ImGui::Text("fps        %.1f (game %d)", fps_.fps(), host_.options().fps);
      ImGui::Text("time scale %.2f", double(t.timeScale));
      if (!router_.lastRefusal().empty())
        ImGui::TextColored(ImVec4(1, 0.75f, 0.3f, 1), "refused: %s", router_.lastRefusal().c_str());
      ImGui::Separator();
      for (const std::string& line : events_.lines()) ImGui::TextUnformatted(line.c_str());
    }
    ImGui::End();
  }

  Host& host_;
  const ViewSettings& settings_;
  EventTail events_;
  Window window_;
  SceneRenderer scene_;
  ImGuiGlue imgui_;
  InputFeed feed_;
  DriverControls driver_;   // the vehicles' controls
  OnFootControls onFoot_;   // mouse look and the on-foot stick
  bool mouseLook_ = false;  // F2: the mouse is captured and turns the view
  PointerRouter router_;
  FpsMeter fps_;
  std::optional<UiLayout> layout_;  // of the current game state; dropped when it may have changed
  Vector2 pointer_;                 // window pixels, top-left origin
  bool pointerInside_ = false;
  bool wasCovered_ = false;
  bool showOverlay_ = false;
  bool opened_ = false;
  Uint64 frameStart_ = 0;
  int played_ = 0;
};

}  // namespace

bool DisplayAvailable(std::string& why) {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::string(driver) == "offscreen" || std::string(driver) == "dummy")) {
    why = std::string("no display to show a window on (SDL_VIDEODRIVER=") + driver +
          "); `citymissions run` plays headless";
    return false;
  }
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((x11 && *x11) || (wayland && *wayland)) return true;
  why =
      "no display to show a window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
      "`citymissions run` plays headless";
  return false;
}

int Run(Host& host, const ViewSettings& settings) {
  if (settings.frames && *settings.frames < 1) return Fail("--frames must be at least 1");
  int code = kExitOk;
  {
    Viewer viewer(host, settings);
    code = viewer.Run();
  }
  return code;
}

struct ScriptedView::State {
  Viewer viewer;
  State(Host& host, const ViewSettings& settings) : viewer(host, settings) {}
};

ScriptedView::ScriptedView(Host& host, const ViewSettings& settings)
    : state_(std::make_unique<State>(host, settings)), settings_(settings) {}
ScriptedView::~ScriptedView() = default;

bool ScriptedView::Open(std::string& why) { return state_->viewer.Open(why); }
bool ScriptedView::Frame() { return state_->viewer.ScriptFrame(); }
int ScriptedView::Finish() {
  if (!settings_.exitAtEnd) state_->viewer.Hold();
  return state_->viewer.Screenshot();
}

}  // namespace cm::viewer
