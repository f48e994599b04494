#pragma once
// The engine log: every diagnostic line of the engine and the game goes
// through here. Lines are written with spdlog and handed to the listener the
// host installs (the engine forwards them into its event stream, so the run
// trace and `expect log` see exactly what the console shows).
#include <functional>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace cm::log {

enum class Level { Info, Warning, Error };

const char* LevelName(Level level);

// Receives every line after it has been written to the console.
using Listener = std::function<void(Level, std::string_view text)>;

// Installs the listener (replacing any earlier one); an empty function removes it.
void SetListener(Listener listener);

// Console output can be silenced (tests, benchmarks); the listener still runs.
void SetConsoleEnabled(bool enabled);
// Lines below `lowest` are not written to the console (info by default: all).
void SetConsoleLevel(Level lowest);

void Write(Level level, std::string_view text);

inline void Info(std::string_view text) { Write(Level::Info, text); }
inline void Warn(std::string_view text) { Write(Level::Warning, text); }
inline void Error(std::string_view text) { Write(Level::Error, text); }

template <typename... Args>
void Infof(fmt::format_string<Args...> f, Args&&... args) {
  Write(Level::Info, fmt::format(f, std::forward<Args>(args)...));
}
template <typename... Args>
void Warnf(fmt::format_string<Args...> f, Args&&... args) {
  Write(Level::Warning, fmt::format(f, std::forward<Args>(args)...));
}
template <typename... Args>
void Errorf(fmt::format_string<Args...> f, Args&&... args) {
  Write(Level::Error, fmt::format(f, std::forward<Args>(args)...));
}

}  // namespace cm::log
