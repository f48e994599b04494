#pragma once
// Event lists of widgets (a button's click handlers, a slider's value-changed
// handlers). Persistent calls come from scene data: a target object, a
// component type on it, a method name and an optional argument, resolved
// through the method tables of reflection. Run-time listeners are added in
// code. Invoking runs the persistent calls in list order, then the listeners
// in the order they were added, from a snapshot taken at the start.
//
// A persistent call runs even when its target component is disabled or its
// object inactive; it is skipped when the target is gone or the method is
// not found.
#include <functional>
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/reflect.h"

namespace cm {

struct PersistentCall {
  ObjectId target;        // the object that holds the component
  std::string component;  // component type name
  std::string method;     // method name
  // Where the argument comes from: the event's own value (a slider's new
  // value), a fixed argument from data, or nothing.
  enum class Mode { EventDefined, Void, Fixed } mode = Mode::Void;
  MethodArg argument;
};

class EventList {
 public:
  std::vector<PersistentCall> persistent;

  // Copies (instantiate, assignment) take the persistent calls only: code
  // listeners belong to the object that added them.
  EventList() = default;
  EventList(const EventList& o) : persistent(o.persistent) {}
  EventList& operator=(const EventList& o) {
    persistent = o.persistent;
    return *this;
  }

  using Listener = std::function<void(float value)>;
  void AddListener(Listener listener) { listeners_.push_back(std::move(listener)); }
  void RemoveAllListeners() { listeners_.clear(); }
  size_t listenerCount() const { return listeners_.size(); }

  // Runs every call; `value` feeds event-defined arguments (sliders).
  void Invoke(float value = 0) const;

 private:
  std::vector<Listener> listeners_;
};

// Data form: a list of {"target": PATH, "component": TYPE, "method": NAME,
// "arg": VALUE?, "eventValue": true?}.
template <>
struct Codec<EventList> {
  static std::string TypeName() { return "event list"; }
  static Json Write(const EventList& list);
  static bool Read(const Json& j, EventList& list, ValueReader& r);
  static void Remap(EventList& list, const RefRemap& m) {
    for (auto& call : list.persistent) call.target = m(call.target);
  }
};

}  // namespace cm
