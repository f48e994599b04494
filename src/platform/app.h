#pragma once
// Application services: quit, open an address, share a text, and the facts
// about the running build (identifier, platform, version, frame rate).
//
// Each engine keeps its own settings in an AppModule the host adds; the
// static `Application` functions read and write the current engine's. The
// platform defaults to Android because the game ships on phones and its
// phone-only paths (store links, the share intent, tilt steering) should
// run in a plain headless run; a desktop host sets LinuxPlayer.
//
// Nothing here reaches the outside world by itself. OpenURL and Share are
// published as events ("app.openurl", "app.share") and handed to the host's
// handlers; an address is only ever handed on when IsOpenableUrl accepts it
// (http and https), so content can never make the host open a file, run a
// script or start another program.
#include <functional>
#include <string>
#include <string_view>

#include "platform/engine.h"

namespace cm {

CM_ENUM(RuntimePlatform, int32_t, Android = 0, IPhonePlayer, LinuxPlayer, WindowsPlayer, OSXPlayer,
        WebGLPlayer, LinuxEditor)

struct AppSettings {
  std::string identifier = "com.citymissions.game";  // the store package name
  std::string productName = "City Missions";
  std::string companyName = "City Missions";
  std::string version = "1.0";
  RuntimePlatform platform = RuntimePlatform::Android;
  int targetFrameRate = -1;  // frames per second the host aims for; -1 = platform default

  // Host handlers; unset means the request is only recorded.
  std::function<void(const std::string& url)> openUrl;  // gets openable addresses only
  std::function<void(const std::string& subject, const std::string& text,
                     const std::string& chooserTitle)>
      share;
};

class AppModule : public EngineModule {
 public:
  explicit AppModule(Engine& engine, AppSettings settings = {})
      : engine_(engine), settings_(std::move(settings)) {}

  // The module of Engine::Current(), or null when the host added none.
  static AppModule* Current();

  AppSettings& settings() { return settings_; }
  const AppSettings& settings() const { return settings_; }
  Engine& engine() const { return engine_; }

 private:
  Engine& engine_;
  AppSettings settings_;
};

// True for an absolute http:// or https:// address (scheme in any case) with
// something after the scheme and no control characters or spaces.
bool IsOpenableUrl(std::string_view url);

namespace Application {
// Asks the engine to quit: OnApplicationQuit on every active component and
// the event "app.quit"; the host ends the run (exit code 0).
void Quit();
// Publishes "app.openurl" {"url"}. An openable address goes to the host's
// handler; anything else is refused with a warning.
void OpenURL(const std::string& url);
// The phone's share intent: publishes "app.share" {"subject", "text",
// "chooser"} and hands it to the host's handler.
void Share(const std::string& subject, const std::string& text,
           const std::string& chooserTitle = "Share Via");

std::string identifier();
std::string productName();
std::string companyName();
std::string version();
RuntimePlatform platform();
bool isMobilePlatform();  // Android and iPhone
bool isEditor();          // always false: there is no editor
int targetFrameRate();
void setTargetFrameRate(int fps);
}  // namespace Application

}  // namespace cm
