/*
 * Prints the live object hierarchy as text, scene by scene. Each scene gets a title line, then its
 * roots are walked depth first, a parent before its children, with the path built up on the way
 * down. Field values are read through the type registry's reflection data and formatted by the
 * same function that expectations use.
 */
#include "tree.h"

#include <exception>

#include "expectations.h"
#include "platform/engine.h"
#include "platform/gameobject.h"
#include "platform/reflect.h"

namespace cm::script {
namespace {

constexpr size_t kValueWidth = 100;  // longer field values are cut with "..."

// A path as a script writes it: quoted when a name has a space.
std::string ScriptPath(const std::string& path) {
  if (path.find_first_of(" \t") == std::string::npos) return path;
  return "\"" + path + "\"";
}

// An exception while reading one field becomes that field's text, so the rest of the tree is still
// written.
std::string ValueOf(const FieldInfo& f, const void* owner) {
  try {
    std::string text = ValueText(f.write(owner));
    // The limit includes the dots: a text of 120 bytes keeps its first 97 and gains "...", 100 in
    // total.
    if (text.size() > kValueWidth) text = text.substr(0, kValueWidth - 3) + "...";
    return text;
  } catch (const std::exception& e) {
    return std::string("(cannot be read: ") + e.what() + ")";
  }
}

void WriteObject(const GameObject* o, const std::string& parentPath, const TreeOptions& options,
                 std::ostream& out) {
  const std::string path = parentPath.empty() ? o->name() : parentPath + "/" + o->name();
  out << ScriptPath(path);
  // An object's own switch is tested first, so one that is off itself under an inactive parent
  // shows plain "(inactive)".
  if (!o->activeSelf())
    out << "  (inactive)";
  else if (!o->activeInHierarchy())
    out << "  (inactive: a parent is)";
  // Asking for fields alone also prints the component list.
  if (options.components || options.fields) {
    out << "  [";
    bool first = true;
    for (const Component* c : o->components()) {
      out << (first ? "" : ", ") << c->typeName();
      // A Transform is never marked as disabled.
      if (c->typeName() != "Transform" && !c->enabled()) out << " (disabled)";
      first = false;
    }
    out << "]";
  }
  out << "\n";
  if (options.fields) {
    for (const Component* c : o->components()) {
      const TypeInfo& type = c->GetType();
      // Each field comes with the type that declares it. The field's writer takes an untyped
      // pointer, so the component is first cast to that declaring type, which matters for
      // inherited fields.
      for (auto& [declaring, f] : type.AllFields())
        out << "    ." << c->typeName() << "." << f->name << " = "
            << ValueOf(*f, declaring->cast(const_cast<Component*>(c))) << "\n";
    }
  }
  for (const Transform* child : o->transform()->children())
    WriteObject(child->gameObject(), path, options, out);
}

void WriteScene(const SceneInfo& scene, const std::string& title, const TreeOptions& options,
                std::ostream& out) {
  out << "# " << title << "\n";
  // Roots start with an empty parent path, so their paths carry no leading slash or scene name.
  for (const GameObject* root : scene.roots) WriteObject(root, "", options, out);
}

}  // namespace

void WriteObjectTree(Host& host, const TreeOptions& options, std::ostream& out) {
  Engine& engine = host.engine();
  for (const SceneInfo* scene : engine.loadedScenes()) {
    std::string title = "scene " + scene->name;
    if (scene->handle == engine.activeScene()) title += " (active)";
    WriteScene(*scene, title, options, out);
  }
  // The kept objects get a section of their own after the loaded scenes, left out when there are
  // none.
  if (const SceneInfo* kept = engine.scene(engine.dontDestroyScene()); kept && !kept->roots.empty())
    WriteScene(*kept, "kept across scene loads", options, out);
}

}  // namespace cm::script
