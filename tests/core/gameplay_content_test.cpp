// The game's own gameplay scene (content/scenes/GamePlay.json), loaded
// through a Host as the game runs it. The code reads scene data without
// checking it, so the faults caught here are faults of the data: a button
// passing a name the screens do not know, a level that cannot hand over to
// the player, a player that triggers cannot see, a component that starts
// before the level it reads exists.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/DestinationInfo.h"
#include "core/Game.h"
#include "core/LevelCompleteTrigger.h"
#include "core/LevelView.h"
#include "core/PlayerController.h"
#include "core/StartingEffect.h"
#include "frontend/LevelSelection.h"
#include "game_types.h"
#include "packages/onfoot/onfoot.h"
#include "platform/host.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/scene_manager.h"
#include "platform/ui.h"

namespace cm {
namespace {

// Every name the screens' dispatcher acts on, and the ones it knowingly
// ignores (the steering buttons).
const std::set<std::string> kButtonNames = {"Pause",   "Ok",     "Resume", "Next",     "Restart",
                                            "Home",    "RateUs", "Game1",  "Game2",    "Game3",
                                            "Dismiss", "LikeIt", "Tilt",   "Steering", "Buttons"};

class GamePlayContent : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterGame(); }

  void SetUp() override {
    log::SetConsoleEnabled(false);
    HostOptions options;
    options.contentDir = CM_SOURCE_DIR "/content";
    options.freshStore = true;
    host_ = std::make_unique<Host>(options);
    ASSERT_TRUE(host_->ok()) << (host_->errors().empty() ? "" : host_->errors().front());
    host_->engine().events().Subscribe([this](const EngineEvent& e) {
      if (e.kind == "log" && e.data.value("level", "") != "info")
        problems_.push_back(e.data.value("text", ""));
    });
  }
  void TearDown() override {
    host_.reset();
    log::SetConsoleEnabled(true);
  }

  void Load(int level) {
    LevelSelection::levelSelected = level;
    std::vector<Diagnostic> problems;
    ASSERT_TRUE(host_->sceneManager().LoadSceneNow("GamePlay", &problems))
        << (problems.empty() ? "" : problems.front().ToString());
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) host_->Step();
  }

  // Objects by path, inactive ones included.
  GameObject* Object(const std::string& path) const {
    for (GameObject* o : host_->engine().AllObjects())
      if (o->Path() == path) return o;
    return nullptr;
  }
  template <typename T>
  std::vector<T*> All() const {
    return host_->engine().FindObjectsOfType<T>(/*includeInactive=*/true);
  }
  Game& Root() const { return *host_->engine().FindObjectOfType<Game>(); }

  // Warnings and errors logged since the host started, less the one that a
  // run started straight in the gameplay scene always gives: the scene
  // controller lives from the splash scene on.
  std::vector<std::string> Problems() const {
    std::vector<std::string> out;
    for (const std::string& p : problems_)
      if (p.find("No SceneController is running") == std::string::npos) out.push_back(p);
    return out;
  }

  std::unique_ptr<Host> host_;
  std::vector<std::string> problems_;
};

// Each level starts, plays its opening chain and hands over to the player
// without a single complaint from the components reading the scene data.
class EveryLevel : public GamePlayContent, public ::testing::WithParamInterface<int> {};

TEST_P(EveryLevel, StartsAndHandsOverToThePlayer) {
  const int level = GetParam();
  Load(level);
  Frames(1);
  Game& game = Root();
  LevelView* view = game.model->level->CurrentLevelInfo.get();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->transform()->GetSiblingIndex(), level);
  ASSERT_TRUE(Object("Canvas/Objective/Ok")->GetComponent<Button>()->Press());
  Frames(60 * 12);
  EXPECT_TRUE(game.model->general->panels[0]->activeInHierarchy()) << "the controls never came";
  EXPECT_FALSE(game.model->general->skipButton->activeSelf());
  PlayerController& players = *game.controller->player;
  const int slot = game.model->general->selected_player;
  ASSERT_GE(slot, 0);
  ASSERT_LT(slot, int(players.players.size()));
  EXPECT_TRUE(players.players[size_t(slot)].Player->activeInHierarchy());
  EXPECT_EQ(Problems(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(GamePlay, EveryLevel, ::testing::Range(0, 7));

// Every button that reports to the screens' dispatcher passes its own name,
// and that name is one the dispatcher knows; the panels hold the buttons
// that lead away from them.
TEST_F(GamePlayContent, ScreenButtonsPassTheirOwnKnownNames) {
  Load(0);
  int bound = 0;
  for (Button* button : All<Button>()) {
    for (const PersistentCall& call : button->onClick.persistent) {
      if (call.method != "btnEvents") continue;
      ++bound;
      const std::string& name = call.argument.stringValue;
      EXPECT_EQ(name, button->gameObject()->name()) << button->gameObject()->Path();
      EXPECT_TRUE(kButtonNames.count(name)) << button->gameObject()->Path() << " passes " << name;
    }
  }
  EXPECT_GE(bound, int(kButtonNames.size()));

  const GeneralModel& general = *Root().model->general;
  ASSERT_EQ(general.panels.size(), 8u);
  auto buttonsOf = [](GameObject* panel) {
    std::set<std::string> names;
    for (Button* b : panel->GetComponentsInChildren<Button>(true))
      names.insert(b->gameObject()->name());
    return names;
  };
  struct Expected {
    int panel;
    std::vector<std::string> has;
  };
  for (const Expected& e : std::vector<Expected>{{0, {"Pause"}},
                                                 {1, {"Resume", "Restart", "Home"}},
                                                 {2, {"Next", "Restart", "Home"}},
                                                 {3, {"Restart", "Home"}},
                                                 {4, {"Restart", "Home", "Watch"}},
                                                 {5, {"Restart", "Home"}},
                                                 {7, {"Ok"}}}) {
    std::set<std::string> names = buttonsOf(general.panels[size_t(e.panel)].get());
    for (const std::string& n : e.has)
      EXPECT_TRUE(names.count(n)) << "panel " << e.panel << " lacks " << n;
  }
  // After the last level there is no level to go to.
  EXPECT_FALSE(buttonsOf(general.panels[5].get()).count("Next"));
}

// What the level code relies on without checking, for every level.
TEST_F(GamePlayContent, LevelsHoldWhatTheirCodeRelies) {
  Load(0);
  Game& game = Root();
  Transform& levels = *game.view->level->transform();
  ASSERT_GE(levels.childCount(), 2);
  EXPECT_GE(game.model->general->objectives.size(), size_t(levels.childCount()));
  for (int i = 0; i < levels.childCount(); ++i) {
    GameObject& level = *levels.GetChild(i)->gameObject();
    SCOPED_TRACE(level.Path());
    EXPECT_FALSE(level.activeSelf()) << "levels wait for the level controller";
    LevelView* view = level.GetComponent<LevelView>();
    ASSERT_NE(view, nullptr);
    EXPECT_GT(view->TotalTime, view->OneStarDeductionTime);
    EXPECT_GT(view->OneStarDeductionTime, view->TwoStarDeductionTime);
    EXPECT_GT(view->TwoStarDeductionTime, 0);

    // Without an opening chain the controls never appear after "Ok".
    ASSERT_TRUE(view->StartingEffects);
    auto* opening = view->StartingEffects->GetComponent<StartingEffect>();
    ASSERT_NE(opening, nullptr);
    EXPECT_TRUE(opening->isStartingEffect);
    EXPECT_FALSE(opening->Effects.empty());
    EXPECT_EQ(opening->Effects.size(), opening->timeToActive.size());
    for (const auto& effect : opening->Effects) EXPECT_TRUE(effect);
    if (view->EndingEffects) {
      auto* closing = view->EndingEffects->GetComponent<StartingEffect>();
      ASSERT_NE(closing, nullptr);
      EXPECT_FALSE(closing->isStartingEffect);
      EXPECT_EQ(closing->Effects.size(), closing->timeToActive.size());
    }

    ASSERT_TRUE(view->Destinations);
    ASSERT_GE(view->Destinations->childCount(), 2);
    for (int d = 0; d < view->Destinations->childCount(); ++d) {
      GameObject& place = *view->Destinations->GetChild(d)->gameObject();
      SCOPED_TRACE(place.Path());
      EXPECT_FALSE(place.activeSelf()) << "destinations wait for their turn";
      DestinationInfo* info = place.GetComponent<DestinationInfo>();
      ASSERT_NE(info, nullptr);
      // The level's end deactivates the slot of selected_player, which holds
      // the garage's vehicle until a destination picks a slot.
      if (d == 0) {
        EXPECT_TRUE(info->isSelectPlayer) << "the first destination must place the player";
      }
      if (info->isSelectPlayer) {
        EXPECT_TRUE(info->NewPlayerPosition);
      }
      if (place.GetComponent<LevelCompleteTrigger>()) {
        Collider* zone = place.GetComponent<Collider>();
        ASSERT_NE(zone, nullptr);
        EXPECT_TRUE(zone->isTrigger);
      }
    }
  }
}

// Triggers only see what carries a body and a solid collider, and the level
// triggers only count what is tagged "Player": every object a slot places.
TEST_F(GamePlayContent, EveryPlayerSlotCanEnterTriggers) {
  Load(0);
  PlayerController& players = *Root().controller->player;
  ASSERT_EQ(players.players.size(), 4u);
  for (size_t slot = 0; slot < players.players.size(); ++slot) {
    const AllPlayers& entry = players.players[slot];
    ASSERT_TRUE(entry.Player);
    ASSERT_TRUE(entry.Controls);
    GameObject* placed = entry.Player.get();
    if (slot == 2) {
      auto* group = placed->GetComponent<FPSThings>();
      ASSERT_NE(group, nullptr);
      ASSERT_FALSE(group->FpsAllThings.empty());
      placed = group->FpsAllThings.front().get();
      ASSERT_NE(placed->GetComponent<FPSPlayer>(), nullptr);
      ASSERT_NE(placed->GetComponent<FPSPlayer>()->weaponManager.get(), nullptr);
    }
    SCOPED_TRACE(placed->Path());
    EXPECT_TRUE(placed->CompareTag("Player"));
    EXPECT_NE(placed->GetComponent<Rigidbody>(), nullptr);
    Collider* body = placed->GetComponent<Collider>();
    ASSERT_NE(body, nullptr);
    EXPECT_FALSE(body->isTrigger);
  }
}

}  // namespace
}  // namespace cm
