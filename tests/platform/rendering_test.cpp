// Rendering state: which camera is main, and a renderer's own material
// against the shared one.
#include <functional>

#include "engine_test_support.h"
#include "platform/rendering.h"

namespace cm::test {
namespace {

// Sets up cameras and renderers in a test engine and checks which camera counts as main, how
// cameras are ordered, and when a renderer holds a material copy of its own. The constructor
// registers the rendering types before a test body adds components. Tests build their scene
// through the two helpers, then read it back through the static camera queries or the renderer's
// accessors. The shared materials are locals of each test, and renderers refer to them by address,
// so identity can be compared as well as colour.
class RenderingTest : public EngineTest {
 public:  // the case tables' lambdas take the fixture
  RenderingTest() { RegisterRenderingTypes(); }

  // The default tag makes a bare call add a candidate for main; pass "Untagged" for a camera that
  // must not count.
  Camera* AddCamera(const char* name, const char* tag = "MainCamera") {
    GameObject* o = engine.CreateGameObject(name);
    o->setTag(tag);
    return o->AddComponent<Camera>();
  }

  // Only these two properties are set. The own-material test relies on _MainTex, _RimColor and
  // _EmissionColor being absent at the start.
  Material MakeMaterial(std::string name, Color main) {
    Material m;
    m.name = std::move(name);
    m.colors["_Color"] = main;
    m.floats["_Glossiness"] = 0.5f;
    return m;
  }
};

TEST_F(RenderingTest, MainCameraLookup) {
  struct Case {
    const char* name;
    std::function<void(RenderingTest&)> setup;
    const char* expected;  // object name of the main camera, or null
  };
  const std::vector<Case> cases = {
      {"no camera", [](RenderingTest&) {}, nullptr},
      {"one tagged camera", [](RenderingTest& t) { t.AddCamera("Main"); }, "Main"},
      {"untagged cameras do not count",
       [](RenderingTest& t) { t.AddCamera("Minimap", "Untagged"); }, nullptr},
      {"the first tagged camera wins",
       [](RenderingTest& t) {
         t.AddCamera("First");
         t.AddCamera("Second");
       },
       "First"},
      {"a disabled camera is skipped",
       [](RenderingTest& t) {
         // The disabled camera is created first, so it would win by order if the lookup ignored
         // the enabled state.
         t.AddCamera("Off")->setEnabled(false);
         t.AddCamera("On");
       },
       "On"},
      {"a camera on an inactive object is skipped",
       [](RenderingTest& t) {
         t.AddCamera("Hidden")->gameObject()->SetActive(false);
         t.AddCamera("Shown");
       },
       "Shown"},
      {"a camera retagged away is no longer main",
       [](RenderingTest& t) {
         // Tagged when created and retagged afterwards, so the lookup has to follow the current
         // tag.
         t.AddCamera("Bike")->gameObject()->setTag("Untagged");
         t.AddCamera("FPS");
       },
       "FPS"},
  };
  for (const Case& c : cases) {
    // All cases share one engine, and a tagged camera left from the previous case would win the
    // next lookup.
    for (GameObject* o : engine.AllObjects())
      if (!o->transform()->parent()) engine.DestroyImmediate(o);
    c.setup(*this);
    Camera* main = Camera::main();
    if (!c.expected) {
      EXPECT_EQ(main, nullptr) << c.name;
    } else {
      ASSERT_NE(main, nullptr) << c.name;
      EXPECT_EQ(main->gameObject()->name(), c.expected) << c.name;
    }
  }
}

TEST_F(RenderingTest, AllCamerasByDepth) {
  AddCamera("Main")->depth = 1;
  AddCamera("Sky", "Untagged")->depth = -1;
  AddCamera("Off", "Untagged")->setEnabled(false);
  AddCamera("Overlay", "Untagged")->depth = 1;
  std::vector<std::string> names;
  for (Camera* c : Camera::allCameras()) names.push_back(c->gameObject()->name());
  // Sky comes first at depth -1. Main and Overlay tie at 1 and keep creation order; tags play no
  // part, and the disabled camera is left out.
  EXPECT_EQ(names, (std::vector<std::string>{"Sky", "Main", "Overlay"}));
}

TEST_F(RenderingTest, OwnMaterialIsACopyMadeOnFirstUse) {
  Material red = MakeMaterial("Red", Color::red());
  Material green = MakeMaterial("Green", Color::green());
  auto* a = engine.CreateGameObject("A")->AddComponent<MeshRenderer>();
  auto* b = engine.CreateGameObject("B")->AddComponent<MeshRenderer>();
  a->sharedMaterials = {&red};
  b->sharedMaterials = {&red};

  // Must come before the first material() call, which makes the copy.
  EXPECT_EQ(a->instanceAt(0), nullptr) << "no copy before first use";
  MaterialInstance* own = a->material();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(a->material(), own) << "later calls return the same copy";
  EXPECT_EQ(a->instanceAt(0), own);
  EXPECT_EQ(own->name(), "Red (Instance)");
  EXPECT_EQ(own->color(), Color::red()) << "the copy starts from the shared values";

  // The asset has no _EmissionColor, so this adds a property to the copy alone.
  own->SetColor("_EmissionColor", own->color() * 0.5f);
  own->setColor(Color::blue());
  EXPECT_EQ(a->material()->color(), Color::blue());
  EXPECT_EQ(red.colors.at("_Color"), Color::red()) << "the shared asset is never changed";
  // B's copy is first made here, after A's turned blue, so red shows that it came from the asset.
  EXPECT_EQ(b->material()->color(), Color::red()) << "another renderer of the asset is untouched";
  EXPECT_NE(b->material(), own);
  EXPECT_EQ(a->sharedMaterial(), &red);
  EXPECT_TRUE(own->HasProperty("_Glossiness"));
  EXPECT_TRUE(own->HasProperty("_EmissionColor")) << "set by code";
  EXPECT_FALSE(own->HasProperty("_MainTex"));

  // Replacing the shared material drops the old copy.
  a->setSharedMaterial(&green);
  EXPECT_EQ(a->instanceAt(0), nullptr);
  EXPECT_EQ(a->material()->color(), Color::green());

  // Reading a colour the material does not have is an error, not a crash.
  EXPECT_EQ(a->material()->GetColor("_RimColor"), Color::clear());
  EXPECT_TRUE(Logged("doesn't have a color property '_RimColor'"));

  auto* bare = engine.CreateGameObject("Bare")->AddComponent<SkinnedMeshRenderer>();
  // With no shared material there is nothing to copy, so callers can get null.
  EXPECT_EQ(bare->material(), nullptr);
}

TEST_F(RenderingTest, InstantiatedRendererStartsFromTheSharedMaterial) {
  Material red = MakeMaterial("Red", Color::red());
  auto* a = engine.CreateGameObject("Car")->AddComponent<MeshRenderer>();
  a->sharedMaterials = {&red};
  // Gives the original a blue copy before cloning; a clone that carried the copy over would show
  // blue instead of red.
  a->material()->setColor(Color::blue());
  GameObject* copy = engine.Instantiate(a->gameObject());
  auto* c = copy->GetComponent<MeshRenderer>();
  EXPECT_EQ(c->sharedMaterials, (std::vector<const Material*>{&red}));
  EXPECT_EQ(c->instanceAt(0), nullptr);
  EXPECT_EQ(c->material()->color(), Color::red());
}

}  // namespace
}  // namespace cm::test
