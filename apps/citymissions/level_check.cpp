/*
 * Compares two scenes as raw JSON, without building any objects, and returns a diagnostic for each
 * active level tile whose index has no matching level. The scene files are read in list order
 * until the first object carrying each of the two component types is known. The selection's
 * `AllLevels` path is then resolved inside its own scene, and the children of both objects are
 * matched by position. If either side cannot be found, the result is an empty list rather than a
 * problem.
 */
#include "level_check.h"

#include <string>

namespace cm::script {
namespace {

// `object` points into a parsed document and owns nothing, so that document must outlive it and
// stay unmodified.
struct Found {
  const Json* object = nullptr;
  std::string path;
};

bool HasComponent(const Json& o, std::string_view type) {
  auto components = o.find("components");
  if (components == o.end() || !components->is_array()) return false;
  for (const Json& c : *components)
    if (c.is_object() && c.value("type", "") == type) return true;
  return false;
}

const Json* Children(const Json& o) {
  auto children = o.find("children");
  return children != o.end() && children->is_array() ? &*children : nullptr;
}

// The first object (depth first, in file order) with a component of `type`.
bool FindWithComponent(const Json& o, const std::string& parent, std::string_view type,
                       Found& out) {
  // The search visits an object before its children, and `out` is written only on a match.
  if (!o.is_object()) return false;
  const std::string path =
      parent.empty() ? o.value("name", "") : parent + "/" + o.value("name", "");
  if (HasComponent(o, type)) {
    out = {&o, path};
    return true;
  }
  if (const Json* children = Children(o))
    for (const Json& c : *children)
      if (FindWithComponent(c, path, type, out)) return true;
  return false;
}

// Walks one name per pass: for "Canvas/Tiles", "Canvas" is looked up among the roots, then "Tiles"
// among its children. An empty path gives null.
const Json* FindByPath(const Json& roots, std::string_view path) {
  const Json* level = &roots;
  const Json* found = nullptr;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view name = path.substr(0, slash);
    found = nullptr;
    for (const Json& o : *level)
      if (o.is_object() && o.value("name", "") == name) found = &o;
    if (!found) return nullptr;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (!path.empty() && !(level = Children(*found))) return nullptr;
  }
  return found;
}

bool ReadScene(Content& content, const std::string& name, Json& doc) {
  std::string text;
  std::vector<Diagnostic> ignored;  // a scene that does not read is reported elsewhere
  if (!content.ReadSceneText(name, text, ignored)) return false;
  // Parsing allows comments and does not throw; malformed text yields a discarded value, which the
  // object test below rejects.
  doc = Json::parse(text, nullptr, false, true);
  return doc.is_object() && doc.contains("objects") && doc["objects"].is_array();
}

// A missing field and one that is not a string both give an empty string, which the caller takes
// as no path.
std::string FieldPath(const Json& component, std::string_view field) {
  auto fields = component.find("fields");
  if (fields == component.end() || !fields->is_object()) return {};
  auto value = fields->find(field);
  return value != fields->end() && value->is_string() ? value->get<std::string>() : std::string();
}

}  // namespace

std::vector<Diagnostic> CheckOfferedLevels(Content& content) {
  std::vector<Diagnostic> problems;
  // The gameplay scene's levels, and the selection's tiles.
  Found levels, selection;
  std::string levelsScene, selectionScene;
  Json levelsDoc, selectionDoc;
  for (const std::string& name : content.sceneFiles()) {
    Json doc;
    if (!ReadScene(content, name, doc)) continue;
    for (const Json& root : doc["objects"]) {
      Found f;
      if (!levels.object && FindWithComponent(root, "", "Levels", f)) {
        levelsDoc = doc;
        levelsScene = name;
      }
      if (!selection.object && FindWithComponent(root, "", "LevelSelection", f)) {
        selectionDoc = doc;
        selectionScene = name;
      }
    }
    // `f` pointed into `doc`, which dies with this iteration. The search is repeated in the copy
    // that outlives the loop, so the kept pointer stays valid.
    if (!levelsScene.empty() && !levels.object)
      for (const Json& root : levelsDoc["objects"])
        if (FindWithComponent(root, "", "Levels", levels)) break;
    if (!selectionScene.empty() && !selection.object)
      for (const Json& root : selectionDoc["objects"])
        if (FindWithComponent(root, "", "LevelSelection", selection)) break;
  }
  if (!levels.object || !selection.object) return problems;

  const Json* levelList = Children(*levels.object);
  const size_t held = levelList ? levelList->size() : 0;
  std::string allLevelsPath;
  for (const Json& c : (*selection.object)["components"])
    if (c.is_object() && c.value("type", "") == "LevelSelection")
      allLevelsPath = FieldPath(c, "AllLevels");
  const Json* allLevels =
      allLevelsPath.empty() ? nullptr : FindByPath(selectionDoc["objects"], allLevelsPath);
  const Json* tiles = allLevels ? Children(*allLevels) : nullptr;
  if (!tiles) return problems;
  for (size_t i = 0; i < tiles->size(); ++i) {
    const Json& tile = (*tiles)[i];
    // Inactive tiles are skipped but still use up an index. With 3 levels held and 5 tiles,
    // indices 3 and 4 are reported unless inactive.
    if (!tile.is_object() || !tile.value("active", true) || i < held) continue;
    Diagnostic d;
    d.file = content.SceneFile(selectionScene);
    d.objectPath = allLevelsPath + "/" + tile.value("name", "");
    d.component = "LevelSelection";
    d.field = "AllLevels";
    d.message = "offers level index " + std::to_string(i) + ", which the gameplay scene '" +
                levelsScene + "' does not hold ('" + levels.path + "' holds " +
                (held == 0 ? std::string("no levels") : "levels 0 to " + std::to_string(held - 1)) +
                "); add the level there or set the tile's \"active\": false";
    problems.push_back(std::move(d));
  }
  return problems;
}

}  // namespace cm::script
