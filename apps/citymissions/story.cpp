/*
 * Makes the text a person reads during a run: one function fills game values into a string through
 * the context, and a bus subscriber prints scene changes. The two share no state.
 */
#include "story.h"

#include <algorithm>

namespace cm::script {

// On failure `out` holds the text expanded so far, so use it only when the result is true.
bool ExpandValues(ExpectContext& ctx, const std::string& text, std::string& out, std::string& why) {
  out.clear();
  size_t at = 0;
  while (at < text.size()) {
    size_t open = text.find('{', at);
    if (open == std::string::npos) break;
    size_t close = text.find('}', open + 1);
    if (close == std::string::npos) break;
    std::string address = text.substr(open + 1, close - open - 1);
    // In "a {b {Car.speed}" the first candidate is "b {Car.speed", rejected for its space and
    // brace. Only that "{" is copied and the scan resumes just after it, so the inner {Car.speed}
    // is still found.
    bool isAddress =
        !address.empty() &&
        (address.find('.') != std::string::npos || address.find("::") != std::string::npos) &&
        address.find_first_of(" \t\"{[") == std::string::npos;
    out += text.substr(at, open - at);
    if (!isAddress) {
      out += '{';
      at = open + 1;
      continue;
    }
    Json value;
    std::string problem;
    if (!ctx.ReadAddress(address, value, &problem)) {
      why = "cannot read {" + address + "}: " + problem;
      return false;
    }
    out += value.is_string() ? value.get<std::string>() : ValueText(value);
    at = close + 1;
  }
  out += text.substr(std::min(at, text.size()));
  return true;
}

StoryTeller::StoryTeller(EventBus& events, std::ostream& out) : events_(events), out_(out) {
  token_ = events_.Subscribe([this](const EngineEvent& e) {
    if (e.kind != "scene.loaded" || !e.data.is_object() || !e.data.contains("name")) return;
    std::string name = e.data["name"].is_string() ? e.data["name"].get<std::string>() : "?";
    // The first load only records its name, and loading A again prints A twice.
    if (!scene_.empty()) out_ << scene_ << " \u2192 " << name << "\n";
    scene_ = name;
  });
}

StoryTeller::~StoryTeller() { events_.Unsubscribe(token_); }

}  // namespace cm::script
