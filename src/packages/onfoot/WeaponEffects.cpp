/*
 * Shows explosions and bullet hits by copying template objects and setting a time for each copy's
 * removal. Both effects go through ShowCopy, which does nothing for a template that is not set, so
 * any of them may be left out.
 */
#include "packages/onfoot/WeaponEffects.h"

#include "platform/log.h"

namespace cm {

namespace {
GameObject* ShowCopy(GameObject* original, const Vector3& position, const Quaternion& rotation,
                     float seconds) {
  if (!original) return nullptr;
  GameObject* copy = Instantiate(original, position, rotation);
  copy->SetActive(true);
  // A time of 0 sets no removal; the caller then has to arrange it.
  if (seconds > 0) Destroy(copy, seconds);
  return copy;
}
}  // namespace

void WeaponEffects::ExplosionEffect(const Vector3& position) {
  ++explosions;
  log::Infof("explosion at ({:.2f}, {:.2f}, {:.2f})", position.x, position.y, position.z);
  ShowCopy(explosionTemplate.get(), position, Quaternion::identity(), effectSeconds);
}

void WeaponEffects::ImpactEffect(const Vector3& position, const Vector3& normal,
                                 Transform* surface) {
  // A zero normal gives no direction to face, so up is used instead.
  Quaternion facing = Quaternion::LookRotation(normal.sqrMagnitude() > 0 ? normal : Vector3::up());
  ShowCopy(impactTemplate.get(), position, facing, effectSeconds);
  if (GameObject* decal = ShowCopy(decalTemplate.get(), position, facing, 0)) {
    if (surface) decal->transform()->SetParent(surface, true);
    // Marks outlast the sparks: they get 30 seconds rather than `effectSeconds`.
    Destroy(decal, 30);
  }
}

}  // namespace cm
