/*
 * Settles which scene a run opens and loads it, normally after the first scene of the list has
 * been loaded and stepped for one frame. The name is resolved and checked before anything loads,
 * so a wrong name fails early. Both loads go through one helper that turns the diagnostics into
 * the text of `why`, and a failed first load stops the second.
 */
#include "start_scene.h"

#include <vector>

#include "platform/content.h"
#include "platform/log.h"
#include "platform/scene_manager.h"

namespace cm::script {
namespace {

bool LoadNow(Host& host, const std::string& name, std::string& why, bool* hadProblems) {
  std::vector<Diagnostic> problems;
  if (host.sceneManager().LoadSceneNow(name, &problems)) return true;
  // With no diagnostics the flag stays false and `why` ends at its colon.
  if (hadProblems) *hadProblems = !problems.empty();
  why = "scene '" + name + "' failed to load:";
  for (const Diagnostic& d : problems) why += "\n  " + d.ToString();
  return false;
}

}  // namespace

bool LoadStartScene(Host& host, const StartScene& wanted, std::string& why, bool* hadProblems) {
  if (hadProblems) *hadProblems = false;
  Content& content = host.content();
  std::string name = wanted.name;
  if (name.empty()) {
    if (content.sceneNames().empty()) {
      why = "the scene list of '" + content.dir().string() + "' is empty";
      return false;
    }
    name = content.sceneNames().front();
  }
  // Both tests must fail to reject a name: a scene outside the list still passes if the content
  // has it.
  if (content.SceneIndex(name) < 0 && !content.HasScene(name)) {
    std::string known;
    for (const std::string& s : content.sceneNames()) known += (known.empty() ? "" : ", ") + s;
    why = "unknown scene '" + name + "' (scenes: " + known + ")";
    return false;
  }
  // An empty list makes `boot` equal `name`, as does asking for the first scene, so the scene then
  // loads only once.
  const std::string boot = content.sceneNames().empty() ? name : content.sceneNames().front();
  if (!wanted.bare && boot != name) {
    log::Infof("starting '{}' as the game does: '{}' first, for what it keeps (--bare skips it)",
               name, boot);
    if (!LoadNow(host, boot, why, hadProblems)) {
      why += "\n  ('" + boot + "' opens before '" + name + "'; --bare starts '" + name +
             "' without it)";
      return false;
    }
    host.Step();  // its Awake and Start: the scene controller, the ads, the services
  }
  return LoadNow(host, name, why, hadProblems);
}

}  // namespace cm::script
