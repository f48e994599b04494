// The banner never covers a control: on every screen of the game the
// standard banner's strip (full width, 50 px at the bottom of the 800 x 600
// reference area, where the splash places it) stays clear of every button,
// slider and toggle, those of panels that open later included, and every
// touch area of the gameplay HUD (the pedals, steering, joystick and fire
// pictures under the mode's "...Controls" group), as a phone layout keeps
// clear of a safe area. Where the large banner shows (300 x 250 at the top
// right: the loading scene, and the loading overlay of a menu screen), the
// controls on screen with it stay clear of its rectangle as well.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_types.h"
#include "platform/host.h"
#include "platform/log.h"
#include "platform/scene_manager.h"
#include "platform/ui.h"
#include "services/ad_networks.h"
#include "viewer_layout.h"

namespace cm {
namespace {

constexpr float kBannerHeight = 50;    // the viewer's standard banner, canvas pixels
const Vector2 kLargeBanner{300, 250};  // the large banner, at the top right

class BannerClearance : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() { RegisterGame(); }
  void SetUp() override { log::SetConsoleEnabled(false); }
  void TearDown() override { log::SetConsoleEnabled(true); }
};

// Every control of the loaded scene: buttons, sliders and toggles, and the
// gameplay HUD's touch areas (pictures under a "...Controls" group).
std::vector<GameObject*> Controls(Host& host) {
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
  return controls;
}

// A control's rectangle relative to its canvas's centre, in canvas pixels.
struct Box {
  float left, right, bottom, top;
  Vector2 canvas;  // the canvas's reference size
};
bool BoxOf(GameObject* o, Box* box) {
  Canvas* canvas = o->GetComponentInParent<Canvas>(/*includeInactive=*/true);
  Graphic* graphic = o->GetComponent<Graphic>();
  if (!canvas || !graphic) return false;
  const Vector3 at = o->transform()->position() - canvas->transform()->position();
  *box = {at.x - graphic->size.x * 0.5f, at.x + graphic->size.x * 0.5f,
          at.y - graphic->size.y * 0.5f, at.y + graphic->size.y * 0.5f,
          canvas->referenceResolution};
  return true;
}

std::string Lines(const std::vector<std::string>& all) {
  std::string text;
  for (const std::string& c : all) text += c + "\n  ";
  return text;
}

TEST_P(BannerClearance, NoControlReachesIntoTheBannerStrip) {
  HostOptions options;
  options.contentDir = CM_SOURCE_DIR "/content";
  options.freshStore = true;
  Host host(options);
  ASSERT_TRUE(host.ok());
  std::vector<Diagnostic> problems;
  ASSERT_TRUE(host.sceneManager().LoadSceneNow(GetParam(), &problems));
  host.Step();
  std::vector<std::string> covered;
  for (GameObject* o : Controls(host)) {
    Box box;
    if (!BoxOf(o, &box)) continue;
    const float stripTop = -box.canvas.y * 0.5f + kBannerHeight;
    if (box.bottom < stripTop)
      covered.push_back(o->Path() + " (bottom edge at " + std::to_string(int(box.bottom)) + ")");
  }
  EXPECT_TRUE(covered.empty()) << "controls under the banner strip (top at y = -250):\n  "
                               << Lines(covered);
}

INSTANTIATE_TEST_SUITE_P(Screens, BannerClearance,
                         ::testing::Values("MainMenu", "LevelSelection", "Garage",
                                           "WeaponSelection", "Loading", "GamePlay"));

// The large banner, where a screen asks for it: the game starts at the
// splash (which starts the ad networks) and runs until the main menu; then
// the screen is opened and run until it has asked for the large banner
// (shown, or showing once loaded). Every control then on screen, as the
// viewer lays the screen out, stays out of the banner's 300 x 250 rectangle
// at the top right. A control drawn under an opaque picture that fills the
// whole window (the loading overlay) is not on screen.
class LargeBannerClearance : public BannerClearance {};

TEST_P(LargeBannerClearance, NoControlOnScreenReachesIntoTheLargeBanner) {
  HostOptions options;
  options.contentDir = CM_SOURCE_DIR "/content";
  options.freshStore = true;
  Host host(options);
  ASSERT_TRUE(host.ok());
  std::vector<Diagnostic> problems;
  ASSERT_TRUE(host.sceneManager().LoadSceneNow("Splash", &problems));
  for (int i = 0; i < 600 && host.sceneManager().activeSceneName() != "MainMenu"; ++i) host.Step();
  ASSERT_EQ(host.sceneManager().activeSceneName(), "MainMenu");
  AdService* ads = host.engine().GetModule<AdService>();
  ASSERT_NE(ads, nullptr);
  auto largeBannerAskedFor = [&] {
    for (const auto& banner : ads->networkA().banners())
      if (banner->size() == AdSize::MediumRectangle && banner->visible()) return true;
    return false;
  };
  ASSERT_FALSE(largeBannerAskedFor()) << "the splash's large banner is still up";
  ASSERT_TRUE(host.sceneManager().LoadSceneNow(GetParam(), &problems));
  host.Step();
  ASSERT_TRUE(largeBannerAskedFor()) << GetParam() << " shows no large banner";
  host.Step();  // what the screen opened with the banner is in place

  // The screen as the viewer lays it out on an 800 x 600 window: the banner
  // covers x 500..800, y 0..250 there (y down).
  const Vector2 window{800, 600};
  const viewer::UiLayout layout = viewer::LayOut(host.engine(), window);
  const viewer::Rect banner{window.x - kLargeBanner.x, 0, window.x, kLargeBanner.y};
  std::vector<std::string> covered;
  for (GameObject* o : Controls(host)) {
    Graphic* graphic = o->GetComponent<Graphic>();
    size_t at = 0;
    while (at < layout.elements.size() && layout.elements[at].graphic != graphic) ++at;
    if (at == layout.elements.size()) continue;  // not on screen
    const viewer::UiElement& e = layout.elements[at];
    const viewer::Rect r = layout.frames[size_t(e.frame)].ToScreen(e.rect);
    // Hidden under an opaque picture over the whole window (the overlay)?
    bool hidden = false;
    for (size_t above = at + 1; above < layout.elements.size() && !hidden; ++above) {
      const viewer::UiElement& u = layout.elements[above];
      const viewer::Rect w = layout.frames[size_t(u.frame)].ToScreen(u.rect);
      hidden = u.alpha >= 1 && u.graphic->color.a >= 1 && w.x0 <= 0 && w.y0 <= 0 &&
               w.x1 >= window.x && w.y1 >= window.y &&
               !u.graphic->transform()->IsChildOf(o->transform());
    }
    if (!hidden && r.x1 > banner.x0 && r.y0 < banner.y1)
      covered.push_back(o->Path() + " (right edge at x = " + std::to_string(int(r.x1)) +
                        ", top edge at y = " + std::to_string(int(r.y0)) + ")");
  }
  EXPECT_TRUE(covered.empty())
      << "controls under the large banner (x > 500, y < 250 on 800 x 600):\n  " << Lines(covered);
}

INSTANTIATE_TEST_SUITE_P(Screens, LargeBannerClearance,
                         ::testing::Values("LevelSelection", "Loading"));

}  // namespace
}  // namespace cm
