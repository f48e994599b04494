/*
 * Reaches the ad manager through reflection: each entry point looks up the live manager afresh,
 * finds the method or field by name on its type and backs out when either is absent. No manager
 * pointer is kept between calls, so one that appears or goes in between is handled.
 */
#include "frontend/MenuAdCalls.h"

#include <exception>

#include "core/AdCalls.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace cm::menuads {

namespace {

Component* Manager() {
  const TypeInfo* type = TypeRegistry::Global().Find(AdCalls::managerType);
  Engine* engine = Engine::Current();
  if (!type || !engine) return nullptr;
  return engine->FindObjectOfType(*type);
}

}  // namespace

void Call(std::string_view method) {
  Component* manager = Manager();
  const MethodInfo* info = manager ? manager->GetType().FindMethod(method) : nullptr;
  // An operation that takes an argument is skipped too, since the call below passes an empty
  // MethodArg.
  if (!info || !info->call || info->arg != ArgKind::None) {
    log::Infof("ad call skipped: {}(){}", method,
               manager ? " (the ad manager has no such operation)" : "");
    return;
  }
  try {
    info->call(manager, MethodArg{});
  } catch (const std::exception& e) {
    // An ad failure never stops the menus.
    log::Errorf("ad call {}() failed: {}", method, e.what());
  }
}

void StartOnManager(std::string_view routine) {
  Component* manager = Manager();
  const MethodInfo* info = manager ? manager->GetType().FindMethod(routine) : nullptr;
  if (!info || !info->isRoutine) {
    log::Infof("ad call skipped: {}(){}", routine,
               manager ? " (the ad manager has no such sequence)" : "");
    return;
  }
  manager->StartCoroutine(routine);
}

std::string TextField(std::string_view field) {
  Component* manager = Manager();
  if (!manager) return {};
  const TypeInfo* declaring = nullptr;
  const FieldInfo* info = manager->GetType().FindField(field, &declaring);
  if (!info || !declaring || !declaring->cast) return {};
  // The field may be declared by a base type, so the manager is first cast to the declaring type;
  // a value that is not a string yields an empty result.
  Json value = info->write(declaring->cast(manager));
  return value.is_string() ? value.get<std::string>() : std::string{};
}

}  // namespace cm::menuads
