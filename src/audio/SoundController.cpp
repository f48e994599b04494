/*
 * Switches the gameplay scene's audio between screens and applies the player's volumes to it.
 * Lookups start at the scene's Game and pass through its Model to the sounds, general and ui
 * models; a missing link comes back as null, and callers skip that part. Screen operations meet in
 * ShowScreen, which also switches the car sounds. Slider handlers save first and then run the same
 * apply methods as Awake, so start-up and a slider move share one path. The player car's volumes
 * are written by field name through reflection, so no vehicle type is included here.
 */
#include "audio/SoundController.h"

#include "audio/SoundModel.h"
#include "core/Game.h"
#include "core/GeneralModel.h"
#include "core/Model.h"
#include "core/SavedKeys.h"
#include "core/UIModel.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/store.h"
#include "platform/ui.h"

namespace cm {

namespace {

// The volume used until the player has moved the slider once.
constexpr float kFirstRunVolume = 0.5f;
// The car's engine and skid sounds play at this share of the sound volume.
constexpr float kCarAudioShare = 0.5f;

// This helper and the three below accept null, so callers can pass a model's source without
// testing it first.
void SetVolume(AudioSource* source, float volume) {
  if (source) source->setVolume(volume);
}
void SetMute(AudioSource* source, bool mute) {
  if (source) source->mute = mute;
}
void Stop(AudioSource* source) {
  if (source) source->Stop();
}
void PlayClip(AudioSource* source, const AudioClip* clip) {
  if (!source) return;
  // The clip is set first because Play starts whatever clip the source holds.
  source->clip = clip;
  source->Play();
}

// Writes plain numbers into reflected fields; anything else is a mismatch
// between the vehicle package's field types and what is written here.
class NumberWriter final : public ValueReader {
 public:
  // Holds a reference only, so the car must outlive the writer. ChangeSoundSetting keeps the
  // writer as a local for that reason.
  explicit NumberWriter(const GameObject& car) : car_(car) {}
  void Problem(std::string_view expected, const Json& found) override {
    log::Warnf("SoundController: the car audio of '{}' expects {} for a volume, not {}",
               car_.Path(), expected, found.dump());
  }
  // No path is tracked because each value read is a single bare number with nothing nested in it;
  // Problem names the car instead.
  void PushMember(std::string_view) override {}
  void PushIndex(size_t) override {}
  void Pop() override {}
  // A number never stands for an object or an asset, so both resolvers refuse.
  bool ResolveReference(const Json&, const TypeInfo*, Object*&) override { return false; }
  bool ResolveAsset(const Json&, AssetKind, const Asset*&) override { return false; }

 private:
  const GameObject& car_;
};

// All four fields must be present, writable and have a read function. ChangeSoundSetting relies on
// this when it uses the found fields without a null test.
bool DeclaresVehicleVolumes(const TypeInfo& type) {
  for (std::string_view name : SoundController::kVehicleAudioFields) {
    const FieldInfo* f = type.FindField(name);
    if (!f || f->readOnly || !f->read) return false;
  }
  return true;
}

// The first component on `object` or below it that declares every vehicle
// volume field.
Component* FindVehicleAudio(const GameObject& object) {
  // Depth first: the object's own components come before its children, and one child's whole
  // subtree comes before the next child.
  for (Component* c : object.components())
    if (DeclaresVehicleVolumes(c->GetType())) return c;
  for (Transform* child : object.transform()->children())
    if (Component* c = FindVehicleAudio(*child->gameObject())) return c;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Scene references

void SoundController::LogMissing(const char* what) {
  // One flag covers every kind of missing scene reference, so after "no Game in the scene" a later
  // missing ui model is not logged.
  if (missingSceneLogged_) return;
  missingSceneLogged_ = true;
  log::Errorf("SoundController '{}': {}; the sound operations skip what is missing",
              gameObject()->Path(), what);
}

Model* SoundController::model() {
  Game* root = game();
  if (!root) {
    LogMissing("no Game in the scene");
    return nullptr;
  }
  Model* m = root->model.get();
  if (!m) LogMissing("the scene's Game has no model");
  return m;
}

SoundModel* SoundController::sounds() {
  Model* m = model();
  SoundModel* out = m ? m->sounds.get() : nullptr;
  // Logs only when the Model exists but its sounds entry does not; a missing Model was already
  // reported by model().
  if (m && !out) LogMissing("the scene's Model has no sounds model");
  return out;
}

GeneralModel* SoundController::general() {
  Model* m = model();
  GeneralModel* out = m ? m->general.get() : nullptr;
  if (m && !out) LogMissing("the scene's Model has no general model");
  return out;
}

UIModel* SoundController::ui() {
  Model* m = model();
  UIModel* out = m ? m->ui.get() : nullptr;
  if (m && !out) LogMissing("the scene's Model has no ui model");
  return out;
}

SavedStore* SoundController::store() {
  Engine* engine = Engine::Current();
  SavedStore* s = engine ? engine->store() : nullptr;
  // Has its own flag, so a missing store is still reported after a missing scene reference has
  // been logged.
  if (!s && !missingStoreLogged_) {
    missingStoreLogged_ = true;
    log::Errorf(
        "SoundController '{}': no saved store is set; volumes stay at 0.5 and are not saved",
        gameObject()->Path());
  }
  return s;
}

float SoundController::ChosenVolume(std::string_view startKey, std::string_view volumeKey) {
  SavedStore* s = store();
  // The separate mark lets a chosen volume of 0 count as a choice. With the mark at 1 and 0 saved
  // the result is 0; without the mark a saved 0.8 is ignored and 0.5 is used.
  if (s && s->GetInt(startKey) == 1) return s->GetFloat(volumeKey);
  return kFirstRunVolume;
}

// ---------------------------------------------------------------------------
// Lifecycle

void SoundController::Awake() {
  SetVolumeOfSounds();
  SetVolumeOfMusic();
}

// ---------------------------------------------------------------------------
// Screens

void SoundController::ShowScreen(AudioSource* playing, const AudioClip* clip, bool gamePlay) {
  SoundModel* m = sounds();
  if (m) {
    PlayClip(playing, clip);
    // For PauseMenu, PanelsSource plays while CameraSource and LevelsSource stop. The comparison
    // also spares the playing source if two slots hold the same one.
    for (AudioSource* other : {m->CameraSource.get(), m->PanelsSource.get(), m->LevelsSource.get()})
      if (other != playing) Stop(other);
    SetMute(m->OtherSource1, !gamePlay);
    SetMute(m->OtherSource2, !gamePlay);
    // Only the source's own clip is stopped: the screens are entered from
    // buttons whose click one-shot has just started on this source and
    // should be heard to its end.
    if (AudioSource* button = m->ButtonSource.get(); button && button->isPlaying()) button->Stop();
  }
  SetCarsSounds(gamePlay);
}

void SoundController::ObjectiveMenu() {
  if (SoundModel* m = sounds()) ShowScreen(m->PanelsSource, m->ObjectiveMenu, false);
}

void SoundController::PauseMenu() {
  if (SoundModel* m = sounds()) ShowScreen(m->PanelsSource, m->PauseMenu, false);
}

// The one screen that passes true, so it is what unmutes the spare sources after another screen
// has muted them.
void SoundController::GamePlay() {
  if (SoundModel* m = sounds()) ShowScreen(m->CameraSource, m->GamePlay, true);
}

void SoundController::LevelComplete() {
  if (SoundModel* m = sounds()) ShowScreen(m->LevelsSource, m->LevelComplete, false);
}

void SoundController::LevelFail(int /*index*/) {
  if (SoundModel* m = sounds()) ShowScreen(m->LevelsSource, m->LevelFailed, false);
}

// ---------------------------------------------------------------------------
// Effects

void SoundController::ButtonClick() {
  SoundModel* m = sounds();
  AudioSource* source = m ? m->ButtonSource.get() : nullptr;
  if (!source) return;
  source->clip = m->ButtonClick;
  // A one-shot does not set the source's playing flag, which is how the click gets past the
  // isPlaying test in ShowScreen.
  source->PlayOneShot(m->ButtonClick);
}

void SoundController::OtherSource1() {
  // PlayClip leaves the mute flag alone, so on a screen where ShowScreen muted this source the
  // clip runs unheard.
  if (SoundModel* m = sounds()) PlayClip(m->OtherSource1, m->OtherClip1);
}

void SoundController::OtherSource2() {
  if (SoundModel* m = sounds()) PlayClip(m->OtherSource2, m->OtherClip2);
}

void SoundController::OtherSource2Stop() {
  if (SoundModel* m = sounds()) Stop(m->OtherSource2);
}

void SoundController::StopConstructionSound() { OtherSource2Stop(); }

void SoundController::PlayCarsSounds() { SetCarsSounds(true); }

void SoundController::StopCarsSounds() { SetCarsSounds(false); }

void SoundController::SetCarsSounds(bool on) {
  SoundModel* m = sounds();
  // The emptiness test must come first, since front() on an empty vector is undefined.
  GameObject* cars =
      m && !m->CarsAudioSources.empty() ? m->CarsAudioSources.front().get() : nullptr;
  if (cars) {
    // Reaches direct children only, and one AudioSource on each; a source on the parent object
    // itself or on a grandchild is left as it is.
    for (Transform* child : cars->transform()->children())
      if (auto* source = child->gameObject()->GetComponent<AudioSource>()) source->setEnabled(on);
  }
  if (GeneralModel* g = general()) {
    // The two are silenced differently: with on false the helicopter source gets mute set to true,
    // while the siren source is disabled.
    SetMute(g->HeliCopterSound, !on);
    if (AudioSource* siren = g->policeSiren.get()) siren->setEnabled(on);
  }
}

// ---------------------------------------------------------------------------
// Volumes

void SoundController::SetVolumeOfSounds() {
  const float v = ChosenVolume(keys::StartSoundVolume, keys::SoundVolume);
  // Showing the volume is not the player moving the slider: its handler
  // (onSoundVolumeChange) would mark the volume as chosen.
  if (UIModel* u = ui())
    if (Slider* slider = u->sounds.get()) slider->SetValueWithoutNotify(v);
  if (SoundModel* m = sounds()) {
    SetVolume(m->LevelsSource, v);
    SetVolume(m->ButtonSource, v);
    SetVolume(m->OtherSource1, v);
    SetVolume(m->OtherSource2, v);
  }
  // Takes the full volume because ChangeSoundSetting halves it itself; scaling it here too would
  // reduce the car twice.
  ChangeSoundSetting(v);
  if (GeneralModel* g = general()) {
    SetVolume(g->HeliCopterSound, v);
    SetVolume(g->policeSiren, v);
  }
}

// Covers the game-play and panel music. LevelsSource follows the sound volume instead, so the
// level-complete and level-failed clips do not react to the music slider.
void SoundController::SetVolumeOfMusic() {
  const float v = ChosenVolume(keys::StartMusicVolume, keys::MusicVolume);
  if (UIModel* u = ui())
    if (Slider* slider = u->musics.get()) slider->SetValueWithoutNotify(v);
  if (SoundModel* m = sounds()) {
    SetVolume(m->CameraSource, v);
    SetVolume(m->PanelsSource, v);
  }
}

void SoundController::onSoundVolumeChange() {
  UIModel* u = ui();
  Slider* slider = u ? u->sounds.get() : nullptr;
  if (!slider) return;
  // Saving must come before SetVolumeOfSounds, which reads the volume back from the store. A
  // slider at 0.3 is saved, read back as 0.3 and applied. Without a store the read gives 0.5, and
  // the slider is set back to that.
  if (SavedStore* s = store()) {
    s->SetInt(keys::StartSoundVolume, 1);
    s->SetFloat(keys::SoundVolume, slider->value());
  }
  SetVolumeOfSounds();
}

void SoundController::onMusicVolumeChange() {
  UIModel* u = ui();
  Slider* slider = u ? u->musics.get() : nullptr;
  if (!slider) return;
  if (SavedStore* s = store()) {
    // Music has its own mark, so moving this slider leaves the sound volume at 0.5 until the sound
    // slider is moved as well.
    s->SetInt(keys::StartMusicVolume, 1);
    s->SetFloat(keys::MusicVolume, slider->value());
  }
  SetVolumeOfMusic();
}

void SoundController::ChangeSoundSetting(float _value) {
  GeneralModel* g = general();
  GameObject* car = g ? g->CarReferenceForAudio.get() : nullptr;
  if (!car) return;  // levels without the player's car
  Component* audio = FindVehicleAudio(*car);
  if (!audio) {
    if (!missingCarAudioLogged_) {
      missingCarAudioLogged_ = true;
      log::Warnf(
          "SoundController: '{}' has no vehicle-audio component with the fields {}, {}, {}, {}",
          car->Path(), kVehicleAudioFields[0], kVehicleAudioFields[1], kVehicleAudioFields[2],
          kVehicleAudioFields[3]);
    }
    return;
  }
  // At the first-run volume of 0.5 the car's fields are set to 0.25.
  const Json volume = _value * kCarAudioShare;
  NumberWriter writer(*car);
  for (std::string_view name : kVehicleAudioFields) {
    const TypeInfo* declaring = nullptr;
    // The field may come from a base type, so FindField also returns the type that declares it,
    // and the component is cast to that type before the write.
    const FieldInfo* f = audio->GetType().FindField(name, &declaring);
    // A field that does not accept a number is reported through the writer's Problem, and the loop
    // goes on to the remaining fields.
    f->read(declaring->cast(audio), volume, writer);
  }
}

}  // namespace cm
