// The remote configuration against the real ad manager: the fields it
// reaches by name exist there with the same names and types.
#include <gtest/gtest.h>

#include "ads/ConfigurationHandler.h"
#include "ads/ZephramMonetization.h"
#include "core/AdCalls.h"
#include "engine_test_support.h"

namespace cm {
namespace {

class ConfigWithManagerTest : public test::EngineTest {};

TEST_F(ConfigWithManagerTest, DefaultsAndAReceivedRecordReachTheManagerByName) {
  ASSERT_EQ(AdCalls::managerType, "ZephramMonetization");
  GameObject* go = engine.CreateGameObject("Ads");
  auto* manager = go->AddComponent<ZephramMonetization>();
  auto* handler = go->AddComponent<ConfigurationHandler>();
  manager->default_BannerAdID = "def-banner";
  manager->default_is_ads = true;
  manager->BannerAdID = "stale";
  Frames(1);  // Start: the defaults
  EXPECT_EQ(manager->BannerAdID, "def-banner");
  EXPECT_TRUE(manager->is_ads);

  handler->JSONstring =
      R"({"admob_app_id":"r-app","admob_banner_id":"r-banner","vidora_app_id":"r-v","is_ads":false})";
  handler->DisplayData();
  EXPECT_EQ(manager->admobAppID, "r-app");
  EXPECT_EQ(manager->BannerAdID, "r-banner");
  EXPECT_EQ(manager->LargeBannerAdID, manager->default_LargeBannerAdID);
  EXPECT_EQ(manager->VidoraGameId, "r-v");
  EXPECT_EQ(manager->InterstitialAdID, "");
  EXPECT_FALSE(manager->is_ads);
  EXPECT_FALSE(Logged("has no field"));
  EXPECT_FALSE(Logged("has no such operation"));
}

}  // namespace
}  // namespace cm
