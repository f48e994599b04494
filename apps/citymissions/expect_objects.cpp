// Expectations on objects and components beyond their fields: whether an
// object exists, its own active flag, a component's enabled flag, an
// animator's parameters and whether a timed sequence is running.
#include "expectations.h"
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/gameobject.h"
#include "platform/host.h"
#include "platform/reflect.h"
#include "platform/scheduler.h"

namespace cm::script {
namespace {

// Returns an empty string when the word is acceptable, otherwise the problem text. A missing
// argument passes here because CheckExpectationArgs has already compared the argument count. A
// quoted word is refused even when its text is right.
std::string ValidateWord(const std::vector<Token>& args, size_t index, const char* a,
                         const char* b) {
  if (args.size() > index &&
      (args[index].quoted || (args[index].text != a && args[index].text != b)))
    return std::string("expected ") + a + " or " + b + ", found '" + args[index].text + "'";
  return {};
}

// "PATH.Component" -> the component (the last dot splits, so object names
// may hold dots). Error results name what is missing.
bool FindComponent(ExpectContext& ctx, const std::string& address, Component*& out,
                   ExpectResult& error) {
  // "Yard.Crane.Animator" splits into the path "Yard.Crane" and the type "Animator".
  size_t dot = address.rfind('.');
  // Refuses addresses with an empty half: ".Animator" has its dot at 0, and "Crane." has nothing
  // after it.
  if (dot == std::string::npos || dot == 0 || dot + 1 == address.size()) {
    error = ExpectResult::Error("'" + address + "' is not PATH.Component");
    return false;
  }
  const std::string path = address.substr(0, dot);
  const std::string typeName = address.substr(dot + 1);
  const TypeInfo* type = TypeRegistry::Global().Find(typeName);
  // The type is checked before the object is looked up, so a mistyped component name is a plain
  // error even while the object does not exist yet. Only a missing object yields the NoObject
  // result.
  if (!type || !type->isComponent) {
    error = ExpectResult::Error("no component type '" + typeName + "'");
    return false;
  }
  GameObject* o = ctx.FindObject(path);
  if (!o) {
    error = ExpectResult::NoObject(path);
    return false;
  }
  // This is the only write to out, and it can store null, so callers may use out only after a true
  // return.
  out = o->GetComponent(*type);
  if (!out) {
    error = ExpectResult::Error("object '" + path + "' has no " + typeName + " component");
    return false;
  }
  return true;
}

// Any word but "true" would count as false here; the validator given at registration limits the
// word to true or false beforehand.
ExpectResult ExpectEnabled(ExpectContext& ctx, const std::vector<Token>& args) {
  Component* c = nullptr;
  ExpectResult error;
  if (!FindComponent(ctx, args[0].text, c, error)) return error;
  bool want = args[1].text == "true";
  return ExpectResult::Check(c->enabled() == want, want ? "enabled" : "disabled",
                             c->enabled() ? "enabled" : "disabled");
}

// Compares the object's own flag and ignores its parents, unlike ExpectActive, which asks for the
// state in the hierarchy. For an object that is on under an inactive parent, "active-self PATH
// true" holds and the actual text mentions the parent.
ExpectResult ExpectActiveSelf(ExpectContext& ctx, const std::vector<Token>& args) {
  GameObject* o = ctx.FindObject(args[0].text);
  if (!o) return ExpectResult::NoObject(args[0].text);
  bool want = args[1].text == "true";
  std::string actual = o->activeSelf() ? "its own flag on" : "its own flag off";
  if (o->activeSelf() != o->activeInHierarchy()) actual += " (inactive through a parent)";
  return ExpectResult::Check(o->activeSelf() == want, want ? "its own flag on" : "its own flag off",
                             actual);
}

// Not an error when the object is missing: `until exists` waits for it.
ExpectResult ExpectExists(ExpectContext& ctx, const std::vector<Token>& args) {
  bool is = ctx.FindObject(args[0].text) != nullptr;
  return ExpectResult::Check(is, "an object '" + args[0].text + "'",
                             is ? "it exists" : "no such object in the loaded scenes");
}

// An inactive object that FindObject returns still counts as existing, so this fails for it; the
// actual text says which state it is in, to tell a hidden object from one that was never removed.
ExpectResult ExpectMissing(ExpectContext& ctx, const std::vector<Token>& args) {
  GameObject* o = ctx.FindObject(args[0].text);
  return ExpectResult::Check(
      !o, "no object '" + args[0].text + "'",
      o ? std::string(o->activeInHierarchy() ? "it exists (active)" : "it exists (inactive)")
        : "none");
}

ExpectResult ExpectAnimator(ExpectContext& ctx, const std::vector<Token>& args) {
  GameObject* o = ctx.FindObject(args[0].text);
  if (!o) return ExpectResult::NoObject(args[0].text);
  Animator* animator = o->GetComponent<Animator>();
  if (!animator)
    return ExpectResult::Error("object '" + args[0].text + "' has no Animator component");
  const std::string& name = args[1].text;
  bool want = args[2].text == "true";
  // Must stay ahead of playingController(), whose result is dereferenced below without a null
  // test. This is a Failed result, whereas an unknown parameter name is an Error.
  if (!animator->isPlaying())
    return ExpectResult::Failed(name + " " + args[2].text,
                                "the animator plays no controller (inactive object or none set)");
  const AnimatorController* controller = animator->playingController();
  bool known = false;
  std::string names;
  // Runs through the whole list even after a match, because the names gathered here go into the
  // error message when the parameter is unknown.
  for (const AnimatorParameter& p : controller->parameters) {
    known = known || p.name == name;
    names += (names.empty() ? "" : ", ") + p.name;
  }
  if (!known)
    return ExpectResult::Error("the animator of '" + args[0].text + "' has no parameter '" + name +
                               "' (parameters: " + (names.empty() ? "none" : names) + ")");
  bool is = animator->GetBool(name);
  return ExpectResult::Check(is == want, name + " " + args[2].text,
                             name + " " + (is ? "true" : "false"));
}

// Resolves the component first, then checks that NAME is a routine of its type, and only then asks
// the scheduler. A misspelled name therefore gives an error instead of passing as "stopped".
ExpectResult ExpectRoutine(ExpectContext& ctx, const std::vector<Token>& args) {
  Component* c = nullptr;
  ExpectResult error;
  if (!FindComponent(ctx, args[0].text, c, error)) return error;
  const std::string& name = args[1].text;
  const MethodInfo* m = c->GetType().FindMethod(name);
  // A method that exists but is not a routine is refused like an unknown one, since it could never
  // be found running.
  if (!m || !m->isRoutine) {
    std::string list;
    // Follows the base chain so that inherited sequences are listed too, those of the component's
    // own type first.
    for (const TypeInfo* t = &c->GetType(); t; t = t->base)
      for (const MethodInfo& mi : t->methods)
        if (mi.isRoutine) list += (list.empty() ? "" : ", ") + mi.name;
    return ExpectResult::Error(c->typeName() + " has no timed sequence '" + name +
                               "' (timed sequences: " + (list.empty() ? "none" : list) + ")");
  }
  bool want = args[2].text == "running";
  // The query takes the component as well as the name, so it concerns this instance's sequence and
  // not merely the method name.
  bool is = ctx.host().engine().scheduler().RunningNamed(c, name);
  return ExpectResult::Check(is == want, name + " " + args[2].text,
                             name + (is ? " running" : " stopped"));
}

// The two numbers are the least and greatest argument counts after the kind. Validator indexes
// also count from after the kind, so 1 is the word following PATH.Component.
ExpectationRegistrar enabled("enabled", "PATH.Component true|false", 2, 2, ExpectEnabled,
                             [](const std::vector<Token>& a) {
                               return ValidateWord(a, 1, "true", "false");
                             });
ExpectationRegistrar activeSelf("active-self", "PATH true|false", 2, 2, ExpectActiveSelf,
                                [](const std::vector<Token>& a) {
                                  return ValidateWord(a, 1, "true", "false");
                                });
// Neither this kind nor "missing" needs a validator: its one argument is a path, and a path that
// finds nothing is a legitimate answer, not a bad argument.
ExpectationRegistrar exists("exists", "PATH", 1, 1, ExpectExists);
ExpectationRegistrar missing("missing", "PATH", 1, 1, ExpectMissing);
// The word to validate is the third argument here, hence index 2; PARAM can only be checked at run
// time, against the controller that is playing.
ExpectationRegistrar animator("animator", "PATH PARAM true|false", 3, 3, ExpectAnimator,
                              [](const std::vector<Token>& a) {
                                return ValidateWord(a, 2, "true", "false");
                              });
ExpectationRegistrar routine("routine", "PATH.Component NAME running|stopped", 3, 3, ExpectRoutine,
                             [](const std::vector<Token>& a) {
                               return ValidateWord(a, 2, "running", "stopped");
                             });

}  // namespace
}  // namespace cm::script
