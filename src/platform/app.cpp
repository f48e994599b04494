/*
 * Answers questions about the running build and passes quit, open-address and share requests to
 * the host. Each call looks up the current engine and its module anew, so nothing is cached
 * between engines. Reads fall back to built-in defaults when no module exists, while writes are
 * dropped with a warning. Requests are published as events first and then given to the host's
 * handler, if one is set.
 */
#include "platform/app.h"

#include <cctype>

#include "platform/log.h"

namespace cm {

AppModule* AppModule::Current() {
  Engine* e = Engine::Current();
  return e ? e->GetModule<AppModule>() : nullptr;
}

namespace {

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

// Settings of the current engine; the built-in defaults when the host added
// no module (they are never written through this path).
const AppSettings& Settings() {
  static const AppSettings defaults;
  AppModule* m = AppModule::Current();
  return m ? m->settings() : defaults;
}

void Publish(const char* kind, Json data) {
  if (Engine* e = Engine::Current()) e->events().Publish(kind, std::move(data));
}

}  // namespace

bool IsOpenableUrl(std::string_view url) {
  size_t schemeLength = 0;
  if (StartsWithNoCase(url, "https://"))
    schemeLength = 8;
  else if (StartsWithNoCase(url, "http://"))
    schemeLength = 7;
  else
    return false;
  if (url.size() == schemeLength) return false;
  for (char c : url) {
    auto u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass, so unescaped UTF-8 in an address is accepted.
    if (u <= 0x20 || u == 0x7f) return false;
  }
  return true;
}

namespace Application {

void Quit() {
  if (Engine* e = Engine::Current()) e->Quit();
}

void OpenURL(const std::string& url) {
  // Published before the check, so refused addresses are recorded too.
  Publish("app.openurl", {{"url", url}});
  if (!IsOpenableUrl(url)) {
    std::string shown = url;  // control characters would break the log line
    for (char& c : shown)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    log::Warnf("OpenURL refused '{}': only http and https addresses are opened", shown);
    return;
  }
  const AppSettings& s = Settings();
  // Calling an empty std::function throws, hence the test.
  if (s.openUrl) s.openUrl(url);
}

void Share(const std::string& subject, const std::string& text, const std::string& chooserTitle) {
  Publish("app.share", {{"subject", subject}, {"text", text}, {"chooser", chooserTitle}});
  const AppSettings& s = Settings();
  if (s.share) s.share(subject, text, chooserTitle);
}

std::string identifier() { return Settings().identifier; }
std::string productName() { return Settings().productName; }
std::string companyName() { return Settings().companyName; }
std::string version() { return Settings().version; }
RuntimePlatform platform() { return Settings().platform; }

bool isMobilePlatform() {
  RuntimePlatform p = platform();
  return p == RuntimePlatform::Android || p == RuntimePlatform::IPhonePlayer;
}

bool isEditor() { return false; }

int targetFrameRate() { return Settings().targetFrameRate; }

void setTargetFrameRate(int fps) {
  AppModule* m = AppModule::Current();
  // The shared defaults are const and serve every engine without a module, so there is nowhere to
  // store the value.
  if (!m) {
    log::Warn("Application.targetFrameRate: no application settings in this engine; ignored");
    return;
  }
  m->settings().targetFrameRate = fps;
}

}  // namespace Application

}  // namespace cm
