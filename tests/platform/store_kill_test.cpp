// The saved store under SIGKILL at random moments: a child process opens the
// store and plays a burst of writes (up to 200 KiB), deletes and checkpoints
// while the parent kills it after a random delay, run after run on the same
// file. After every kill the file must open cleanly and hold exactly the
// writes that had returned, plus at most the one in flight: nothing lost,
// nothing set aside, no checksum failure.
//
// CM_STORE_KILL_RUNS sets the number of runs (default 60); CM_STORE_KILL_SEED
// the first seed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/log.h"
#include "platform/store.h"

namespace cm {
namespace {

namespace fs = std::filesystem;

struct Op {
  enum Kind { SetInt, SetFloat, SetString, Delete, Save } kind = SetInt;
  std::string key;
  int intValue = 0;
  float floatValue = 0;
  std::string text;
};

using Value = std::variant<int, float, std::string>;
using State = std::map<std::string, Value>;

void Apply(const Op& op, State& state) {
  switch (op.kind) {
    case Op::SetInt:
      state[op.key] = op.intValue;
      break;
    case Op::SetFloat:
      state[op.key] = op.floatValue;
      break;
    case Op::SetString:
      state[op.key] = op.text;
      break;
    case Op::Delete:
      state.erase(op.key);
      break;
    case Op::Save:
      break;
  }
}

// A burst: mostly small game writes, some large texts, deletes, checkpoints.
std::vector<Op> MakeBurst(uint32_t seed) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
  std::vector<Op> ops(size_t(20 + pick(30)));
  for (Op& op : ops) {
    op.key = "k" + std::to_string(pick(12));
    int roll = pick(100);
    if (roll < 40) {
      op.kind = Op::SetInt;
      op.intValue = int(rng());
    } else if (roll < 60) {
      op.kind = Op::SetFloat;
      op.floatValue = float(pick(100000)) / 7.0f;
    } else if (roll < 82) {
      op.kind = Op::SetString;
      size_t size = pick(4) == 0 ? size_t(pick(200 * 1024)) : size_t(pick(300));
      op.text.assign(size, char('a' + pick(26)));
      for (size_t i = 0; i < size; i += 61) op.text[i] = char('A' + pick(26));
    } else if (roll < 92) {
      op.kind = Op::Delete;
    } else {
      op.kind = Op::Save;
    }
  }
  return ops;
}

State Read(const SavedStore& store) {
  State state;
  for (const auto& [key, w] : store.Entries()) {
    if (w.type == ValueType::Int) state[key] = w.intValue;
    if (w.type == ValueType::Float) state[key] = w.floatValue;
    if (w.type == ValueType::String) state[key] = w.stringValue;
  }
  return state;
}

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

TEST(SavedStoreKills, RandomKillsLoseNothingAndSetNothingAside) {
  std::string pattern = (fs::temp_directory_path() / "cm_store_kill_XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  const fs::path path = dir / "progress.db";
  const int runs = EnvInt("CM_STORE_KILL_RUNS", 60);
  const uint32_t firstSeed = uint32_t(EnvInt("CM_STORE_KILL_SEED", 1));
  log::SetConsoleEnabled(false);
  int warnings = 0;
  log::SetListener([&](log::Level level, std::string_view) {
    if (level >= log::Level::Warning) ++warnings;
  });

  State expected;
  int inFlightLanded = 0;
  // Where the kills fell: in the open, in a call of each kind, after the burst.
  std::map<std::string, int> killedIn;
  std::mt19937 delays(firstSeed);
  for (int run = 0; run < runs; ++run) {
    const uint32_t seed = firstSeed + uint32_t(run);
    const std::vector<Op> ops = MakeBurst(seed);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeFds[0]);
      std::string error;
      auto store = SavedStore::Open(path, &error);
      if (!store) ::_exit(2);
      for (uint32_t done = 0; done < ops.size();) {
        const Op& op = ops[done];
        switch (op.kind) {
          case Op::SetInt:
            store->SetInt(op.key, op.intValue);
            break;
          case Op::SetFloat:
            store->SetFloat(op.key, op.floatValue);
            break;
          case Op::SetString:
            store->SetString(op.key, op.text);
            break;
          case Op::Delete:
            store->DeleteKey(op.key);
            break;
          case Op::Save:
            store->Save();
            break;
        }
        ++done;  // reported only once the call has returned
        if (::write(pipeFds[1], &done, sizeof done) != sizeof done) ::_exit(3);
      }
      ::pause();  // the kill comes while idle: the whole burst must be there
      ::_exit(0);
    }
    ::close(pipeFds[1]);
    // Kills spread over the opening, the burst and past its end.
    std::this_thread::sleep_for(std::chrono::microseconds(delays() % 25000));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "run " << run << ": child exit " << WEXITSTATUS(status);
    uint32_t done = 0, value = 0;
    while (::read(pipeFds[0], &value, sizeof value) == sizeof value) done = value;
    ::close(pipeFds[0]);

    State before = expected;
    for (uint32_t i = 0; i < done; ++i) Apply(ops[i], before);
    State after = before;
    if (done < ops.size()) Apply(ops[done], after);

    std::string error;
    auto store = SavedStore::Open(path, &error);
    ASSERT_NE(store, nullptr) << "run " << run << ": " << error;
    State found = Read(*store);
    store.reset();
    static const char* const kKinds[] = {"int write", "float write", "string write", "delete",
                                         "checkpoint"};
    if (done == 0)
      ++killedIn["open or first call"];
    else if (done == ops.size())
      ++killedIn["after the burst"];
    else if (ops[done].kind == Op::SetString && ops[done].text.size() > 64 * 1024)
      ++killedIn["large string write"];
    else
      ++killedIn[kKinds[ops[done].kind]];
    if (found == before) {
      expected = before;
    } else if (found == after) {
      expected = after;
      ++inFlightLanded;
    } else {
      FAIL() << "run " << run << " (seed " << seed << "): killed after " << done << " of "
             << ops.size() << " operations, the store holds neither state";
    }
    ASSERT_EQ(warnings, 0) << "run " << run << ": a value was set aside or failed its checksum";
  }
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename().string().find(".corrupt-"), std::string::npos)
        << entry.path();
  std::string where;
  for (const auto& [what, n] : killedIn) where += ", " + std::to_string(n) + " in " + what;
  std::printf("store kills: %d runs%s; the call in flight landed %d times; nothing lost\n", runs,
              where.c_str(), inFlightLanded);
  log::SetListener({});
  log::SetConsoleEnabled(true);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace cm
