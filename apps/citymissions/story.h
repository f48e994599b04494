#pragma once
// The story a run tells a person: `echo` texts with values of the game in
// them, and one line per scene change.
#include <ostream>
#include <string>

#include "expectations.h"
#include "platform/events.h"

namespace cm::script {

// Replaces each `{ADDRESS}` in `text` (a field address as `expect field`
// takes it: no spaces, at least one dot) with the value there, text without
// quotes. Braces around anything else stay as written. False with `why`
// when an address cannot be read.
bool ExpandValues(ExpectContext& ctx, const std::string& text, std::string& out, std::string& why);

// Prints "Splash → MainMenu" to `out` for every scene change of the run.
class StoryTeller {
 public:
  StoryTeller(EventBus& events, std::ostream& out);
  ~StoryTeller();
  StoryTeller(const StoryTeller&) = delete;
  StoryTeller& operator=(const StoryTeller&) = delete;

 private:
  EventBus& events_;
  std::ostream& out_;
  EventBus::Token token_ = 0;
  std::string scene_;
};

}  // namespace cm::script
