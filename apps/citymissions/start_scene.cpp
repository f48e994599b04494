#include "start_scene.h"

#include <vector>

#include "platform/content.h"
#include "platform/scene_manager.h"

namespace cm::script {

bool LoadStartScene(Host& host, const std::string& wanted, std::string& why, bool* hadProblems) {
  if (hadProblems) *hadProblems = false;
  Content& content = host.content();
  std::string name = wanted;
  if (name.empty()) {
    if (content.sceneNames().empty()) {
      why = "the scene list of '" + content.dir().string() + "' is empty";
      return false;
    }
    name = content.sceneNames().front();
  }
  if (content.SceneIndex(name) < 0 && !content.HasScene(name)) {
    std::string known;
    for (const std::string& s : content.sceneNames()) known += (known.empty() ? "" : ", ") + s;
    why = "unknown scene '" + name + "' (scenes: " + known + ")";
    return false;
  }
  std::vector<Diagnostic> problems;
  if (!host.sceneManager().LoadSceneNow(name, &problems)) {
    if (hadProblems) *hadProblems = !problems.empty();
    why = "scene '" + name + "' failed to load:";
    for (const Diagnostic& d : problems) why += "\n  " + d.ToString();
    return false;
  }
  return true;
}

}  // namespace cm::script
