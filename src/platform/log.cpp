#include "platform/log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace cm::log {
namespace {

struct LogState {
  Listener listener;
  bool console = true;
  Level lowest = Level::Info;
  std::shared_ptr<spdlog::logger> logger;

  LogState() {
    logger = spdlog::stderr_color_st("citymissions");
    logger->set_pattern("[%^%l%$] %v");
  }
};

LogState& State() {
  static LogState state;
  return state;
}

}  // namespace

const char* LevelName(Level level) {
  switch (level) {
    case Level::Info:
      return "info";
    case Level::Warning:
      return "warning";
    case Level::Error:
      return "error";
  }
  return "info";
}

void SetListener(Listener listener) { State().listener = std::move(listener); }

void SetConsoleEnabled(bool enabled) { State().console = enabled; }
void SetConsoleLevel(Level lowest) { State().lowest = lowest; }

void Write(Level level, std::string_view text) {
  LogState& s = State();
  if (s.console && int(level) >= int(s.lowest)) {
    switch (level) {
      case Level::Info:
        s.logger->info("{}", text);
        break;
      case Level::Warning:
        s.logger->warn("{}", text);
        break;
      case Level::Error:
        s.logger->error("{}", text);
        break;
    }
  }
  if (s.listener) s.listener(level, text);
}

}  // namespace cm::log
