#pragma once
// The engine's event stream. Everything worth tracing (a log line, a scene
// load, a button press, a store write, a sound, an ad request, a contact...)
// is published here once, as a kind plus a JSON object of fields; the trace
// writer, the runner's expectations and the viewer's console subscribe.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace cm {

struct EngineEvent {
  uint64_t sequence = 0;  // position in the stream since the engine started
  int64_t frame = 0;
  double time = 0;      // game time when published
  std::string kind;     // "log", "scene.loaded", "store.write", ...
  nlohmann::json data;  // kind-specific fields
};

class EventBus {
 public:
  using Handler = std::function<void(const EngineEvent&)>;
  using Token = uint32_t;

  Token Subscribe(Handler handler);
  void Unsubscribe(Token token);
  // Stamps frame and time from the clock callback and delivers the event.
  void Publish(std::string kind, nlohmann::json data);
  // The same for an event whose fields cost something to gather (object
  // paths, arrays): `makeData()` runs only when some handler listens. An
  // event nobody hears still takes its place in the sequence.
  template <class MakeData>
  void PublishWith(std::string kind, MakeData&& makeData) {
    if (handlers_.empty()) {
      ++sequence_;
      return;
    }
    Publish(std::move(kind), makeData());
  }
  void SetClock(std::function<std::pair<int64_t, double>()> clock) { clock_ = std::move(clock); }
  uint64_t published() const { return sequence_; }

 private:
  std::vector<std::pair<Token, Handler>> handlers_;
  std::function<std::pair<int64_t, double>()> clock_;
  uint64_t sequence_ = 0;
  Token next_ = 1;
  int depth_ = 0;
};

}  // namespace cm
