/*
 * Finds the component that should take a hit on an object and passes the damage on, and registers
 * the package's component types. ApplyHit tries the possible receivers in a fixed order and stops
 * at the first one found, so one hit reaches one receiver. The game's hook is asked last, when
 * none of them is there.
 */
#include "packages/onfoot/onfoot.h"

#include "platform/physics.h"

namespace cm {

bool ApplyHit(GameObject* target, const DamageInfo& hit) {
  if (!target) return false;
  if (auto* part = target->GetComponent<LocationDamage>()) {
    part->ApplyDamage(hit);
    return true;
  }
  // The body part test has to come before this search through the parents, or a hit on a part
  // below a character would go straight to the character and bypass the part.
  if (auto* character = target->GetComponentInParent<CharacterDamage>()) {
    character->ApplyDamage(hit);
    return true;
  }
  if (auto* player = target->GetComponentInParent<FPSPlayer>()) {
    player->ApplyDamage(hit.damage);
    return true;
  }
  if (auto* prop = target->GetComponent<BreakableObject>()) {
    prop->ApplyDamage(hit.damage);
    return true;
  }
  if (auto* fruit = target->GetComponent<FallingFruit>()) {
    fruit->ApplyDamage(hit.damage);
    return true;
  }
  if (auto* mine = target->GetComponent<MineExplosion>()) {
    mine->ApplyDamage(hit.damage);
    return true;
  }
  return damageHooks.applyToGameObject && damageHooks.applyToGameObject(*target, hit);
}

void RegisterOnFootTypes() {
  Register<FPSPlayer>();
  Register<WeaponManager>();
  Register<FPSThings>();
  Register<InputControl>();
  Register<SmoothMouseLook>();
  Register<FPSWalker>();
  Register<Ironsights>();
  Register<WeaponSway>();
  Register<VisibleBody>();
  Register<WeaponBehavior>();
  Register<WeaponEffects>();
  Register<Decal>();
  Register<CharacterDamage>();
  Register<LocationDamage>();
  Register<NPCAttack>();
  Register<NPCRegistry>();
  Register<NPCSpawner>();
  Register<WaypointGroup>();
  Register<ObjectPool>();
  Register<BreakableObject>();
  Register<FallingFruit>();
  Register<MineExplosion>();
  Register<ArrowObject>();
  Register<GrenadeObject>();
  Register<NPCMoveTrigger>();
  Register<GrenadeWeapon>();
}

}  // namespace cm
