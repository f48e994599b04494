// Application services: which addresses may be opened, what OpenURL, Share
// and Quit record, and settings kept per engine.
#include <memory>

#include "engine_test_support.h"
#include "platform/app.h"

namespace cm::test {
namespace {

// Counts the quit callbacks it receives, so a test can tell one notification from none or two.
class QuitProbe : public Component {
  CM_COMPONENT(QuitProbe, Component)
 public:
  int quits = 0;
  void OnApplicationQuit() override { ++quits; }
};

// Replaces the host's open and share callbacks with recorders, so no test opens a browser or a
// share sheet. The engine's events are recorded next to them, which lets a test compare what was
// traced with what reached the host.
class AppTest : public EngineTest {
 protected:
  AppTest() {
    // The engine owns the module; the returned pointer is kept to change settings later.
    app = engine.AddModule(std::make_unique<AppModule>(engine));
    app->settings().openUrl = [this](const std::string& url) { opened.push_back(url); };
    app->settings().share = [this](const std::string& subject, const std::string& text,
                                   const std::string& chooser) {
      shared.push_back(subject + "|" + text + "|" + chooser);
    };
    engine.events().Subscribe([this](const EngineEvent& e) {
      // Searching backwards from position 0 can match only at the start, so this keeps the events
      // whose kind begins with "app.".
      if (e.kind.rfind("app.", 0) == 0) events.push_back(e.kind + " " + e.data.dump());
    });
  }
  AppModule* app = nullptr;
  std::vector<std::string> opened, shared, events;
};

TEST(OpenableUrl, OnlyHttpAndHttpsAddresses) {
  struct Case {
    const char* url;
    bool openable;
  };
  // The scheme is matched without regard to case, something must follow the "//", and a space or
  // line break anywhere refuses the address.
  const std::vector<Case> cases = {
      {"https://play.google.com/store/apps/details?id=com.citymissions.game&hl=en", true},
      {"http://example.com", true},
      {"HTTPS://EXAMPLE.COM/x", true},
      {"", false},
      {"http://", false},
      {"https://", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"market://details?id=com.citymissions.game", false},
      {"mailto:someone@example.com", false},
      {"ftp://example.com", false},
      {"httpx://example.com", false},
      {" https://example.com", false},
      {"https://example.com/a b", false},
      {"https://example.com/\nrm -rf", false},
      {"/usr/bin/xterm", false},
  };
  // The quotes make an empty address or a leading space visible in a failure message.
  for (const Case& c : cases) EXPECT_EQ(IsOpenableUrl(c.url), c.openable) << '"' << c.url << '"';
}

TEST_F(AppTest, OpenURLIsRecordedAndOnlyWebAddressesReachTheHost) {
  Application::OpenURL("https://example.com/dev?id=1");
  Application::OpenURL("file:///etc/passwd");
  // Both requests are traced, in order, including the one that is refused.
  EXPECT_EQ(events,
            (std::vector<std::string>{R"(app.openurl {"url":"https://example.com/dev?id=1"})",
                                      R"(app.openurl {"url":"file:///etc/passwd"})"}));
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/dev?id=1"}));
  EXPECT_TRUE(Logged("OpenURL refused 'file:///etc/passwd'"));
}

TEST_F(AppTest, ShareGoesToTheHostAndTheTrace) {
  Application::Share("City Missions", "https://example.com/app\nPlay now");
  // No chooser title was passed, so the default one appears as the last part.
  EXPECT_EQ(
      shared,
      (std::vector<std::string>{"City Missions|https://example.com/app\nPlay now|Share Via"}));
  ASSERT_EQ(events.size(), 1u);
  // Only the start of the entry is compared, so the test does not depend on how its data is laid
  // out.
  EXPECT_EQ(events[0].rfind("app.share ", 0), 0u);
}

TEST_F(AppTest, QuitNotifiesActiveComponentsAndTheHost) {
  auto* awake = engine.CreateGameObject("Manager")->AddComponent<QuitProbe>();
  GameObject* hidden = engine.CreateGameObject("Hidden");
  auto* asleep = hidden->AddComponent<QuitProbe>();
  // Switched off before the request, so this probe must not be told.
  hidden->SetActive(false);
  Application::Quit();
  Application::Quit();  // a second request changes nothing
  EXPECT_TRUE(engine.quitRequested());
  // No frame has run since the request: components are notified within the first call.
  EXPECT_EQ(awake->quits, 1);
  EXPECT_EQ(asleep->quits, 0);
  EXPECT_EQ(events, (std::vector<std::string>{"app.quit {}"}));
}

TEST_F(AppTest, SettingsBelongToTheirEngine) {
  EXPECT_EQ(Application::identifier(), "com.citymissions.game");
  EXPECT_EQ(Application::platform(), RuntimePlatform::Android);
  EXPECT_TRUE(Application::isMobilePlatform());
  // Changed in the first engine only; the second one below must still report the default.
  app->settings().platform = RuntimePlatform::LinuxPlayer;
  EXPECT_FALSE(Application::isMobilePlatform());
  Application::setTargetFrameRate(30);
  {
    // While this engine lives, the static calls answer for it. When the block ends they return to
    // the first engine, with its changed settings intact.
    Engine other;
    AppSettings s;
    s.identifier = "com.example.other";
    other.AddModule(std::make_unique<AppModule>(other, s));
    EXPECT_EQ(Application::identifier(), "com.example.other");
    EXPECT_EQ(Application::platform(), RuntimePlatform::Android);
    // The frame rate of 30 was set on the other engine, so this one still has its default.
    EXPECT_EQ(Application::targetFrameRate(), -1);
  }
  EXPECT_EQ(Application::identifier(), "com.citymissions.game");
  EXPECT_EQ(Application::platform(), RuntimePlatform::LinuxPlayer);
  EXPECT_EQ(Application::targetFrameRate(), 30);
}

}  // namespace
}  // namespace cm::test
