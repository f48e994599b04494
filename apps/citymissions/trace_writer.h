#pragma once
// The run trace: one JSON object per line (JSON Lines) for every event the
// engine publishes, in publication order:
//
//   {"frame":12,"time":0.200000,"kind":"button.pressed","path":"Canvas/Play"}
//
// "frame" is the engine's frame count when the event was published, "time"
// its game time in seconds with six decimals, "kind" the event kind; the
// event's own fields follow in key order. A field named like one of the
// three leading keys is written with a "data." prefix. Values are written by
// JsonText (json_text.h), so the same content, script and seed give the
// same bytes.
#include <filesystem>
#include <fstream>
#include <string>

namespace cm {
struct EngineEvent;
}

namespace cm::script {

class TraceWriter {
 public:
  // False with the reason when the file cannot be created.
  bool Open(const std::filesystem::path& path, std::string* error);
  bool isOpen() const { return out_.is_open(); }
  void Write(const EngineEvent& event);
  // Flushes and closes; false when a write failed on the way.
  bool Close(std::string* error);

  // The line for one event, without the newline.
  static std::string FormatLine(const EngineEvent& event);

 private:
  std::ofstream out_;
  std::filesystem::path path_;
};

}  // namespace cm::script
