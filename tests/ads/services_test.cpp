// Push and analytics start-up: the calls reach the services in order, once,
// and the analytics key never shows in the log or the trace.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ads/AnalyticsInitializer.h"
#include "ads/PushNotificationHandler.h"
#include "engine_test_support.h"
#include "services/push_analytics.h"

namespace cm {
namespace {

constexpr const char* kKey = "ABCDEFGHIJ0123456789";

class ServicesTest : public test::EngineTest {
 protected:
  ServicesTest() {
    unsetenv("CM_ANALYTICS_API_KEY");
    engine.events().Subscribe([this](const EngineEvent& e) { trace.push_back(e); });
  }
  ~ServicesTest() override { unsetenv("CM_ANALYTICS_API_KEY"); }

  ServicesModule& Install(Json section = nullptr) {
    return *engine.AddModule(std::make_unique<ServicesModule>(engine, std::move(section)));
  }
  template <typename T>
  T* Spawn(const char* name) {
    T* c = engine.CreateGameObject(name)->AddComponent<T>();
    Frames(1);
    return c;
  }
  bool KeyLeaked() const {
    for (const auto& l : logLines)
      if (l.find(kKey) != std::string::npos) return true;
    for (const auto& e : trace)
      if (e.data.dump().find(kKey) != std::string::npos) return true;
    return false;
  }

  std::vector<EngineEvent> trace;
};

TEST_F(ServicesTest, PushStartsInOrderAndOnlyOnce) {
  ServicesModule& services = Install();
  auto* first = engine.CreateGameObject("Push")->AddComponent<PushNotificationHandler>();
  first->Push_App_Id = "push-app-1";
  Frames(1);
  const std::vector<std::string> order{"SetLogLevel", "StartInit", "HandleNotificationOpened",
                                       "Settings",    "EndInit",   "SetInFocusDisplaying"};
  EXPECT_EQ(services.push().calls(), order);
  EXPECT_TRUE(services.push().started());

  // The arguments of the start-up, as traced.
  std::vector<Json> pushEvents;
  for (const auto& e : trace)
    if (e.kind == "push.call") pushEvents.push_back(e.data);
  ASSERT_EQ(pushEvents.size(), 6u);
  EXPECT_EQ(pushEvents[0]["logLevel"], "Verbose");
  EXPECT_EQ(pushEvents[0]["visualLevel"], "None");
  EXPECT_EQ(pushEvents[1]["appId"], "push-app-1");
  EXPECT_EQ(pushEvents[3]["autoPrompt"], false);
  EXPECT_EQ(pushEvents[3]["inAppLaunchURL"], false);
  EXPECT_EQ(pushEvents[5]["display"], "Notification");

  // A second handler (the scene loaded again) changes nothing.
  Spawn<PushNotificationHandler>("Push2");
  EXPECT_EQ(services.push().calls(), order);

  // An opened notification reaches the handler, which does nothing with it.
  services.push().SimulateOpened({"n1", ""});
  engine.Destroy(first->gameObject());
  Frames(1);
  services.push().SimulateOpened({"n2", ""});  // handler gone: no call, no crash
}

TEST_F(ServicesTest, AnalyticsStartsWithTheEnvironmentKeyInOrderAndNeverShowsIt) {
  setenv("CM_ANALYTICS_API_KEY", kKey, 1);
  ServicesModule& services = Install(Json{{"analyticsApiKey", "ZZZZZZZZZZZZZZZZZZZZ"}});
  Spawn<AnalyticsInitializer>("Analytics");
  const std::vector<std::string> order{"NewBuilder",   "WithCrashReporting",   "WithLogEnabled",
                                       "WithLogLevel", "WithMessagingEnabled", "Start"};
  EXPECT_EQ(services.analytics().calls(), order);
  EXPECT_TRUE(services.analytics().started());
  Spawn<AnalyticsInitializer>("Analytics2");
  EXPECT_EQ(services.analytics().calls(), order);
  EXPECT_FALSE(KeyLeaked());
}

// Where the key comes from, and what happens without a usable one.
TEST_F(ServicesTest, AnalyticsKeySources) {
  struct Case {
    const char* name;
    const char* env;
    Json section;
    bool starts;
  } cases[] = {
      {"project section", nullptr, Json{{"analyticsApiKey", kKey}}, true},
      {"none configured", nullptr, nullptr, false},
      // A key of any form is passed on: the service, not the game, judges it.
      {"lower-case key", nullptr, Json{{"analyticsApiKey", "abcdefghij0123456789"}}, true},
      {"short key from the environment", "ABC123", nullptr, true},
      {"empty in the environment, none in the project", "", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e;  // a fresh run for each case: the service starts once per run
    e.AddModule(std::make_unique<ServicesModule>(e, c.section));
    if (c.env)
      setenv("CM_ANALYTICS_API_KEY", c.env, 1);
    else
      unsetenv("CM_ANALYTICS_API_KEY");
    logLines.clear();
    e.CreateGameObject("Analytics")->AddComponent<AnalyticsInitializer>();
    e.Step(1.0 / 60);
    EXPECT_EQ(e.GetModule<ServicesModule>()->analytics().started(), c.starts);
    if (!c.starts) {
      EXPECT_EQ(logLines.size(), 1u);  // one warning says why
    }
    for (const auto& l : logLines) {
      EXPECT_EQ(l.find("abcdefghij0123456789"), std::string::npos);
      EXPECT_EQ(l.find("ABC123"), std::string::npos);
    }
  }
}

TEST_F(ServicesTest, WithoutTheModuleNothingStartsAndOneWarningSaysSo) {
  Spawn<PushNotificationHandler>("Push");
  Spawn<AnalyticsInitializer>("Analytics");
  EXPECT_TRUE(Logged("push: no services module installed"));
  EXPECT_TRUE(Logged("analytics: no services module installed"));
}

}  // namespace
}  // namespace cm
