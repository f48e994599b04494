/*
 * Gives the props their reactions to damage, touch and a timed fuse. The break, the fall and the
 * explosion each happen once: a flag is tested on entry and set before anything else is done, so a
 * repeated or nested call returns at once. A grenade's flag is cleared again, so that it can be
 * lit for another throw.
 */
#include "packages/onfoot/Props.h"

#include "packages/onfoot/Damage.h"
#include "platform/log.h"
#include "platform/physics.h"

namespace cm {

void BreakableObject::ApplyDamage(float damage) {
  if (broken) return;
  hitPoints -= damage;
  // Exactly 0 breaks it: two hits of 15 use up 30 hit points.
  if (hitPoints > 0) return;
  broken = true;
  if (GameObject* b = brokenTemplate.get()) {
    GameObject* copy = Instantiate(b, transform()->position(), transform()->rotation());
    copy->SetActive(true);
  }
  Destroy(gameObject());
}

void FallingFruit::ApplyDamage(float) {
  if (fallen) return;
  fallen = true;
  if (auto* body = GetComponent<Rigidbody>()) {
    body->isKinematic = false;
    body->useGravity = true;
    body->WakeUp();
  }
}

void MineExplosion::ApplyDamage(float) { Explode(); }

void MineExplosion::OnTriggerEnter(Collider* other) {
  if (other && (other->CompareTag("Player") || other->CompareTag("Flesh"))) Explode();
}

void MineExplosion::Explode() {
  if (exploded) return;
  // Set before the blast is switched on, so that a blast which damages this mine in turn ends at
  // the check above.
  exploded = true;
  if (GameObject* e = explosionObj.get()) {
    // Detached first, since a blast kept as a child of the mine would be removed together with it.
    e->transform()->SetParent(nullptr, true);
    e->transform()->setPosition(transform()->position());
    e->SetActive(true);
  } else {
    log::Warnf("MineExplosion '{}': explosionObj is not set", gameObject()->Path());
  }
  Destroy(gameObject());
}

void GrenadeObject::Light() {
  if (lit || !gameObject()->activeInHierarchy()) return;
  lit = true;
  StartCoroutine(Fuse());
}

Routine GrenadeObject::Fuse() {
  co_await WaitForSeconds(fuseSeconds);
  // Cleared before the damage is dealt, so whatever the blast sets off finds the fuse already out.
  lit = false;
  DamageInfo blast;
  blast.damage = fuseDamage;
  blast.attackerPosition = transform()->position();
  blast.isExplosion = true;
  if (!ApplyHit(gameObject(), blast))
    log::Warnf("GrenadeObject '{}': nothing here takes the fuse's damage", gameObject()->Path());
}

}  // namespace cm
