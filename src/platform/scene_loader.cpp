/*
 * Turns scene and prefab JSON into live objects in two passes, collecting problems instead of
 * stopping at the first. Builder's first pass creates objects and components, notes ids and root
 * names in a Scope for the scene file or prefab instance, and queues component fields.
 * AssignFields then reads those through LoaderReader, once the objects that references name exist.
 * A build runs inside an engine batch and is all or nothing: Rollback removes it if a problem was
 * found. Validation runs the same passes in a hidden scene and then rolls back, while
 * InstantiatePrefab keeps a good build as a template to clone.
 */
#include "platform/scene_loader.h"

#include <algorithm>
#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "platform/content.h"
#include "platform/log.h"

namespace cm {
namespace {

// Depth is 0 for a scene's top entries and grows by one per child level and once more on entering
// a prefab's root. Depth 128 is still built and 129 is refused, which bounds the recursion between
// `buildObject` and `buildInstance`.
constexpr int kMaxDepth = 128;          // nesting of children and prefab instances
constexpr size_t kMaxObjects = 250000;  // objects per build: a runaway prefab nesting stops here

// checkMembers reports every name outside these lists, so a member the builder learns to read must
// be added here too, or files that use it fail to load.
constexpr std::initializer_list<const char*> kObjectMembers = {
    "name",     "id",       "tag",   "layer",      "active",
    "position", "rotation", "scale", "components", "children"};
// No "components" or "children" here: an instance changes its prefab's components through
// "overrides".
constexpr std::initializer_list<const char*> kInstanceMembers = {
    "prefab", "name", "id", "tag", "layer", "active", "position", "rotation", "scale", "overrides"};
constexpr std::initializer_list<const char*> kComponentMembers = {"type", "enabled", "id",
                                                                  "fields"};

// "Door" under an empty parent stays "Door", and "Handle" under it becomes "Door/Handle", the form
// that `findPath` takes apart.
std::string JoinPath(const std::string& parent, const std::string& name) {
  return parent.empty() ? name : parent + "/" + name;
}

std::string JoinList(std::initializer_list<const char*> items) {
  std::string out;
  for (const char* i : items) out += (out.empty() ? "" : ", ") + std::string(i);
  return out;
}

std::string ComponentTypes(const GameObject* o) {
  std::string out;
  for (const Component* c : o->components()) out += (out.empty() ? "" : ", ") + c->GetType().name;
  return out;
}

// The test for a settable field must agree with the one in AssignFields, or messages would offer
// fields that are then refused.
std::string SettableFields(const TypeInfo& type) {
  std::string out;
  for (auto& [declaring, f] : type.AllFields())
    if (!f->readOnly && f->read) out += (out.empty() ? "" : ", ") + f->name;
  return out.empty() ? std::string("none") : out;
}

// Where references of a file resolve: a scene file, or one expanded prefab
// instance (its own file's ids and paths, whatever the instance is called).
struct Scope {
  std::string file;
  // Names may repeat; `findPath` tries them in this order.
  std::vector<std::pair<std::string, GameObject*>> roots;  // first path segment -> object
  // The target is a GameObject or a Component. The text beside it is used to name the first owner
  // when an id is used twice.
  std::unordered_map<std::string, std::pair<Object*, std::string>> ids;  // id -> target, its path
};

// A component's field values waiting for the second pass.
struct PendingFields {
  Component* component;
  // Points into the parsed document, which must stay alive and unchanged until AssignFields has
  // run.
  const Json* fields;
  // For an override this is the scope of the file that holds the instance, not the prefab's own,
  // so references in the override resolve among that file's objects.
  Scope* scope;
  std::string file;
  std::string objectPath;
};

// Per-engine state of the loader: prefab templates and a hidden scene to
// build into when only checking.
class LoaderState final : public EngineModule {
 public:
  // Compared by address to notice that templates were built from a different Content.
  const Content* content = nullptr;
  int templateScene = -1;
  ObjectId holder;  // inactive root the templates hang under
  // Ids are resolved at each use; one that no longer leads to a GameObject makes InstantiatePrefab
  // build the template again.
  std::unordered_map<std::string, ObjectId> templates;
  int validationScene = -1;
};

// The module is added on first use, so templates and hidden scenes belong to one engine and are
// not shared between engines.
LoaderState& StateOf(Engine& engine) {
  if (auto* s = engine.GetModule<LoaderState>()) return *s;
  return *engine.AddModule(std::make_unique<LoaderState>());
}

class Builder;

// Reads field values for one component (or one object's own members) and
// reports problems at the current field path ("levels[2].ObjText").
class LoaderReader final : public PathTrackingReader {
 public:
  // Holds references to the builder and the scope, so a reader must not outlive either. An empty
  // component name marks the object's own members, such as its tag or position.
  LoaderReader(Builder& builder, Scope& scope, std::string file, std::string objectPath,
               std::string component)
      : builder_(builder),
        scope_(scope),
        file_(std::move(file)),
        objectPath_(std::move(objectPath)),
        component_(std::move(component)) {}

  void Problem(std::string_view expected, const Json& found) override;
  bool ResolveReference(const Json& value, const TypeInfo* componentType, Object*& out) override;
  bool ResolveAsset(const Json& value, AssetKind kind, const Asset*& out) override;

  void Report(std::string message);

 private:
  GameObject* findPath(std::string_view path) const;

  Builder& builder_;
  Scope& scope_;
  std::string file_;
  std::string objectPath_;
  std::string component_;
};

class Builder {
 public:
  Builder(Engine& engine, Content& content, int scene, Transform* topParent,
          std::vector<Diagnostic>& problems)
      : engine_(engine),
        content_(content),
        scene_(scene),
        topParent_(topParent),
        problems_(problems) {}

  void BuildScene(const Json& doc, const std::string& file);
  GameObject* BuildPrefabAlone(std::string_view prefab);
  // Run this after the first pass has finished and before Rollback: the queue holds plain
  // component pointers, which would dangle once the objects are destroyed. The queue is not
  // emptied, so a second call would assign everything again.
  void AssignFields();
  // Destroys everything this build created; nothing of it has woken up.
  void Rollback();

  void Report(const std::string& file, const std::string& path, const std::string& component,
              const std::string& field, std::string message) {
    Diagnostic d;
    d.file = file;
    d.objectPath = path;
    d.component = component;
    d.field = field;
    d.message = std::move(message);
    problems_.push_back(std::move(d));
  }
  Content& content() { return content_; }

 private:
  GameObject* buildObject(const Json& j, Transform* parent, Scope& scope,
                          const std::string& parentPath, const std::string& label, int depth);
  GameObject* buildInstance(const Json& j, Transform* parent, Scope& scope,
                            const std::string& parentPath, const std::string& label, int depth);
  void applyObjectMembers(const Json& j, GameObject* o, Scope& scope, const std::string& path);
  void buildComponents(const Json& list, GameObject* o, Scope& scope, const std::string& path);
  void checkMembers(const Json& j, std::initializer_list<const char*> known,
                    const std::string& file, const std::string& path, const std::string& component);
  void registerId(Scope& scope, const Json& id, Object* target, const std::string& path,
                  const std::string& component);
  const TypeInfo* componentType(const Json& name, const std::string& file, const std::string& path,
                                const std::string& field, bool forCreation);
  // Callers keep the returned reference while nested prefabs add further scopes; appending to a
  // deque leaves references to its elements valid.
  Scope& newScope(std::string file) {
    scopes_.emplace_back();
    scopes_.back().file = std::move(file);
    return scopes_.back();
  }

  Engine& engine_;
  Content& content_;
  int scene_;
  Transform* topParent_;  // parent of the build's outermost objects (null for scenes)
  std::vector<Diagnostic>& problems_;
  std::deque<Scope> scopes_;  // stable addresses: pending fields point at them
  std::vector<PendingFields> pending_;
  // Only the build's outermost objects are listed, since their descendants go with them when they
  // are destroyed.
  std::vector<ObjectId> tops_;
  // Prefabs being expanded right now, outermost first. A name is removed when its expansion ends,
  // so siblings may use the same prefab and only true nesting counts as a cycle.
  std::vector<std::string> prefabStack_;
  size_t objectCount_ = 0;
  bool tooMany_ = false;
};

// ---------------------------------------------------------------------------
// Reading values

void LoaderReader::Report(std::string message) {
  builder_.Report(file_, objectPath_, component_, path(), std::move(message));
}

void LoaderReader::Problem(std::string_view expected, const Json& found) {
  // Records report an unknown member as ("a field of T", "unknown field").
  constexpr std::string_view kRecordField = "a field of ";
  // Both the prefix and the exact text must match. For "a field of ViewportRect" the record name
  // is "ViewportRect", which is looked up so the message can list its fields; a name the registry
  // does not know shows "?" instead.
  if (expected.substr(0, kRecordField.size()) == kRecordField && found.is_string() &&
      found.get_ref<const std::string&>() == "unknown field") {
    std::string_view record = expected.substr(kRecordField.size());
    const TypeInfo* type = TypeRegistry::Global().Find(record);
    Report("unknown field (fields of " + std::string(record) + ": " +
           (type ? SettableFields(*type) : "?") + ")");
    return;
  }
  Report("expected " + std::string(expected) + ", found " + detail::DescribeFound(found));
}

// "Door/Handle" splits into "Door", compared with the root names, and "Handle", searched for below
// that root. If several roots are called "Door", the search goes on until one has the rest of the
// path; a bare "Door" gives the first.
GameObject* LoaderReader::findPath(std::string_view path) const {
  size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  std::string_view rest =
      slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  if (slash != std::string_view::npos && rest.empty()) return nullptr;  // "A/" names nothing
  for (const auto& [name, root] : scope_.roots) {
    if (name != first) continue;
    if (rest.empty()) return root;
    if (Transform* t = root->transform()->Find(rest)) return t->gameObject();
  }
  return nullptr;
}

// Returns true with a null `out` for JSON null, which is how data clears a reference. Each failure
// reports one problem, returns false and leaves `out` null. `wanted` is null when the field takes
// an object rather than a component.
bool LoaderReader::ResolveReference(const Json& value, const TypeInfo* wanted, Object*& out) {
  out = nullptr;
  if (value.is_null()) return true;
  std::string path, id, typeName;
  bool byId = false;
  if (value.is_string()) {
    const std::string& s = value.get_ref<const std::string&>();
    // Splits at the last '#': "Door/Handle#Light" gives the path "Door/Handle" and the type
    // "Light". Without a '#', `hash` is npos and the whole string is the path.
    size_t hash = s.rfind('#');
    path = s.substr(0, hash);
    if (hash != std::string::npos) typeName = s.substr(hash + 1);
    if (path.empty() || (hash != std::string::npos && typeName.empty())) {
      Problem(
          "a reference: an object path (\"Parent/Child\", optionally \"#Type\"), {\"id\": ...} or "
          "null",
          value);
      return false;
    }
  } else if (value.is_object()) {
    bool ok = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
      const std::string& key = it.key();
      // Empty strings are refused along with unknown keys, so further down an empty `id` or `path`
      // can only mean that the member was absent.
      if ((key != "id" && key != "path" && key != "component") || !it->is_string() ||
          it->get_ref<const std::string&>().empty()) {
        ok = false;
        break;
      }
      (key == "id" ? id : key == "path" ? path : typeName) = it->get<std::string>();
    }
    byId = !id.empty();
    // The two sides are equal when both id and path are given, or neither is, so exactly one of
    // them gets through.
    if (!ok || byId == !path.empty()) {
      Problem(
          "a reference {\"id\": \"stableId\"} or {\"path\": \"Parent/Child\"}, with an optional "
          "\"component\": \"Type\"",
          value);
      return false;
    }
  } else {
    Problem(
        "a reference: an object path (\"Parent/Child\", optionally \"#Type\"), {\"id\": ...} or "
        "null",
        value);
    return false;
  }

  Object* target = nullptr;
  if (byId) {
    // Ids are looked up only in this scope, so a scene cannot reach an id inside a prefab
    // instance, and two instances of one prefab do not clash.
    auto it = scope_.ids.find(id);
    if (it != scope_.ids.end()) target = it->second.first;
  } else {
    target = findPath(path);
  }
  if (!target) {
    Report(byId ? "dangling reference: no object with id \"" + id + "\" in this file"
                : "dangling reference: no object at path \"" + path + "\" in this file");
    return false;
  }

  // `pick` is the type the component must have: the field's own type, or the narrower one that the
  // reference names. It stays null if an object is wanted and no type was named.
  const TypeInfo* pick = wanted;
  if (!typeName.empty()) {
    const TypeInfo* named = TypeRegistry::Global().Find(typeName);
    if (!named || !named->isComponent) {
      Report("unknown component type \"" + typeName + "\" in reference");
      return false;
    }
    // The named type may be narrower than the field's but not unrelated: for a Renderer field
    // "#LineRenderer" passes, while "#Light" is reported.
    if (wanted && !named->IsA(*wanted)) {
      Report("reference to a component of the wrong type: expected " + wanted->name + ", found " +
             typeName);
      return false;
    }
    pick = named;
  }
  // registerId and `findPath` supply only GameObjects and Components, so a target that is not a
  // Component can be cast to GameObject unchecked.
  auto* direct = dynamic_cast<Component*>(target);
  GameObject* object = direct ? direct->gameObject() : static_cast<GameObject*>(target);
  std::string where = byId ? "id \"" + id + "\"" : "'" + path + "'";
  if (!pick) {
    out = object;
    return true;
  }
  Component* found = nullptr;
  // An id given to a component means that very component; another one on the same object is not
  // tried in its place. Only a target that is an object is searched for a match.
  if (direct)
    found = direct->GetType().IsA(*pick) ? direct : nullptr;
  else
    found = object->GetComponent(*pick);
  if (!found) {
    Report("reference to a component of the wrong type: expected " + pick->name + " on " + where +
           ", found " + (direct ? direct->GetType().name : ComponentTypes(object)));
    return false;
  }
  // When an object is wanted, "#Type" only checks that it has such a component.
  out = wanted ? static_cast<Object*>(found) : object;
  return true;
}

// JSON null succeeds and clears the asset. A wrong kind of value or an unknown name is reported,
// returns false and leaves `out` null.
bool LoaderReader::ResolveAsset(const Json& value, AssetKind kind, const Asset*& out) {
  out = nullptr;
  if (value.is_null()) return true;
  if (!value.is_string()) {
    Problem(std::string("the name of a ") + AssetKindName(kind) + " asset or null", value);
    return false;
  }
  out = builder_.content().assets().Find(kind, value.get_ref<const std::string&>());
  if (!out) {
    Report(std::string("unknown asset: no ") + AssetKindName(kind) + " named " +
           detail::DescribeFound(value) + " in assets.json");
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// First pass: objects and components

void Builder::checkMembers(const Json& j, std::initializer_list<const char*> known,
                           const std::string& file, const std::string& path,
                           const std::string& component) {
  // An unknown member does not stop the build, so a single run can list them all; the problem
  // still makes the whole build fail at the end.
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (std::any_of(known.begin(), known.end(), [&](const char* k) { return it.key() == k; }))
      continue;
    Report(file, path, component, it.key(),
           "unknown member (expected one of: " + JoinList(known) + ")");
  }
}

void Builder::registerId(Scope& scope, const Json& id, Object* target, const std::string& path,
                         const std::string& component) {
  if (!id.is_string() || id.get_ref<const std::string&>().empty()) {
    Report(scope.file, path, component, "id",
           "expected a stable id (a non-empty string), found " + detail::DescribeFound(id));
    return;
  }
  const std::string& key = id.get_ref<const std::string&>();
  // A component is shown as "Door/Handle#Light" and an object by its path alone.
  std::string shown = component.empty() ? path : path + "#" + component;
  // `emplace` keeps the first owner of an id. A later user is reported and not registered, so
  // references keep resolving to the first.
  auto [it, added] = scope.ids.emplace(key, std::pair<Object*, std::string>(target, shown));
  if (!added)
    Report(scope.file, path, component, "id",
           "duplicate id \"" + key + "\" (already used by '" + it->second.second + "')");
}

// With `forCreation` false, as overrides ask, Transform and abstract types are accepted, because
// the component is only looked up on an existing object and not made.
const TypeInfo* Builder::componentType(const Json& name, const std::string& file,
                                       const std::string& path, const std::string& field,
                                       bool forCreation) {
  if (!name.is_string() || name.get_ref<const std::string&>().empty()) {
    Report(file, path, "", field,
           "expected a component type name, found " + detail::DescribeFound(name));
    return nullptr;
  }
  const std::string& typeName = name.get_ref<const std::string&>();
  const TypeInfo* type = TypeRegistry::Global().Find(typeName);
  if (!type) {
    Report(file, path, typeName, "", "unknown component type");
    return nullptr;
  }
  if (!type->isComponent) {
    Report(file, path, typeName, "", "not a component type (it is a record of values)");
    return nullptr;
  }
  // Comparing addresses relies on the registry and TypeOf handing out the same TypeInfo for
  // Transform.
  if (forCreation && type == &TypeOf<Transform>()) {
    Report(file, path, typeName, "",
           "every object has its Transform: set position, rotation and scale "
           "on the object instead");
    return nullptr;
  }
  if (forCreation && (type->isAbstract || !type->create)) {
    Report(file, path, typeName, "",
           "abstract component type: only concrete types derived from it can be "
           "created");
    return nullptr;
  }
  return type;
}

// Null means that this entry produced no object. The caller carries on with its siblings, so one
// bad entry does not hide problems in the others.
GameObject* Builder::buildObject(const Json& j, Transform* parent, Scope& scope,
                                 const std::string& parentPath, const std::string& label,
                                 int depth) {
  if (!j.is_object()) {
    Report(scope.file, JoinPath(parentPath, label), "", "",
           "expected an object, found " + detail::DescribeFound(j));
    return nullptr;
  }
  if (depth > kMaxDepth) {
    Report(scope.file, JoinPath(parentPath, label), "", "",
           "objects nested more than " + std::to_string(kMaxDepth) + " levels deep");
    return nullptr;
  }
  // A prefab entry in a scene is counted here and its root is counted again when `buildInstance`
  // calls back, so an instance of a one-object prefab uses two of the 250000.
  if (++objectCount_ > kMaxObjects) {
    // Reported once per build; otherwise each remaining entry would add the same line.
    if (!tooMany_)
      Report(scope.file, "", "", "",
             "more than " + std::to_string(kMaxObjects) + " objects in one build");
    tooMany_ = true;
    return nullptr;
  }
  if (j.contains("prefab")) return buildInstance(j, parent, scope, parentPath, label, depth);

  // A missing or non-string name is reported below, but the build goes on under the label, such as
  // "children[2]", so that problems further down still have a path.
  std::string name = label;
  auto nameIt = j.find("name");
  if (nameIt != j.end() && nameIt->is_string()) name = nameIt->get<std::string>();
  std::string path = JoinPath(parentPath, name);
  if (nameIt == j.end() || !nameIt->is_string())
    Report(scope.file, path, "", "name",
           "expected a name (a string), found " +
               (nameIt == j.end() ? std::string("none") : detail::DescribeFound(*nameIt)));
  checkMembers(j, kObjectMembers, scope.file, path, "");

  GameObject* o = engine_.CreateGameObject(name, parent, scene_);
  // In a scene both sides are null for a top object; in a template build both are the holder's
  // transform. Deeper objects have another parent and are not listed.
  if (parent == topParent_) tops_.push_back(o->id());
  applyObjectMembers(j, o, scope, path);
  if (auto it = j.find("components"); it != j.end()) buildComponents(*it, o, scope, path);
  if (auto it = j.find("children"); it != j.end()) {
    if (!it->is_array()) {
      Report(scope.file, path, "", "children",
             "expected a list of objects, found " + detail::DescribeFound(*it));
    } else {
      for (size_t i = 0; i < it->size(); ++i)
        buildObject((*it)[i], o->transform(), scope, path, "children[" + std::to_string(i) + "]",
                    depth + 1);
    }
  }
  return o;
}

// Members that are absent leave the object as it is. An instance's root passes through here twice,
// first with the prefab's root entry and then with the instance's, so the instance's values win.
// The two entries may each register an id, in their separate scopes.
void Builder::applyObjectMembers(const Json& j, GameObject* o, Scope& scope,
                                 const std::string& path) {
  LoaderReader r(*this, scope, scope.file, path, "");
  if (auto it = j.find("id"); it != j.end()) registerId(scope, *it, o, path, "");
  if (auto it = j.find("tag"); it != j.end()) {
    // Each PushMember needs its Pop on every branch, or later problems would be reported under the
    // wrong field path.
    r.PushMember("tag");
    if (!it->is_string() || it->get_ref<const std::string&>().empty())
      r.Problem("a tag name", *it);
    else if (!content_.IsTagDeclared(it->get_ref<const std::string&>()))
      r.Report("unknown tag " + detail::DescribeFound(*it) + ": not declared in project.json");
    else
      o->setTag(it->get<std::string>());
    r.Pop();
  }
  if (auto it = j.find("layer"); it != j.end()) {
    r.PushMember("layer");
    // -1 marks a bad layer whichever way it arose: 31 is kept, while 32, an unknown name or a
    // boolean all end in the one report below.
    int layer = -1;
    if (it->is_number_integer()) {
      // The range is checked in 64 bits before narrowing, so 4294967296 is refused and not cut
      // down to layer 0.
      int64_t n = it->get<int64_t>();
      layer = n >= 0 && n <= 31 ? int(n) : -1;
    } else if (it->is_string()) {
      layer = content_.LayerByName(it->get_ref<const std::string&>());
    }
    if (layer < 0)
      r.Report(
          "bad layer: expected a layer number 0..31 or a layer name from project.json, found " +
          detail::DescribeFound(*it));
    else
      o->setLayer(layer);
    r.Pop();
  }
  if (auto it = j.find("active"); it != j.end()) {
    bool active = true;
    r.PushMember("active");
    // The value is applied only if it could be read; after a failure the object keeps what it had.
    if (Codec<bool>::Read(*it, active, r)) o->SetActive(active);
    r.Pop();
  }
  if (auto it = j.find("position"); it != j.end()) {
    Vector3 p;
    r.PushMember("position");
    // Position, rotation and scale are relative to the parent, so a template keeps its values
    // wherever its clone is later attached.
    if (Codec<Vector3>::Read(*it, p, r)) o->transform()->setLocalPosition(p);
    r.Pop();
  }
  if (auto it = j.find("rotation"); it != j.end()) {
    Quaternion q;
    r.PushMember("rotation");
    if (Codec<Quaternion>::Read(*it, q, r)) o->transform()->setLocalRotation(q);
    r.Pop();
  }
  if (auto it = j.find("scale"); it != j.end()) {
    Vector3 s;
    r.PushMember("scale");
    if (Codec<Vector3>::Read(*it, s, r)) o->transform()->setLocalScale(s);
    r.Pop();
  }
}

void Builder::buildComponents(const Json& list, GameObject* o, Scope& scope,
                              const std::string& path) {
  if (!list.is_array()) {
    Report(scope.file, path, "", "components",
           "expected a list of components, found " + detail::DescribeFound(list));
    return;
  }
  for (size_t i = 0; i < list.size(); ++i) {
    const Json& cj = list[i];
    // Used as a field path in reports, as in "components[1].type", because an entry without a
    // valid type has no better name.
    std::string where = "components[" + std::to_string(i) + "]";
    if (!cj.is_object()) {
      Report(scope.file, path, "", where,
             "expected a component {\"type\": ..., \"fields\": {...}}, found " +
                 detail::DescribeFound(cj));
      continue;
    }
    auto typeIt = cj.find("type");
    if (typeIt == cj.end()) {
      Report(scope.file, path, "", where + ".type", "expected a component type name, found none");
      continue;
    }
    const TypeInfo* type = componentType(*typeIt, scope.file, path, where + ".type", true);
    if (!type) continue;
    checkMembers(cj, kComponentMembers, scope.file, path, type->name);
    Component* c = o->AddComponent(*type);
    if (!c) continue;
    // "enabled" refers to no other object and can be set at once. "fields" may refer to objects
    // further down the file, so only a pointer to it is queued for AssignFields.
    if (auto it = cj.find("enabled"); it != cj.end()) {
      LoaderReader r(*this, scope, scope.file, path, type->name);
      bool enabled = true;
      r.PushMember("enabled");
      if (Codec<bool>::Read(*it, enabled, r)) c->setEnabled(enabled);
      r.Pop();
    }
    if (auto it = cj.find("id"); it != cj.end()) registerId(scope, *it, c, path, type->name);
    if (auto it = cj.find("fields"); it != cj.end())
      pending_.push_back({c, &*it, &scope, scope.file, path});
  }
}

// Expands a prefab into a scope of its own, then lays the instance's name, members and overrides
// over the result. Problems inside the prefab are reported against its file; those in the instance
// entry are reported against the file that holds it.
GameObject* Builder::buildInstance(const Json& j, Transform* parent, Scope& scope,
                                   const std::string& parentPath, const std::string& label,
                                   int depth) {
  const Json& prefabName = *j.find("prefab");
  auto nameIt = j.find("name");
  // The path for reports uses the instance's name, else the prefab's, else the label; the root's
  // real name is not known until it has been built.
  std::string shown = nameIt != j.end() && nameIt->is_string() ? nameIt->get<std::string>()
                      : prefabName.is_string()                 ? prefabName.get<std::string>()
                                                               : label;
  std::string path = JoinPath(parentPath, shown);
  checkMembers(j, kInstanceMembers, scope.file, path, "");
  if (!prefabName.is_string() || prefabName.get_ref<const std::string&>().empty()) {
    Report(scope.file, path, "", "prefab",
           "expected a prefab name, found " + detail::DescribeFound(prefabName));
    return nullptr;
  }
  const std::string& prefab = prefabName.get_ref<const std::string&>();
  // If A contains B and B contains A, the stack is A, B when A comes up again, and the message
  // reads "A -> B -> A". Without this check the nesting would run on until the depth limit.
  if (std::find(prefabStack_.begin(), prefabStack_.end(), prefab) != prefabStack_.end()) {
    std::string chain;
    for (auto it = std::find(prefabStack_.begin(), prefabStack_.end(), prefab);
         it != prefabStack_.end(); ++it)
      chain += *it + " -> ";
    Report(scope.file, path, "", "prefab", "prefab cycle: " + chain + prefab);
    return nullptr;
  }
  if (!content_.HasPrefab(prefab)) {
    Report(scope.file, path, "", "prefab",
           "missing prefab \"" + prefab + "\": no file prefabs/" + prefab + ".json");
    return nullptr;
  }
  // Queued fields point into this document, so it has to stay in place until AssignFields has run,
  // even if further prefabs are read meanwhile.
  const Json* doc = content_.PrefabDocument(prefab, problems_);
  if (!doc) return nullptr;
  std::string prefabFile = content_.PrefabFile(prefab);
  auto rootIt = doc->is_object() ? doc->find("root") : doc->end();
  if (!doc->is_object() || rootIt == doc->end()) {
    Report(prefabFile, "", "", "",
           "expected a prefab {\"root\": OBJECT}, found " +
               (doc->is_object() ? std::string("no \"root\"") : detail::DescribeFound(*doc)));
    return nullptr;
  }
  checkMembers(*doc, {"root"}, prefabFile, "", "");

  Scope& own = newScope(prefabFile);
  prefabStack_.push_back(prefab);
  // The empty parent path makes paths in reports start at the prefab's root. A fault in a prefab
  // used many times therefore gives identical problems, which DeduplicateProblems folds into one.
  GameObject* root = buildObject(*rootIt, parent, own, "", "root", depth + 1);
  prefabStack_.pop_back();
  if (!root) return nullptr;
  // Recorded before the instance renames the root, so paths inside the prefab file keep working:
  // with root "Door" and an instance called "FrontDoor", a field in the prefab still refers to
  // "Door/Handle".
  own.roots.emplace_back(root->name(), root);

  if (nameIt != j.end()) {
    if (nameIt->is_string())
      root->setName(nameIt->get<std::string>());
    else
      Report(scope.file, path, "", "name",
             "expected a name (a string), found " + detail::DescribeFound(*nameIt));
  }
  // Without an instance name the root keeps the one from its file, which may differ from the
  // prefab name used so far, so the path is worked out again.
  path = JoinPath(parentPath, root->name());
  applyObjectMembers(j, root, scope, path);

  auto overrides = j.find("overrides");
  if (overrides == j.end()) return root;
  if (!overrides->is_object()) {
    Report(scope.file, path, "", "overrides",
           "expected an object of \"Child/Path\": {\"Type\": {fields}}, found " +
               detail::DescribeFound(*overrides));
    return root;
  }
  for (auto t = overrides->begin(); t != overrides->end(); ++t) {
    const std::string& key = t.key();
    // An empty key addresses the root itself; any other key is a path below the root and does not
    // include its name.
    std::string targetPath = key.empty() ? path : path + "/" + key;
    GameObject* target = root;
    if (!key.empty()) {
      Transform* found = root->transform()->Find(key);
      target = found ? found->gameObject() : nullptr;
    }
    if (!target) {
      Report(scope.file, targetPath, "", "",
             "override target not found: prefab \"" + prefab + "\" has no object \"" + key + "\"");
      continue;
    }
    if (!t->is_object()) {
      Report(scope.file, targetPath, "", "",
             "expected an object of \"Type\": {fields}, found " + detail::DescribeFound(*t));
      continue;
    }
    for (auto c = t->begin(); c != t->end(); ++c) {
      // The key is a type name. The component found may be of a derived type, and AssignFields
      // looks up fields by its actual type.
      const TypeInfo* type = componentType(Json(c.key()), scope.file, targetPath, "", false);
      if (!type) continue;
      Component* comp = target->GetComponent(*type);
      if (!comp) {
        Report(scope.file, targetPath, type->name, "",
               "no component of this type on the object (found: " + ComponentTypes(target) + ")");
        continue;
      }
      // Queued after the prefab's own fields, which `buildObject` added earlier, so the override
      // is assigned later and wins. With nested prefabs the outermost override comes last. Fields
      // it does not name keep the prefab's values.
      pending_.push_back({comp, &c.value(), &scope, scope.file, targetPath});
    }
  }
  return root;
}

void Builder::BuildScene(const Json& doc, const std::string& file) {
  Scope& scope = newScope(file);
  if (!doc.is_object()) {
    Report(file, "", "", "",
           "expected a scene {\"objects\": [...]}, found " + detail::DescribeFound(doc));
    return;
  }
  checkMembers(doc, {"objects"}, file, "", "");
  auto objects = doc.find("objects");
  if (objects == doc.end() || !objects->is_array()) {
    Report(file, "", "", "objects",
           "expected a list of objects, found " +
               (objects == doc.end() ? std::string("none") : detail::DescribeFound(*objects)));
    return;
  }
  for (size_t i = 0; i < objects->size(); ++i) {
    GameObject* o =
        buildObject((*objects)[i], nullptr, scope, "", "objects[" + std::to_string(i) + "]", 0);
    // Uses the object's final name, so an instance is found under the name given in the scene.
    // Entries that failed are left out, and references to them are reported as dangling in the
    // second pass.
    if (o) scope.roots.emplace_back(o->name(), o);
  }
}

// Goes through `buildInstance` with a minimal entry, so a lone prefab gets the same cycle and file
// checks as a nested one. The entry is a local, which is fine because it has no overrides that
// would leave pointers to it in the queue.
GameObject* Builder::BuildPrefabAlone(std::string_view prefab) {
  Scope& outer = newScope(content_.PrefabFile(prefab));
  Json instance = Json::object();
  instance["prefab"] = std::string(prefab);
  return buildInstance(instance, topParent_, outer, "", std::string(prefab), 0);
}

// ---------------------------------------------------------------------------
// Second pass: field values and references

void Builder::AssignFields() {
  // Runs in queue order, which is what lets an override replace a value the prefab set before it.
  for (const PendingFields& p : pending_) {
    // The component's actual type is used, so fields of a derived type can be set even if an
    // override named its base.
    const TypeInfo& type = p.component->GetType();
    LoaderReader r(*this, *p.scope, p.file, p.objectPath, type.name);
    if (!p.fields->is_object()) {
      r.PushMember("fields");
      r.Problem("an object of field -> value", *p.fields);
      r.Pop();
      continue;
    }
    for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
      const TypeInfo* declaring = nullptr;
      const FieldInfo* f = type.FindField(it.key(), &declaring);
      r.PushMember(it.key());
      if (!f) {
        // A static field gets its own message, since listing the settable fields would not explain
        // why a name that exists is refused.
        if (type.FindStatic(it.key()))
          r.Report("shared (static) field: it cannot be set from scene data");
        else
          r.Report("unknown field (fields of " + type.name + ": " + SettableFields(type) + ")");
      } else if (f->readOnly || !f->read) {
        r.Report("read-only field: it cannot be set from scene data");
      } else {
        // The field may be declared in a base type, and its reader expects a pointer to that type,
        // hence the cast through `declaring`. A value that cannot be read is reported by `r`, and
        // the loop moves on to the next field.
        f->read(declaring->cast(p.component), it.value(), r);
      }
      r.Pop();
    }
  }
}

void Builder::Rollback() {
  // Ids that no longer resolve to a GameObject are skipped, so an object already gone does no
  // harm.
  for (ObjectId id : tops_)
    if (auto* o = dynamic_cast<GameObject*>(engine_.Resolve(id))) engine_.DestroyImmediate(o);
  tops_.clear();
}

// The engine objects are created through engine-wide calls (AddComponent,
// SetActive) that use the current engine; building into another one would
// split a scene between two engines.
bool CheckEngine(Engine& engine, const std::string& file, std::vector<Diagnostic>& problems) {
  if (Engine::Current() == &engine) return true;
  Diagnostic d;
  d.file = file;
  d.message = "the engine to build into is not the current engine";
  problems.push_back(std::move(d));
  return false;
}

// Created on first use and then reused; checks roll back what they build, so the scene does not
// fill up between them.
int ValidationScene(Engine& engine) {
  LoaderState& state = StateOf(engine);
  if (state.validationScene < 0)
    state.validationScene = engine.CreateScene("Validation", -1, /*hidden*/ true);
  return state.validationScene;
}

}  // namespace

// ---------------------------------------------------------------------------

std::vector<Diagnostic> DeduplicateProblems(std::vector<Diagnostic> problems) {
  std::unordered_set<std::string> seen;
  std::vector<Diagnostic> out;
  out.reserve(problems.size());
  // Keeps the first of each set of problems with the same text, in the order they were found.
  for (Diagnostic& d : problems)
    if (seen.insert(d.ToString()).second) out.push_back(std::move(d));
  return out;
}

// Builds a parsed scene completely or not at all. `problems` is only added to, and the result
// depends on this build alone, so entries already in the list do not make it fail.
bool BuildSceneDocument(Engine& engine, Content& content, const Json& doc, const std::string& file,
                        int sceneHandle, std::vector<Diagnostic>& problems) {
  if (!CheckEngine(engine, file, problems)) return false;
  const SceneInfo* scene = engine.scene(sceneHandle);
  if (!scene || scene->handle < 0) {
    Diagnostic d;
    d.file = file;
    d.message = "no loaded scene with handle " + std::to_string(sceneHandle) + " to build into";
    problems.push_back(std::move(d));
    return false;
  }
  std::vector<Diagnostic> local;
  engine.BeginBatch();
  Builder builder(engine, content, sceneHandle, nullptr, local);
  builder.BuildScene(doc, file);
  builder.AssignFields();
  bool ok = local.empty();
  // Rollback comes before EndBatch because it counts on nothing in the build having woken up yet.
  if (!ok) builder.Rollback();
  engine.EndBatch();
  local = DeduplicateProblems(std::move(local));
  problems.insert(problems.end(), local.begin(), local.end());
  return ok;
}

// Reading and parsing come first, so a missing or malformed file returns false before the engine
// is touched.
bool LoadSceneInto(Engine& engine, Content& content, std::string_view sceneName, int sceneHandle,
                   std::vector<Diagnostic>& problems) {
  std::string text;
  if (!content.ReadSceneText(sceneName, text, problems)) return false;
  std::string file = content.SceneFile(sceneName);
  Json doc;
  if (!ParseJson(text, file, doc, problems)) return false;
  return BuildSceneDocument(engine, content, doc, file, sceneHandle, problems);
}

// Runs both passes for their problems only and destroys the objects even on success. True means
// that this text gave none, whatever `problems` held before.
bool CheckSceneText(Engine& engine, Content& content, std::string_view text,
                    const std::string& file, std::vector<Diagnostic>& problems) {
  Json doc;
  if (!ParseJson(text, file, doc, problems)) return false;
  if (!CheckEngine(engine, file, problems)) return false;
  std::vector<Diagnostic> local;
  engine.BeginBatch();
  Builder builder(engine, content, ValidationScene(engine), nullptr, local);
  builder.BuildScene(doc, file);
  builder.AssignFields();
  // The second pass has to run before this, since bad fields and dangling references show up only
  // there.
  builder.Rollback();
  engine.EndBatch();
  local = DeduplicateProblems(std::move(local));
  problems.insert(problems.end(), local.begin(), local.end());
  return local.empty();
}

void ValidateScene(Engine& engine, Content& content, std::string_view sceneName,
                   std::vector<Diagnostic>& problems) {
  std::string text;
  if (!content.ReadSceneText(sceneName, text, problems)) return;
  CheckSceneText(engine, content, text, content.SceneFile(sceneName), problems);
}

// Returns nothing: a caller sees the outcome by whether `problems` grew.
void ValidatePrefab(Engine& engine, Content& content, std::string_view prefab,
                    std::vector<Diagnostic>& problems) {
  if (!CheckEngine(engine, content.PrefabFile(prefab), problems)) return;
  std::vector<Diagnostic> local;
  engine.BeginBatch();
  Builder builder(engine, content, ValidationScene(engine), nullptr, local);
  builder.BuildPrefabAlone(prefab);
  builder.AssignFields();
  builder.Rollback();
  engine.EndBatch();
  local = DeduplicateProblems(std::move(local));
  problems.insert(problems.end(), local.begin(), local.end());
}

// Counts entries without building them: an object with two children, one of them a prefab
// instance, gives 3. What a prefab contains is not added, and malformed entries still count as
// one. A document without an "objects" list gives 0.
size_t CountSceneObjects(const Json& doc) {
  if (!doc.is_object()) return 0;
  auto objects = doc.find("objects");
  if (objects == doc.end() || !objects->is_array()) return 0;
  // An explicit stack: the depth of a file is not ours to trust.
  std::vector<const Json*> stack;
  for (const Json& o : *objects) stack.push_back(&o);
  size_t count = 0;
  while (!stack.empty()) {
    const Json* o = stack.back();
    stack.pop_back();
    ++count;
    if (!o->is_object() || o->contains("prefab")) continue;
    auto children = o->find("children");
    if (children != o->end() && children->is_array())
      for (const Json& c : *children) stack.push_back(&c);
  }
  return count;
}

// Builds the template on the first call for a prefab and only clones it on later ones. On failure
// the problems are logged and null is returned.
GameObject* InstantiatePrefab(Engine& engine, Content& content, std::string_view prefab,
                              Transform* parent) {
  LoaderState& state = StateOf(engine);
  if (state.content != &content) {
    // Templates belong to the content they were built from.
    for (auto& [name, id] : state.templates)
      if (Object* o = engine.Resolve(id)) engine.DestroyImmediate(o);
    state.templates.clear();
    state.content = &content;
  }
  std::string name(prefab);
  // Gives null both for a prefab not built yet and for one whose stored id no longer resolves;
  // either way the template is built below.
  auto* tmpl = [&]() -> GameObject* {
    auto it = state.templates.find(name);
    return it == state.templates.end() ? nullptr
                                       : dynamic_cast<GameObject*>(engine.Resolve(it->second));
  }();
  if (!tmpl) {
    std::vector<Diagnostic> problems;
    if (!CheckEngine(engine, content.PrefabFile(prefab), problems)) {
      log::Error(problems.front().ToString());
      return nullptr;
    }
    engine.BeginBatch();
    auto* holder = dynamic_cast<GameObject*>(engine.Resolve(state.holder));
    // The holder is made again if it is gone, but the hidden scene is created only once per
    // engine.
    if (!holder) {
      if (state.templateScene < 0)
        state.templateScene = engine.CreateScene("Prefab templates", -1, /*hidden*/ true);
      holder = engine.CreateGameObject("Prefab templates", nullptr, state.templateScene);
      holder->SetActive(false);  // templates never wake up
      state.holder = holder->id();
    }
    // With the holder as top parent, Rollback removes a failed template and leaves the holder with
    // the others in place.
    Builder builder(engine, content, state.templateScene, holder->transform(), problems);
    tmpl = builder.BuildPrefabAlone(prefab);
    builder.AssignFields();
    // `problems` holds only this build's entries, so any one of them rejects the template, even if
    // a root object was created.
    if (!problems.empty()) {
      builder.Rollback();
      tmpl = nullptr;
    }
    engine.EndBatch();
    if (!tmpl) {
      for (const Diagnostic& d : DeduplicateProblems(std::move(problems))) log::Error(d.ToString());
      log::Errorf("Prefab '{}' couldn't be instantiated because of the problems above", name);
      return nullptr;
    }
    // Stored only after success, so a failed prefab is tried again, and its problems logged again,
    // on the next call.
    state.templates[name] = tmpl->id();
  }
  return engine.Instantiate(tmpl, parent);
}

}  // namespace cm
