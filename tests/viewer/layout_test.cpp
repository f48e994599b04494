// The viewer's rules that need no display: where a canvas lands on the
// window, which widget a click reaches, what the pointer does to buttons,
// toggles and sliders, how slider parts follow the value, what a text shows,
// and the left-handed projection the scene is drawn with.
#include <functional>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "platform/ui.h"
#include "viewer_layout.h"
#include "viewer_pointer.h"
#include "viewer_scene.h"

namespace cm::test {
namespace {

using viewer::CanvasFrame;
using viewer::FitCanvas;
using viewer::LayOut;
using viewer::PointerRouter;
using viewer::Rect;
using viewer::UiLayout;

// Builds small canvases in code, lays them out with LayOut and checks the resulting elements, or
// passes the layout to a PointerRouter as a pointer would. The fixture's screen has one labelled
// button, and tests add covers, toggles, sliders or texts to it. A layout is a snapshot, so it is
// taken afresh after a change to the scene and for each pointer event. Outcomes are read from
// widget state and from the engine events the fixture records. The frame, rich-text and projection
// tests call plain functions and need no scene.
const Vector2 kWindow{800, 600};  // the reference resolution: canvas and window pixels agree

// A window point (top-left origin) of a canvas point of an 800 x 600 canvas.
Vector2 At(float x, float y) { return {400 + x, 300 - y}; }

// Every test begins with Play, which covers x -100..100 and y -130..-70 in canvas space. The
// points used in the tests are chosen against these edges.
class ViewerUiTest : public EngineTest {
 protected:
  ViewerUiTest() {
    RegisterUiTypes();
    engine.events().Subscribe([this](const EngineEvent& e) {
      // Log events are left out so that the list holds just what the widgets and the engine
      // report.
      if (e.kind != "log") events.push_back(e.kind);
    });
    canvasObject = engine.CreateGameObject("Canvas");
    canvas = canvasObject->AddComponent<Canvas>();
    // A 200 x 60 button below the centre, with a label over it.
    play = Widget<Button>("Play", {0, -100}, {200, 60});
    label = engine.CreateGameObject("Label", play->transform())->AddComponent<Text>();
    label->size = {180, 40};
  }

  // Makes an Image of the given size and a widget of type W on the same object. The image is the
  // widget's targetGraphic and gives it the area a pointer can hit.
  template <typename W>
  W* Widget(const char* name, Vector2 at, Vector2 size, Transform* parent = nullptr) {
    GameObject* o = engine.CreateGameObject(name, parent ? parent : canvasObject->transform());
    o->transform()->setLocalPosition({at.x, at.y, 0});
    Image* image = o->AddComponent<Image>();
    image->size = size;
    W* w = o->AddComponent<W>();
    w->targetGraphic = image;
    return w;
  }
  // A picture as large as the canvas with no Selectable on it: it can take a hit away from what
  // lies below but has no widget to pass the hit to.
  Image* Panel(const char* name, Transform* parent = nullptr) {
    GameObject* o = engine.CreateGameObject(name, parent ? parent : canvasObject->transform());
    Image* image = o->AddComponent<Image>();
    image->size = {800, 600};
    return image;
  }
  UiLayout Layout() { return LayOut(engine, kWindow); }
  // Events are never cleared during a test, so this is a running total. A later click that does
  // nothing shows as an unchanged count.
  int Count(const std::string& kind) const {
    int n = 0;
    for (const std::string& k : events) n += k == kind;
    return n;
  }

  GameObject* canvasObject = nullptr;
  Canvas* canvas = nullptr;
  Button* play = nullptr;
  Text* label = nullptr;
  std::vector<std::string> events;
};

TEST(ViewerCanvasFrame, FitsTheReferenceInsideTheWindowAroundItsCentre) {
  struct Case {
    const char* name;
    Vector2 window;
    float scale;
    Vector2 cornerOnScreen;  // where the canvas point (400, 300) lands
  };
  // The scale is the smaller of the two window-to-canvas ratios. For 400 x 600 that is min(0.5, 1)
  // = 0.5 around the window centre (200, 300), so canvas point (400, 300) lands at (200 + 200, 300
  // - 150) = (400, 150).
  const std::vector<Case> cases = {
      {"same size", {800, 600}, 1, {800, 0}},
      {"twice as large", {1600, 1200}, 2, {1600, 0}},
      {"wider: the height decides", {1600, 600}, 1, {1200, 0}},
      {"taller: the width decides", {400, 600}, 0.5f, {400, 150}},
  };
  for (const Case& c : cases) {
    CanvasFrame f = FitCanvas({800, 600}, c.window);
    EXPECT_FLOAT_EQ(f.scale, c.scale) << c.name;
    Vector2 corner = f.ToScreen(Vector2{400, 300});
    EXPECT_FLOAT_EQ(corner.x, c.cornerOnScreen.x) << c.name;
    EXPECT_FLOAT_EQ(corner.y, c.cornerOnScreen.y) << c.name;
    // Mapping back must return the same canvas point, so that pointer positions and drawn
    // positions agree at every scale.
    Vector2 back = f.ToCanvas(corner);
    EXPECT_FLOAT_EQ(back.x, 400) << c.name;
    EXPECT_FLOAT_EQ(back.y, 300) << c.name;
  }
}

TEST_F(ViewerUiTest, AClickReachesTheTopmostSelectableOrNothing) {
  struct Case {
    const char* name;
    // Adds to the screen; returns what to remove afterwards (null: nothing).
    std::function<GameObject*()> arrange;
    Vector2 point;
    bool reachesPlay;
  };
  // A second canvas with a full-size cover. Only its sortingOrder relative to the first canvas
  // decides which of the two gets the click, though it is created later in both cases.
  auto canvasAt = [&](int order) {
    GameObject* o = engine.CreateGameObject("Other");
    o->AddComponent<Canvas>()->sortingOrder = order;
    Panel("Cover", o->transform());
    return o;
  };
  // The first two points lie one pixel inside and one pixel outside Play's edges. The covers that
  // follow each lie over the button's middle and differ in one property that decides whether they
  // take the hit.
  const std::vector<Case> cases = {
      {"on the button's edge", [] { return nullptr; }, At(-99, -71), true},
      {"just outside the button", [] { return nullptr; }, At(-101, -100), false},
      {"on the label: it passes the click to its button", [] { return nullptr; }, At(0, -100),
       true},
      {"a later panel covers it", [&] { return Panel("Cover")->gameObject(); }, At(0, -100), false},
      {"a cover that takes no hits",
       [&] {
         Image* cover = Panel("Cover");
         cover->raycastTarget = false;
         return cover->gameObject();
       },
       At(0, -100), true},
      {"an inactive cover",
       [&] {
         GameObject* cover = Panel("Cover")->gameObject();
         cover->SetActive(false);
         return cover;
       },
       At(0, -100), true},
      {"a cover under a group that lets hits through",
       [&] {
         GameObject* group = engine.CreateGameObject("Group", canvasObject->transform());
         group->AddComponent<CanvasGroup>()->setBlocksRaycasts(false);
         Panel("Cover", group->transform());
         return group;
       },
       At(0, -100), true},
      {"a cover on a canvas sorted below", [&] { return canvasAt(-1); }, At(0, -100), true},
      {"a cover on a canvas sorted above", [&] { return canvasAt(1); }, At(0, -100), false},
      {"a cover outside every canvas is laid over the canvases of order 0",
       [&] {
         GameObject* loose = engine.CreateGameObject("Loose");
         loose->AddComponent<Image>()->size = {800, 600};
         return loose;
       },
       At(0, -100), false},
      {"the canvas moved: positions are relative to it",
       [&] {
         canvasObject->transform()->setPosition({50, 0, 0});
         return nullptr;
       },
       At(-99 + 50, -100), true},
  };
  for (const Case& c : cases) {
    GameObject* added = c.arrange();
    // Laid out after arrange has run, so that the added objects are part of it.
    UiLayout layout = Layout();
    Selectable* hit = layout.SelectableAt(c.point);
    EXPECT_EQ(hit == play, c.reachesPlay) << c.name;
    // Cases share one screen, so the cover is removed and the canvas put back at the origin;
    // otherwise one case would decide the result of the next. Destroying the returned root takes
    // its children along.
    if (added) engine.DestroyImmediate(added);
    canvasObject->transform()->setPosition({0, 0, 0});
  }
}

TEST_F(ViewerUiTest, AClickPressesOnlyWhenItEndsOnTheWidgetThatWentDown) {
  PointerRouter router;
  router.Down(Layout(), At(0, -100));
  EXPECT_EQ(play->currentSelectionState(), SelectionState::Pressed);
  router.Up(Layout(), At(0, -100));
  EXPECT_EQ(Count("button.pressed"), 1);

  // The press begins on Play but is let go over empty canvas. The count stays at 1, and the button
  // must not be left in its held-down state.
  router.Down(Layout(), At(0, -100));
  router.Move(Layout(), At(300, 200));
  router.Up(Layout(), At(300, 200));
  EXPECT_EQ(Count("button.pressed"), 1) << "let go elsewhere: no click";
  EXPECT_FALSE(play->isPointerDown());

  // The same click that worked above now has no effect, and the router keeps the reason as text in
  // lastRefusal.
  play->setInteractable(false);
  router.Down(Layout(), At(0, -100));
  router.Up(Layout(), At(0, -100));
  EXPECT_EQ(Count("button.pressed"), 1) << "a refused press does nothing";
  EXPECT_NE(router.lastRefusal().find("not interactable"), std::string::npos)
      << router.lastRefusal();
}

TEST_F(ViewerUiTest, HoverEntersAndLeavesTheWidgetUnderThePointer) {
  PointerRouter router;
  router.Move(Layout(), At(0, -100));
  EXPECT_EQ(router.hovered(), play);
  EXPECT_EQ(play->currentSelectionState(), SelectionState::Highlighted);
  // No button is held here, so moving off the widget ends the hover and returns it to Normal.
  router.Move(Layout(), At(300, 200));
  EXPECT_EQ(router.hovered(), nullptr);
  EXPECT_EQ(play->currentSelectionState(), SelectionState::Normal);
}

TEST_F(ViewerUiTest, AClickOnAToggleFlipsIt) {
  Toggle* toggle = Widget<Toggle>("Sound", {0, 100}, {40, 40});
  PointerRouter router;
  router.Down(Layout(), At(0, 100));
  router.Up(Layout(), At(0, 100));
  EXPECT_TRUE(toggle->isOn());
  // Exactly one event: creating the toggle reports no change, and one click does not report two.
  EXPECT_EQ(Count("toggle.changed"), 1);
}

TEST_F(ViewerUiTest, DraggingASliderFollowsItsDirectionAndRange) {
  struct Case {
    SliderDirection direction;
    Vector2 size;
    Vector2 point;  // canvas space, where the drag ends; the track is centred at (0, 100)
    float min, max;
    bool whole;
    float expected;
  };
  // The position along the track, from 0 to 1, is scaled to the range. On a 200-long track centred
  // at 0, x = 50 is (50 + 100) / 200 = 0.75, or 0.25 from the right. From the top, y = 150 is 0.25
  // of 0..10, so 2.5, which whole numbers turn into 2. A point past the end is held at the
  // maximum.
  const std::vector<Case> cases = {
      {SliderDirection::LeftToRight, {200, 20}, {50, 100}, 0, 1, false, 0.75f},
      {SliderDirection::RightToLeft, {200, 20}, {50, 100}, 0, 1, false, 0.25f},
      {SliderDirection::BottomToTop, {20, 200}, {0, 150}, 0, 10, false, 7.5f},
      {SliderDirection::TopToBottom, {20, 200}, {0, 150}, 0, 10, true, 2},
      {SliderDirection::LeftToRight, {200, 20}, {500, 100}, -1, 1, false, 1},  // past the end
  };
  for (const Case& c : cases) {
    Slider* s = Widget<Slider>("Volume", {0, 100}, c.size);
    s->direction = c.direction;
    s->setMinValue(c.min);
    s->setMaxValue(c.max);
    s->setWholeNumbers(c.whole);
    // Down on the track's centre, dragged to the point, let go there.
    PointerRouter router;
    // The press has to land on the track to start the drag. After that the slider follows the
    // pointer even off the track, as the last case needs with its end point at x = 500.
    router.Down(Layout(), At(0, 100));
    router.Move(Layout(), At(c.point.x, c.point.y));
    router.Up(Layout(), At(c.point.x, c.point.y));
    EXPECT_FLOAT_EQ(s->value(), c.expected) << int(c.direction);
    EXPECT_FALSE(router.dragging());
    // Each case puts its slider in the same place, so the old one is removed first.
    engine.DestroyImmediate(s->gameObject());
  }
}

TEST_F(ViewerUiTest, SliderPartsFollowTheValue) {
  Slider* s = Widget<Slider>("Volume", {0, 100}, {200, 20});
  GameObject* fill = engine.CreateGameObject("Fill", s->transform());
  s->fillImage = fill->AddComponent<Image>();
  s->fillImage->size = {200, 20};
  GameObject* handle = engine.CreateGameObject("Handle", s->transform());
  s->handleImage = handle->AddComponent<Image>();
  s->handleImage->size = {20, 20};
  // Set after the parts are attached. Neither part is moved or resized by the test itself: what
  // the layout reports for them comes from the value.
  s->setValue(0.25f);

  UiLayout layout = Layout();
  // These point into layout.elements and are good only until layout is assigned again further
  // down.
  const viewer::UiElement* fillElement = nullptr;
  const viewer::UiElement* handleElement = nullptr;
  for (const auto& e : layout.elements) {
    if (e.graphic == s->fillImage.get()) fillElement = &e;
    if (e.graphic == s->handleImage.get()) handleElement = &e;
  }
  ASSERT_NE(fillElement, nullptr);
  ASSERT_NE(handleElement, nullptr);
  // The fill keeps its full picture and is given the share of it to show, while the handle is
  // moved along the track instead.
  EXPECT_FLOAT_EQ(fillElement->fill, 0.25f);
  EXPECT_FALSE(fillElement->fillVertical);
  EXPECT_FLOAT_EQ(handleElement->rect.centre().x, -50);  // a quarter along [-100, 100]
  EXPECT_FLOAT_EQ(handleElement->rect.centre().y, 100);

  // Without a fill or a handle, the track itself carries the value mark.
  s->fillImage = nullptr;
  s->handleImage = nullptr;
  // The change of parts shows up only in a new layout.
  layout = Layout();
  for (const auto& e : layout.elements) {
    // The old fill and handle objects are still in the scene as ordinary images, so the track is
    // picked out by its game object.
    if (e.graphic->gameObject() == s->gameObject()) {
      EXPECT_FLOAT_EQ(e.valueMark, 0.25f);
    }
  }
}

TEST_F(ViewerUiTest, TextsWrapAtTheirOwnWidthOrAtTheImageTheySitIn) {
  Text* onCanvas =
      engine.CreateGameObject("Title", canvasObject->transform())->AddComponent<Text>();
  Text* sized = engine.CreateGameObject("Notice", canvasObject->transform())->AddComponent<Text>();
  sized->size = {300, 80};
  Image* card = Panel("Card");
  card->size = {180, 220};
  // Stretched in x only, so the card is 180 * 2 = 360 wide on the canvas. The text in it has to
  // wrap at the scaled width, not at 180.
  card->transform()->setLocalScale({2, 1, 1});
  Text* inCard = engine.CreateGameObject("About", card->transform())->AddComponent<Text>();
  UiLayout layout = Layout();
  auto wrapOf = [&](const Text* t) {
    for (const auto& e : layout.elements)
      if (e.graphic == t) return e.wrapWidth;
    // Tells a text that was not laid out from one that does not wrap, which has the width 0.
    return -1.0f;
  };
  EXPECT_FLOAT_EQ(wrapOf(onCanvas), 0) << "a label stays on one line";
  EXPECT_FLOAT_EQ(wrapOf(sized), 300);
  // The label sits in a button 200 wide, but a text's own size goes before the width of the image
  // around it.
  EXPECT_FLOAT_EQ(wrapOf(label), 180) << "the button's label has its own size";
  EXPECT_FLOAT_EQ(wrapOf(inCard), 360) << "a label in a card wraps at the card's width";
}

TEST(ViewerText, RichTextTagsAreMarkupOnlyWhenTheTextSupportsThem) {
  struct Case {
    const char* text;
    bool rich;
    const char* shown;
  };
  // Only known, closed tags are removed, and only with rich set. Any other angle bracket is
  // ordinary text and must come through unchanged, including a lone one at the end.
  const std::vector<Case> cases = {
      {"<b>Level</b> <color=#ff0000>2</color>", true, "Level 2"},
      {"<size=30>big</size> <i>and</i> plain", true, "big and plain"},
      {"<b>kept</b>", false, "<b>kept</b>"},
      {"a < b > c", true, "a < b > c"},  // not a tag it knows
      {"<", true, "<"},
      {"x <b", true, "x <b"},  // never closed
  };
  for (const Case& c : cases) EXPECT_EQ(viewer::ShownText(c.text, c.rich), c.shown) << c.text;
}

TEST(ViewerProjection, LeftHandedCameraLooksDownPlusZWithXToTheRight) {
  const Matrix4x4 p = viewer::PerspectiveLeftHanded(60, 4.0f / 3.0f, 0.3f, 1000);
  // MultiplyPoint gives the point after the perspective divide, so the visible range is -1..1 on
  // each axis, with the near plane at z = -1 and the far plane at z = 1.
  auto ndc = [&](Vector3 v) { return p.MultiplyPoint(v); };
  EXPECT_NEAR(ndc({0, 0, 0.3f}).z, -1, 1e-4);
  EXPECT_NEAR(ndc({0, 0, 1000}).z, 1, 1e-4);
  EXPECT_GT(ndc({1, 0, 5}).x, 0) << "+x is on the right of the screen";
  EXPECT_GT(ndc({0, 1, 5}).y, 0) << "+y is up";
  // The top edge of a 60-degree view at distance 5 is tan(30) * 5 up.
  EXPECT_NEAR(ndc({0, std::tan(30 * Mathf::Deg2Rad) * 5, 5}).y, 1, 1e-4);
  // Half the height is 5 and the aspect is 2, so half the width is 10 and the point (10, 5) is the
  // top right corner of the view. There is no perspective: x and y do not depend on the distance.
  const Matrix4x4 o = viewer::OrthographicLeftHanded(5, 2, 0.3f, 100);
  EXPECT_NEAR(o.MultiplyPoint({10, 5, 0.3f}).x, 1, 1e-5);
  EXPECT_NEAR(o.MultiplyPoint({10, 5, 0.3f}).y, 1, 1e-5);
  EXPECT_NEAR(o.MultiplyPoint({0, 0, 100}).z, 1, 1e-5);
}

}  // namespace
}  // namespace cm::test
