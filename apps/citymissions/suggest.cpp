/*
 * Finds likely corrections for misspelled object paths and component type names. Both functions
 * gather the names that exist at the time of the call and hand them to the edit-distance search;
 * for objects, a second pass compares only the last path segment.
 */
#include "suggest.h"

#include <algorithm>
#include <cctype>

#include "platform/engine.h"
#include "platform/gameobject.h"
#include "platform/reflect.h"

namespace cm::script {
namespace {

// Parents are listed before their children, and this order decides which object the fallback below
// names when several match.
void CollectPaths(const GameObject* o, const std::string& parent, std::vector<std::string>& out) {
  const std::string path = parent.empty() ? o->name() : parent + "/" + o->name();
  out.push_back(path);
  for (const Transform* child : o->transform()->children())
    CollectPaths(child->gameObject(), path, out);
}

}  // namespace

std::string DidYouMeanObject(Engine& engine, std::string_view path) {
  // Collected paths have no leading slash, so one in the request would count as a difference.
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  std::vector<std::string> paths;
  std::vector<const SceneInfo*> scenes = engine.loadedScenes();
  if (const SceneInfo* kept = engine.scene(engine.dontDestroyScene())) scenes.push_back(kept);
  for (const SceneInfo* scene : scenes)
    for (const GameObject* root : scene->roots) CollectPaths(root, "", paths);
  std::string hint = DidYouMean(path, paths);
  if (!hint.empty()) return hint;
  // A right name under another parent: the object that ends the same way.
  const size_t slash = path.rfind('/');
  // For "Menu/Play" against "Canvas/Panel/Play" the lengths alone differ by 8 letters, a distance
  // of at least 16 where 6 is allowed. The last segment "Play" is equal, though, so that path is
  // suggested. This comparison is exact, letter case included.
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  for (const std::string& p : paths) {
    const size_t s = p.rfind('/');
    if ((s == std::string::npos ? std::string_view(p) : std::string_view(p).substr(s + 1)) == last)
      return " (did you mean '" + p + "'?)";
  }
  return {};
}

std::string DidYouMeanComponent(std::string_view name) {
  std::vector<std::string> names;
  for (const TypeInfo* t : TypeRegistry::Global().components()) names.push_back(t->name);
  return DidYouMean(name, names);
}

}  // namespace cm::script
