/*
 * Writes engine events to a file as one JSON line each. Open comes first, Write appends the
 * formatted line, and Close reports whether the stream is still good after a flush; the formatter
 * needs no open file.
 */
#include "trace_writer.h"

#include <fmt/format.h>

#include "json_text.h"
#include "platform/events.h"

namespace cm::script {

bool TraceWriter::Open(const std::filesystem::path& path, std::string* error) {
  path_ = path;
  out_.open(path, std::ios::binary | std::ios::trunc);
  if (!out_) {
    if (error) *error = "cannot write the trace file '" + path.string() + "'";
    return false;
  }
  return true;
}

void TraceWriter::Write(const EngineEvent& event) {
  // Without an open file events are dropped, so callers need not check first.
  if (!out_.is_open()) return;
  out_ << FormatLine(event) << '\n';
}

bool TraceWriter::Close(std::string* error) {
  if (!out_.is_open()) return true;
  // Flushing before the test brings out errors of data still buffered.
  out_.flush();
  bool ok = bool(out_);
  out_.close();
  if (!ok && error) *error = "writing the trace file '" + path_.string() + "' failed";
  return ok;
}

std::string TraceWriter::FormatLine(const EngineEvent& event) {
  // A time of negative zero compares equal to 0 and is replaced, so it prints as 0.000000 without
  // a minus sign.
  std::string line =
      fmt::format("{{\"frame\":{},\"time\":{:.6f},\"kind\":{}", event.frame,
                  event.time == 0 ? 0.0 : event.time, JsonText(nlohmann::json(event.kind)));
  if (event.data.is_object()) {
    for (auto it = event.data.begin(); it != event.data.end(); ++it) {
      const std::string& key = it.key();
      // A field "time" becomes "data.time", which keeps the leading keys unique in the line.
      bool clash = key == "frame" || key == "time" || key == "kind";
      line += ",";
      line += JsonText(nlohmann::json(clash ? "data." + key : key));
      line += ":";
      line += JsonText(it.value());
    }
  } else if (!event.data.is_null()) {
    // A bare number, string or array goes under "value"; null adds nothing.
    line += ",\"value\":" + JsonText(event.data);
  }
  line += "}";
  return line;
}

}  // namespace cm::script
