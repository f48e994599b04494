#include "platform/events.h"

#include <algorithm>

namespace cm {

EventBus::Token EventBus::Subscribe(Handler handler) {
  Token t = next_++;
  handlers_.emplace_back(t, std::move(handler));
  return t;
}

void EventBus::Unsubscribe(Token token) {
  std::erase_if(handlers_, [token](const auto& h) { return h.first == token; });
}

void EventBus::Publish(std::string kind, nlohmann::json data) {
  EngineEvent e;
  e.sequence = sequence_++;
  if (clock_) std::tie(e.frame, e.time) = clock_();
  e.kind = std::move(kind);
  e.data = std::move(data);
  // A handler that publishes (a log line written by a subscriber) must not
  // recurse without bound.
  if (depth_ > 4) return;
  ++depth_;
  // Handlers may subscribe or unsubscribe while we deliver: iterate a copy.
  auto handlers = handlers_;
  for (auto& [token, h] : handlers) h(e);
  --depth_;
}

}  // namespace cm
