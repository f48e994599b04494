#pragma once
// The simulated ad networks on screen. A shown interstitial or rewarded
// video covers the game until the person ends it: a full-window panel names
// the network and the kind and offers what a real ad offers (an interstitial
// closes; a rewarded video is watched to the end or skipped), and ends the
// show the way the runner's `ads close` / `ads finish` do. Banners that are
// showing are drawn as labelled strips at their places; they take no clicks.
#include <string>

#include "platform/math.h"

struct ImDrawList;
struct ImFont;

namespace cm {
class AdService;
}

namespace cm::viewer {

// What covers the game now; `covering` false when nothing does.
struct AdCover {
  bool covering = false;
  std::string network;
  bool rewarded = false;
};
AdCover CoverOf(const AdService& ads);

// How the person left a covering ad.
enum class AdAnswer { None, Close, Completed, Skipped };

// Ends the show as the answer says; false when nothing was showing to end.
bool Answer(AdService& ads, AdAnswer answer);

// The panel for `cover` as a full-window ImGui window; returns the button
// pressed this frame.
AdAnswer DrawAdPanel(const AdCover& cover, ImFont* titleFont);

// Every banner that is showing, in window pixels; `scale` is the canvas
// scale, so a banner keeps its size relative to the game's screens.
void DrawBanners(ImDrawList* list, AdService& ads, Vector2 windowSize, float scale);

}  // namespace cm::viewer
