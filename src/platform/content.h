#pragma once
// The game's content directory (docs/content-format.md describes the files):
//
//   content/scenes.json    scene list; positions are build indexes
//   content/assets.json    named assets, one section per asset kind
//   content/project.json   tags, layers and raw sections for engine kinds
//   content/scenes/*.json  scene files, parsed when a scene is loaded
//   content/prefabs/*.json prefab files, parsed once on first use
//
// Content only reads and indexes files; scene_loader.h builds scenes and
// prefabs into an engine, scene_manager.h switches scenes during a run.
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets.h"

namespace cm {

namespace detail {
// Short text of a value found in data, for "expected X, found Y" messages:
// "\"text\"", 3.5, true, null, "a list of 2 values", "an object". Never
// walks into lists or objects, so a hostile file cannot make it recurse.
std::string DescribeFound(const Json& j);
}  // namespace detail

// Lists and objects nested deeper than this are refused, in content files
// and in script values alike: the readers and writers of values recurse, so
// the depth of outside text is not ours to trust.
inline constexpr int kMaxValueNesting = 512;

// Parses JSON text. On malformed text reports one "malformed JSON" problem
// with the line and column of the offending character and returns false.
// Also refused, with the line: nesting deeper than kMaxValueNesting and a key
// given twice in one object (the last would silently win).
bool ParseJson(std::string_view text, const std::string& file, Json& out,
               std::vector<Diagnostic>& problems);

// Nesting of `[`/`{` in JSON-like text, strings skipped. Returns the offset of
// the first bracket that opens level `maxDepth + 1`, or npos when none does.
size_t FindTooDeep(std::string_view text, int maxDepth);

// Input files (content files, scripts) are read whole into memory: they must
// be regular files (not a folder, a device or a pipe, which could be endless
// or never answer) no larger than this many bytes. 64 MiB unless set.
size_t MaxInputFileBytes();
void SetMaxInputFileBytes(size_t bytes);

// Reads a whole input file. False with the reason ("is a folder, not a
// file", "is not a regular file", "is larger than ...", "does not exist",
// "cannot be read: ...") when it cannot be read.
bool ReadInputFile(const std::filesystem::path& path, std::string& out, std::string& reason);

class Content {
 public:
  // Reads scenes.json, assets.json and project.json and indexes scenes/ and
  // prefabs/. Returns null only when the directory or its scene list cannot
  // be read; otherwise every problem found is appended to `problems` and the
  // content is returned as far as it could be read (a host refuses to run
  // when `problems` is not empty; `validate` goes on to check the scenes).
  static std::unique_ptr<Content> Load(const std::filesystem::path& dir,
                                       std::vector<Diagnostic>& problems);
  // Content without files: tests, the fuzz target and benchmarks add scenes
  // and prefabs as text.
  static std::unique_ptr<Content> Empty();

  const std::filesystem::path& dir() const { return dir_; }
  const std::vector<std::string>& sceneNames() const { return sceneList_; }  // build order
  int SceneIndex(std::string_view name) const;                               // -1 if absent
  AssetDatabase& assets() { return assets_; }
  const AssetDatabase& assets() const { return assets_; }
  // A top-level section of project.json ("physics", "navigation", ...) as
  // raw JSON for the module that reads it; null when absent.
  const Json* ProjectSection(std::string_view name) const;
  bool IsTagDeclared(std::string_view tag) const;
  int LayerByName(std::string_view name) const;  // -1 if unknown
  const std::string* LayerName(int layer) const;
  // Builds every scene and prefab into a scratch engine and returns all
  // problems; nothing is left in any running engine.
  std::vector<Diagnostic> ValidateAll();

  // --- sources ---------------------------------------------------------------
  // In-memory sources. `file` is the name used in diagnostics (default
  // "scenes/NAME.json" / "prefabs/NAME.json"). A scene added to the build
  // list gets the next build index.
  void AddSceneText(std::string name, std::string text, bool inBuildList = true,
                    std::string file = {});
  void AddPrefabText(std::string name, std::string text, std::string file = {});
  void DeclareTag(std::string tag) { tags_.insert(std::move(tag)); }
  void DeclareLayer(int layer, std::string name);

  bool HasScene(std::string_view name) const { return scenes_.count(std::string(name)) != 0; }
  bool HasPrefab(std::string_view name) const { return prefabs_.count(std::string(name)) != 0; }
  std::vector<std::string> sceneFiles() const;          // every scene source, sorted by name
  std::vector<std::string> prefabNames() const;         // every prefab source, sorted by name
  std::string SceneFile(std::string_view name) const;   // "scenes/NAME.json"
  std::string PrefabFile(std::string_view name) const;  // "prefabs/NAME.json"

  // Reads a scene's text; false (after reporting) when it cannot be read.
  bool ReadSceneText(std::string_view name, std::string& text,
                     std::vector<Diagnostic>& problems) const;
  // The parsed document of a prefab, parsed on first use and kept; null
  // (after reporting the file's problems, again on every call) when the
  // file is missing or malformed.
  const Json* PrefabDocument(std::string_view name, std::vector<Diagnostic>& problems);

 private:
  Content();
  struct Source {
    std::filesystem::path path;  // empty for in-memory sources
    std::string text;
    std::string file;  // name in diagnostics
  };
  struct ParsedPrefab {
    bool ok = false;
    Json doc;
    std::vector<Diagnostic> problems;
  };
  bool readSceneList(std::vector<Diagnostic>& problems);
  void readProject(std::vector<Diagnostic>& problems);
  void readAssets(std::vector<Diagnostic>& problems);
  void indexFolder(const char* folder, std::map<std::string, Source, std::less<>>& into);

  std::filesystem::path dir_;
  std::vector<std::string> sceneList_;
  std::map<std::string, Source, std::less<>> scenes_;
  std::map<std::string, Source, std::less<>> prefabs_;
  std::map<std::string, ParsedPrefab, std::less<>> parsedPrefabs_;  // node addresses are stable
  AssetDatabase assets_;
  Json project_ = Json::object();
  std::set<std::string, std::less<>> tags_;
  std::map<int, std::string> layers_;
};

}  // namespace cm
