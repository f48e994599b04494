/*
 * Turns the ad service's state into something a person can see and answer. CoverOf copies what is
 * covering the game into a plain struct, DrawAdPanel draws from that copy alone and reports the
 * button pressed, and Answer carries the button back to the service. Drawing the panel therefore
 * changes no ad state: the show goes on until the caller passes the answer on. Banners take a
 * separate path, read straight from network A and painted into a draw list.
 */
#include "viewer_ads.h"

#include <imgui.h>

#include "services/ad_networks.h"

namespace cm::viewer {
namespace {

constexpr ImU32 kBannerFill = IM_COL32(40, 44, 52, 235);
constexpr ImU32 kBannerEdge = IM_COL32(230, 200, 90, 255);
constexpr ImU32 kBannerText = IM_COL32(240, 240, 240, 255);

// Top-left corner of a banner of `size` at `position` on the window.
ImVec2 Place(AdPosition position, ImVec2 size, Vector2 window) {
  // The largest offsets that keep the banner inside the window; half of one centres it. A 300 wide
  // banner in a 1280 wide window gets right = 980 and midX = 490. A strip as wide as the window
  // gets 0 for both, so its left, middle and right places coincide.
  const float right = window.x - size.x;
  const float bottom = window.y - size.y;
  const float midX = right * 0.5f;
  switch (position) {
    case AdPosition::Top:
      return {midX, 0};
    case AdPosition::Bottom:
      return {midX, bottom};
    case AdPosition::TopLeft:
      return {0, 0};
    case AdPosition::TopRight:
      return {right, 0};
    case AdPosition::BottomLeft:
      return {0, bottom};
    case AdPosition::BottomRight:
      return {right, bottom};
    case AdPosition::Center:
      return {midX, bottom * 0.5f};
  }
  // Reached only by a value outside the cases above, which is placed at the bottom centre.
  return {midX, bottom};
}

void CentredText(const char* text) {
  const float width = ImGui::CalcTextSize(text).x;
  ImGui::SetCursorPosX((ImGui::GetWindowWidth() - width) * 0.5f);
  ImGui::TextUnformatted(text);
}

}  // namespace

AdCover CoverOf(const AdService& ads) {
  AdCover cover;
  if (!ads.covering()) return cover;
  cover.covering = true;
  for (const char* network : {AdService::kNetworkA, AdService::kNetworkB}) {
    // Rewarded is asked first, so a network that reports both kinds counts as rewarded and the
    // panel offers its two buttons.
    if (ads.Shown(network, AdKind::Rewarded)) {
      cover.network = network;
      cover.rewarded = true;
    } else if (ads.Shown(network, AdKind::Interstitial)) {
      cover.network = network;
    }
  }
  return cover;
}

bool Answer(AdService& ads, AdAnswer answer) {
  switch (answer) {
    case AdAnswer::None:
      return false;
    case AdAnswer::Close:
      return ads.Close();
    case AdAnswer::Completed:
      return ads.Finish(AdFinish::Completed);
    case AdAnswer::Skipped:
      return ads.Finish(AdFinish::Skipped);
  }
  return false;
}

AdAnswer DrawAdPanel(const AdCover& cover, ImFont* titleFont) {
  AdAnswer answer = AdAnswer::None;
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(vp->Pos);
  ImGui::SetNextWindowSize(vp->Size);
  ImGui::SetNextWindowFocus();
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(18, 22, 34, 255));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoBringToFrontOnFocus;
  if (ImGui::Begin("##advertisement", nullptr, flags)) {
    const float h = ImGui::GetWindowHeight();
    ImGui::SetCursorPosY(h * 0.3f);
    if (titleFont) ImGui::PushFont(titleFont);
    CentredText("Advertisement");
    if (titleFont) ImGui::PopFont();
    ImGui::Spacing();
    const std::string what =
        cover.network + "  -  " + (cover.rewarded ? "rewarded video" : "interstitial");
    CentredText(what.c_str());
    ImGui::SetCursorPosY(h * 0.58f);
    const ImVec2 button(190, 44);
    const float gap = 24;
    if (cover.rewarded) {
      // The two buttons and the gap are centred as one block: 2 * 190 + 24 = 404, so in a 1280
      // wide window the first starts at 438.
      ImGui::SetCursorPosX((ImGui::GetWindowWidth() - 2 * button.x - gap) * 0.5f);
      if (ImGui::Button("Watch to the end", button)) answer = AdAnswer::Completed;
      ImGui::SameLine(0, gap);
      if (ImGui::Button("Skip", button)) answer = AdAnswer::Skipped;
    } else {
      ImGui::SetCursorPosX((ImGui::GetWindowWidth() - button.x) * 0.5f);
      if (ImGui::Button("Close", button)) answer = AdAnswer::Close;
    }
  }
  // ImGui wants End after every Begin, even one that returned false, so it stays outside the if;
  // the pops match the two pushes above.
  ImGui::End();
  ImGui::PopStyleVar();
  ImGui::PopStyleColor();
  return answer;
}

void DrawBanners(ImDrawList* list, AdService& ads, Vector2 window, float scale) {
  for (const auto& banner : ads.networkA().banners()) {
    if (!banner->shown()) continue;
    const bool large = banner->size() == AdSize::MediumRectangle;
    // Sizes other than MediumRectangle become a strip across the whole window, where only the
    // height follows the scale.
    const ImVec2 size = large ? ImVec2(300 * scale, 250 * scale) : ImVec2(window.x, 50 * scale);
    const ImVec2 a = Place(banner->position(), size, window);
    const ImVec2 b(a.x + size.x, a.y + size.y);
    list->AddRectFilled(a, b, kBannerFill);
    list->AddRect(a, b, kBannerEdge, 0, 0, 2);
    const char* label = large ? "Ad - large banner (networkA)" : "Ad - banner (networkA)";
    const ImVec2 text = ImGui::CalcTextSize(label);
    list->AddText(ImVec2(a.x + (size.x - text.x) * 0.5f, a.y + (size.y - text.y) * 0.5f),
                  kBannerText, label);
  }
}

}  // namespace cm::viewer
