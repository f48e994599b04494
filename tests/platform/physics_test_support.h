#pragma once
// A physics world in a test engine, and objects with box colliders placed
// in it: the fixture of the query tests.
#include "engine_test_support.h"
#include "platform/physics.h"

namespace cm::test {

class PhysicsSceneTest : public EngineTest {
 protected:
  PhysicsSceneTest() {
    RegisterPhysicsTypes();
    world = engine.AddModule(std::make_unique<PhysicsWorld>(engine));
  }

  GameObject* Object(const char* name, Vector3 pos, int layer = 0, Transform* parent = nullptr) {
    GameObject* o = engine.CreateGameObject(name, parent);
    o->transform()->setPosition(pos);
    o->setLayer(layer);
    return o;
  }
  BoxCollider* Box(const char* name, Vector3 pos, Vector3 size = {1, 1, 1}, int layer = 0,
                   bool trigger = false) {
    auto* b = Object(name, pos, layer)->AddComponent<BoxCollider>();
    b->size = size;
    b->isTrigger = trigger;
    return b;
  }

  PhysicsWorld* world = nullptr;
};

}  // namespace cm::test
