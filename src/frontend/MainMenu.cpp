/*
 * Runs the main menu from button names and slider moves. Start applies each saved volume whose
 * flag says the slider has been moved, gives the others the first-run volume and then shows panel
 * 0. Later BtnEvents plays the click and branches on the name, while the slider handlers update
 * the flag, the live source and the saved volume together. Settings go through small read and
 * write helpers, which let the menu work without a store.
 */
#include "frontend/MainMenu.h"

#include <exception>

#include "core/AdCalls.h"
#include "core/SavedKeys.h"
#include "frontend/MenuAdCalls.h"
#include "platform/app.h"
#include "platform/log.h"
#include "platform/rendering.h"
#include "platform/scene_manager.h"
#include "platform/store.h"

namespace cm {

namespace {

// Without a store (a host that set none) reads give the defaults and
// writes are dropped.
int ReadInt(std::string_view key) {
  // The engine must exist, as only the store is tested for null.
  SavedStore* store = Engine::Current()->store();
  return store ? store->GetInt(key) : 0;
}
float ReadFloat(std::string_view key) {
  SavedStore* store = Engine::Current()->store();
  return store ? store->GetFloat(key) : 0.f;
}
void WriteInt(std::string_view key, int value) {
  if (SavedStore* store = Engine::Current()->store()) store->SetInt(key, value);
}
void WriteFloat(std::string_view key, float value) {
  if (SavedStore* store = Engine::Current()->store()) store->SetFloat(key, value);
}

// Volumes are shown without running the sliders' handlers: showing a value
// is not the player moving the slider.
void Show(Slider* slider, float value) {
  if (slider) slider->SetValueWithoutNotify(value);
}

}  // namespace

AudioSource* MainMenu::MusicSource() {
  // Looked up on each call, so the source returned belongs to whichever camera is main at the
  // time.
  Camera* camera = Camera::main();
  return camera ? camera->GetComponent<AudioSource>() : nullptr;
}

void MainMenu::Start() {
  SoundVolumeSetting();
  // Music and sound are decided apart: with only the music slider ever moved, SoundVolumeSetting
  // has applied the saved music volume and only the effects get 0.5 here.
  if (ReadInt(keys::StartMusicVolume) == 0) {
    if (AudioSource* music = MusicSource()) music->setVolume(kFirstRunVolume);
    Show(musics.get(), kFirstRunVolume);
  }
  if (ReadInt(keys::StartSoundVolume) == 0) {
    if (AudioSource* effects = ad.get()) effects->setVolume(kFirstRunVolume);
    Show(sounds.get(), kFirstRunVolume);
  }
  activatingPanels(0);
}

void MainMenu::SoundVolumeSetting() {
  // The flag is tested rather than the volume, because without a store a volume reads 0, the same
  // as a slider pulled down to silence.
  if (ReadInt(keys::StartMusicVolume) == 1) {
    float volume = ReadFloat(keys::MusicVolume);
    if (AudioSource* music = MusicSource()) music->setVolume(volume);
    Show(musics.get(), volume);
  }
  if (ReadInt(keys::StartSoundVolume) == 1) {
    float volume = ReadFloat(keys::SoundVolume);
    if (AudioSource* effects = ad.get()) effects->setVolume(volume);
    Show(sounds.get(), volume);
  }
}

void MainMenu::onMusicVolumeChange() {
  if (!musics) return;
  float volume = musics->value();
  WriteInt(keys::StartMusicVolume, 1);
  if (AudioSource* music = MusicSource()) music->setVolume(volume);
  WriteFloat(keys::MusicVolume, volume);
}

void MainMenu::onSoundVolumeChange() {
  if (!sounds) return;
  float volume = sounds->value();
  WriteInt(keys::StartSoundVolume, 1);
  if (AudioSource* effects = ad.get()) effects->setVolume(volume);
  WriteFloat(keys::SoundVolume, volume);
}

void MainMenu::activatingPanels(int val) {
  // Empty entries are skipped but still hold their place, so panel numbers do not shift: with val
  // 1, panel 0 is hidden, 1 shown and 2 hidden.
  for (size_t i = 0; i < panels.size(); ++i)
    if (GameObject* panel = panels[i].get()) panel->SetActive(int(i) == val);
}

void MainMenu::SteerControlsSet(int val) {
  WriteInt(keys::Steer, val);
  // Read back so that the highlight follows what is stored; without a store the write is dropped
  // and control 0 is highlighted whatever val was.
  int steer = ReadInt(keys::Steer);
  for (size_t j = 0; j < steeringControls.size(); ++j) {
    GameObject* control = steeringControls[j].get();
    if (!control) continue;
    auto* image = control->GetComponent<Image>();
    auto* button = control->GetComponent<Button>();
    if (!image) continue;
    if (int(j) == steer) {
      image->sprite = j < pressedSprites.size() ? pressedSprites[j] : nullptr;
    } else {
      image->sprite = button ? button->spriteState.disabledSprite : nullptr;
    }
  }
}

// Mute switch of one source: 0 (or absent) mutes, 1 unmutes; any other
// stored value is none the menu wrote, and the switch leaves it alone.
void MainMenu::ToggleMute(std::string_view key, AudioSource* source) {
  // A stored 1 stands for muted: the first press finds 0, stores 1 and mutes; the next finds 1,
  // stores 0 and unmutes.
  int state = ReadInt(key);
  if (state == 0) {
    WriteInt(key, 1);
    if (source) source->mute = true;
  } else if (state == 1) {
    WriteInt(key, 0);
    if (source) source->mute = false;
  }
}

void MainMenu::OpenAddress(const std::string& url) {
  if (url.empty()) {
    log::Info("MainMenu: no address is set for this button");
    return;
  }
  Application::OpenURL(url);
}

void MainMenu::BtnEvents(const std::string& name) {
  if (AudioSource* effects = ad.get()) effects->PlayOneShot(ac);
  if (name == "Play") {
    if (SceneManager* scenes = SceneManager::Current()) scenes->LoadScene("LevelSelection");
  } else if (name == "RateUs") {
    AdCalls::RateUs();
  } else if (name == "MoreApp") {
    // Without a manager TextField returns an empty string, so the press ends in OpenAddress's log
    // line.
    OpenAddress(menuads::TextField("More_Apps_Link_Android"));
  } else if (name == "Game1") {
    OpenAddress(game1Url);
  } else if (name == "Game2") {
    OpenAddress(game2Url);
  } else if (name == "Game3") {
    OpenAddress(game3Url);
  } else if (name == "Settings") {
    // Writing the stored choice back leaves it as it was; the call is needed for its highlight,
    // drawn before the panel opens.
    SteerControlsSet(ReadInt(keys::Steer));
    activatingPanels(1);
  } else if (name == "Exit") {
    activatingPanels(2);
    AdCalls::ShowInterstitialMediation(AdCalls::FlipIsAdmobAd());
  } else if (name == "Yes") {
    try {
      Application::Quit();
    } catch (const std::exception& e) {
      // A platform that refuses to quit leaves the menu on the exit panel.
      log::Warnf("MainMenu: quit refused: {}", e.what());
    }
  } else if (name == "No" || name == "Cross") {
    activatingPanels(0);
  } else if (name == "Tilt") {
    SteerControlsSet(2);
  } else if (name == "Steering") {
    SteerControlsSet(0);
  } else if (name == "Buttons") {
    SteerControlsSet(1);
  } else if (name == "Share") {
    menuads::StartOnManager("ShareAndroidText");
  } else if (name == "Sounds") {
    ToggleMute(keys::SoundSystem, ad.get());
  } else if (name == "Music") {
    ToggleMute(keys::MusicSystem, MusicSource());
  }
}

}  // namespace cm
