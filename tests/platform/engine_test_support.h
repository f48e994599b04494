#pragma once
// Shared fixture for engine tests: an engine stepped at 60 Hz with the log
// captured, and a recording component that writes every callback it gets.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/log.h"

namespace cm::test {

// The calls a test observes, in order: "A.Awake", "B.Update", ...
inline std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() : engine(EngineConfig{}) {
    Calls().clear();
    log::SetConsoleEnabled(false);
    log::SetListener([this](log::Level, std::string_view text) { logLines.emplace_back(text); });
  }
  ~EngineTest() override {
    log::SetListener({});
    log::SetConsoleEnabled(true);
  }

  void Frames(int n, double dt = 1.0 / 60.0) {
    for (int i = 0; i < n; ++i) engine.Step(dt);
  }
  bool Logged(std::string_view text) const {
    for (const auto& l : logLines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  // How many captured lines contain `text`.
  int LoggedCount(std::string_view text) const {
    int n = 0;
    for (const auto& l : logLines) n += l.find(text) != std::string::npos ? 1 : 0;
    return n;
  }

  Engine engine;
  std::vector<std::string> logLines;
};

}  // namespace cm::test
