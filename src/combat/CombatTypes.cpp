/*
 * Registers the combat components with the engine and fills the callback slots through which the
 * player, damage, registry and spawner code reach them. Those callers pass general components or
 * game objects, so the callbacks that need an AI look for one first and skip the AI part if there
 * is none. Most then set fields that the AI's running routines read on a later cycle, rather than
 * moving the NPC themselves.
 */
#include "combat/CombatTypes.h"

#include "combat/AI.h"
#include "combat/AmmoIndicator.h"
#include "combat/AmmoPickup.h"
#include "combat/DangerousArea.h"
#include "combat/DestroyEffect.h"
#include "combat/DoorScript.h"
#include "combat/ExplosiveObject.h"
#include "combat/PickAbleObjectsPicker.h"
#include "combat/RedZoneDetector.h"
#include "combat/SpawnAmmoPickups.h"
#include "core/Game.h"
#include "core/LevelView.h"
#include "packages/minimap/minimap.h"
#include "platform/log.h"

namespace cm {

namespace {

void InstallCombatHooks() {
  // The level view hands the level's enemies their patrol routes.
  EnemySetup::SetPatrolRoute = [](GameObject* enemy, GameObject* route) {
    AI* ai = enemy ? enemy->GetComponent<AI>() : nullptr;
    if (!ai) {
      log::Errorf("EnemySetup: '{}' has no AI", enemy ? enemy->Path() : std::string("(none)"));
      return;
    }
    // A null route, or one without a WaypointGroup, leaves the group null, and Patrol then turns
    // into StandWatch.
    ai->waypointGroup = route ? route->GetComponent<WaypointGroup>() : nullptr;
  };
  // The player's use key on an enemy commands it (a friend follows or stays).
  FPSPlayer::hooks.onUse = [](FPSPlayer&, GameObject& used) {
    if (AI* ai = used.GetComponentInParent<AI>()) ai->CommandNPC();
  };
  // Hits turn the enemy on its attacker; a death advances the level.
  CharacterDamage::hooks.onHit = [](CharacterDamage& health, const DamageInfo& hit) {
    if (AI* ai = health.GetComponent<AI>()) ai->ReactToDamage(hit);
  };
  CharacterDamage::hooks.onDeath = [](CharacterDamage& health) {
    if (AI* ai = health.GetComponent<AI>()) {
      // Ends a watch, patrol or shot wherever it is suspended. The disabled state also tells
      // others: AttackTarget drops a target whose AI is not enabled.
      ai->StopAllCoroutines();
      ai->setEnabled(false);
    }
    for (MinimapMarker* marker : health.gameObject()->GetComponentsInChildren<MinimapMarker>(true))
      Destroy(marker);
    // Reached for a character without an AI too, so such a death also advances the level.
    Game* root = FindObjectOfType<Game>();
    if (root && root->controller && root->controller->level)
      root->controller->level->ActivateNextDestinationPoint();
  };
  NPCRegistry::hooks.factionOf = [](const Component& member) {
    // The type check guards the cast; a member that is not an AI counts as faction 0.
    return member.GetType().IsA(AI::StaticType()) ? static_cast<const AI&>(member).factionNum : 0;
  };
  // The player's orders reach the enemies that follow him.
  auto asAI = [](Component& member) {
    return member.GetType().IsA(AI::StaticType()) ? static_cast<AI*>(&member) : nullptr;
  };
  NPCRegistry::hooks.followsPlayer = [](const Component& member) {
    return member.GetType().IsA(AI::StaticType()) && static_cast<const AI&>(member).followPlayer;
  };
  NPCRegistry::hooks.goToPosition = [asAI](Component& member, const Vector3& at, bool run) {
    if (AI* ai = asAI(member)) ai->GoToPosition(at, run);
  };
  NPCRegistry::hooks.turnTowards = [asAI](Component& member, const Vector3& at, float seconds) {
    AI* ai = asAI(member);
    // Refused during a shot or another turn, as in CommandNPC, since two turns would both set the
    // rotation each frame.
    if (!ai || !ai->attackFinished || ai->turning) return;
    ai->cancelRotate = false;  // a turn of its own, not one an earlier send cancelled
    ai->StartCoroutine(ai->RotateTowards(at, 10, seconds, false));
  };
  NPCRegistry::hooks.sayMoveLine = [asAI](Component& member) {
    if (AI* ai = asAI(member)) ai->SayMoveToLine();
  };
  NPCRegistry::hooks.markFollowed = [asAI](Component& member) {
    if (AI* ai = asAI(member)) ai->followed = true;
  };
  NPCSpawner::hooks.beforeWake = [](GameObject& npc, NPCSpawner& spawner) {
    AI* ai = npc.GetComponent<AI>();
    if (!ai) return;
    ai->spawner = &spawner;
    ai->spawned = true;
    ai->waypointGroup = spawner.waypointGroup;
    ai->standWatch = spawner.standWatch;
    ai->walkOnPatrol = spawner.walkOnPatrol;
    ai->firstWaypoint = spawner.firstWaypoint;
    // Only ever switches hunting on, so an NPC already set to hunt keeps doing so under a spawner
    // that does not ask for it.
    if (spawner.huntPlayer) ai->huntPlayer = true;
  };
  NPCSpawner::hooks.onSpawned = [](GameObject& npc, NPCSpawner&, const Vector3& goTo) {
    AI* ai = npc.GetComponent<AI>();
    if (!ai) return;
    ai->SpawnNPC();
    // Makes goTo the NPC's post and has it run there.
    ai->GoToPosition(goTo, true);
  };
  // Bullets and blasts reach explosives through the package's hit routing.
  damageHooks.applyToGameObject = [](GameObject& target, const DamageInfo& hit) {
    auto* explosive = target.GetComponent<ExplosiveObject>();
    // The result tells the caller whether an explosive took the hit.
    if (!explosive) return false;
    explosive->ApplyDamage(hit.damage);
    return true;
  };
}

}  // namespace

void RegisterCombatTypes() {
  Register<AI>();
  Register<ExplosiveObject>();
  Register<DoorScript>();
  Register<PickAbleObjectsPicker>();
  Register<DangerousArea>();
  Register<RedZoneDetector>();
  Register<SpawnAmmoPickups>();
  Register<AmmoIndicator>();
  Register<DestroyEffect>();
  Register<AmmoPickup>();
  InstallCombatHooks();
}

}  // namespace cm
