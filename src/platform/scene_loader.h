#pragma once
// Builds scene and prefab files into the engine (formats: docs/content-format.md).
//
// A file is read in two passes, so order in the file never matters:
//   1. create every object (name, tag, layer, active flag, pose) and every
//      component with its declared defaults; prefab instances are expanded
//      in place from their prefab file;
//   2. assign the field values of the file and resolve references: first
//      each prefab's own values, then the overrides of its instance.
// Every problem of the file is collected with its file, object path,
// component and field. A build with any problem destroys what it created
// before any of it woke up, so a bad scene leaves nothing in the engine.
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets.h"
#include "platform/engine.h"

namespace cm {

class Content;

// Builds a scene's objects into the scene `sceneHandle` inside
// Engine::BeginBatch/EndBatch: Awake/OnEnable of all its objects run
// together at the end (the caller then publishes scene.loaded; Start comes
// before the objects' first update as usual). Returns false, fills
// `problems` and leaves nothing behind on any problem.
bool LoadSceneInto(Engine& engine, Content& content, std::string_view sceneName, int sceneHandle,
                   std::vector<Diagnostic>& problems);

// The same for an already parsed scene document; `file` names it in diagnostics.
bool BuildSceneDocument(Engine& engine, Content& content, const Json& doc, const std::string& file,
                        int sceneHandle, std::vector<Diagnostic>& problems);

// Parses and builds scene text, then removes everything again (nothing
// wakes up): the validator and the fuzz target use it.
bool CheckSceneText(Engine& engine, Content& content, std::string_view text,
                    const std::string& file, std::vector<Diagnostic>& problems);

// Checks one scene or one prefab (as a standalone object) of the content;
// nothing is left in `engine`.
void ValidateScene(Engine& engine, Content& content, std::string_view sceneName,
                   std::vector<Diagnostic>& problems);
void ValidatePrefab(Engine& engine, Content& content, std::string_view prefab,
                    std::vector<Diagnostic>& problems);

// Objects declared in a parsed scene document, children included; a prefab
// instance counts as one. Background loads take time in proportion to it.
size_t CountSceneObjects(const Json& doc);

// Instantiates a prefab at run time. The prefab is built once per engine
// into a template kept inactive in a hidden scene; each call copies the
// template with Engine::Instantiate (references inside the copy point into
// the copy). Returns null after logging the problems when the prefab is bad.
GameObject* InstantiatePrefab(Engine& engine, Content& content, std::string_view prefab,
                              Transform* parent = nullptr);

// Drops repeated problems (a bad prefab used by several instances), keeping
// the first occurrence of each in order.
std::vector<Diagnostic> DeduplicateProblems(std::vector<Diagnostic> problems);

}  // namespace cm
