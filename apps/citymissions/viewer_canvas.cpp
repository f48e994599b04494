/*
 * Paints a finished layout in one pass over its elements. Each element's rectangle is converted to
 * window pixels by its own canvas frame, then goes to the image or the text path according to the
 * type of its graphic. Fills and slider marks share one routine that cuts a rectangle down along
 * its direction. Text is first split into lines, as alignment needs their number and each one's
 * width. Nothing is kept between calls.
 */
#include "viewer_canvas.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace cm::viewer {
namespace {

// Clamping follows the multiplication, so a colour alpha of 2 on an element with alpha 0.5 still
// comes out opaque.
ImU32 ToImColor(const Color& c, float alpha) {
  auto clamp = [](float f) { return std::clamp(f, 0.0f, 1.0f); };
  return ImGui::ColorConvertFloat4ToU32(
      ImVec4(clamp(c.r), clamp(c.g), clamp(c.b), clamp(c.a * alpha)));
}

// What a fill leaves showing of a rectangle (window pixels, y down).
Rect Filled(Rect r, const UiElement& e) {
  const float f = std::clamp(e.fill, 0.0f, 1.0f);
  if (f >= 1) return r;
  if (e.fillVertical) {
    const float h = r.height() * f;
    if (e.fillFromEnd)
      r.y1 = r.y0 + h;  // from the top
    else
      r.y0 = r.y1 - h;  // from the bottom
  } else {
    // A rectangle from x 100 to 300 with a fill of 0.25 keeps 100 to 150, or 250 to 300 when it
    // fills from the end.
    const float w = r.width() * f;
    if (e.fillFromEnd)
      r.x0 = r.x1 - w;
    else
      r.x1 = r.x0 + w;
  }
  return r;
}

void DrawImage(ImDrawList* list, const UiElement& e, const Image& image, const Rect& screen) {
  Color c = image.displayedColor();
  if (const Sprite* s = image.activeSprite()) c = c * s->color;
  if (c.a * e.alpha <= 0 || e.fill <= 0) return;
  Rect r = Filled(screen, e);
  list->AddRectFilled(ImVec2(r.x0, r.y0), ImVec2(r.x1, r.y1), ToImColor(c, e.alpha));
}

// The value of a slider without fill and handle images: a light bar up to
// the value and a knob at it.
void DrawValueMark(ImDrawList* list, const UiElement& e, const Rect& screen) {
  // Works on a copy of the element with the value in place of its fill, so Filled applies the
  // slider's own direction. The caller passes only elements whose valueMark is not negative.
  UiElement bar = e;
  bar.fill = e.valueMark;
  const Rect r = Filled(screen, bar);
  list->AddRectFilled(ImVec2(r.x0, r.y0), ImVec2(r.x1, r.y1), IM_COL32(235, 235, 240, 150));
  // The radius, not the diameter: a slider 20 pixels thick gets 16, and thin ones still get 8.
  const float knob = std::max(std::min(screen.width(), screen.height()) * 0.8f, 8.0f);
  // Starts at the middle of the slider; one coordinate then moves to the edge of the bar that
  // travels with the value.
  ImVec2 c((screen.x0 + screen.x1) * 0.5f, (screen.y0 + screen.y1) * 0.5f);
  if (e.fillVertical)
    c.y = e.fillFromEnd ? r.y1 : r.y0;
  else
    c.x = e.fillFromEnd ? r.x0 : r.x1;
  list->AddCircleFilled(c, knob, IM_COL32(245, 245, 250, 255));
}

void DrawText(ImDrawList* list, const UiElement& e, const Text& text, const Rect& screen,
              float scale, const CanvasFonts& fonts) {
  const Color c = text.displayedColor();
  if (c.a * e.alpha <= 0 || text.text.empty()) return;
  const bool bold = text.fontStyle == FontStyle::Bold || text.fontStyle == FontStyle::BoldAndItalic;
  ImFont* font = bold ? fonts.bold : fonts.regular;
  if (!font) font = ImGui::GetFont();
  const float size = float(std::max(text.fontSize, 1)) * scale;
  const float lineHeight = size * (text.lineSpacing > 0 ? text.lineSpacing : 1);

  // The entries in lines point into this string, so it must stay alive and unchanged until the
  // last AddText.
  const std::string shown = ShownText(text.text, text.supportRichText);
  const float wrapWidth = e.wrapWidth * scale;
  std::vector<std::pair<const char*, const char*>> lines;
  const char* const all = shown.data();
  const char* const allEnd = all + shown.size();
  for (const char* p = all;;) {
    const char* end = std::find(p, allEnd, '\n');
    // Empty lines are stored too, so they keep their height: "a\n" gives two lines, the second one
    // empty.
    if (wrapWidth <= 0 || p == end) {
      lines.emplace_back(p, end);
    } else {
      for (const char* q = p; q < end;) {
        // The wrap call takes a scale, not a size, hence the division. ImGui may cut inside a word
        // that is too wide; the test below spots this when no space lies between q and the cut,
        // and moves the cut to the next space. Searching from q + 1 when nothing fitted keeps the
        // loop advancing.
        const char* cut = font->CalcWordWrapPositionA(size / font->FontSize, q, end, wrapWidth);
        // A word wider than the line stays whole and overflows.
        if (cut == q || (cut < end && *cut != ' ' && std::find(q, cut, ' ') == cut))
          cut = std::find(cut == q ? q + 1 : cut, end, ' ');
        const char* last = cut;
        while (last > q && last[-1] == ' ') --last;  // trailing spaces take no room
        lines.emplace_back(q, last);
        q = cut;
        while (q < end && *q == ' ') ++q;  // a wrapped line does not start with a space
      }
    }
    if (end == allEnd) break;
    p = end + 1;
  }

  // Relies on the alignment values running row by row, three to a row: 5 gives column 2 and row 1,
  // the middle right.
  const int a = int(text.alignment);
  const int column = a % 3;  // 0 left, 1 centre, 2 right
  const int row = a / 3;     // 0 upper, 1 middle, 2 lower
  const float total = lineHeight * float(lines.size());
  float y = row == 0   ? screen.y0
            : row == 1 ? (screen.y0 + screen.y1 - total) * 0.5f
                       : screen.y1 - total;
  // A bold look without a bold face: the text twice, a little apart.
  const bool fakeBold = bold && font == fonts.regular;
  const ImU32 color = ToImColor(c, e.alpha);
  for (const auto& [b, en] : lines) {
    // Measured line by line, so centred and right-aligned text lines up each line on its own.
    const float width = font->CalcTextSizeA(size, FLT_MAX, 0, b, en).x;
    float x = column == 0   ? screen.x0
              : column == 1 ? (screen.x0 + screen.x1 - width) * 0.5f
                            : screen.x1 - width;
    // Glyphs sit in the middle of the line's height.
    const float top = y + (lineHeight - size) * 0.5f;
    list->AddText(font, size, ImVec2(x, top), color, b, en);
    if (fakeBold)
      list->AddText(font, size, ImVec2(x + std::max(1.0f, size / 28), top), color, b, en);
    y += lineHeight;
  }
}

}  // namespace

void DrawCanvases(ImDrawList* list, const UiLayout& layout, const CanvasFonts& fonts,
                  const Selectable* hovered) {
  // Elements are painted in layout order, so later ones cover earlier ones.
  for (const UiElement& e : layout.elements) {
    const CanvasFrame& frame = layout.frames[size_t(e.frame)];
    const Rect screen = frame.ToScreen(e.rect);
    if (auto* image = dynamic_cast<const Image*>(e.graphic)) {
      DrawImage(list, e, *image, screen);
      if (e.valueMark >= 0) DrawValueMark(list, e, screen);
    } else if (auto* text = dynamic_cast<const Text*>(e.graphic))
      DrawText(list, e, *text, screen, frame.scale, fonts);
  }
  // Comes after the loop so that no element paints over the outline.
  if (hovered && hovered->IsInteractable()) {
    Rect r;
    const CanvasFrame* frame = nullptr;
    if (layout.RectOf(hovered, r, frame)) {
      Rect s = frame->ToScreen(r);
      list->AddRect(ImVec2(s.x0 - 2, s.y0 - 2), ImVec2(s.x1 + 2, s.y1 + 2),
                    IM_COL32(255, 255, 255, 200), 3.0f, 0, 2.0f);
    }
  }
}

}  // namespace cm::viewer
