/*
 * Each test gets a fresh world: the constructor registers component types, clears the static hooks
 * and controller, adds the engine modules and then builds the scene on top of them. The player and
 * enemies are assembled switched off and activated once their fields are set. Tests then change
 * the public fields of the returned components, advance time in whole frames and read the results
 * back through the pointers kept here. The destructor clears the statics again, so nothing carries
 * over to the next test.
 */
#pragma once
// A small on-foot world for the combat tests: physics and a 60 x 60 m
// navigation floor, the on-foot player (body capsule on layer 11, lean
// pivot, a pistol in hand) named by the camera rig on GameController, the
// enemy registry on "NPC Manager", and helpers for enemies, walls and
// explosives. The game's hooks are installed as the game installs them.
#include <functional>
#include <memory>
#include <string>

#include "combat/AI.h"
#include "combat/CombatTypes.h"
#include "combat/ExplosiveObject.h"
#include "core/fps_rig.h"
#include "engine_test_support.h"
#include "packages/onfoot/onfoot.h"
#include "platform/navigation.h"
#include "platform/physics.h"

namespace cm::test {

class CombatWorld : public EngineTest {
 protected:
  static constexpr int kPlayerLayer = 11;
  static constexpr int kCharacterLayer = 13;

  CombatWorld() {
    RegisterCombatTypes();
    RegisterOnFootTypes();
    GameController::instance.reset();
    FPSPlayer::hooks = {};
    // The hook captures this fixture, so it must not outlive it; the destructor replaces it with
    // an empty set before the base class is torn down.
    FPSPlayer::hooks.onDeath = [this](FPSPlayer&) { ++playerDeaths; };
    physics = engine.AddModule(std::make_unique<PhysicsWorld>(engine));
    nav = engine.AddModule(std::make_unique<NavigationSystem>(engine));
    GameObject* floor = engine.CreateGameObject("Floor");
    // Half of the 1 m thickness below zero, so the floor's top lies at y = 0, the height at which
    // the player and enemies are placed.
    floor->transform()->setPosition({0, -0.5f, 0});
    floor->AddComponent<NavMeshSource>()->size = {60, 1, 60};
    GameObject* mgr = engine.CreateGameObject("NPC Manager");
    registry = mgr->AddComponent<NPCRegistry>();
    BuildPlayer({0, 0, 0});
  }
  ~CombatWorld() override {
    FPSPlayer::hooks = {};
    GameController::instance.reset();
  }

  void BuildPlayer(Vector3 at) {
    playerObj = engine.CreateGameObject("Player");
    playerObj->SetActive(false);
    playerObj->setTag("Player");
    playerObj->setLayer(kPlayerLayer);
    playerObj->transform()->setPosition(at);
    auto* body = playerObj->AddComponent<Rigidbody>();
    body->isKinematic = true;
    body->useGravity = false;
    capsule = playerObj->AddComponent<CapsuleCollider>();
    capsule->radius = 0.4f;
    capsule->height = 1.8f;
    // Half the height, so the capsule spans y = 0 to 1.8 and the transform marks the feet.
    capsule->center = {0, 0.9f, 0};
    walker = playerObj->AddComponent<FPSWalker>();
    walker->capsule = capsule;
    walker->standingHeight = 1.8f;
    GameObject* lean = engine.CreateGameObject("LeanPivot", playerObj->transform());
    lean->transform()->setLocalPosition({0, 1.5f, 0});
    walker->leanObj = lean;
    player = playerObj->AddComponent<FPSPlayer>();
    GameObject* weapons = engine.CreateGameObject("Weapons", playerObj->transform());
    weapons->transform()->setLocalPosition({0, 1.6f, 0});
    manager = weapons->AddComponent<WeaponManager>();
    // An empty slot 0 puts the pistol at index 1, which firstWeapon selects below.
    manager->weaponOrder.push_back(nullptr);
    GameObject* pistol = engine.CreateGameObject("Pistol", weapons->transform());
    pistol->SetActive(false);
    gun = pistol->AddComponent<WeaponBehavior>();
    // Bits 0 and 13: shots can meet walls on the default layer and characters, while layer 11 is
    // left out so the player's own capsule does not stop them.
    gun->hitMask = (1 << 0) | (1 << kCharacterLayer);
    manager->weaponOrder.push_back(pistol);
    manager->firstWeapon = 1;
    manager->switchTime = 0;
    player->weaponManager = manager;
    player->weaponObj = weapons;
    playerObj->SetActive(true);
    rig = MakeFpsRig(engine, playerObj);
  }

  // An enemy standing at `at` facing +z (or `yaw` degrees), set up by `setup`
  // while switched off, as a scene load does.
  AI* Enemy(const std::string& name, Vector3 at, const std::function<void(AI&)>& setup = {},
            float yaw = 0) {
    GameObject* o = engine.CreateGameObject(name);
    o->SetActive(false);
    o->setLayer(kCharacterLayer);
    o->setTag("Flesh");
    o->transform()->setPosition(at);
    o->transform()->setRotation(Quaternion::Euler(0, yaw, 0));
    auto* agent = o->AddComponent<NavMeshAgent>();
    agent->radius = 0.4f;
    auto* col = o->AddComponent<CapsuleCollider>();
    col->radius = 0.4f;
    col->height = 1.8f;
    col->center = {0, 0.9f, 0};
    auto* body = o->AddComponent<Rigidbody>();
    body->isKinematic = true;
    body->useGravity = false;
    o->AddComponent<CharacterDamage>();
    o->AddComponent<NPCAttack>();
    auto* ai = o->AddComponent<AI>();
    ai->eyeHeight = 1.5f;
    ai->factionNum = 2;
    // Runs after the defaults and after the sibling components are added, so it can override
    // faction 2, for example with 1 for a friend, and reach the others through GetComponent.
    if (setup) setup(*ai);
    o->SetActive(true);
    return ai;
  }

  GameObject* Wall(const std::string& name, Vector3 at, Vector3 size, int layer = 0) {
    GameObject* o = engine.CreateGameObject(name);
    o->setLayer(layer);
    o->transform()->setPosition(at);
    o->AddComponent<BoxCollider>()->size = size;
    return o;
  }

  // Counts 60 frames to the second; adding 0.5 rounds to the nearest frame, so 0.1 s gives 6
  // frames even if the product falls slightly short.
  void RunFor(double seconds) { Frames(int(seconds * 60 + 0.5)); }

  // The engine owns the modules and objects; these pointers only borrow them.
  PhysicsWorld* physics = nullptr;
  NavigationSystem* nav = nullptr;
  NPCRegistry* registry = nullptr;
  GameObject* playerObj = nullptr;
  CapsuleCollider* capsule = nullptr;
  FPSWalker* walker = nullptr;
  FPSPlayer* player = nullptr;
  WeaponManager* manager = nullptr;
  WeaponBehavior* gun = nullptr;
  CameraControl* rig = nullptr;
  int playerDeaths = 0;
};

}  // namespace cm::test
