/*
 * Flattens the engine's UI tree into a list of rectangles in canvas units and answers hit tests
 * against it. LayOut collects the root canvases, sorts them, stores one CanvasFrame for each and
 * lets Builder append the graphics below it, so elements run from back to front and TopmostAt
 * searches them backwards. Slider parts are placed afterwards, because they need the finished
 * list. Elements name their frame by index, so the order of frames must not change once elements
 * exist.
 */
#include "viewer_layout.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/engine.h"
#include "platform/gameobject.h"
#include "platform/ui.h"

namespace cm::viewer {
namespace {

// A scale factor that can divide: zero (a collapsed canvas) counts as 1.
float Divisor(float f) { return f == 0 ? 1.0f : f; }

// Appends the graphics under one root, all with the same frame index. A null canvas means that
// world coordinates serve directly as canvas coordinates.
class Builder {
 public:
  Builder(UiLayout& out, int frame, Transform* canvas)
      : out_(out), frame_(frame), canvas_(canvas) {}

  // Visits a parent's graphics before its children's, so children lie on top. alpha and hits are
  // passed by value, so a group affects its own subtree but not its siblings: a group of 0.5
  // inside another of 0.5 gives 0.25. An inactive object hides everything beneath it.
  void Walk(Transform* t, float alpha, bool hits) {
    GameObject* go = t->gameObject();
    if (!go->activeSelf()) return;
    if (CanvasGroup* g = go->GetComponent<CanvasGroup>(); g && g->enabled()) {
      alpha *= g->alpha();
      // Nothing deeper can turn hits back on.
      if (!g->blocksRaycasts()) hits = false;
    }
    for (Graphic* graphic : go->GetComponents<Graphic>()) {
      if (!graphic->enabled()) continue;
      Add(graphic, alpha, hits);
    }
    for (Transform* child : t->children()) Walk(child, alpha, hits);
  }

 private:
  void Add(Graphic* graphic, float alpha, bool hits) {
    Transform* t = graphic->transform();
    Vector3 local = canvas_ ? canvas_->InverseTransformPoint(t->position()) : t->position();
    Vector3 scale = t->lossyScale();
    Vector3 canvasScale = canvas_ ? canvas_->lossyScale() : Vector3::one();
    // Dividing by the canvas scale leaves only the scale below the canvas: a width of 100 at world
    // scale 2 on a canvas of scale 2 stays 100.
    Vector2 size{graphic->size.x * scale.x / Divisor(canvasScale.x),
                 graphic->size.y * scale.y / Divisor(canvasScale.y)};
    UiElement e;
    e.graphic = graphic;
    e.frame = frame_;
    // A mirrored object has a negative scale; the absolute values keep the rectangle's edges in
    // order.
    e.rect = Rect::Centred({local.x, local.y}, {std::abs(size.x), std::abs(size.y)});
    e.alpha = alpha;
    e.takesHits = hits && graphic->raycastTarget;
    if (auto* text = dynamic_cast<Text*>(graphic)) e.wrapWidth = WrapWidth(*text, e.rect);
    // Radial fills are drawn as horizontal ones from the left.
    if (auto* image = dynamic_cast<Image*>(graphic); image && image->type == ImageType::Filled) {
      const bool linear =
          image->fillMethod == FillMethod::Horizontal || image->fillMethod == FillMethod::Vertical;
      e.fill = image->fillAmount();
      e.fillVertical = image->fillMethod == FillMethod::Vertical;
      // Only the linear methods honour the origin; any other fill starts from the left.
      e.fillFromEnd = linear && image->fillOrigin == 1;
    }
    out_.elements.push_back(e);
  }

  // See UiElement::wrapWidth.
  float WrapWidth(const Text& text, const Rect& rect) const {
    // A text of exactly 100 by 100 takes the width of the nearest enabled Image above it, and 0 if
    // the climb meets a canvas or the top first. The canvas test comes before the image test, so
    // an image on the canvas object itself does not count.
    if (!(text.size.x == 100 && text.size.y == 100)) return rect.width();
    const float canvasScale = canvas_ ? Divisor(canvas_->lossyScale().x) : 1.0f;
    for (Transform* t = text.transform()->parent(); t; t = t->parent()) {
      if (t->gameObject()->GetComponent<Canvas>()) break;
      Image* container = t->gameObject()->GetComponent<Image>();
      if (container && container->enabled())
        return std::abs(container->size.x * t->lossyScale().x / canvasScale);
    }
    return 0;
  }

  UiLayout& out_;
  int frame_;
  Transform* canvas_;
};

// Null for a missing graphic or one that was not laid out, such as one on an inactive object. The
// pointer goes stale if elements grows.
UiElement* ElementOf(UiLayout& layout, const Graphic* graphic) {
  if (!graphic) return nullptr;
  for (UiElement& e : layout.elements)
    if (e.graphic == graphic) return &e;
  return nullptr;
}

// A slider's fill follows its value and its handle sits at the value along
// the track: the widget keeps the value, the viewer places the pieces.
void PlaceSliderParts(UiLayout& layout, Slider* slider) {
  Rect track;
  const CanvasFrame* frame = nullptr;
  if (!layout.RectOf(slider, track, frame)) return;
  const float t = slider->normalizedValue();
  const bool vertical = slider->direction == SliderDirection::BottomToTop ||
                        slider->direction == SliderDirection::TopToBottom;
  const bool reversed = slider->direction == SliderDirection::RightToLeft ||
                        slider->direction == SliderDirection::TopToBottom;
  UiElement* fill = ElementOf(layout, slider->fillImage.get());
  UiElement* handle = ElementOf(layout, slider->handleImage.get());
  // With no separate pieces to move, the slider's own graphic carries the value as a mark.
  if (!fill && !handle) {
    for (UiElement& e : layout.elements)
      if (e.graphic->gameObject() == slider->gameObject()) {
        e.valueMark = t;
        e.fillVertical = vertical;
        e.fillFromEnd = reversed;
        break;
      }
    return;
  }
  if (fill) {
    fill->fill = t;
    fill->fillVertical = vertical;
    fill->fillFromEnd = reversed;
  }
  if (handle) {
    Vector2 c = handle->rect.centre();
    // At value 0.25, a right-to-left slider on a track from 0 to 200 puts its handle at 0.75 * 200
    // = 150.
    const float along = reversed ? 1 - t : t;
    if (vertical)
      c.y = track.y0 + along * track.height();
    else
      c.x = track.x0 + along * track.width();
    // Only the centre along the track moves; the handle keeps its size and its position across the
    // track.
    handle->rect = Rect::Centred(c, {handle->rect.width(), handle->rect.height()});
  }
}

}  // namespace

// The smaller ratio wins, so the whole reference area fits: 800 by 600 in a 1600 by 900 window
// gives min(2, 1.5) = 1.5. The lower bound keeps the scale above zero for an empty window.
CanvasFrame FitCanvas(Vector2 referenceResolution, Vector2 windowSize) {
  float rw = referenceResolution.x > 0 ? referenceResolution.x : 800;
  float rh = referenceResolution.y > 0 ? referenceResolution.y : 600;
  CanvasFrame f;
  f.scale = std::max(std::min(windowSize.x / rw, windowSize.y / rh), 1e-4f);
  f.screenCentre = {windowSize.x * 0.5f, windowSize.y * 0.5f};
  return f;
}

UiLayout LayOut(Engine& engine, Vector2 windowSize) {
  UiLayout out;
  struct Root {
    Canvas* canvas;  // null: graphics outside every canvas
    Transform* top;
    int order;
  };
  std::vector<Root> roots;
  for (Canvas* c : engine.FindObjectsOfType<Canvas>()) {
    if (!c->enabled()) continue;
    // A canvas inside another one is drawn with it.
    bool nested = false;
    for (Transform* p = c->transform()->parent(); p && !nested; p = p->parent())
      nested = p->gameObject()->GetComponent<Canvas>() != nullptr;
    if (!nested) roots.push_back({c, c->transform(), c->sortingOrder});
  }
  // A graphic with no canvas above it (a screen instantiated under a plain
  // object) is drawn as if on a default canvas of sorting order 0 at the
  // world origin, after the real ones of that order.
  for (Graphic* g : engine.FindObjectsOfType<Graphic>()) {
    Transform* top = g->transform();
    bool inCanvas = false;
    // Without a canvas on the way, the loop leaves top at the outermost ancestor. It does not ask
    // whether a canvas is enabled, so graphics under a disabled one do not turn into loose roots.
    for (Transform* t = top; t && !inCanvas; t = t->parent()) {
      inCanvas = t->gameObject()->GetComponent<Canvas>() != nullptr;
      top = t;
    }
    if (inCanvas) continue;
    bool known = false;
    // Graphics sharing an outermost ancestor share one root; a second entry would walk and add the
    // same tree twice.
    for (const Root& r : roots) known = known || (!r.canvas && r.top == top);
    if (!known) roots.push_back({nullptr, top, 0});
  }
  // Stability matters: roots of equal order keep the order in which they were found, with loose
  // ones last.
  std::stable_sort(roots.begin(), roots.end(),
                   [](const Root& a, const Root& b) { return a.order < b.order; });
  for (const Root& r : roots) {
    CanvasFrame frame =
        FitCanvas(r.canvas ? r.canvas->referenceResolution : Vector2{800, 600}, windowSize);
    frame.canvas = r.canvas;
    out.frames.push_back(frame);
    Builder(out, int(out.frames.size()) - 1, r.canvas ? r.top : nullptr).Walk(r.top, 1, true);
  }
  for (Slider* s : engine.FindObjectsOfType<Slider>())
    if (s->isActiveAndEnabled()) PlaceSliderParts(out, s);
  return out;
}

const UiElement* UiLayout::TopmostAt(Vector2 screenPoint) const {
  for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
    if (!it->takesHits) continue;
    // Each element is tested in its own frame, since canvases may have different scales.
    if (it->rect.Contains(frames[size_t(it->frame)].ToCanvas(screenPoint))) return &*it;
  }
  return nullptr;
}

// Only the topmost hit counts, so a graphic that takes hits but has no enabled Selectable on it or
// above it blocks whatever lies beneath. Climbing the parents lets a click on a label reach its
// button.
Selectable* UiLayout::SelectableAt(Vector2 screenPoint) const {
  const UiElement* hit = TopmostAt(screenPoint);
  if (!hit) return nullptr;
  for (Transform* t = hit->graphic->transform(); t; t = t->parent())
    for (Selectable* s : t->gameObject()->GetComponents<Selectable>())
      if (s->enabled()) return s;
  return nullptr;
}

// Prefers a graphic on the selectable's own object and falls back to its targetGraphic. On false,
// rect and frame are left untouched; on true, frame points into this layout and lives no longer
// than it.
bool UiLayout::RectOf(const Selectable* selectable, Rect& rect, const CanvasFrame*& frame) const {
  const UiElement* found = nullptr;
  for (const UiElement& e : elements)
    if (e.graphic->gameObject() == selectable->gameObject()) {
      found = &e;
      break;
    }
  if (!found) {
    const Graphic* target = selectable->targetGraphic.get();
    for (const UiElement& e : elements)
      if (target && e.graphic == target) {
        found = &e;
        break;
      }
  }
  if (!found) return false;
  rect = found->rect;
  frame = &frames[size_t(found->frame)];
  return true;
}

// Drops known markup tags and keeps the text between them: "<color=red>Hi</color>" becomes "Hi".
// Unknown tags such as "<3>", and a "<" with no ">" after it, stay as written.
std::string ShownText(const std::string& text, bool richText) {
  if (!richText) return text;
  static const char* const kTags[] = {"b", "i", "color", "size", "material", "quad"};
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '<') {
      size_t close = text.find('>', i);
      if (close != std::string::npos) {
        std::string_view tag(text.data() + i + 1, close - i - 1);
        if (!tag.empty() && tag.front() == '/') tag.remove_prefix(1);
        // Cuts off the value, so "size=20" is compared as "size".
        tag = tag.substr(0, tag.find('='));
        bool known = false;
        for (const char* k : kTags) known = known || tag == k;
        if (known) {
          i = close + 1;
          continue;
        }
      }
    }
    out += text[i++];
  }
  return out;
}

float SliderValueAt(const Slider& slider, const Rect& track, Vector2 p) {
  // Works with the ends swapped too: from 200 to 0, a point at 50 gives (50 - 200) / (0 - 200) =
  // 0.75. A track of no length gives 0, and points beyond the ends are clamped.
  auto share = [](float from, float to, float at) {
    return to == from ? 0.0f : Mathf::Clamp01((at - from) / (to - from));
  };
  float t = 0;
  switch (slider.direction) {
    case SliderDirection::LeftToRight:
      t = share(track.x0, track.x1, p.x);
      break;
    case SliderDirection::RightToLeft:
      t = share(track.x1, track.x0, p.x);
      break;
    case SliderDirection::BottomToTop:
      t = share(track.y0, track.y1, p.y);
      break;
    case SliderDirection::TopToBottom:
      t = share(track.y1, track.y0, p.y);
      break;
  }
  // t is already within 0 and 1, so the result stays between the limits: 0.75 between 10 and 20 is
  // 17.5.
  return Mathf::LerpUnclamped(slider.minValue(), slider.maxValue(), t);
}

}  // namespace cm::viewer
