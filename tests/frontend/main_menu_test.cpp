// Main menu and consent gate: first-start volumes, saved volumes, the
// button dispatcher (panels, steering, mute switches, exit and its
// interstitial, play, quit) and the consent slider and OK button.
#include <memory>
#include <string>
#include <vector>

#include "core/AdCalls.h"
#include "core/SavedKeys.h"
#include "engine_test_support.h"
#include "fake_ad_manager.h"
#include "frontend/ConsentAgreement.h"
#include "frontend/MainMenu.h"
#include "frontend/MenuTypes.h"
#include "platform/audio.h"
#include "platform/content.h"
#include "platform/rendering.h"
#include "platform/scene_manager.h"
#include "platform/store.h"
#include "platform/ui.h"

namespace cm {
namespace {

// Sprites and the click clip live for the whole program: images and voices
// keep pointing at them until the engine is torn down.
const Sprite* MakeSprite(const char* name) {
  static std::vector<std::unique_ptr<Sprite>> sprites;
  // The vector holds pointers to separately allocated sprites, so when it grows only the pointers
  // move and addresses handed out earlier stay valid. Each call makes a new sprite, even for a
  // repeated name; the tests compare sprites by address, not by name.
  auto& s = sprites.emplace_back(std::make_unique<Sprite>());
  s->name = name;
  return s.get();
}
const AudioClip* Click() {
  static AudioClip clip = [] {
    AudioClip c;
    c.name = "click";
    // At 60 frames a second, 0.2 s lasts about 12 frames, so a click is still playing when a test
    // looks for it one frame after the press.
    c.length = 0.2f;
    return c;
  }();
  return &clip;
}

// Fixture for the menu and the consent gate. A test first writes the saved keys it needs, then
// calls BuildMenu and Frames(1), because the menu reads its saved state when Start runs in that
// frame. Each BuildMenu overwrites the raw pointers below, so after a scene reload they are usable
// only once the menu has been built again.
class MainMenuTest : public test::EngineTest {
 protected:
  MainMenuTest() {
    RegisterAudioTypes();
    RegisterUiTypes();
    RegisterRenderingTypes();
    RegisterFrontendMenuTypes();
    test::FakeAdManager::Install();
    // The flag lives outside the fixture and could carry over from another test. The exit test
    // expects the interstitial arguments 1 and then 0, an order that holds only when the flag
    // starts as false.
    AdCalls::setIsAdmobAd(false);
    // Both scenes are empty because BuildMenu creates the objects in code. MainMenu is loaded here
    // and again by tests that revisit the menu; LevelSelection is where Play leads.
    content->AddSceneText("MainMenu", "{\"objects\": []}");
    content->AddSceneText("LevelSelection", "{\"objects\": []}");
    scenes = engine.AddModule(std::make_unique<SceneManager>(engine, *content));
    audio = engine.AddModule(std::make_unique<AudioSystem>(engine));
    // The fixture keeps ownership and the engine gets a raw pointer. Member initialisers have
    // already run, so the store exists by now, and it has to be set before the first menu starts.
    engine.SetStore(store.get());
    // ASSERT_TRUE returns from the function it stands in and cannot be used in a constructor, so a
    // failed load is recorded here without stopping the setup.
    EXPECT_TRUE(scenes->LoadSceneNow("MainMenu"));
  }
  ~MainMenuTest() override { test::FakeAdManager::Uninstall(); }

  // The menu object as the scene has it: panels, steering buttons, effect
  // source, sliders, the main camera with the music source. Start runs on
  // the next frame.
  MainMenu* BuildMenu(bool withConsent = false) {
    GameObject* camera = engine.CreateGameObject("Main Camera");
    // The menu gets no reference to the music source from this fixture. It has to find it in the
    // scene, on the main camera.
    camera->setTag("MainCamera");
    camera->AddComponent<Camera>();
    music = camera->AddComponent<AudioSource>();
    music->playOnAwake = false;

    GameObject* menuObject = engine.CreateGameObject("Menu");
    menu = menuObject->AddComponent<MainMenu>();
    // The order fixes the panel numbers: 0 Main, 1 Settings, 2 ExitPanel. The expected vectors in
    // the tests list the panels in this order.
    for (const char* name : {"Main", "Settings", "ExitPanel"})
      menu->panels.emplace_back(engine.CreateGameObject(name));
    // The position in this list is the number saved under Steer: 0 Steering, 1 Buttons, 2 Tilt.
    // steeringControls and pressedSprites grow together, so entry j of one belongs to entry j of
    // the other, and PressedSteering depends on that.
    for (const char* name : {"Steering", "Buttons", "Tilt"}) {
      GameObject* o = engine.CreateGameObject(name);
      o->AddComponent<Image>();
      // The menu takes the look of an unselected button from its disabledSprite. The steering test
      // expects idleSprite on the two buttons not chosen, and the fixture sets it nowhere else.
      o->AddComponent<Button>()->spriteState.disabledSprite = idleSprite;
      menu->steeringControls.emplace_back(o);
      menu->pressedSprites.push_back(MakeSprite(name));
    }
    effects = engine.CreateGameObject("Effects")->AddComponent<AudioSource>();
    // EveryButtonClicksFirst compares the whole list of clips playing on this object, so the
    // source must play nothing except what a button starts.
    effects->playOnAwake = false;
    menu->ad = Ref<AudioSource>(effects);
    menu->ac = Click();
    menu->musics = Ref<Slider>(engine.CreateGameObject("Musics")->AddComponent<Slider>());
    menu->sounds = Ref<Slider>(engine.CreateGameObject("Sounds")->AddComponent<Slider>());
    // Without the consent component the menu opens panel 0 at once, which the volume and button
    // tests rely on; consent then stays null.
    if (withConsent) {
      consent = menuObject->AddComponent<ConsentAgreement>();
      consent->Agree = Ref<Slider>(engine.CreateGameObject("Agree")->AddComponent<Slider>());
      consent->Okbtn = Ref<Button>(engine.CreateGameObject("Ok")->AddComponent<Button>());
      consent->consentPanel = Ref<GameObject>(engine.CreateGameObject("ConsentPanel"));
    }
    return menu;
  }
  // Reads each panel's own active flag in panel order: {true, false, false} means that only panel
  // 0 is on. Comparing the whole vector also catches a second panel left open.
  std::vector<bool> PanelsShown() const {
    std::vector<bool> shown;
    for (const auto& p : menu->panels) shown.push_back(p->activeSelf());
    return shown;
  }
  // Index of the steering button that looks pressed, -1 for none, -2 when
  // more than one does.
  int PressedSteering() const {
    // A first match replaces -1 by its index and a second one gives -2. A third then finds -2
    // instead of -1 and leaves it at -2.
    int pressed = -1;
    for (size_t j = 0; j < menu->steeringControls.size(); ++j) {
      if (menu->steeringControls[j]->GetComponent<Image>()->sprite == menu->pressedSprites[j])
        pressed = pressed == -1 ? int(j) : -2;
    }
    return pressed;
  }

  std::unique_ptr<Content> content = Content::Empty();
  std::unique_ptr<SavedStore> store = SavedStore::OpenInMemory();
  SceneManager* scenes = nullptr;
  AudioSystem* audio = nullptr;
  // A sprite of its own for each test, different from each pressed sprite, so an idle button is
  // not counted as pressed.
  const Sprite* idleSprite = MakeSprite("idle");
  MainMenu* menu = nullptr;
  ConsentAgreement* consent = nullptr;
  AudioSource* music = nullptr;
  AudioSource* effects = nullptr;
};

// ---------------------------------------------------------------------------
// Volumes

TEST_F(MainMenuTest, FirstStartPlaysBothAtHalfVolumeOnPanelZero) {
  BuildMenu();
  Frames(1);
  EXPECT_FLOAT_EQ(music->volume, 0.5f);
  EXPECT_FLOAT_EQ(effects->volume, 0.5f);
  EXPECT_FLOAT_EQ(menu->musics->value(), 0.5f);
  EXPECT_FLOAT_EQ(menu->sounds->value(), 0.5f);
  EXPECT_EQ(PanelsShown(), (std::vector<bool>{true, false, false}));
  // Showing the first-start value is not the player moving a slider.
  EXPECT_FALSE(store->HasKey(keys::StartMusicVolume));
  EXPECT_FALSE(store->HasKey(keys::StartSoundVolume));
  // The highlight is refreshed when Settings opens, so the press has to come before the check.
  menu->BtnEvents("Settings");
  EXPECT_EQ(PressedSteering(), 0) << "absent \"Steer\" shows the steering wheel";
}

TEST_F(MainMenuTest, MovedSlidersAreSavedAndAppliedOnTheNextStart) {
  BuildMenu();
  Frames(1);
  menu->musics->setValue(0.2f);
  // BuildMenu connects no listener to the sliders, so the test calls the change handler itself
  // after each setValue.
  menu->onMusicVolumeChange();
  menu->sounds->setValue(0.7f);
  menu->onSoundVolumeChange();
  // Each slider writes two keys: a Start key marking that the player moved it, and the volume
  // itself. The next start uses the volume only when the mark is there.
  EXPECT_EQ(store->GetInt(keys::StartMusicVolume), 1);
  EXPECT_FLOAT_EQ(store->GetFloat(keys::MusicVolume), 0.2f);
  EXPECT_EQ(store->GetInt(keys::StartSoundVolume), 1);
  EXPECT_FLOAT_EQ(store->GetFloat(keys::SoundVolume), 0.7f);
  EXPECT_FLOAT_EQ(music->volume, 0.2f);
  EXPECT_FLOAT_EQ(effects->volume, 0.7f);

  // The next visit of the menu.
  scenes->LoadSceneNow("MainMenu");
  // The reloaded scene is empty, so the menu, its sliders and its sources are made anew. Only the
  // store carries 0.2 and 0.7 over to them.
  BuildMenu();
  Frames(1);
  EXPECT_FLOAT_EQ(music->volume, 0.2f);
  EXPECT_FLOAT_EQ(menu->musics->value(), 0.2f);
  EXPECT_FLOAT_EQ(effects->volume, 0.7f);
  EXPECT_FLOAT_EQ(menu->sounds->value(), 0.7f);
}

TEST_F(MainMenuTest, OnlyAMovedSliderOverridesTheFirstStartVolume) {
  // Sound has both the mark and a value, so it starts at 0.3. Music has a value without the mark,
  // so 0.9 is passed over and 0.5 is used.
  store->SetInt(keys::StartSoundVolume, 1);
  store->SetFloat(keys::SoundVolume, 0.3f);
  store->SetFloat(keys::MusicVolume, 0.9f);  // saved, but the music slider was never moved
  BuildMenu();
  Frames(1);
  EXPECT_FLOAT_EQ(effects->volume, 0.3f);
  EXPECT_FLOAT_EQ(music->volume, 0.5f);
}

// ---------------------------------------------------------------------------
// Buttons

TEST_F(MainMenuTest, EveryButtonClicksFirst) {
  BuildMenu();
  Frames(1);
  // One known name, one unknown name and one known name in the wrong case: the click must come
  // even when the name leads to no action.
  for (const char* name : {"Settings", "NoSuchButton", "play"}) {
    SCOPED_TRACE(name);
    // Without the stop and the extra frame, the click of the previous name could still be playing
    // and hide a missing one.
    effects->Stop();
    Frames(1);
    menu->BtnEvents(name);
    Frames(1);
    EXPECT_EQ(audio->PlayingClips(effects->gameObject()), std::vector<std::string>{"click"});
  }
  EXPECT_EQ(scenes->activeSceneName(), "MainMenu") << "names match case-sensitively";
}

TEST_F(MainMenuTest, PanelButtons) {
  struct Case {
    std::vector<const char*> presses;
    std::vector<bool> shown;
  };
  const Case cases[] = {
      {{"Settings"}, {false, true, false}},
      {{"Exit"}, {false, false, true}},
      {{"Exit", "No"}, {true, false, false}},
      {{"Settings", "Cross"}, {true, false, false}},
      {{"Settings", "Unknown"}, {false, true, false}},
  };
  BuildMenu();
  Frames(1);
  for (const Case& c : cases) {
    // Each row starts again from panel 0, so the result does not depend on the rows before it. An
    // unknown name leaves the open panel as it is.
    menu->activatingPanels(0);
    for (const char* name : c.presses) menu->BtnEvents(name);
    EXPECT_EQ(PanelsShown(), c.shown) << c.presses.back();
  }
  // With three panels, 7 matches none of them: each panel is switched off and none is switched on.
  menu->activatingPanels(7);
  EXPECT_EQ(PanelsShown(), (std::vector<bool>{false, false, false}));
}

TEST_F(MainMenuTest, SteeringButtonsSaveAndHighlightTheirMode) {
  struct Case {
    const char* name;
    int steer;
  };
  // Steering comes last, after 1 has been saved, so reading 0 shows that the press wrote it. If it
  // came first, an absent key could give the same answer.
  const Case cases[] = {{"Tilt", 2}, {"Buttons", 1}, {"Steering", 0}};
  BuildMenu();
  Frames(1);
  for (const Case& c : cases) {
    menu->BtnEvents(c.name);
    EXPECT_EQ(store->GetInt(keys::Steer), c.steer) << c.name;
    EXPECT_EQ(PressedSteering(), c.steer) << c.name;
    for (size_t j = 0; j < 3; ++j) {
      if (int(j) != c.steer) {
        EXPECT_EQ(menu->steeringControls[j]->GetComponent<Image>()->sprite, idleSprite);
      }
    }
  }
  // No button has number 5, so all three take the idle sprite and none looks pressed.
  menu->SteerControlsSet(5);
  EXPECT_EQ(PressedSteering(), -1);
  // Settings shows the saved choice.
  store->SetInt(keys::Steer, 1);
  // The key was changed directly in the store, so the highlight on Buttons can only come from the
  // menu reading it again when Settings opens.
  menu->BtnEvents("Settings");
  EXPECT_EQ(PressedSteering(), 1);
}

TEST_F(MainMenuTest, MuteSwitches) {
  struct Case {
    const char* button;
    std::string_view key;
    int stored;  // -1: absent
    int savedAfter;
    bool mutedAfter;  // the source started unmuted
  };
  // An absent key or 0 becomes 1 and mutes the source; 1 becomes 0 and leaves it sounding. Other
  // values, here 5 and 2, are kept and the source is not touched.
  const Case cases[] = {
      {"Sounds", keys::SoundSystem, -1, 1, true}, {"Sounds", keys::SoundSystem, 1, 0, false},
      {"Sounds", keys::SoundSystem, 5, 5, false},  // not a value the menu writes
      {"Music", keys::MusicSystem, 0, 1, true},   {"Music", keys::MusicSystem, 1, 0, false},
      {"Music", keys::MusicSystem, 2, 2, false},
  };
  BuildMenu();
  Frames(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " stored " + std::to_string(c.stored));
    // An earlier row has left its result under the same key, and a row with -1 needs the key to be
    // truly absent.
    store->DeleteKey(c.key);
    if (c.stored >= 0) store->SetInt(c.key, c.stored);
    // The button name is a plain char pointer; wrapping it in a string_view compares the text
    // instead of the addresses.
    AudioSource* source = std::string_view(c.button) == "Sounds" ? effects : music;
    AudioSource* other = source == effects ? music : effects;
    source->mute = false;
    other->mute = false;
    menu->BtnEvents(c.button);
    EXPECT_EQ(store->GetInt(c.key), c.savedAfter);
    EXPECT_EQ(source->mute, c.mutedAfter);
    EXPECT_FALSE(other->mute);
  }
}

TEST_F(MainMenuTest, SoundsPressedTwiceMutesThenUnmutes) {
  BuildMenu();
  Frames(1);
  menu->BtnEvents("Sounds");
  EXPECT_TRUE(effects->mute);
  // The first press stored 1, so this one takes the opposite path, stores 0 and unmutes. The
  // stored key is what carries the state from one press to the next.
  menu->BtnEvents("Sounds");
  EXPECT_FALSE(effects->mute);
  EXPECT_EQ(store->GetInt(keys::SoundSystem), 0);
}

TEST_F(MainMenuTest, EachExitAsksForAnInterstitialFromTheOtherNetwork) {
  engine.CreateGameObject("Ads")->AddComponent<test::FakeAdManager>();
  BuildMenu();
  Frames(1);
  // The flag flips before each request: false becomes true and passes 1, then true becomes false
  // and passes 0. The No in between makes no ad call.
  menu->BtnEvents("Exit");
  menu->BtnEvents("No");
  menu->BtnEvents("Exit");
  EXPECT_EQ(test::FakeAdManager::calls, (std::vector<std::string>{"ShowInterstitialMediation(1)",
                                                                  "ShowInterstitialMediation(0)"}));
}

TEST_F(MainMenuTest, AdManagerButtons) {
  engine.CreateGameObject("Ads")->AddComponent<test::FakeAdManager>();
  BuildMenu();
  Frames(1);
  menu->BtnEvents("RateUs");
  menu->BtnEvents("Share");
  EXPECT_EQ(test::FakeAdManager::calls, (std::vector<std::string>{"RateUs", "ShareAndroidText"}));
  std::vector<std::string> opened;
  // MoreApp does not go through the fake manager; the address leaves as an engine event. The test
  // on the kind keeps other events out of the list.
  engine.events().Subscribe([&](const EngineEvent& e) {
    if (e.kind == "app.openurl") opened.push_back(e.data["url"].get<std::string>());
  });
  menu->BtnEvents("MoreApp");
  menu->BtnEvents("Game1");  // no address is set: nothing opens
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/more-apps"});
}

TEST_F(MainMenuTest, PlayOpensLevelSelectionAndYesQuits) {
  BuildMenu();
  Frames(1);
  // Yes only raises a quit request. The engine keeps running under the test, so Play can still be
  // tried afterwards.
  menu->BtnEvents("Yes");
  EXPECT_TRUE(engine.quitRequested());
  menu->BtnEvents("Play");
  Frames(1);
  EXPECT_EQ(scenes->activeSceneName(), "LevelSelection");
}

// ---------------------------------------------------------------------------
// Consent

TEST_F(MainMenuTest, WithoutConsentOnlyTheGateShows) {
  BuildMenu(true);
  Frames(1);
  // The new store holds no Consent key, so the gate must also keep panel 0 closed, which the menu
  // opens when there is no gate.
  EXPECT_EQ(PanelsShown(), (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(consent->consentPanel->activeSelf());
  EXPECT_FALSE(consent->Okbtn->interactable());
}

TEST_F(MainMenuTest, OkWorksOnlyWithTheSliderFullyAcross) {
  struct Case {
    std::vector<float> moves;
    bool okAfter;
  };
  const Case cases[] = {
      {{0.99f}, false},
      {{1.f}, true},
      {{1.f, 0.5f}, false},
      {{0.3f, 1.f}, true},
  };
  // One gate serves all rows and only the last move of a row counts: after 1 the button works, and
  // going back to 0.5 locks it again. 0.99 is not enough.
  BuildMenu(true);
  Frames(1);
  for (const Case& c : cases) {
    for (float v : c.moves) {
      consent->Agree->setValue(v);
      consent->OnSliderValueChanged();
    }
    EXPECT_EQ(consent->Okbtn->interactable(), c.okAfter) << "last move " << c.moves.back();
  }
}

TEST_F(MainMenuTest, AgreeingOpensTheMenuAndIsRemembered) {
  BuildMenu(true);
  Frames(1);
  consent->Agree->setValue(1);
  consent->OnSliderValueChanged();
  // The fixture wires no click handler to the OK button, so the test calls its action directly.
  consent->ActivateMainMenu();
  EXPECT_EQ(store->GetInt(keys::Consent), 1);
  EXPECT_EQ(PanelsShown(), (std::vector<bool>{true, false, false}));
  EXPECT_FALSE(consent->consentPanel->activeSelf());
}

TEST_F(MainMenuTest, AnyNonZeroConsentSkipsTheGate) {
  for (int stored : {1, 2}) {
    SCOPED_TRACE(stored);
    store->SetInt(keys::Consent, stored);
    // Clears away the menu of the previous pass, so that Start runs on new objects with the value
    // just stored.
    scenes->LoadSceneNow("MainMenu");
    BuildMenu(true);
    Frames(1);
    EXPECT_EQ(PanelsShown(), (std::vector<bool>{true, false, false}));
    EXPECT_FALSE(consent->consentPanel->activeSelf());
    // A stored 2 is accepted and comes back as 1, so passing the gate at start writes the key
    // again, as agreeing does.
    EXPECT_EQ(store->GetInt(keys::Consent), 1);
  }
}

}  // namespace
}  // namespace cm
