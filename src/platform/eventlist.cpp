/*
 * Stores, loads and runs the calls that data attaches to an event. Reading checks each JSON entry
 * against the reflection tables and keeps only ids and names, never pointers, so a stored call
 * can't dangle. Invoke therefore resolves target, component and method afresh each time and
 * quietly skips a call that no longer resolves. Writing turns the same records back into the JSON
 * form that reading accepts. Listeners added in code take no part in reading or writing.
 */
#include "platform/eventlist.h"

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/math.h"

namespace cm {

namespace {

// Lets callers tell a missing member from an explicit null, and fails the type tests (is_string,
// is_boolean) like any other wrong value.
const Json kNone(Json::value_t::discarded);  // a member that is absent: described as "none"

void ReportCallFailure(Component* c, const std::string& method, const std::exception& e) {
  if (Engine* engine = Engine::Current())
    engine->ReportException(c, method.c_str(), e);
  else
    log::Errorf("{} (in {})", e.what(), method);
}

// Whether `m` can take the call as stored: the method table decides what
// "found" means, as a call to a method of another signature would not bind.
bool Binds(const MethodInfo& m, const PersistentCall& call) {
  if (m.isRoutine || !m.call) return false;
  switch (call.mode) {
    case PersistentCall::Mode::Void:
      return m.arg == ArgKind::None;
    case PersistentCall::Mode::Fixed:
      return m.arg == call.argument.kind;
    // The event supplies one float, which converts to these three kinds only; a string or object
    // parameter has no such conversion.
    case PersistentCall::Mode::EventDefined:
      return m.arg == ArgKind::Int || m.arg == ArgKind::Float || m.arg == ArgKind::Bool;
  }
  return false;
}

// Lists the callable methods for an error message, the type's own first and then those of its
// bases, as "A, B".
std::string MethodNames(const TypeInfo& type) {
  std::string out;
  for (const TypeInfo* t = &type; t; t = t->base)
    for (const MethodInfo& m : t->methods)
      if (!m.isRoutine && m.call) out += (out.empty() ? "" : ", ") + m.name;
  return out.empty() ? std::string("none") : out;
}

// Fills the one field of `arg` that belongs to `kind`. A null object reference is accepted and
// stored as an empty id. ArgKind::None yields false, so ReadCall handles methods without a
// parameter before it gets here.
bool ReadArgument(const Json& value, ArgKind kind, MethodArg& arg, ValueReader& r) {
  arg.kind = kind;
  switch (kind) {
    case ArgKind::Int:
      return Codec<int>::Read(value, arg.intValue, r);
    case ArgKind::Float:
      return Codec<float>::Read(value, arg.floatValue, r);
    case ArgKind::String:
      return Codec<std::string>::Read(value, arg.stringValue, r);
    case ArgKind::Bool:
      return Codec<bool>::Read(value, arg.boolValue, r);
    case ArgKind::Object: {
      Object* out = nullptr;
      if (!r.ResolveReference(value, nullptr, out)) return false;
      arg.objectValue = out ? out->id() : ObjectId{};
      return true;
    }
    case ArgKind::None:
      break;
  }
  return false;
}

// Collects as many problems as it can in one pass: `ok` turns false and reading goes on. Only a
// bad component or method ends it early, since the later checks need the type and the method. On
// false, `call` may be half filled and must be dropped.
bool ReadCall(const Json& e, PersistentCall& call, ValueReader& r) {
  if (!e.is_object()) {
    r.Problem("a call {\"target\", \"component\", \"method\", \"arg\"?, \"eventValue\"?}", e);
    return false;
  }
  bool ok = true;
  // Unknown keys are errors, so a misspelt "args" is reported instead of silently losing the
  // argument.
  for (auto it = e.begin(); it != e.end(); ++it) {
    const std::string& key = it.key();
    if (key == "target" || key == "component" || key == "method" || key == "arg" ||
        key == "eventValue")
      continue;
    r.Problem("a call member (target, component, method, arg, eventValue)", Json(key));
    ok = false;
  }
  // Returns a reference, which is why the fallback is a namespace constant and not a local value.
  auto member = [&](const char* name) -> const Json& {
    auto it = e.find(name);
    return it == e.end() ? kNone : *it;
  };

  r.PushMember("target");
  Object* target = nullptr;
  if (!r.ResolveReference(member("target"), nullptr, target)) {
    ok = false;
  } else if (!target) {
    // A reference can resolve without error and still be null; a call needs a real object.
    r.Problem("a target object", member("target"));
    ok = false;
  } else {
    call.target = target->id();
  }
  r.Pop();

  r.PushMember("component");
  const Json& typeName = member("component");
  const TypeInfo* type = typeName.is_string()
                             ? TypeRegistry::Global().Find(typeName.get_ref<const std::string&>())
                             : nullptr;
  if (!type || !type->isComponent) {
    r.Problem("a component type name", typeName);
    // Each early return pops first, to keep the reader's path balanced for the entries that
    // follow.
    r.Pop();
    return false;
  }
  call.component = type->name;
  r.Pop();

  r.PushMember("method");
  const Json& methodName = member("method");
  const MethodInfo* method =
      methodName.is_string() ? type->FindMethod(methodName.get_ref<const std::string&>()) : nullptr;
  if (!method || method->isRoutine || !method->call) {
    r.Problem("a method of " + type->name + " (" + MethodNames(*type) + ")", methodName);
    r.Pop();
    return false;
  }
  call.method = method->name;
  r.Pop();

  const Json& eventValue = member("eventValue");
  const Json& arg = member("arg");
  bool eventDefined = false;
  // An explicit false means the same as leaving the member out: the method's own parameter then
  // decides between Void and Fixed.
  if (!eventValue.is_discarded()) {
    r.PushMember("eventValue");
    if (!eventValue.is_boolean()) {
      r.Problem("true or false", eventValue);
      ok = false;
    } else if (eventValue.get<bool>()) {
      eventDefined = true;
      if (method->arg != ArgKind::Int && method->arg != ArgKind::Float &&
          method->arg != ArgKind::Bool) {
        r.Problem(std::string("a method taking an int, float or bool (") + call.method + " takes " +
                      ArgKindName(method->arg) + ")",
                  eventValue);
        ok = false;
      }
    }
    r.Pop();
  }
  if (eventDefined) {
    call.mode = PersistentCall::Mode::EventDefined;
    // Only the kind is kept; Invoke fills in the values when the event fires.
    call.argument = MethodArg{};
    call.argument.kind = method->arg;
    if (!arg.is_discarded()) {
      r.PushMember("arg");
      r.Problem("no \"arg\" together with \"eventValue\"", arg);
      r.Pop();
      ok = false;
    }
  } else if (method->arg == ArgKind::None) {
    call.mode = PersistentCall::Mode::Void;
    if (!arg.is_discarded()) {
      r.PushMember("arg");
      r.Problem("no argument (" + call.method + " takes none)", arg);
      r.Pop();
      ok = false;
    }
  } else {
    call.mode = PersistentCall::Mode::Fixed;
    r.PushMember("arg");
    if (arg.is_discarded()) {
      r.Problem(std::string("an argument of type ") + ArgKindName(method->arg), arg);
      ok = false;
    } else {
      // ReadArgument stands left of && so that it runs, and reports, even after an earlier
      // problem.
      ok = ReadArgument(arg, method->arg, call.argument, r) && ok;
    }
    r.Pop();
  }
  return ok;
}

}  // namespace

// Each call is guarded by itself: a std::exception from one is reported and the next still runs.
// Anything thrown that doesn't derive from std::exception leaves this method and ends the run.
void EventList::Invoke(float value) const {
  // Snapshots: a call may add listeners or rewrite this list.
  const std::vector<PersistentCall> calls = persistent;
  // As a copy, a listener removed by an earlier handler still gets this event, and one added
  // meanwhile waits for the next.
  const std::vector<Listener> listeners = listeners_;
  for (const PersistentCall& call : calls) {
    GameObject* target = detail::ResolveGameObject(call.target);
    if (!target) continue;  // destroyed or never set
    const TypeInfo* type = TypeRegistry::Global().Find(call.component);
    if (!type || !type->isComponent) continue;
    // Disabled components and inactive objects still get the call.
    Component* c = target->GetComponent(*type);
    if (!c) continue;
    // Searches the component's actual type, which may be derived from the named one, so a method
    // declared further down is found too.
    const MethodInfo* m = c->GetType().FindMethod(call.method);
    // The signature may differ from the one seen when the data was read, so it is checked again
    // before calling.
    if (!m || !Binds(*m, call)) continue;
    MethodArg arg = call.argument;
    // Fills all three forms of the value: 2.6 becomes float 2.6, int 3 and bool true, while 0
    // gives false.
    if (call.mode == PersistentCall::Mode::EventDefined) {
      arg.kind = m->arg;
      arg.floatValue = value;
      arg.intValue = Mathf::RoundToInt(value);
      arg.boolValue = value != 0;
    }
    try {
      m->call(c, arg);
    } catch (const std::exception& e) {
      ReportCallFailure(c, call.method, e);
    }
  }
  for (const Listener& l : listeners) {
    // Calling an empty std::function would throw std::bad_function_call.
    if (!l) continue;
    try {
      l(value);
    } catch (const std::exception& e) {
      log::Errorf("{} (in an event listener)", e.what());
    }
  }
}

// A Void call gets neither "arg" nor "eventValue"; reading recovers its mode from the method
// having no parameter.
Json Codec<EventList>::Write(const EventList& list) {
  Json out = Json::array();
  for (const PersistentCall& call : list.persistent) {
    Json c = Json::object();
    c["target"] = detail::DescribeReference(call.target);
    c["component"] = call.component;
    c["method"] = call.method;
    if (call.mode == PersistentCall::Mode::EventDefined) {
      c["eventValue"] = true;
    } else if (call.mode == PersistentCall::Mode::Fixed) {
      const MethodArg& a = call.argument;
      switch (a.kind) {
        case ArgKind::Int:
          c["arg"] = a.intValue;
          break;
        case ArgKind::Float:
          c["arg"] = Codec<float>::Write(a.floatValue);
          break;
        case ArgKind::String:
          c["arg"] = a.stringValue;
          break;
        case ArgKind::Bool:
          c["arg"] = a.boolValue;
          break;
        case ArgKind::Object:
          c["arg"] = detail::DescribeReference(a.objectValue);
          break;
        case ArgKind::None:
          break;
      }
    }
    out.push_back(std::move(c));
  }
  return out;
}

// All or nothing: the old calls stay unless every entry reads well. An empty array is valid and
// clears them. Run-time listeners are left alone.
bool Codec<EventList>::Read(const Json& j, EventList& list, ValueReader& r) {
  if (!j.is_array()) {
    r.Problem("a list of calls {\"target\", \"component\", \"method\", \"arg\"?, \"eventValue\"?}",
              j);
    return false;
  }
  std::vector<PersistentCall> calls(j.size());
  bool ok = true;
  for (size_t i = 0; i < j.size(); ++i) {
    r.PushIndex(i);
    // ReadCall comes first so that later entries are still checked after a bad one.
    ok = ReadCall(j[i], calls[i], r) && ok;
    r.Pop();
  }
  if (ok) list.persistent = std::move(calls);
  return ok;
}

}  // namespace cm
