#include "fixture_components.h"

#include <string_view>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene_manager.h"
#include "platform/store.h"
#include "platform/ui.h"

namespace cm::script {
namespace {

CM_ENUM(FixtureMode, int32_t, Idle = 0, Running, Finished)

// One element of ScriptFixture.entries.
struct FixtureEntry {
  CM_RECORD(FixtureEntry)
  std::string label;
  int amount = 0;
  Ref<GameObject> target;

  static void Reflect(Reflector<FixtureEntry>& r) {
    r.CM_FIELD(label).CM_FIELD(amount).CM_FIELD(target);
  }
};

// A field of every common kind and a method of every argument kind.
class ScriptFixture : public Component {
  CM_COMPONENT(ScriptFixture, Component)
 public:
  // --- authored
  int count = 0;
  float speed = 1.5f;  // units per second
  bool flag = false;
  std::string label = "ready";
  Vector3 offset{0, 1, 0};  // metres
  Color tint = Color::white();
  FixtureMode mode = FixtureMode::Idle;
  std::vector<int> numbers{1, 2, 3};
  std::vector<FixtureEntry> entries;
  Ref<GameObject> target;  // what Hide switches off and Aim sets
  Ref<ScriptFixture> peer;
  Ref<Text> display;  // shows the label when set
  const Sprite* icon = nullptr;
  std::string storeKey = "fixture.count";  // where SaveCount writes
  bool logOnStart = false;                 // Start logs a line with a seeded random number

  static int sharedLevel;  // a shared field, for `ScriptFixture::sharedLevel`

  void Bump() { ++count; }
  void Add(int n) { count += n; }
  void Scale(float factor) { speed *= factor; }
  void Rename(std::string text) {
    label = std::move(text);
    if (display) display->text = label;
    log::Infof("{} renamed to {}", gameObject()->Path(), label);
  }
  void SetFlag(bool on) { flag = on; }
  void Aim(GameObject* object) { target = object; }
  void Hide() {
    if (target) target->SetActive(false);
  }
  void SaveCount() {
    if (SavedStore* store = Engine::Current()->store()) store->SetInt(storeKey, count);
  }
  void LogCount() { log::Infof("{} count {}", gameObject()->Path(), count); }
  void Warn() { log::Warnf("{} warns", gameObject()->Path()); }
  void BumpLater() { Invoke("Bump", 0.5f); }  // a delayed call by name
  void Quit() { Engine::Current()->Quit(); }
  // A scene switch asked for by game code (done at the end of the frame).
  void Load(std::string scene) {
    if (SceneManager* m = SceneManager::Current()) m->LoadScene(scene);
  }
  // Three steps of 0.1 s of game time, then a log line.
  // Several arguments at once (the runner's `call` with several values).
  void Configure(int newCount, float newSpeed, std::string newLabel, bool newFlag) {
    count = newCount;
    speed = newSpeed;
    label = std::move(newLabel);
    flag = newFlag;
  }

  Routine CountUp() {
    for (int i = 0; i < 3; ++i) {
      co_await WaitForSeconds(0.1f);
      ++count;
    }
    mode = FixtureMode::Finished;
    log::Infof("{} counted up to {}", gameObject()->Path(), count);
  }

  void Start() override {
    if (logOnStart)
      log::Infof("{} started (random {})", gameObject()->Path(), Rand::Range(0, 1000000));
  }

  static void Reflect(Reflector<ScriptFixture>& r) {
    r.CM_FIELD(count)
        .CM_FIELD(speed, "units per second")
        .CM_FIELD(flag)
        .CM_FIELD(label)
        .CM_FIELD(offset, "metres")
        .CM_FIELD(tint)
        .CM_FIELD(mode)
        .CM_FIELD(numbers)
        .CM_FIELD(entries)
        .CM_FIELD(target, "what Hide switches off")
        .CM_FIELD(peer)
        .CM_FIELD(display, "shows the label")
        .CM_FIELD(icon)
        .CM_FIELD(storeKey, "store key SaveCount writes")
        .CM_FIELD(logOnStart, "Start logs a seeded random number")
        .property(
            "doubled", [](const ScriptFixture& f) { return f.count * 2; }, "count * 2")
        .CM_STATIC(sharedLevel)
        .CM_METHOD(Bump)
        .CM_METHOD(Add)
        .CM_METHOD(Scale)
        .CM_METHOD(Rename)
        .CM_METHOD(SetFlag)
        .CM_METHOD(Aim)
        .CM_METHOD(Hide)
        .CM_METHOD(SaveCount)
        .CM_METHOD(LogCount)
        .CM_METHOD(Warn)
        .CM_METHOD(BumpLater)
        .CM_METHOD(Quit)
        .CM_METHOD(Load)
        .CM_METHOD(CountUp)
        .CM_METHOD(Configure);
  }
};

int ScriptFixture::sharedLevel = 0;

// Counts the frames its object ran, reveals an object after a while and can
// end the game (a run without script ends when the game quits).
class FixtureCounter : public Component {
  CM_COMPONENT(FixtureCounter, Component)
 public:
  // --- authored
  Ref<GameObject> reveal;  // switched on once `revealAfter` has passed
  float revealAfter = 1;   // seconds of game time
  float quitAfter = -1;    // seconds of game time until the game quits; negative: never
  // --- run time
  int updates = 0;    // Update calls so far
  float elapsed = 0;  // seconds of game time summed over Updates

  void Update() override {
    ++updates;
    elapsed += Time::deltaTime();
    if (reveal && !revealed_ && elapsed >= revealAfter) {
      revealed_ = true;
      reveal->SetActive(true);
    }
    if (quitAfter >= 0 && elapsed >= quitAfter) Engine::Current()->Quit();
  }

  static void Reflect(Reflector<FixtureCounter>& r) {
    r.CM_FIELD(reveal)
        .CM_FIELD(revealAfter, "seconds")
        .CM_FIELD(quitAfter, "seconds; negative: never")
        .CM_FIELD(updates, "Update calls so far")
        .CM_FIELD(elapsed, "seconds summed over Updates");
  }

 private:
  bool revealed_ = false;
};

}  // namespace

void RegisterFixtureComponents() {
  Register<FixtureEntry>();
  Register<ScriptFixture>();
  Register<FixtureCounter>();
}

bool IsFixtureType(const TypeInfo& type) {
  return &type == &TypeOf<FixtureEntry>() || &type == &TypeOf<ScriptFixture>() ||
         &type == &TypeOf<FixtureCounter>();
}

}  // namespace cm::script
