/*
 * Runs the ammunition cycle: a pickup touched by the player adds rounds to a weapon, asks its
 * spawner for a successor and destroys itself. The spawner copies the template matching the start
 * weapon to one of its children. The glow and the timed effect removal work independently of that
 * cycle.
 */
#include "combat/Pickups.h"

#include "core/LevelsUIManager.h"
#include "packages/onfoot/onfoot.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "vehicles/CameraControl.h"

namespace cm {

void SpawnAmmoPickups::SpawnPickup() {
  GameController* gc = gameControllerInstance.get();
  LevelsUIManager* ui = LevelsUIManager::instance.get();
  Button* start = ui ? ui->StartWeapon.get() : nullptr;
  if (!gc || !start) {
    log::Errorf("SpawnAmmoPickups '{}': no GameController or no start weapon",
                gameObject()->Path());
    return;
  }
  // The start weapon button's position among its siblings doubles as the index into ammoTemplates,
  // so both have to keep the same order.
  size_t i = size_t(start->transform()->GetSiblingIndex());
  if (i >= gc->ammoTemplates.size() || !gc->ammoTemplates[i]) {
    log::Errorf("SpawnAmmoPickups '{}': no ammunition template for weapon position {}",
                gameObject()->Path(), i);
    return;
  }
  GameObject* original = gc->ammoTemplates[i].get();
  if (original == gameObject()) return;
  // A spawner without spawn points has nowhere to place the pickup.
  int count = transform()->childCount();
  if (count == 0) {
    log::Errorf("SpawnAmmoPickups '{}': no spawn points (children)", gameObject()->Path());
    return;
  }
  // Advancing before use means that three spawn points are served as 1, 2, 0, with the first child
  // coming last.
  spawnIndex = (spawnIndex + 1) % count;
  Transform* point = transform()->GetChild(spawnIndex);
  GameObject* copy = Instantiate(original, point->position(), point->rotation());
  copy->SetActive(true);
}

void AmmoIndicator::Start() {
  if (auto* r = GetComponent<Renderer>()) mat = r->material();
}

void AmmoIndicator::Update() {
  if (!mat) return;
  // The glow swings back and forth between floor and ceiling: with 0 and 1, time 1.25 gives 0.75
  // before the gamma conversion.
  float g = Mathf::LinearToGammaSpace(Glow(Time::time()));
  Color c = mat->color();
  mat->SetColor("_EmissionColor", Color{c.r * g, c.g * g, c.b * g, c.a * g});
}

Routine DestroyEffect::RemoveLater() {
  co_await WaitForSeconds(2);
  Destroy(gameObject());
}

void DestroyEffect::Update() {
  if (Input::GetKeyDown("z") || Input::GetKeyDown("x") || Input::GetKeyDown("c"))
    Destroy(gameObject());
}

void AmmoPickup::OnTriggerEnter(Collider* other) {
  if (collected || !other || !other->CompareTag("Player")) return;
  FPSPlayer* player = other->GetComponentInParent<FPSPlayer>();
  WeaponManager* weapons = player ? player->weaponManager.get() : nullptr;
  if (!weapons) return;
  WeaponBehavior* weapon = nullptr;
  // A numbered weapon the player does not own falls through to the weapon in hand.
  if (weaponNumber > 0 && weapons->HasWeapon(weaponNumber)) {
    if (GameObject* w = weapons->weaponOrder[size_t(weaponNumber)].get())
      weapon = w->GetComponentInChildren<WeaponBehavior>(true);
  } else {
    weapon = weapons->CurrentWeaponBehavior();
  }
  if (!weapon) return;
  // Set only once a weapon is found, so a failed attempt leaves the pickup usable, and before the
  // rounds are added, so a second contact cannot grant them twice.
  collected = true;
  weapon->AddAmmo(rounds);
  log::Infof("pickup: '{}' gave {} rounds", gameObject()->Path(), rounds);
  if (SpawnAmmoPickups* s = respawn.get()) s->SpawnPickup();
  Destroy(gameObject());
}

}  // namespace cm
