/*
 * Turns a held trigger or a call from code into shots, and spare rounds into a full magazine.
 * Update passes the input to Reload and FireOnce; FireOnce checks the timing and the rounds, casts
 * the rays, then starts the recoil, sound and flash. Flash and ReloadRoutine are coroutines that
 * finish the timed part, and `reloading` blocks shots until the rounds have moved.
 */
#include "packages/onfoot/WeaponBehavior.h"

#include <algorithm>

#include "packages/onfoot/Damage.h"
#include "packages/onfoot/FPSPlayer.h"
#include "packages/onfoot/InputControl.h"
#include "packages/onfoot/SmoothMouseLook.h"
#include "platform/log.h"
#include "platform/physics.h"

namespace cm {

void WeaponBehavior::Update() {
  InputControl* in = GetComponentInParent<InputControl>();
  if (!in || !in->readDevices) return;
  if (in->reloadPress) Reload();
  if (in->fireHold) FireOnce();
  // Stored after FireOnce, which needs the trigger's state from the frame before to tell a new
  // press from a held one.
  triggerWasHeld_ = in->fireHold;
}

bool WeaponBehavior::FireOnce() {
  float now = Time::time();
  // `fireRate` is an interval, not a frequency: 0.25 allows at most four shots a second.
  if (reloading || now < lastFireTime + fireRate) return false;
  // Firing on an empty magazine starts a reload instead and reports that no shot went out.
  if (!meleeSwing && bulletsLeft <= 0) {
    if (ammo > 0) Reload();
    return false;
  }
  // A burst starts when the trigger was let go since the last shot, or when
  // the last shot is older than two fire intervals (FireOnce from code).
  if (!triggerWasHeld_ || now > lastFireTime + 2 * fireRate) shootStartTime = now;
  lastFireTime = now;
  if (!meleeSwing) --bulletsLeft;
  ++shotsFired;

  Transform* from = aimFrom ? aimFrom.get() : transform();
  Vector3 origin = from->position();
  Random& rng = Engine::Current()->random();
  int rays = meleeSwing ? 1 : std::max(1, pellets);
  for (int i = 0; i < rays; ++i) {
    Quaternion spread = Quaternion::Euler(rng.Range(-spreadDegrees, spreadDegrees),
                                          rng.Range(-spreadDegrees, spreadDegrees), 0);
    // The spread is applied to the forward axis first and the aim rotation after it, so the
    // scatter stays centred on the aim whichever way it points.
    Vector3 dir = from->rotation() * (spread * Vector3::forward());
    RaycastHit hit;
    if (!Physics::Raycast(origin, dir, hit, range, hitMask, QueryTriggerInteraction::Ignore))
      continue;
    GameObject* target = hit.collider ? hit.collider->gameObject() : nullptr;
    DamageInfo info;
    info.damage = damage;
    info.direction = dir;
    info.attackerPosition = origin;
    if (FPSPlayer* p = FindObjectOfType<FPSPlayer>()) info.attacker = p->transform();
    info.byPlayer = true;
    info.isMelee = meleeSwing;
    // Counts rays that dealt damage, not shots: one shot of 8 pellets can add 8.
    if (ApplyHit(target, info)) ++hits;
    if (FPSPlayer* p = FindObjectOfType<FPSPlayer>())
      if (WeaponEffects* fx = p->weaponEffects.get())
        fx->ImpactEffect(hit.point, hit.normal, hit.transform);
  }
  // A hit may end the level, which switches the player (and this weapon) off.
  if (!gameObject()->activeInHierarchy()) return true;
  if (SmoothMouseLook* look = FindObjectOfType<SmoothMouseLook>()) look->AddRecoil(recoil);
  if (fireSound) {
    if (AudioSource* src = GetComponent<AudioSource>())
      src->PlayOneShot(fireSound);
    else
      AudioSource::PlayClipAtPoint(fireSound, origin);
  }
  if (muzzleFlash) StartCoroutine(Flash());
  log::Infof("shot: '{}' fired ({} left)", gameObject()->Path(), bulletsLeft);
  return true;
}

Routine WeaponBehavior::Flash() {
  if (GameObject* f = muzzleFlash.get()) f->SetActive(true);
  co_await WaitForSeconds(flashSeconds);
  // Looked up again because the flash object may have been destroyed during the wait.
  if (GameObject* f = muzzleFlash.get()) f->SetActive(false);
}

void WeaponBehavior::Reload() {
  if (meleeSwing || reloading || ammo <= 0 || bulletsLeft >= magazineSize) return;
  StartCoroutine(ReloadRoutine());
}

Routine WeaponBehavior::ReloadRoutine() {
  reloading = true;
  co_await WaitForSeconds(reloadSeconds);
  // Worked out after the wait, so rounds picked up meanwhile count. With 5 of 12 in the magazine
  // and 4 spare, min(4, 7) moves 4, leaving 9 and 0.
  int32_t moved = std::min(ammo, magazineSize - bulletsLeft);
  bulletsLeft += moved;
  ammo -= moved;
  reloading = false;
}

void WeaponBehavior::AddAmmo(int32_t rounds) {
  if (rounds <= 0) return;
  // Rounds above the limit are lost: 170 plus 30 gives 180 when maxAmmo is 180.
  ammo = std::min(maxAmmo, ammo + rounds);
}

}  // namespace cm
