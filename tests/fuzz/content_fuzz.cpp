// Fuzz target of a whole content folder: the input is split at lines that
// hold only "%%" into scenes.json, project.json, assets.json, a prefab
// (prefabs/Thing.json) and two scenes (scenes/Main.json, scenes/Other.json);
// absent parts are absent files. The folder is loaded and every scene and
// prefab validated, as `citymissions validate` does. Besides "no crash", a
// load that refuses the folder must say why, and every problem must be text
// that can travel in a JSON event (valid UTF-8).
//
// Built by the `fuzz` preset (libFuzzer); ctest also runs it over the seed
// corpus tests/fuzz/corpus/content and mutations of it in every build.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "game_types.h"
#include "platform/content.h"
#include "platform/host.h"
#include "platform/log.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Folder() {
  // Never destroyed: the exit handler that removes the folder runs after the
  // statics made later than it are gone, and it reads this one.
  static const fs::path* const folder = [] {
    std::string pattern = (fs::temp_directory_path() / "cm_content_fuzz_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    cm::RegisterGame();
    cm::Host::RegisterAllTypes();
    cm::log::SetConsoleEnabled(false);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(Folder(), ec);
    });
    return new fs::path(pattern);
  }();
  return *folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cm;
  static const char* const kFiles[] = {"scenes.json",      "project.json",
                                       "assets.json",      "prefabs/Thing.json",
                                       "scenes/Main.json", "scenes/Other.json"};
  const fs::path& dir = Folder();
  std::error_code ec;
  for (const char* f : kFiles) fs::remove(dir / f, ec);
  fs::create_directories(dir / "scenes", ec);
  fs::create_directories(dir / "prefabs", ec);

  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (const char* f : kFiles) {
    if (rest.empty()) break;
    size_t cut = rest.find("\n%%\n");
    std::string_view part = rest.substr(0, cut);
    std::ofstream(dir / f, std::ios::binary).write(part.data(), std::streamsize(part.size()));
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 4);
  }

  std::vector<Diagnostic> problems;
  std::unique_ptr<Content> content = Content::Load(dir, problems);
  if (!content && problems.empty()) std::abort();  // refused without a reason
  if (content) {
    std::vector<Diagnostic> more = content->ValidateAll();
    problems.insert(problems.end(), more.begin(), more.end());
  }
  Json texts = Json::array();
  for (const Diagnostic& d : problems) texts.push_back(d.ToString());
  (void)texts.dump();  // throws (and the harness reports it) on text that is not UTF-8
  return 0;
}
