/*
 * Damage that uses up the hit points starts a chain: Detonate waits, plays the effects and hides
 * the mesh, Blast hurts and pushes what is in reach, and DetectDestroyed waits for the sound
 * before recycling or destroying the object. In rocket mode ResetRocket deals the fatal damage
 * itself on enabling. It first waits for Start, which records the hit points a pooled object gets
 * back.
 */
#include "combat/ExplosiveObject.h"

#include <algorithm>

#include "core/GameController.h"
#include "platform/log.h"
#include "platform/rendering.h"
#include "vehicles/CameraControl.h"
#include "vehicles/CrashController.h"

namespace cm {

void ExplosiveObject::Start() {
  // If any link in this chain is missing, weaponEffects stays empty and Detonate logs the position
  // instead of showing the effect.
  if (GameController* gc = GameController::instance.get())
    if (Transform* rig = gc->fpsCamera.get())
      if (auto* cam = rig->gameObject()->GetComponent<CameraControl>())
        if (GameObject* p = (cam->ResolveReferences(), cam->playerObj.get()))
          if (auto* player = p->GetComponent<FPSPlayer>()) weaponEffects = player->weaponEffects;
  myTransform = transform();
  initialHitPoints = hitPoints;
  aSource = GetComponent<AudioSource>();
  isInitialized = true;
}

void ExplosiveObject::OnEnable() { StartCoroutine(ResetRocket()); }

Routine ExplosiveObject::ResetRocket() {
  while (!isInitialized) co_await WaitFrames(1);
  if (GameObject* smoke = smokeEmitter.get()) smoke->SetActive(true);
  if (isGrenade || GetComponent<GrenadeObject>()) co_return;
  // Blast spares the on-foot player damage until this time has passed. Enabled at time 10 with the
  // default delay of 0.2, a rocket bursts at about 10.2, before 10.5, so the player is only
  // pushed.
  startTime = Time::time() + 0.5f;
  ApplyDamage(hitPoints + 1);
}

void ExplosiveObject::ApplyDamage(float damage) {
  hitPoints -= damage;
  // Two explosives within each other's reach would keep setting each other off if detonated were
  // not tested here and set before the coroutine starts.
  if (hitPoints <= 0 && !detonated) {
    detonated = true;
    StartCoroutine(Detonate());
  }
}

void ExplosiveObject::SetMeshVisible(bool visible) {
  Renderer* r = GetComponent<MeshRenderer>();
  if (!r) r = gameObject()->GetComponentInChildren<MeshRenderer>(true);
  if (r) r->setEnabled(visible);
}

Routine ExplosiveObject::Detonate() {
  co_await WaitForSeconds(damageDelay);
  if (GameObject* smoke = smokeEmitter.get()) smoke->SetActive(false);
  if (!isGrenade && !hasTargetHit)
    log::Info("OOPS YOU MISSED THE TARGET.YOU NEED TO GO A little CLOSE TO THE TARGET AND AIM.");
  Vector3 centre = transform()->position();
  if (WeaponEffects* fx = weaponEffects.get())
    fx->ExplosionEffect(centre);
  else
    log::Infof("explosion at ({:.2f}, {:.2f}, {:.2f})", centre.x, centre.y, centre.z);
  SetMeshVisible(false);
  if (AudioSource* s = aSource.get()) {
    float ts = Time::timeScale();
    // The pitch follows the time scale, so slow motion deepens the sound: at 0.5 it lies between
    // 0.375 and 0.5.
    s->pitch = Engine::Current()->random().Range(0.75f * ts, ts);
    s->Play();
  }
  hasTargetHit = false;
  // Set even without an audio source, since DetectDestroyed would otherwise wait forever.
  audioPlayed = true;
  Blast();
  StartCoroutine(DetectDestroyed());
}

void ExplosiveObject::Blast() {
  const Vector3 centre = transform()->position();
  const float now = Time::time();
  const bool rocket = !isGrenade;
  std::vector<Collider*> victims =
      Physics::OverlapSphere(centre, radius, blastMask, QueryTriggerInteraction::Ignore);
  // References, not pointers: a victim's damage may remove later victims.
  std::vector<Ref<Collider>> refs(victims.begin(), victims.end());
  for (const Ref<Collider>& ref : refs) {
    Collider* col = ref.get();
    if (!col || col->transform() == transform()) continue;
    Transform* victim = col->transform();
    Vector3 to = victim->position() - centre;
    RaycastHit first;
    // A victim exactly at the centre gives no direction to cast along and counts as not hit: a
    // grenade skips it, a rocket deals it full damage.
    bool rayHit = to.sqrMagnitude() > 0 &&
                  Physics::Raycast(centre, to.normalized(), first, 2 * radius, Physics::AllLayers,
                                   QueryTriggerInteraction::Ignore);
    if (!rayHit && !rocket) continue;
    GameObject* object = victim->gameObject();
    hitCollider = object->GetComponent<Collider>();
    float distance = to.magnitude();
    // Damage falls off linearly: with 200 and a radius of 7, a victim 3.5 metres away takes 100. A
    // collider can reach into the sphere while its position lies outside, and the clamp then gives
    // 0 instead of a negative amount.
    explosionDamageAmt = explosionDamage * Mathf::Clamp01(1 - distance / radius);
    bool clear = rayHit && first.collider == hitCollider.get();
    // A grenade must strike the victim's own collider first, so cover stops its damage; a rocket
    // ignores cover. The push further down does not depend on this test.
    if (rocket || (explosionDamageAmt >= 1 && clear)) {
      const int layer = object->layer();
      if (layer == 0) {
        if (auto* b = object->GetComponent<BreakableObject>())
          b->ApplyDamage(explosionDamageAmt);
        else if (auto* f = object->GetComponent<FallingFruit>())
          f->ApplyDamage(explosionDamageAmt);
        else if (auto* e = object->GetComponent<ExplosiveObject>())
          e->ApplyDamage(explosionDamageAmt);
        else if (auto* m = object->GetComponent<MineExplosion>())
          m->ApplyDamage(explosionDamageAmt);
      } else if (layer == 11) {
        if (auto* p = object->GetComponent<FPSPlayer>(); p && startTime < now) {
          log::Infof("GRENADE HIT:{}", explosionDamageAmt);
          p->ApplyDamage(explosionDamageAmt);
        }
      } else if (layer == 13) {
        DamageInfo hit;
        hit.damage = explosionDamageAmt;
        hit.attackerPosition = centre;
        hit.attacker = transform();
        hit.isExplosion = true;
        if (auto* c = object->GetComponent<CharacterDamage>()) c->ApplyDamage(hit);
        if (auto* l = object->GetComponent<LocationDamage>()) l->ApplyDamage(hit);
      }
      if (layer == 13 || layer == 10)
        if (auto* crash = object->GetComponent<CrashController>()) crash->Crash();
    }
    if (auto* body = victim->gameObject()->GetComponent<Rigidbody>()) {
      hitRigidbody = body;
      body->AddExplosionForce(blastForce * body->mass, centre, radius, 3, ForceMode::Impulse);
    }
  }
  // ResetExplosiveObject does not turn this collider back on, so it is switched off only for
  // objects that are not reused.
  if (objectPoolIndex == 0)
    if (auto* mesh = GetComponent<MeshCollider>()) mesh->setEnabled(false);
}

Routine ExplosiveObject::DetectDestroyed() {
  while (true) {
    AudioSource* s = aSource.get();
    if (audioPlayed && (!s || !s->isPlaying())) break;
    co_await WaitForSeconds(0.2f);
  }
  ObjectPool* pool = FindObjectOfType<ObjectPool>();
  if (objectPoolIndex != 0) {
    ResetExplosiveObject();
    if (pool)
      pool->RecyclePooledObj(objectPoolIndex, gameObject());
    else
      gameObject()->SetActive(false);
    co_return;
  }
  // With a pool present, decal holders move under it and are hidden, so they outlive this object.
  for (Decal* decal : gameObject()->GetComponentsInChildren<Decal>(true)) {
    Transform* holder = decal->transform()->parent();
    if (holder && pool) holder->SetParent(pool->transform(), true);
    if (holder) holder->gameObject()->SetActive(false);
    decal->gameObject()->SetActive(false);
  }
  // Destroying the object would take its children along, so arrows stuck in it are detached and
  // handed back to physics.
  for (ArrowObject* arrow : gameObject()->GetComponentsInChildren<ArrowObject>(true)) {
    arrow->transform()->SetParent(nullptr, true);
    if (auto* body = arrow->GetComponent<Rigidbody>()) body->isKinematic = false;
    if (auto* box = arrow->GetComponent<BoxCollider>()) box->isTrigger = false;
    arrow->gameObject()->setTag("Usable");
    arrow->falling = true;
  }
  Destroy(gameObject());
}

void ExplosiveObject::ResetExplosiveObject() {
  detonated = false;
  audioPlayed = false;
  hitPoints = initialHitPoints;
  SetMeshVisible(true);
}

}  // namespace cm
