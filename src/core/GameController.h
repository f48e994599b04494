#pragma once
// The gameplay scene's singleton: the references that components outside
// the GameElements hierarchy need.
#include <vector>

#include "core/LevelsController.h"
#include "core/PlayerController.h"
#include "platform/animation.h"
#include "platform/engine.h"

namespace cm {

class GameController : public Component {
  CM_COMPONENT(GameController, Component)
 public:
  static inline Ref<GameController> instance;  // the live instance

  Ref<PlayerController> m_playerController;    // not used
  Ref<Transform> fpsCamera;                    // the on-foot camera rig
  std::vector<Ref<GameObject>> ammoTemplates;  // one per weapon button position
  const AnimatorOverrideController* simpleEnemyAnimator = nullptr;  // standing enemies
  const AnimatorOverrideController* crouchEnemyAnimator = nullptr;  // crouching enemies
  Ref<LevelsController> m_levelController;                          // set when created; not read

  void Awake() override;
  void MakeSingleton(bool shouldUsePreviousObject, bool shouldDestroyOnLoad);

  static void Reflect(Reflector<GameController>& r) {
    r.CM_STATIC(instance)
        .CM_FIELD(m_playerController)
        .CM_FIELD(fpsCamera)
        .CM_FIELD(ammoTemplates)
        .CM_FIELD(simpleEnemyAnimator)
        .CM_FIELD(crouchEnemyAnimator)
        .CM_FIELD(m_levelController);
  }
};

}  // namespace cm
