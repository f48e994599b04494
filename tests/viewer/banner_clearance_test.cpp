// The banner never covers a control: on every screen of the game the
// standard banner's strip (full width, 50 px at the bottom of the 800 x 600
// reference area, where the splash places it) stays clear of every button,
// slider and toggle, those of panels that open later included, and every
// touch area of the gameplay HUD (the pedals, steering, joystick and fire
// pictures under the mode's "...Controls" group), as a phone layout keeps
// clear of a safe area.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_types.h"
#include "platform/host.h"
#include "platform/log.h"
#include "platform/scene_manager.h"
#include "platform/ui.h"

namespace cm {
namespace {

constexpr float kBannerHeight = 50;  // the viewer's standard banner, canvas pixels

class BannerClearance : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() { RegisterGame(); }
  void SetUp() override { log::SetConsoleEnabled(false); }
  void TearDown() override { log::SetConsoleEnabled(true); }
};

TEST_P(BannerClearance, NoControlReachesIntoTheBannerStrip) {
  HostOptions options;
  options.contentDir = CM_SOURCE_DIR "/content";
  options.freshStore = true;
  Host host(options);
  ASSERT_TRUE(host.ok());
  std::vector<Diagnostic> problems;
  ASSERT_TRUE(host.sceneManager().LoadSceneNow(GetParam(), &problems));
  host.Step();
  std::vector<GameObject*> controls;
  for (Selectable* s : host.engine().FindObjectsOfType<Selectable>(/*includeInactive=*/true))
    controls.push_back(s->gameObject());
  for (Graphic* g : host.engine().FindObjectsOfType<Graphic>(/*includeInactive=*/true)) {
    Transform* parent = g->transform()->parent();
    const std::string group = parent ? parent->gameObject()->name() : std::string();
    bool touchArea = g->raycastTarget && !g->GetComponent<Selectable>() && group.size() > 8 &&
                     group != "NoControls" &&  // the letterbox of the opening shots
                     group.compare(group.size() - 8, 8, "Controls") == 0;
    if (touchArea) controls.push_back(g->gameObject());
  }
  std::vector<std::string> covered;
  for (GameObject* o : controls) {
    Canvas* canvas = o->GetComponentInParent<Canvas>(/*includeInactive=*/true);
    Graphic* graphic = o->GetComponent<Graphic>();
    if (!canvas || !graphic) continue;
    const Vector3 at = o->transform()->position() - canvas->transform()->position();
    const float bottom = at.y - graphic->size.y * 0.5f;
    const float stripTop = -canvas->referenceResolution.y * 0.5f + kBannerHeight;
    if (bottom < stripTop)
      covered.push_back(o->Path() + " (bottom edge at " + std::to_string(int(bottom)) + ")");
  }
  EXPECT_TRUE(covered.empty()) << "controls under the banner strip (top at y = -250):\n  " << [&] {
    std::string all;
    for (const std::string& c : covered) all += c + "\n  ";
    return all;
  }();
}

INSTANTIATE_TEST_SUITE_P(Screens, BannerClearance,
                         ::testing::Values("MainMenu", "LevelSelection", "Garage",
                                           "WeaponSelection", "Loading", "GamePlay"));

}  // namespace
}  // namespace cm
