/*
 * Fires one ray-cast shot from aimOrigin towards aimPoint, both of which must be set first. Fire
 * counts the shot, hits at most one victim, then plays the sound and starts Flash, whether or not
 * anything was hit.
 */
#include "packages/onfoot/NPCAttack.h"

#include "packages/onfoot/Damage.h"
#include "platform/log.h"
#include "platform/physics.h"

namespace cm {

void NPCAttack::Fire() {
  ++shots;
  lastShotTime = Time::time();
  Vector3 toAim = aimPoint - aimOrigin;
  // With both points equal there is no direction, so no ray is cast, yet the shot still counts.
  if (toAim.sqrMagnitude() > 0) {
    Random& rng = Engine::Current()->random();
    Quaternion spread = Quaternion::Euler(rng.Range(-inaccuracyDegrees, inaccuracyDegrees),
                                          rng.Range(-inaccuracyDegrees, inaccuracyDegrees), 0);
    Vector3 dir = spread * toAim.normalized();
    // The enemy's own colliders are skipped: the ray starts inside its body.
    for (const RaycastHit& hit :
         Physics::RaycastAll(aimOrigin, dir, range, hitMask, QueryTriggerInteraction::Ignore)) {
      if (!hit.transform || hit.transform->IsChildOf(transform())) continue;
      GameObject* victim = hit.collider->gameObject();
      DamageInfo info;
      info.damage = damage;
      info.direction = dir;
      info.attackerPosition = aimOrigin;
      info.attacker = transform();
      // hits rises only when ApplyHit returns true; the shot ends at this victim either way.
      if (ApplyHit(victim, info)) ++hits;
      log::Infof("shot: '{}' fired at '{}'", gameObject()->Path(), victim->Path());
      break;
    }
  }
  AudioSource* src = audioSource ? audioSource.get() : GetComponent<AudioSource>();
  if (fireSound) {
    if (src)
      src->PlayOneShot(fireSound);
    else
      AudioSource::PlayClipAtPoint(fireSound, aimOrigin);
  }
  if (muzzleFlash) StartCoroutine(Flash());
}

Routine NPCAttack::Flash() {
  if (GameObject* f = muzzleFlash.get()) f->SetActive(true);
  co_await WaitForSeconds(flashSeconds);
  // Looked up again, since the flash object may be gone after the wait.
  if (GameObject* f = muzzleFlash.get()) f->SetActive(false);
}

}  // namespace cm
