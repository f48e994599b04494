#pragma once
// The gameplay scene for tests, built in one place: the Game root with its
// model, view and controller aggregates, and the pieces a fixture asks for
// (panels, the music sources, the timer, levels with their destinations,
// player slots). Everything is wired while the root is inactive, so that the
// scene wakes in one go when the fixture calls WakeScene(), as a loaded
// scene does. A fixture builds only what its tests reach; whatever is left
// out stays null.
#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Game.h"
#include "core/GameController.h"
#include "core/LevelView.h"
#include "core/LevelsUIManager.h"
#include "core/Timer.h"
#include "engine_test_support.h"
#include "platform/audio.h"
#include "platform/store.h"
#include "platform/ui.h"

namespace cm::test {

// Clips live for the whole test program: voices keep pointing at their clip
// until the engine, which outlives a fixture's members, tears the scene down.
inline const AudioClip* MakeClip(std::string name, float lengthSeconds) {
  static std::deque<AudioClip> clips;
  AudioClip& c = clips.emplace_back();
  c.name = std::move(name);
  c.length = lengthSeconds;
  return &c;
}

// The scene's data and behaviour components besides the aggregates and the
// general model, which every scene has.
struct SceneContents {
  bool levelModel = false;
  bool hintModel = false;
  bool soundModel = false;
  bool uiModel = false;
  bool screens = false;  // the GeneralController
  bool levelController = false;
  bool soundController = false;
  bool playerController = false;
  bool hintController = false;
};

// The seconds a level allows and its medal thresholds.
struct LevelTimes {
  float total = 180;
  float oneStar = 120;
  float twoStar = 60;

  void ApplyTo(LevelView& view) const {
    view.TotalTime = total;
    view.OneStarDeductionTime = oneStar;
    view.TwoStarDeductionTime = twoStar;
  }
};

class GameSceneTest : public EngineTest {
 protected:
  static constexpr int kPanels = 8;
  static constexpr int kPlayerSlots = 4;
  static constexpr int kEverySlot = -1;  // AddPlayerSlots: all of them active
  // What the screens reach: every data component but the hints, and the general,
  // level, sound and player controllers.
  static constexpr SceneContents kScreensScene{.levelModel = true,
                                               .soundModel = true,
                                               .uiModel = true,
                                               .screens = true,
                                               .levelController = true,
                                               .soundController = true,
                                               .playerController = true};

  GameSceneTest() : store(SavedStore::OpenInMemory()) {
    // Scene-wide references outlive an engine in tests: a handle from an
    // earlier test's engine could name an unrelated object of this one.
    LevelsUIManager::instance.reset();
    GameController::instance.reset();
    engine.SetStore(store.get());
  }
  // The scene is torn down with the engine, after the store has gone.
  ~GameSceneTest() override { engine.SetStore(nullptr); }

  // --- objects -----------------------------------------------------------------

  GameObject* Child(const std::string& name, GameObject* parent, bool active = true) {
    GameObject* o = engine.CreateGameObject(name, parent ? parent->transform() : nullptr);
    o->SetActive(active);
    return o;
  }
  // An object outside the scene's hierarchy.
  GameObject* Loose(const std::string& name, bool active = true) {
    return Child(name, nullptr, active);
  }
  Text* Label(const std::string& name, GameObject* parent) {
    return Child(name, parent)->AddComponent<Text>();
  }
  // A looping source, silent until something plays on it.
  AudioSource* LoopingSource(GameObject* holder, const AudioClip* clip = nullptr) {
    auto* s = holder->AddComponent<AudioSource>();
    s->playOnAwake = false;
    s->loop = true;
    s->clip = clip;
    return s;
  }

  // Steps whole frames of `step` covering `seconds`.
  void RunFor(double seconds, double step = 1.0 / 60.0) {
    Frames(int(std::lround(seconds / step)), step);
  }

  // --- the scene ---------------------------------------------------------------

  // The inactive root "Game" with its Game component and the children Model
  // (the Model aggregate, the general model and the chosen data components),
  // Canvas, View (with the Levels holder) and Controller (the Controller
  // aggregate and the chosen behaviour components), all wired to the aggregates.
  void BeginScene(const SceneContents& with) {
    root = Child("Game", nullptr, false);
    game = root->AddComponent<Game>();

    GameObject* modelObject = Child("Model", root);
    Model* model = modelObject->AddComponent<Model>();
    game->model = model;
    model->general = general = modelObject->AddComponent<GeneralModel>();
    model->level = levelModel = AddIf<LevelModel>(with.levelModel, modelObject);
    model->hints = hints = AddIf<HintModel>(with.hintModel, modelObject);
    model->sounds = sounds = AddIf<SoundModel>(with.soundModel, modelObject);
    model->ui = ui = AddIf<UIModel>(with.uiModel, modelObject);

    canvas = Child("Canvas", root);

    GameObject* viewObject = Child("View", root);
    game->view = viewObject->AddComponent<View>();
    levelsHolder = Child("Levels", viewObject);
    game->view->level = levelsHolder->AddComponent<Levels>();

    GameObject* controllerObject = Child("Controller", root);
    controllers = controllerObject->AddComponent<Controller>();
    game->controller = controllers;
    controllers->general = screens = AddIf<GeneralController>(with.screens, controllerObject);
    controllers->level = levelController =
        AddIf<LevelController>(with.levelController, controllerObject);
    controllers->sound = soundController =
        AddIf<SoundController>(with.soundController, controllerObject);
    controllers->player = playerController =
        AddIf<PlayerController>(with.playerController, controllerObject);
    controllers->hint = hintController =
        AddIf<HintController>(with.hintController, controllerObject);

    music = nullptr;
    timer = nullptr;
    levels.clear();
    currentLevel = nullptr;
  }
  template <typename T>
  static T* AddIf(bool wanted, GameObject* holder) {
    return wanted ? holder->AddComponent<T>() : nullptr;
  }
  // Every component wakes, as after a scene load; the first frame is the
  // fixture's to step.
  void WakeScene() { root->SetActive(true); }

  // Panel0..7 on the canvas; the screens show one of them at a time.
  void AddPanels(bool shown = true) {
    for (int i = 0; i < kPanels; ++i)
      general->panels.push_back(Child("Panel" + std::to_string(i), canvas, shown));
  }

  // The camera, panels and levels sources on one "Music" object, so the
  // music heard is one list (Music()), and the screens' five clips.
  void AddMusic() {
    music = Child("Music", root);
    sounds->CameraSource = LoopingSource(music);
    sounds->PanelsSource = LoopingSource(music);
    sounds->LevelsSource = LoopingSource(music);
    sounds->ObjectiveMenu = MakeClip("ObjectiveMenu", 600);
    sounds->PauseMenu = MakeClip("PauseMenu", 600);
    sounds->GamePlay = MakeClip("GamePlay", 600);
    sounds->LevelComplete = MakeClip("LevelComplete", 600);
    sounds->LevelFailed = MakeClip("LevelFailed", 600);
  }

  // The level timer on the canvas with its two clock texts and its three
  // gameplay and three outcome-dialogue medals, all shown.
  Timer* AddTimer(bool active = true) {
    GameObject* timerObject = Child("Timer", canvas, active);
    timer = timerObject->AddComponent<Timer>();
    timer->timerText = Label("TimerText", timerObject);
    timer->DialogueTimeText = Label("DialogueTime", timerObject);
    for (int i = 0; i < 3; ++i) {
      timer->Medals.push_back(Child("Medal" + std::to_string(i), timerObject));
      timer->DialogueMedals.push_back(Child("DialogueMedal" + std::to_string(i), timerObject));
    }
    general->timer = timer;
    return timer;
  }

  // A level object under the Levels holder, with its "Destinations" parent.
  LevelView* AddLevel(const std::string& name, bool active) {
    GameObject* levelObject = Child(name, levelsHolder, active);
    auto* view = levelObject->AddComponent<LevelView>();
    view->Destinations = Child("Destinations", levelObject)->transform();
    levels.push_back(view);
    return view;
  }
  // The next destination "Point<n>" of `level`.
  GameObject* AddPoint(LevelView* level, bool active) {
    const std::string name = "Point" + std::to_string(level->Destinations->childCount());
    return Child(name, level->Destinations->gameObject(), active);
  }
  // `count` levels "Level<l>" of `destinations` points each. Only level
  // `current` is active, so it registers as the current level while the
  // scene wakes, before any Start; in each level only the first point is.
  void AddLevels(int count, int destinations, int32_t current, LevelTimes times = {}) {
    for (int l = 0; l < count; ++l) {
      LevelView* view = AddLevel("Level" + std::to_string(l), l == current);
      times.ApplyTo(*view);
      for (int d = 0; d < destinations; ++d) AddPoint(view, d == 0);
      if (l == current) currentLevel = view;
    }
  }

  // The four player slots "Player<s>" on the root, with their "Controls<s>"
  // when asked; only `activeSlot` (or kEverySlot) is active.
  void AddPlayerSlots(int activeSlot, bool withControls = false) {
    for (int s = 0; s < kPlayerSlots; ++s) {
      const bool active = activeSlot == kEverySlot || s == activeSlot;
      AllPlayers slot;
      slot.Player = Child("Player" + std::to_string(s), root, active);
      if (withControls) slot.Controls = Child("Controls" + std::to_string(s), root, active);
      playerController->players.push_back(slot);
    }
  }

  // --- reading the scene -------------------------------------------------------

  // Index of the one panel shown; -1 for none, -2 for several.
  int ShownPanel() const {
    int shown = -1;
    for (size_t i = 0; i < general->panels.size(); ++i) {
      if (!general->panels[i]->activeSelf()) continue;
      shown = shown == -1 ? int(i) : -2;
    }
    return shown;
  }
  // The clips heard on the music object, in start order.
  std::string Music() const {
    std::string out;
    for (const std::string& clip : audio->PlayingClips(music))
      out += (out.empty() ? "" : ",") + clip;
    return out;
  }
  // Interstitial requests made, skipped or not.
  int Interstitials() const { return LoggedCount("ShowInterstitialMediation("); }

  std::unique_ptr<SavedStore> store;
  AudioSystem* audio = nullptr;  // when the fixture adds the audio module

  GameObject* root = nullptr;
  GameObject* canvas = nullptr;
  GameObject* levelsHolder = nullptr;
  GameObject* music = nullptr;
  Game* game = nullptr;
  GeneralModel* general = nullptr;
  LevelModel* levelModel = nullptr;
  HintModel* hints = nullptr;
  SoundModel* sounds = nullptr;
  UIModel* ui = nullptr;
  Controller* controllers = nullptr;
  GeneralController* screens = nullptr;
  LevelController* levelController = nullptr;
  SoundController* soundController = nullptr;
  PlayerController* playerController = nullptr;
  HintController* hintController = nullptr;
  Timer* timer = nullptr;
  std::vector<LevelView*> levels;  // in the order added
  LevelView* currentLevel = nullptr;
};

}  // namespace cm::test
