/*
 * Turns a script's textual address into the component, field or method it names, and reads or
 * writes field values as JSON. ResolveField and ResolveMethod split the address at its component
 * and look up the name that follows; a ResolvedField then goes to ReadField or WriteField, which
 * walk its steps through the field's JSON form. ScriptValueReader serves the write side, turning
 * path strings and asset names back into pointers through the same FindObjectByPath. Resolved
 * addresses hold raw pointers, so they must be resolved again once the objects behind them are
 * gone.
 */
#include "addressing.h"

#include <cctype>
#include <exception>

#include "platform/content.h"
#include "suggest.h"

namespace cm::script {
namespace {

// Scenes a path can name an object in: every loaded scene, then the one that
// holds objects kept across loads. Template scenes (prefabs) are never named.
std::vector<const SceneInfo*> SearchedScenes(Engine& engine) {
  // The kept scene goes last, so when it and a loaded scene both have the path, the loaded one
  // wins.
  std::vector<const SceneInfo*> scenes = engine.loadedScenes();
  if (const SceneInfo* kept = engine.scene(engine.dontDestroyScene())) scenes.push_back(kept);
  return scenes;
}

// For an address whose component part is misspelt: the word between the
// last two dots checked against the component types.
std::string ComponentHint(std::string_view address) {
  // In "Level.Timr.level" the last two dots enclose "Timr", which goes to the suggestion lookup.
  // The test for a dot at 0 keeps `last - 1` from wrapping round.
  size_t last = address.rfind('.');
  if (last == std::string_view::npos || last == 0) return {};
  size_t before = address.rfind('.', last - 1);
  if (before == std::string_view::npos) return {};
  return DidYouMeanComponent(address.substr(before + 1, last - before - 1));
}

bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// "name[2].member[0]" -> "name" and its steps.
bool ParseFieldChain(std::string_view chain, std::string& name, std::vector<FieldStep>& steps,
                     std::string* why) {
  // Reads the leading name, then one step per bracket or dot: "destinations[2].ObjText" gives
  // "destinations", index 2 and member "ObjText". Steps are appended, so callers pass an empty
  // vector, and those read before a failure stay in it.
  size_t i = 0;
  while (i < chain.size() && IsIdentChar(chain[i])) ++i;
  name = std::string(chain.substr(0, i));
  if (name.empty()) {
    if (why) *why = "missing field name in '" + std::string(chain) + "'";
    return false;
  }
  while (i < chain.size()) {
    FieldStep step;
    if (chain[i] == '[') {
      size_t close = chain.find(']', i);
      // A missing ']' leaves `digits` empty, so "a[3" and "a[]" fail the same check. Requiring
      // digits turns away "[-1]" as well.
      std::string_view digits =
          close == std::string_view::npos ? std::string_view{} : chain.substr(i + 1, close - i - 1);
      bool ok = !digits.empty();
      for (char c : digits) ok = ok && std::isdigit(static_cast<unsigned char>(c));
      if (!ok) {
        if (why) *why = "bad list index in '" + std::string(chain) + "' (write field[N])";
        return false;
      }
      step.isIndex = true;
      step.index = size_t(std::stoull(std::string(digits)));
      i = close + 1;
    } else if (chain[i] == '.') {
      size_t j = i + 1;
      while (j < chain.size() && IsIdentChar(chain[j])) ++j;
      if (j == i + 1) {
        if (why) *why = "missing member name after '.' in '" + std::string(chain) + "'";
        return false;
      }
      step.member = std::string(chain.substr(i + 1, j - i - 1));
      i = j;
    } else {
      if (why)
        *why = "unexpected '" + std::string(1, chain[i]) + "' in '" + std::string(chain) + "'";
      return false;
    }
    steps.push_back(std::move(step));
  }
  return true;
}

std::string FieldList(const TypeInfo& type) {
  std::string out;
  for (auto& [declaring, f] : type.AllFields()) out += (out.empty() ? "" : ", ") + f->name;
  return out.empty() ? std::string("none") : out;
}

std::string MethodList(const TypeInfo& type) {
  std::string out;
  for (const TypeInfo* t = &type; t; t = t->base)
    for (const MethodInfo& m : t->methods) out += (out.empty() ? "" : ", ") + m.name;
  return out.empty() ? std::string("none") : out;
}

// Splits "PATH.Component.rest" at the component: `component` and `type` get
// the component found on the object, `rest` what follows the component's dot.
bool SplitComponentAddress(Engine& engine, std::string_view address, Component*& component,
                           const TypeInfo*& type, std::string_view& rest, std::string* why,
                           bool* objectMissing) {
  std::string firstMissing;
  // Tries each dot from the left as the end of the object path. In "Level.v2.Timer.StartTimer" the
  // first is passed over because "v2" is no component type; the second gives path "Level.v2", type
  // Timer and rest "StartTimer".
  for (size_t dot = address.find('.'); dot != std::string_view::npos;
       dot = address.find('.', dot + 1)) {
    std::string_view path = address.substr(0, dot);
    std::string_view after = address.substr(dot + 1);
    size_t next = after.find('.');
    if (next == std::string_view::npos) break;
    const TypeInfo* t = TypeRegistry::Global().Find(after.substr(0, next));
    if (!t || !t->isComponent || path.empty()) continue;
    GameObject* o = FindObjectByPath(engine, path);
    // The type name may be part of a dotted object name, so a missing object does not end the
    // search. The first path that failed is kept for the message.
    if (!o) {
      if (firstMissing.empty()) firstMissing = std::string(path);
      continue;
    }
    Component* c = o->GetComponent(*t);
    // Once the object exists the split counts as settled: a missing component fails at once, and
    // `objectMissing` stays as the caller set it.
    if (!c) {
      if (why) *why = "object '" + std::string(path) + "' has no " + t->name + " component";
      return false;
    }
    component = c;
    type = t;
    rest = after.substr(next + 1);
    return true;
  }
  if (objectMissing) *objectMissing = !firstMissing.empty();
  if (why) {
    if (!firstMissing.empty())
      *why = "no object '" + firstMissing + "' in the loaded scenes" +
             DidYouMeanObject(engine, firstMissing);
    else
      *why = "'" + std::string(address) +
             "' is not PATH.Component.name (no registered component type between two dots)" +
             ComponentHint(address);
  }
  return false;
}

}  // namespace

// The first segment is matched against scene roots and the remainder is looked up below that root.
// A root that lacks the remainder does not end the search: with two roots called "Level",
// "Level/Door" is found under the first that has it.
GameObject* FindObjectByPath(Engine& engine, std::string_view path) {
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (path.empty()) return nullptr;
  size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  std::string_view rest =
      slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  for (const SceneInfo* scene : SearchedScenes(engine)) {
    for (GameObject* root : scene->roots) {
      if (root->name() != first) continue;
      if (rest.empty()) return root;
      if (Transform* t = root->transform()->Find(rest)) return t->gameObject();
    }
  }
  return nullptr;
}

// Component and owner stay null for the TYPE::field form. `out` is reset first but can be partly
// filled on failure, so use it only after a true result.
bool ResolveField(Engine& engine, std::string_view address, ResolvedField& out, std::string* why,
                  bool* objectMissing) {
  out = ResolvedField{};
  if (objectMissing) *objectMissing = false;
  std::string_view chain;
  // A '/' before the "::" means an object path whose name holds colons, as in "A/B::C.Timer.x", so
  // that goes to the component split.
  size_t colons = address.find("::");
  if (colons != std::string_view::npos &&
      address.substr(0, colons).find('/') == std::string_view::npos) {
    std::string_view typeName = address.substr(0, colons);
    const TypeInfo* t = TypeRegistry::Global().Find(typeName);
    if (!t) {
      if (why)
        *why = "no registered type '" + std::string(typeName) + "'" + DidYouMeanComponent(typeName);
      return false;
    }
    std::string name;
    if (!ParseFieldChain(address.substr(colons + 2), name, out.steps, why)) return false;
    const FieldInfo* f = t->FindStatic(name);
    if (!f) {
      std::string list;
      for (const TypeInfo* b = t; b; b = b->base)
        for (const FieldInfo& s : b->statics) list += (list.empty() ? "" : ", ") + s.name;
      if (why)
        *why = t->name + " has no shared field '" + name +
               "' (shared fields: " + (list.empty() ? std::string("none") : list) + ")";
      return false;
    }
    out.type = t;
    out.field = f;
    return true;
  }
  if (!SplitComponentAddress(engine, address, out.component, out.type, chain, why, objectMissing))
    return false;
  std::string name;
  if (!ParseFieldChain(chain, name, out.steps, why)) return false;
  const TypeInfo* declaring = nullptr;
  out.field = out.type->FindField(name, &declaring);
  if (!out.field) {
    if (why)
      *why = out.type->name + " has no field '" + name + "' (fields: " + FieldList(*out.type) + ")";
    return false;
  }
  // The field may be declared by a base, and its accessors take a pointer to the declaring type.
  // `owner` is a void pointer that nothing converts later, so the cast is made here.
  out.owner = declaring->cast(out.component);
  return true;
}

bool ReadField(const ResolvedField& f, Json& out, std::string* why) {
  Json value;
  try {
    value = f.field->write(f.owner);
  } catch (const std::exception& e) {
    // A property getter that follows a dead reference, say.
    if (why) *why = "reading " + f.field->name + " failed: " + e.what();
    return false;
  }
  // `where` grows with each step, so a failure names the part already reached, such as
  // "destinations[2]". `at` points into `value`, hence the copy at the end.
  std::string where = f.field->name;
  const Json* at = &value;
  for (const FieldStep& s : f.steps) {
    if (s.isIndex) {
      if (!at->is_array()) {
        if (why) *why = where + " is not a list";
        return false;
      }
      if (s.index >= at->size()) {
        if (why)
          *why = where + "[" + std::to_string(s.index) + "]: index out of range (the list has " +
                 std::to_string(at->size()) + " elements)";
        return false;
      }
      at = &(*at)[s.index];
      where += "[" + std::to_string(s.index) + "]";
    } else {
      if (!at->is_object() || !at->contains(s.member)) {
        std::string members;
        if (at->is_object())
          for (auto it = at->begin(); it != at->end(); ++it)
            members += (members.empty() ? "" : ", ") + it.key();
        if (why)
          *why = where + " has no member '" + s.member + "'" +
                 (members.empty() ? std::string() : " (members: " + members + ")");
        return false;
      }
      at = &(*at)[s.member];
      where += "." + s.member;
    }
  }
  out = *at;
  return true;
}

bool WriteField(const ResolvedField& f, const Json& value, ValueReader& reader, std::string* why) {
  if (f.field->readOnly || !f.field->read) {
    if (why) *why = "'" + f.field->name + "' of " + f.type->name + " is read-only";
    return false;
  }
  Json whole;
  if (f.steps.empty()) {
    whole = value;
  } else {
    whole = f.field->write(f.owner);
    // `at` moves down inside `whole`, so the assignment after the loop changes one element in
    // place and its siblings keep their current values. The checks allow existing places only: a
    // write can neither lengthen a list nor add a member.
    Json* at = &whole;
    std::string where = f.field->name;
    for (const FieldStep& s : f.steps) {
      if (s.isIndex) {
        if (!at->is_array() || s.index >= at->size()) {
          if (why)
            *why = where + "[" + std::to_string(s.index) + "]: index out of range" +
                   (at->is_array() ? " (the list has " + std::to_string(at->size()) + " elements)"
                                   : std::string(" (not a list)"));
          return false;
        }
        at = &(*at)[s.index];
        where += "[" + std::to_string(s.index) + "]";
      } else {
        if (!at->is_object() || !at->contains(s.member)) {
          if (why) *why = where + " has no member '" + s.member + "'";
          return false;
        }
        at = &(*at)[s.member];
        where += "." + s.member;
      }
    }
    *at = value;
  }
  // The pushed name is the place problems are reported under. A std::exception from the read is
  // caught before the Pop, so push and pop stay paired either way.
  reader.PushMember(f.field->name);
  bool ok = false;
  try {
    ok = f.field->read(f.owner, whole, reader);
  } catch (const std::exception& e) {
    reader.Problem(std::string("a value that can be stored (") + e.what() + ")", value);
  }
  reader.Pop();
  if (!ok && why) *why = "bad value";
  return ok;
}

bool ResolveMethod(Engine& engine, std::string_view address, ResolvedMethod& out,
                   std::string* why) {
  out = ResolvedMethod{};
  const TypeInfo* type = nullptr;
  std::string_view name;
  if (!SplitComponentAddress(engine, address, out.component, type, name, why, nullptr))
    return false;
  out.method = type->FindMethod(name);
  if (!out.method) {
    if (why)
      *why = type->name + " has no method '" + std::string(name) +
             "' (methods: " + MethodList(*type) + ")";
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------

void ScriptValueReader::Problem(std::string_view expected, const Json& found) {
  // Problems pile up and nothing in this class clears them, so a reader used for a second value
  // still carries those of the first.
  if (!problems_.empty()) problems_ += "; ";
  problems_ += (path().empty() ? std::string() : path() + ": ") + "expected " +
               std::string(expected) + ", found " + detail::DescribeFound(found);
}

// None is a valid reference: it returns true with a null `out`. Callers must test the return
// value, not `out`, to tell none from failure.
bool ScriptValueReader::ResolveReference(const Json& value, const TypeInfo* componentType,
                                         Object*& out) {
  out = nullptr;
  if (value.is_null()) return true;
  if (!value.is_string()) {
    Problem("an object path or none", value);
    return false;
  }
  // The suffix is cut only if it names a registered type, so an object whose own name contains '#'
  // can still be found. That type does not pick the component; `componentType` does.
  std::string path = value.get<std::string>();
  // The trace writes component references as "Path#Type".
  if (size_t hash = path.rfind('#'); hash != std::string::npos && hash + 1 < path.size() &&
                                     TypeRegistry::Global().Find(path.substr(hash + 1)))
    path.resize(hash);
  GameObject* o = FindObjectByPath(engine_, path);
  if (!o) {
    Problem("an object path in the loaded scenes or none", value);
    return false;
  }
  if (!componentType) {
    out = o;
    return true;
  }
  Component* c = o->GetComponent(*componentType);
  if (!c) {
    Problem("an object with a " + componentType->name + " component", value);
    return false;
  }
  out = c;
  return true;
}

bool ScriptValueReader::ResolveAsset(const Json& value, AssetKind kind, const Asset*& out) {
  out = nullptr;
  if (value.is_null()) return true;
  if (!value.is_string() || !assets_) {
    Problem(std::string("the name of a ") + AssetKindName(kind) + " asset or none", value);
    return false;
  }
  out = assets_->Find(kind, value.get<std::string>());
  if (!out) {
    Problem(std::string("the name of a ") + AssetKindName(kind) + " asset in assets.json", value);
    return false;
  }
  return true;
}

}  // namespace cm::script
