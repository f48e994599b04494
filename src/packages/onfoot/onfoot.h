#pragma once
// The on-foot (first-person) package: everything a player on foot and the
// enemies around him stand on.
//
//   FPSPlayer        the player's hit points, health bar and death report
//   FPSWalker        movement on a Bullet body: walk, sprint, crouch, lean, jump, carry
//   InputControl     keyboard and mouse into plain per-frame fields
//   SmoothMouseLook  look with recoil
//   Ironsights       aiming, roll and bob amounts; WeaponSway, VisibleBody
//   WeaponManager    which weapon is in hand, the timed switch
//   WeaponBehavior   one weapon: ammunition, magazines, reload, fire rate, hits
//   GrenadeWeapon    the grenades: a throw from the object pool, in hand or off-hand
//   WeaponEffects    explosions, impacts, decals
//   CharacterDamage  enemies' health; LocationDamage, its body parts
//   NPCAttack        one shot of an enemy's weapon
//   NPCRegistry      the enemies of the scene, nearest-hostile search on a grid,
//                    the player's orders to his followers
//   NPCMoveTrigger   a volume that moves the player's followers on
//   NPCSpawner       enemies in waves, hunting spawners
//   WaypointGroup    patrol routes
//   ObjectPool       reusable copies by slot number
//   Props            breakable props, falling fruit, mines, arrows, grenades
//   FPSThings        the on-foot group
//
// The package knows nothing of the game. Where it must report (a death, a
// hit on an enemy, a new enemy from a spawner) or read game state, the game
// installs the hooks (FPSPlayer::hooks, CharacterDamage::hooks,
// NPCRegistry::hooks, NPCSpawner::hooks, damageHooks) once at start-up.
#include "packages/onfoot/CharacterDamage.h"
#include "packages/onfoot/Damage.h"
#include "packages/onfoot/FPSPlayer.h"
#include "packages/onfoot/FPSThings.h"
#include "packages/onfoot/FPSWalker.h"
#include "packages/onfoot/GrenadeWeapon.h"
#include "packages/onfoot/InputControl.h"
#include "packages/onfoot/Ironsights.h"
#include "packages/onfoot/NPCAttack.h"
#include "packages/onfoot/NPCMoveTrigger.h"
#include "packages/onfoot/NPCRegistry.h"
#include "packages/onfoot/NPCSpawner.h"
#include "packages/onfoot/ObjectPool.h"
#include "packages/onfoot/Props.h"
#include "packages/onfoot/SmoothMouseLook.h"
#include "packages/onfoot/WaypointGroup.h"
#include "packages/onfoot/WeaponBehavior.h"
#include "packages/onfoot/WeaponEffects.h"
#include "packages/onfoot/WeaponManager.h"

namespace cm {

// Registers the on-foot package's component types.
void RegisterOnFootTypes();

}  // namespace cm
