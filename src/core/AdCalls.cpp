#include "core/AdCalls.h"

#include <exception>
#include <string>

#include "platform/engine.h"
#include "platform/log.h"

namespace cm {

namespace {

// Flags kept here while the ad manager does not provide its own.
bool localIsAdmobAd = false;
bool localIsAdmobRewardAd = false;

const TypeInfo* ManagerType() { return TypeRegistry::Global().Find(AdCalls::managerType); }

// The live ad manager, when one is registered and alive.
Component* Manager() {
  const TypeInfo* type = ManagerType();
  Engine* engine = Engine::Current();
  if (!type || !engine) return nullptr;
  return engine->FindObjectOfType(*type);
}

// The manager's shared flag `name`, when it reflects one.
const FieldInfo* ManagerFlag(std::string_view name) {
  const TypeInfo* type = ManagerType();
  return type ? type->FindStatic(name) : nullptr;
}

bool ReadFlag(std::string_view name, bool local) {
  const FieldInfo* flag = ManagerFlag(name);
  if (!flag) return local;
  Json value = flag->write(nullptr);
  return value.is_boolean() ? value.get<bool>() : local;
}

void WriteFlag(std::string_view name, bool& local, bool value) {
  local = value;
  const FieldInfo* flag = ManagerFlag(name);
  if (!flag || !flag->read) return;
  PlainValueReader writer("ad manager flag " + std::string(name));
  flag->read(nullptr, Json(value), writer);
}

// Calls the manager's operation `name` with `priority` (or no argument when
// it takes none); otherwise logs the skip naming the call.
void CallManager(std::string_view name, const bool* priority) {
  std::string call = std::string(name) + (priority ? (*priority ? "(1)" : "(0)") : "()");
  Component* manager = Manager();
  const MethodInfo* method = manager ? manager->GetType().FindMethod(name) : nullptr;
  if (!method || !method->call) {
    log::Infof("ad call skipped: {}{}", call,
               manager ? " (the ad manager has no such operation)" : "");
    return;
  }
  MethodArg arg;
  arg.kind = method->arg;
  if (priority) {
    // The manager reads 1 as "the first network first".
    arg.intValue = *priority ? 1 : 0;
    arg.boolValue = *priority;
    arg.floatValue = *priority ? 1.f : 0.f;
  }
  try {
    method->call(manager, arg);
  } catch (const std::exception& e) {
    // An ad failure never stops the game's flow.
    log::Errorf("ad call {} failed: {}", call, e.what());
  }
}

}  // namespace

void AdCalls::LoadAds() { CallManager("LoadAds", nullptr); }

void AdCalls::ShowInterstitialMediation(bool adsPriority) {
  CallManager("ShowInterstitialMediation", &adsPriority);
}

void AdCalls::ShowRewardedVideoMediation(bool adsPriority) {
  CallManager("ShowRewardedVideoMediation", &adsPriority);
}

void AdCalls::RateUs() { CallManager("RateUs", nullptr); }

bool AdCalls::isAdmobAd() { return ReadFlag("isAdmobAd", localIsAdmobAd); }
void AdCalls::setIsAdmobAd(bool value) { WriteFlag("isAdmobAd", localIsAdmobAd, value); }
bool AdCalls::isAdmobRewardAd() { return ReadFlag("isAdmobRewardAd", localIsAdmobRewardAd); }
void AdCalls::setIsAdmobRewardAd(bool value) {
  WriteFlag("isAdmobRewardAd", localIsAdmobRewardAd, value);
}

bool AdCalls::FlipIsAdmobAd() {
  bool value = !isAdmobAd();
  setIsAdmobAd(value);
  return value;
}

bool AdCalls::FlipIsAdmobRewardAd() {
  bool value = !isAdmobRewardAd();
  setIsAdmobRewardAd(value);
  return value;
}

}  // namespace cm
