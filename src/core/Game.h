#pragma once
// The root of the gameplay scene: the model, view and controller aggregates.
#include "core/Controller.h"
#include "core/Model.h"
#include "core/View.h"
#include "platform/engine.h"

namespace cm {

class Game : public Component {
  CM_COMPONENT(Game, Component)
 public:
  Ref<Model> model;
  Ref<View> view;
  Ref<Controller> controller;

  static void Reflect(Reflector<Game>& r) { r.CM_FIELD(model).CM_FIELD(view).CM_FIELD(controller); }
};

}  // namespace cm
