/*
 * Tests the typed key-value store SavedStore, which keeps its data in an SQLite file, by comparing
 * what it reports with what a second SQLite connection, the raw bytes on disk or a later open can
 * see. The usual pattern is write, drop the store, then open the same path again, so that the
 * checked values come from the file and not from memory. Between the two opens a test may alter
 * the file through RawDb or WriteFile to stand for damage. Log messages are part of the checked
 * behaviour: they are gathered by a listener, and tests clear the gathered lines just before the
 * step whose messages they count.
 */
#include "platform/store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include "platform/log.h"

namespace cm {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Collects log lines (console silenced) for the lifetime of a test.
class LogCapture {
 public:
  // The listener holds a pointer to this object, so a LogCapture must stay at one address from
  // here until its destructor runs.
  LogCapture() {
    log::SetConsoleEnabled(false);
    log::SetListener(
        [this](log::Level level, std::string_view text) { lines.emplace_back(level, text); });
  }
  // Replaces the listener before `lines` is destroyed, so no later message can reach a dead
  // object. It sets fixed values, no listener and console on, whatever was set before the
  // constructor ran.
  ~LogCapture() {
    log::SetListener({});
    log::SetConsoleEnabled(true);
  }

  // Lines of `level` that contain every one of `parts`.
  int Count(log::Level level, std::initializer_list<std::string_view> parts = {}) const {
    int count = 0;
    for (const auto& [lineLevel, text] : lines) {
      // With no parts the level alone decides, so Count(level) is the number of lines at that
      // level. With parts, all of them must occur in the same line, in any order.
      bool all = lineLevel == level;
      for (std::string_view part : parts) all = all && text.find(part) != std::string::npos;
      count += all ? 1 : 0;
    }
    return count;
  }
  // Drops what set-up steps logged, so that a following Count sees the messages of the step under
  // test alone.
  void Clear() { lines.clear(); }

  // In order of arrival. The text is copied into a std::string because the listener receives a
  // mere view, which need not outlive the call.
  std::vector<std::pair<log::Level, std::string>> lines;
};

// Binary mode keeps the bytes exact. A file that can't be opened yields an empty string and no
// error, so callers that care check for existence first.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Uses += because it extends the file name, where / would add a path component: progress.db with
// "-wal" becomes progress.db-wal, the name SQLite gives its write-ahead log.
fs::path Suffixed(const fs::path& path, std::string_view suffix) {
  fs::path result = path;
  result += std::string(suffix);
  return result;
}

// A second, independent connection to read or tamper with the file.
class RawDb {
 public:
  // sqlite3_open creates a missing file, which is how MakeRawDb builds a database from nothing.
  // The failure is recorded with ADD_FAILURE because a constructor can't use the ASSERT macros,
  // which return from the function.
  explicit RawDb(const fs::path& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << "raw open failed: " << path;
  }
  ~RawDb() { sqlite3_close(db_); }

  // Runs one or more statements separated by semicolons and stops at the first that fails. A
  // failure marks the test as failed but lets it go on.
  void Exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << (message ? message : "?");
    }
    // The message is allocated by SQLite and must go back to its own allocator; on success it is
    // still null, which sqlite3_free accepts.
    sqlite3_free(message);
  }

  // "type|value" of a row as SQLite holds it, or "" when absent.
  std::string Row(std::string_view key) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db_, "SELECT type, typeof(value), value FROM entries WHERE key = ?1", -1,
                       &stmt, nullptr);
    // The length is passed because a string_view need not end in a zero byte, and SQLITE_TRANSIENT
    // makes SQLite take its own copy of the key.
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    std::string row;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      // The result has three parts: our type name, SQLite's storage class and the value as text. A
      // float stored as its bits shows up as integer, so 1.0f gives "float|integer|1065353216".
      row = fmt::format("{}|{}|{}", reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                        reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)),
                        reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)));
    }
    sqlite3_finalize(stmt);
    return row;
  }

 private:
  sqlite3* db_ = nullptr;
};

// A fresh temporary directory holding the store file, removed afterwards.
class StoreFileTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the XXXXXX in place, so it needs a writable string, and afterwards `pattern`
  // is the name of the new directory. If the assertion fails, GoogleTest skips the test body.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "cm_store_test_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    path_ = dir_ / "progress.db";
  }
  void TearDown() override {
    std::error_code ec;
    // The read-only test leaves the directory without write permission, and the files in it could
    // not be removed until it is given back. The error_code overloads keep a failed clean-up from
    // throwing.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }

  // Failure is recorded with EXPECT because ASSERT works in void functions only; the caller then
  // gets null. Each call opens the file anew, so a test that wants to see what is on disk must
  // drop its earlier store first.
  std::unique_ptr<SavedStore> OpenStore() {
    std::string error;
    auto store = SavedStore::Open(path_, &error);
    EXPECT_NE(store, nullptr) << error;
    return store;
  }

  // As a fixture member it lives from before SetUp until after TearDown, so messages from the
  // whole test are caught.
  LogCapture log_;
  fs::path dir_;
  // SetUp only names this file. The first open or write by the test creates it, which lets damage
  // cases put their own content there beforehand.
  fs::path path_;
};

// ---------------------------------------------------------------------------
// Reads: defaults and the one-type-per-key rule.

TEST(SavedStoreReads, AbsentKeyReadsAsTheDefaultPassedIn) {
  LogCapture log;
  auto store = SavedStore::OpenInMemory();
  ASSERT_NE(store, nullptr);
  store->SetInt("Other", 5);  // a non-empty store, so a lookup can go wrong

  EXPECT_EQ(store->GetInt("Cash"), 0);
  EXPECT_EQ(store->GetInt("Cash", 250), 250);
  EXPECT_EQ(store->GetFloat("SoundVolume"), 0.0f);
  EXPECT_EQ(store->GetFloat("SoundVolume", 0.75f), 0.75f);
  EXPECT_EQ(store->GetString("Name"), "");
  EXPECT_EQ(store->GetString("Name", "driver"), "driver");
  // Reading with a default must leave no trace: after the six lookups above the key is still
  // absent, and the store still holds just the one seeded entry.
  EXPECT_FALSE(store->HasKey("Cash"));
  EXPECT_FALSE(store->TypeOf("Cash").has_value());
  EXPECT_TRUE(store->Entries().size() == 1);
}

TEST(SavedStoreReads, ReadWithAnotherTypeReturnsTheDefault) {
  LogCapture log;
  // One row per stored type. The getter that matches the type returns the value, while the other
  // two return defaults chosen to differ from what is stored, so a converted value could not pass
  // for a default.
  struct Case {
    ValueType stored;
    int expectInt;          // GetInt("k", -1)
    float expectFloat;      // GetFloat("k", -1.0f)
    std::string expectStr;  // GetString("k", "none")
  };
  const Case cases[] = {
      {ValueType::Int, 7, -1.0f, "none"},
      {ValueType::Float, -1, 2.5f, "none"},
      {ValueType::String, -1, -1.0f, "7"},  // "7" is not read as an int
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ValueTypeName(c.stored));
    auto store = SavedStore::OpenInMemory();
    switch (c.stored) {
      case ValueType::Int:
        store->SetInt("k", 7);
        break;
      case ValueType::Float:
        store->SetFloat("k", 2.5f);
        break;
      case ValueType::String:
        store->SetString("k", "7");
        break;
    }
    EXPECT_EQ(store->GetInt("k", -1), c.expectInt);
    EXPECT_EQ(store->GetFloat("k", -1.0f), c.expectFloat);
    EXPECT_EQ(store->GetString("k", "none"), c.expectStr);
    EXPECT_TRUE(store->HasKey("k"));
    EXPECT_EQ(store->TypeOf("k"), c.stored);
  }
  EXPECT_EQ(log.lines.size(), 0u) << "reads never log";
}

// The values 3, 0.5f and "three" are repeated in the reopen checks of the test below, so the two
// places must change together.
void WriteAs(SavedStore& store, std::string_view key, ValueType type) {
  switch (type) {
    case ValueType::Int:
      store.SetInt(key, 3);
      break;
    case ValueType::Float:
      store.SetFloat(key, 0.5f);
      break;
    case ValueType::String:
      store.SetString(key, "three");
      break;
  }
}

TEST_F(StoreFileTest, WriteWithAnotherTypeReplacesValueAndTypeOnDiskAndWarns) {
  const ValueType types[] = {ValueType::Int, ValueType::Float, ValueType::String};
  for (ValueType from : types) {
    for (ValueType to : types) {
      // Each of the nine pairs gets a key of its own, so they can share one file without one
      // pair's type change affecting another.
      std::string key = fmt::format("{}_then_{}", ValueTypeName(from), ValueTypeName(to));
      SCOPED_TRACE(key);
      {
        auto store = OpenStore();
        WriteAs(*store, key, from);
        log_.Clear();
        WriteAs(*store, key, to);
        EXPECT_EQ(store->TypeOf(key), to);
        int warnings = log_.Count(log::Level::Warning, {key, "from "s + ValueTypeName(from) +
                                                                 " to " + ValueTypeName(to)});
        EXPECT_EQ(warnings, from == to ? 0 : 1);
        // Counts lines of all levels, so a type change must log its one warning and nothing else,
        // and a rewrite with the same type must stay silent.
        EXPECT_EQ(log_.lines.size(), from == to ? 0u : 1u);
      }
      // The store that wrote the key ended with the block above, so type and value now come from
      // the file. The getters for the two other types must fall back to their defaults.
      auto reopened = OpenStore();
      EXPECT_EQ(reopened->TypeOf(key), to) << "the file holds the new type too";
      EXPECT_EQ(reopened->GetInt(key, -9), to == ValueType::Int ? 3 : -9);
      EXPECT_EQ(reopened->GetFloat(key, -9.0f), to == ValueType::Float ? 0.5f : -9.0f);
      EXPECT_EQ(reopened->GetString(key, "-"), to == ValueType::String ? "three" : "-");
    }
  }
}

// ---------------------------------------------------------------------------
// Persistence.

TEST_F(StoreFileTest, ValuesSurviveReopenFloatsBitExact) {
  // Floats a REAL column or a text round trip would alter.
  const uint32_t floatBits[] = {
      std::bit_cast<uint32_t>(0.1f),
      std::bit_cast<uint32_t>(-0.0f),
      std::bit_cast<uint32_t>(0.0f),
      std::bit_cast<uint32_t>(FLT_MAX),
      std::bit_cast<uint32_t>(-FLT_MIN),
      std::bit_cast<uint32_t>(FLT_TRUE_MIN),
      0x7f800000u /* +inf */,
      0xff800000u /* -inf */,
      0x7fc12345u /* NaN with payload */,
      0xffc00001u /* negative NaN */,
      std::bit_cast<uint32_t>(1.0f / 3.0f),
  };
  const int ints[] = {0, -1, 1, INT_MIN, INT_MAX};
  // Keys are outside data: quotes and SQL must be stored, not run.
  const std::string strings[] = {
      "",       "plain",        "it's \"quoted\"",     "'); DROP TABLE entries; --",
      "ключ 🚗", "nul\0inside"s, std::string(5000, 'x')};
  {
    auto store = OpenStore();
    for (size_t i = 0; i < std::size(floatBits); ++i) {
      // The floats are built from bit patterns, so that NaN payloads and the sign of zero are
      // exactly known.
      store->SetFloat("f" + std::to_string(i), std::bit_cast<float>(floatBits[i]));
    }
    for (size_t i = 0; i < std::size(ints); ++i) store->SetInt("i" + std::to_string(i), ints[i]);
    for (const std::string& s : strings)
      store->SetString("s:" + s, s);  // the string is also the key
    store->SetInt("", 42);            // the empty key is a key too
  }
  auto store = OpenStore();
  for (size_t i = 0; i < std::size(floatBits); ++i) {
    // Compares bits, because == would reject a NaN that came back intact and would accept 0.0 in
    // place of -0.0.
    EXPECT_EQ(std::bit_cast<uint32_t>(store->GetFloat("f" + std::to_string(i))), floatBits[i]) << i;
  }
  for (size_t i = 0; i < std::size(ints); ++i)
    EXPECT_EQ(store->GetInt("i" + std::to_string(i)), ints[i]);
  // The default "absent" tells a stored empty string from a missing key; with the usual empty
  // default the two would look the same.
  for (const std::string& s : strings)
    EXPECT_EQ(store->GetString("s:" + s, "absent"), s) << s.substr(0, 20);
  EXPECT_EQ(store->GetInt(""), 42);
  // 11 floats, 5 ints, 7 strings and the empty key make 24 entries. A smaller count would mean
  // that two keys had merged, for instance if one were cut at its zero byte.
  EXPECT_EQ(store->Entries().size(),
            std::size(floatBits) + std::size(ints) + std::size(strings) + 1);
  EXPECT_EQ(log_.lines.size(), 0u);
}

TEST_F(StoreFileTest, EveryWriteIsOnDiskWhenTheCallReturns) {
  // The child writes and is killed without closing or saving: whatever it
  // wrote before the kill must be in the file.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string error;
    auto store = SavedStore::Open(path_, &error);
    // The child reports through its exit code, since a GoogleTest failure recorded here would stay
    // in the child's memory. _exit leaves without running the clean-up handlers inherited from the
    // parent.
    if (!store) ::_exit(2);
    store->SetInt("Cash", 1500);
    store->SetFloat("SoundVolume", 0.35f);
    store->SetString("Name", "rider");
    store->SetInt("Cash", 1750);  // an overwrite must land too
    store->DeleteKey("Name");
    ::raise(SIGKILL);
    ::_exit(3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Exit code 2 means that the open failed and 3 that the child outlived its kill; neither counts
  // as signalled. The message prints the raw wait status, in which exit code 2 appears as 512 on
  // Linux.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
  EXPECT_TRUE(fs::exists(Suffixed(path_, "-wal")))
      << "nothing folded the WAL in: the writes live there";

  // Opening the file again has to recover the writes from the log the killed child left behind,
  // including the later of the two Cash values and the delete.
  auto store = OpenStore();
  EXPECT_EQ(store->GetInt("Cash"), 1750);
  EXPECT_EQ(store->GetFloat("SoundVolume"), 0.35f);
  EXPECT_FALSE(store->HasKey("Name"));
}

TEST_F(StoreFileTest, ListenerSeesEveryWriteAfterItCommitted) {
  auto store = OpenStore();
  store->SetInt("Seed", 1);  // creates the file content the raw reader needs
  RawDb raw(path_);
  // Pairs what the listener was told with what another connection could read at that very moment.
  struct Seen {
    StoreWrite write;
    std::string rowOnDisk;
  };
  std::vector<Seen> seen;
  // The row is read inside the callback. A separate connection sees committed data only, so
  // finding the new value there proves that the commit came before the call.
  store->SetWriteListener([&](const StoreWrite& w) { seen.push_back({w, raw.Row(w.key)}); });

  store->SetInt("Cash", 100);
  store->SetInt("Cash", 100);  // same value again: still reported
  store->SetFloat("MusicVolume", 0.25f);
  store->SetString("Name", "a");
  store->SetFloat("Cash", 1.0f);  // type change
  store->DeleteKey("Name");       // deletes are not writes
  store->DeleteAll();

  // Eight calls were made on the store, but the Seed write came before the listener was set and
  // the two deletes are not reported, which leaves five. The assertion also keeps the loop below
  // within `expected`.
  ASSERT_EQ(seen.size(), 5u);
  const struct {
    const char* key;
    ValueType type;
    int intValue;
    float floatValue;
    const char* stringValue;
    std::string row;  // what another connection reads inside the callback
  } expected[] = {
      {"Cash", ValueType::Int, 100, 0.0f, "", "int|integer|100"},
      {"Cash", ValueType::Int, 100, 0.0f, "", "int|integer|100"},
      {"MusicVolume", ValueType::Float, 0, 0.25f, "",
       fmt::format("float|integer|{}", std::bit_cast<uint32_t>(0.25f))},
      {"Name", ValueType::String, 0, 0.0f, "a", "string|text|a"},
      {"Cash", ValueType::Float, 0, 1.0f, "",
       fmt::format("float|integer|{}", std::bit_cast<uint32_t>(1.0f))},
  };
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    // Only the field that belongs to the type carries a value; the other two must be zero or
    // empty. For MusicVolume the row reads "float|integer|1048576000", the bits of 0.25f.
    const StoreWrite& w = seen[i].write;
    EXPECT_EQ(w.key, expected[i].key);
    EXPECT_EQ(w.type, expected[i].type);
    EXPECT_EQ(w.intValue, expected[i].intValue);
    EXPECT_EQ(w.floatValue, expected[i].floatValue);
    EXPECT_EQ(w.stringValue, expected[i].stringValue);
    EXPECT_EQ(seen[i].rowOnDisk, expected[i].row);
  }
}

TEST_F(StoreFileTest, SaveFoldsTheWalIntoTheMainFile) {
  auto store = OpenStore();
  store->SetInt("Level", 6);
  store->SetFloat("SoundVolume", 0.5f);
  store->Save();
  // The store is still open here, so the log file still exists and must have been cut to zero
  // length, not merely copied into the main file.
  EXPECT_EQ(fs::file_size(Suffixed(path_, "-wal")), 0u);

  // The main file alone, copied while the store is still open, has it all.
  fs::path copy = dir_ / "copy.db";
  fs::copy_file(path_, copy);
  std::string error;
  auto copied = SavedStore::Open(copy, &error);
  ASSERT_NE(copied, nullptr) << error;
  EXPECT_EQ(copied->GetInt("Level"), 6);
  EXPECT_EQ(copied->GetFloat("SoundVolume"), 0.5f);
}

TEST_F(StoreFileTest, DeletesPersist) {
  {
    auto store = OpenStore();
    store->SetInt("a", 1);
    store->SetFloat("b", 2.0f);
    store->SetString("c", "3");
    store->DeleteKey("b");
    store->DeleteKey("never-written");  // harmless
    EXPECT_FALSE(store->HasKey("b"));
  }
  {
    auto store = OpenStore();
    EXPECT_TRUE(store->HasKey("a"));
    EXPECT_FALSE(store->HasKey("b"));
    EXPECT_EQ(store->GetString("c"), "3");
    store->DeleteAll();
    EXPECT_TRUE(store->Entries().empty());
  }
  // A third open, since the empty result above may have come from memory; this one shows that
  // DeleteAll reached the file.
  EXPECT_TRUE(OpenStore()->Entries().empty());
  EXPECT_EQ(log_.lines.size(), 0u);
}

TEST_F(StoreFileTest, EntriesAreSortedByKey) {
  // Written in the order b, a, c and with three types, so neither insertion order nor grouping by
  // type would pass.
  auto store = OpenStore();
  store->SetInt("b", 2);
  store->SetString("a", "x");
  store->SetFloat("c", 3.0f);
  auto entries = store->Entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].first, "a");
  EXPECT_EQ(entries[0].second.stringValue, "x");
  EXPECT_EQ(entries[1].first, "b");
  EXPECT_EQ(entries[1].second.intValue, 2);
  EXPECT_EQ(entries[2].first, "c");
  EXPECT_EQ(entries[2].second.type, ValueType::Float);
}

// ---------------------------------------------------------------------------
// Failures during a run.

TEST_F(StoreFileTest, FailedWriteLogsTheKeyAndKeepsTheNewValueInMemory) {
  auto store = OpenStore();
  store->SetInt("Cash", 10);
  int listened = 0;
  std::vector<StoreWrite> heard;
  store->SetWriteListener([&](const StoreWrite& w) {
    ++listened;
    heard.push_back(w);
  });
  {
    // Makes every later write fail, as a full disk would.
    RawDb raw(path_);
    // RAISE(ABORT) makes the statement fail with the given text. Both triggers are needed to cover
    // a key that already has a row, Cash, and one that has none, Level.
    raw.Exec(
        "CREATE TRIGGER full_disk BEFORE UPDATE ON entries BEGIN SELECT RAISE(ABORT, 'disk full'); "
        "END;"
        "CREATE TRIGGER full_disk2 BEFORE INSERT ON entries BEGIN SELECT RAISE(ABORT, 'disk "
        "full'); END;");
  }
  store->SetInt("Cash", 20);
  store->SetInt("Level", 3);
  EXPECT_EQ(log_.Count(log::Level::Error, {"'Cash'", "disk full"}), 1);
  EXPECT_EQ(log_.Count(log::Level::Error, {"'Level'"}), 1);
  EXPECT_EQ(store->GetInt("Cash"), 20) << "the run goes on with the new value";
  EXPECT_EQ(store->GetInt("Level"), 3);
  // A failed write is still reported to the listener, once per call, with `ok` false and SQLite's
  // message in `error`.
  EXPECT_EQ(listened, 2);
  for (const StoreWrite& w : heard) {
    EXPECT_FALSE(w.ok) << w.key << ": the listener is told the write did not land";
    EXPECT_NE(w.error.find("disk full"), std::string::npos) << w.error;
  }

  // Dropping the store discards the values it held in memory. The triggers are still in the file,
  // but they act on inserts and updates, so reading the rows back is unaffected.
  store.reset();
  auto reopened = OpenStore();
  EXPECT_EQ(reopened->GetInt("Cash"), 10) << "the file kept the last good write";
  EXPECT_FALSE(reopened->HasKey("Level"));
}

TEST_F(StoreFileTest, UnreadableRowIsSkippedAndTheRestLoads) {
  // The temporary store is destroyed at the end of this statement, so the file is closed before
  // the raw connection changes it.
  OpenStore()->SetInt("Cash", 99);
  {
    RawDb raw(path_);
    // Both rows have a known type name but an unusable value: text where a float needs its bits as
    // an integer, and 4294967296, which is 2^32 and so one more than 32 bits can hold.
    raw.Exec(
        "INSERT INTO entries (key, type, value) VALUES ('Broken', 'float', 'not bits'), "
        "('Huge', 'int', 4294967296)");
  }
  auto store = OpenStore();
  EXPECT_EQ(store->GetInt("Cash"), 99);
  EXPECT_FALSE(store->HasKey("Broken"));
  EXPECT_FALSE(store->HasKey("Huge"));
  EXPECT_EQ(log_.Count(log::Level::Warning, {"'Broken'"}), 1);
  EXPECT_EQ(log_.Count(log::Level::Warning, {"'Huge'"}), 1);
  store->SetFloat("Broken", 1.0f);  // writing the key again repairs it
  store.reset();
  EXPECT_EQ(OpenStore()->GetFloat("Broken"), 1.0f);
}

// ---------------------------------------------------------------------------
// Checksums: a value changed on disk is named and reads as absent.

void MakeRawDb(const fs::path& path, const std::string& sql);

TEST_F(StoreFileTest, AValueChangedOnDiskIsReportedByKeyAndReadsAsAbsent) {
  {
    auto store = OpenStore();
    store->SetString("Name", "rider");
    store->SetInt("Cash", 1500);
    store->SetFloat("SoundVolume", 0.5f);
    store->SetString("Garage", "car-3");
    store->SetInt("Level", 4);
  }
  // Each edit passes SQLite's own checks; only the checksum can tell.
  const struct {
    const char* key;
    const char* sql;
  } edits[] = {
      {"Name", "UPDATE entries SET value = 'ridar' WHERE key = 'Name'"},  // one byte flipped
      {"Cash", "UPDATE entries SET value = 99999 WHERE key = 'Cash'"},
      {"SoundVolume", "UPDATE entries SET value = value + 1 WHERE key = 'SoundVolume'"},
      {"Garage", "UPDATE entries SET type = 'string', crc = NULL WHERE key = 'Garage'"},
  };
  {
    RawDb raw(path_);
    // The edits leave values that still parse. Adding 1 to SoundVolume's bits turns 1056964608,
    // which is 0.5f, into the next larger float. Garage keeps its value and loses just its crc, so
    // a missing checksum must count as a failed one.
    for (const auto& e : edits) raw.Exec(e.sql);
  }
  log_.Clear();
  auto store = OpenStore();
  for (const auto& e : edits) {
    EXPECT_FALSE(store->HasKey(e.key)) << e.key << " must not read as another value";
    EXPECT_EQ(log_.Count(log::Level::Warning, {"'" + std::string(e.key) + "'", "checksum"}), 1)
        << e.key;
  }
  EXPECT_EQ(store->GetInt("Level"), 4) << "untouched values still load";
  // Level is the one entry left, so none of the four edited keys is listed either.
  EXPECT_EQ(store->Entries().size(), 1u);

  store->SetString("Name", "rider2");  // writing the key again repairs it
  store.reset();
  log_.Clear();
  EXPECT_EQ(OpenStore()->GetString("Name"), "rider2");
  EXPECT_EQ(log_.Count(log::Level::Warning, {"'Name'"}), 0);
}

TEST_F(StoreFileTest, AFlippedByteAnywhereInAStoredTextIsCaught) {
  // A real flip in the file's bytes, not through SQL: the page stays valid.
  const std::string text(3000, 'q');
  {
    auto store = OpenStore();
    store->SetString("Replay", text);
    // Without this the test would depend on the close to move the text out of the log; the search
    // below looks at the main file alone.
    store->Save();  // into the main file
  }
  std::string bytes = ReadFile(path_);
  // Searches for a run of 64 because the full 3000 characters may be split between pages and then
  // would not be found in one piece.
  size_t at = bytes.find(std::string(64, 'q'));  // the text may span overflow pages
  ASSERT_NE(at, std::string::npos);
  // Offset 32 lies in the middle of the run just found, so the changed byte is certain to belong
  // to the text and not to a page header.
  bytes[at + 32] = 'r';
  WriteFile(path_, bytes);
  log_.Clear();
  auto store = OpenStore();
  EXPECT_FALSE(store->HasKey("Replay"));
  EXPECT_EQ(log_.Count(log::Level::Warning, {"'Replay'", "checksum"}), 1);
  EXPECT_FALSE(fs::exists(Suffixed(path_, ".corrupt-1"))) << "one bad value sets nothing aside";
}

TEST_F(StoreFileTest, AStoreWrittenBeforeChecksumsKeepsEveryValueAndGetsThem) {
  // Version 1: the same table without the crc column.
  MakeRawDb(path_,
            "CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL CHECK (type "
            "IN ('int', 'float', 'string')), value NOT NULL) WITHOUT ROWID;"
            "INSERT INTO entries VALUES ('Cash', 'int', 1750), ('Name', 'string', 'rider'), "
            "('SoundVolume', 'float', " +
                std::to_string(std::bit_cast<uint32_t>(0.35f)) +
                "), ('Broken', 'float', 'x');"
                "PRAGMA user_version = 1");
  {
    // This first open has to upgrade the old file in place: the readable rows keep their values,
    // and the one bad row must not cause the whole file to be set aside.
    auto store = OpenStore();
    EXPECT_EQ(store->GetInt("Cash"), 1750);
    EXPECT_EQ(store->GetString("Name"), "rider");
    EXPECT_EQ(store->GetFloat("SoundVolume"), 0.35f);
    EXPECT_FALSE(store->HasKey("Broken")) << "unreadable before, unreadable now";
    EXPECT_FALSE(fs::exists(Suffixed(path_, ".corrupt-1")));
  }
  {
    RawDb raw(path_);
    // Done after the upgrade, so the change can be noticed only if the first open really stored a
    // checksum for Name.
    raw.Exec("UPDATE entries SET value = 'rides' WHERE key = 'Name'");
  }
  log_.Clear();
  auto store = OpenStore();
  EXPECT_EQ(store->GetInt("Cash"), 1750) << "checksums were given at the first open";
  EXPECT_FALSE(store->HasKey("Name")) << "and guard the values from then on";
  EXPECT_EQ(log_.Count(log::Level::Warning, {"'Name'", "checksum"}), 1);
  int version = 0;
  {
    sqlite3* db = nullptr;
    sqlite3_open(path_.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr);
    if (sqlite3_step(stmt) == SQLITE_ROW) version = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
  }
  // The file began with user_version 1, so a matching number shows that the upgrade recorded the
  // new version as well.
  EXPECT_EQ(version, SavedStore::kSchemaVersion);
}

// ---------------------------------------------------------------------------
// Damaged and foreign files.

// Makes a healthy store with enough rows to span a few dozen pages.
void MakeBigStore(const fs::path& path) {
  std::string error;
  auto store = SavedStore::Open(path, &error);
  ASSERT_NE(store, nullptr) << error;
  // 40 texts of 2000 bytes come to about 80 KB, enough that cutting the file in half loses pages
  // with data in them.
  for (int i = 0; i < 40; ++i)
    store->SetString("key" + std::to_string(i), std::string(2000, 'a' + i % 26));
}

// The temporary connection closes at the end of the statement, so the file is free when the test
// opens it.
void MakeRawDb(const fs::path& path, const std::string& sql) { RawDb(path).Exec(sql); }

// Overwrites the first bytes of the entries table's root b-tree page.
void DamageRootPage(const fs::path& path) {
  int root = 0;
  int pageSize = 0;
  {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    // Fetches the root page number and the page size in a single row; both depend on how SQLite
    // laid out this file, so neither is assumed.
    sqlite3_prepare_v2(
        db,
        "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_schema "
        "WHERE name = 'entries'",
        -1, &stmt, nullptr);
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      root = sqlite3_column_int(stmt, 0);
      pageSize = sqlite3_column_int(stmt, 1);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
  }
  // Page 1 holds the file header and the schema, so a table's root is at least 2. This also stops
  // the edit when the query found nothing and `root` is still 0.
  ASSERT_GT(root, 1);
  std::string bytes = ReadFile(path);
  // SQLite numbers pages from 1, so page n starts at (n - 1) * pageSize: root 2 with pages of 4096
  // bytes starts at byte 4096. The first byte of a b-tree page gives its type, and 0xff is not a
  // valid one.
  for (size_t i = 0; i < 64; ++i) bytes[static_cast<size_t>(root - 1) * pageSize + i] = '\xff';
  WriteFile(path, bytes);
}

// `make` must leave a complete file at the path with no connection open to it. `name` also becomes
// part of the test's name.
struct DamageCase {
  const char* name;
  void (*make)(const fs::path& path);
};

const DamageCase kDamageCases[] = {
    {"text file", [](const fs::path& p) { WriteFile(p, "Cash=100\nLevel=3\n"); }},
    {"random bytes",
     [](const fs::path& p) {
       std::string bytes(8192, '\0');
       uint32_t x = 12345;
       // A linear congruential generator with a fixed start, so the bytes are the same on each
       // run. The top eight bits are used because the low bits of such a generator repeat after
       // short cycles.
       for (char& b : bytes) b = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
       WriteFile(p, bytes);
     }},
    {"sqlite header only",
     [](const fs::path& p) {
       MakeBigStore(p);
       // An SQLite file header is exactly 100 bytes, so the file still announces itself as a
       // database but not even its first page is complete.
       fs::resize_file(p, 100);
     }},
    {"truncated to half",
     [](const fs::path& p) {
       MakeBigStore(p);
       fs::resize_file(p, fs::file_size(p) / 2);
     }},
    {"damaged page",
     [](const fs::path& p) {
       MakeBigStore(p);
       DamageRootPage(p);
     }},
    {"foreign sqlite tables",
     [](const fs::path& p) { MakeRawDb(p, "CREATE TABLE scores (name TEXT, points INT)"); }},
    {"entries table of another shape",
     [](const fs::path& p) {
       // The version number is one the store knows, so the mismatch has to be noticed from the
       // columns.
       MakeRawDb(p, "CREATE TABLE entries (k TEXT, v); PRAGMA user_version = 1");
     }},
    {"our table without a version",
     [](const fs::path& p) {
       // The table has the expected column names, but user_version keeps SQLite's default of 0.
       MakeRawDb(p,
                 "CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value "
                 "NOT NULL)");
     }},
    {"newer schema version",
     [](const fs::path& p) {
       MakeBigStore(p);
       // The data is healthy and just the version number is one too high, so a store from a newer
       // program must be set aside whole instead of being read or changed.
       MakeRawDb(p, fmt::format("PRAGMA user_version = {}", SavedStore::kSchemaVersion + 1));
     }},
};

class StoreDamageTest : public StoreFileTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(StoreDamageTest, FileIsMovedAsideAndAFreshStoreTakesItsPlace) {
  GetParam().make(path_);
  fs::remove(Suffixed(path_, "-wal"));  // closed cleanly: nothing beside it
  // Taken after the damage and before the open, as the reference for checking that the move
  // changed no byte.
  const std::string original = ReadFile(path_);
  log_.Clear();

  auto store = OpenStore();
  ASSERT_NE(store, nullptr);
  const fs::path aside = Suffixed(path_, ".corrupt-1");
  ASSERT_TRUE(fs::exists(aside));
  EXPECT_EQ(ReadFile(aside), original) << "moved aside untouched";
  // The set-aside path starts with the store's own path, so the closing quote is needed to prove
  // that the message names the original file too.
  EXPECT_EQ(log_.Count(log::Level::Warning, {path_.string() + "'", aside.string()}), 1);
  EXPECT_TRUE(store->Entries().empty());

  store->SetInt("Cash", 5);
  store.reset();
  EXPECT_EQ(OpenStore()->GetInt("Cash"), 5) << "the fresh store works and stays";
  EXPECT_FALSE(fs::exists(Suffixed(path_, ".corrupt-2"))) << "a healthy reopen moves nothing";
}

INSTANTIATE_TEST_SUITE_P(Cases, StoreDamageTest, ::testing::ValuesIn(kDamageCases),
                         [](const ::testing::TestParamInfo<DamageCase>& param) {
                           // GoogleTest accepts letters, digits and underscores in these names, so
                           // "text file" becomes text_file. Two case names must still differ after
                           // this replacement. The cast is there because isalnum is undefined for
                           // negative char values.
                           std::string name = param.param.name;
                           for (char& c : name)
                             c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

TEST_F(StoreFileTest, EachCorruptionGetsItsOwnSuffixWithItsCompanions) {
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    std::string garbage = "garbage round " + std::to_string(round);
    WriteFile(path_, garbage);
    // Plants a log and a shared-memory file beside the garbage, as a crashed program might leave
    // them; each holds its own text so that the copies can be told apart.
    WriteFile(Suffixed(path_, "-wal"), "wal " + garbage);
    WriteFile(Suffixed(path_, "-shm"), "shm " + garbage);
    auto store = OpenStore();
    ASSERT_NE(store, nullptr);
    store->SetInt("round", round);
    store.reset();

    // The files from earlier rounds stay in place, so round 3 finds 1 and 2 taken and must use
    // .corrupt-3.
    fs::path aside = Suffixed(path_, ".corrupt-" + std::to_string(round));
    EXPECT_EQ(ReadFile(aside), garbage);
    // The ending goes after the new name, as in progress.db.corrupt-1-wal, which is where SQLite
    // looks for the log of a database with that name.
    EXPECT_EQ(ReadFile(Suffixed(aside, "-wal")), "wal " + garbage);
    EXPECT_EQ(ReadFile(Suffixed(aside, "-shm")), "shm " + garbage);
    EXPECT_EQ(OpenStore()->GetInt("round"), round)
        << "the stale WAL was not applied to the fresh store";
  }
  EXPECT_EQ(ReadFile(Suffixed(path_, ".corrupt-1")), "garbage round 1")
      << "older copies are never overwritten";
}

// ---------------------------------------------------------------------------
// Start-up errors and the default location.

TEST_F(StoreFileTest, AFullDiskAtStartIsReportedAsNoSpaceLeft) {
  // A small file system of its own, filled up after the store was written.
  const fs::path small = dir_ / "small";
  fs::create_directories(small);
  // The user check comes first, so that without root no mount is even tried.
  if (::geteuid() != 0 ||
      std::system(
          ("mount -t tmpfs -o size=512k tmpfs '" + small.string() + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "needs a tmpfs mount (root)";
  // Unmounts on each way out of the test, including a failed assertion or a skip, and before
  // TearDown removes the directory. Stores declared later in the test are destroyed earlier, so
  // they no longer hold files open at that point.
  struct Unmount {
    fs::path at;
    ~Unmount() { (void)std::system(("umount '" + at.string() + "'").c_str()); }
  } unmount{small};
  const fs::path file = small / "progress.db";
  {
    std::string error;
    auto store = SavedStore::Open(file, &error);
    ASSERT_NE(store, nullptr) << error;
    store->SetInt("Cash", 10);
  }
  {
    std::ofstream filler(small / "filler", std::ios::binary);
    std::string block(4096, 'x');
    // Adds 4096 bytes at a time until one write fails. The flush pushes each block out of the
    // stream's buffer, so the full disk is noticed here and not at the close.
    while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
    }
  }
  std::string error;
  auto store = SavedStore::Open(file, &error);
  if (store) GTEST_SKIP() << "the store opened without needing space";
  EXPECT_NE(error.find("no space left"), std::string::npos) << error;
  EXPECT_EQ(error.find("integrity check failed"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(Suffixed(file, ".corrupt-1"))) << "a full disk is not damage";
}

TEST_F(StoreFileTest, UnusableLocationIsAnErrorNamingThePath) {
  WriteFile(dir_ / "plain-file", "x");
  fs::create_directory(dir_ / "a-directory");
  const fs::path cases[] = {
      dir_ / "missing" / "progress.db",     // directory absent: not created for a caller's path
      dir_ / "plain-file" / "progress.db",  // "directory" is a file
      dir_ / "a-directory",                 // the path itself is a directory
  };
  for (const fs::path& path : cases) {
    SCOPED_TRACE(path);
    std::string error;
    // An unusable path has to give null and a message, not an exception.
    EXPECT_EQ(SavedStore::Open(path, &error), nullptr);
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    EXPECT_EQ(SavedStore::Open(path, nullptr), nullptr) << "a null error pointer is fine";
  }
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(StoreFileTest, ReadOnlyDirectoryOrFileIsAnError) {
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores file permissions";
  OpenStore()->SetInt("Cash", 1);

  fs::permissions(path_, fs::perms::owner_read, fs::perm_options::replace);
  std::string error;
  EXPECT_EQ(SavedStore::Open(path_, &error), nullptr);
  EXPECT_NE(error.find(path_.string()), std::string::npos) << error;
  // Gives the file its write permission back, so that the second half tests the directory's
  // permissions alone.
  fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);

  // In this mode files in the directory can be opened but not created, and SQLite needs to create
  // its log and shared-memory files beside the database.
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
  // Otherwise the message from the first half, which contains the same directory, could satisfy
  // the check below.
  error.clear();
  EXPECT_EQ(SavedStore::Open(path_, &error), nullptr);
  EXPECT_NE(error.find(dir_.string()), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(Suffixed(path_, ".corrupt-1"))) << "an unwritable store is not corrupt";
}

// Sets (or unsets, for nullptr) an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copies the old value before changing anything, because setenv may invalidate the pointer
    // that getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Puts the old value back, or removes the variable if it was not set before. Nested scopes on
  // the same name therefore have to end in reverse order, as local variables do.
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Just the pointer is kept, so the name must outlive this object; the callers here pass string
  // literals.
  const char* name_;
  // Empty means that the variable was not set, which is kept apart from a variable set to an empty
  // string.
  std::optional<std::string> old_;
};

TEST_F(StoreFileTest, DefaultPathFollowsXdgDataHomeThenHome) {
  ScopedEnv home("HOME", "/home/player");
  {
    ScopedEnv xdg("XDG_DATA_HOME", "/data/xdg");
    EXPECT_EQ(SavedStore::DefaultPath(), fs::path("/data/xdg/citymissions/progress.db"));
  }
  // Unset, empty and relative values must all lead to the path under HOME, which the test has
  // fixed so that the result is known.
  const char* ignored[] = {nullptr, "", "relative/dir"};
  for (const char* value : ignored) {
    ScopedEnv xdg("XDG_DATA_HOME", value);
    EXPECT_EQ(SavedStore::DefaultPath(),
              fs::path("/home/player/.local/share/citymissions/progress.db"))
        << (value ? value : "(unset)");
  }
}

TEST_F(StoreFileTest, OpenDefaultCreatesTheDirectory) {
  // The path is a temporary that ends with this statement. That is enough, because setenv copies
  // the value and the object keeps only the old one.
  ScopedEnv xdg("XDG_DATA_HOME", (dir_ / "deep" / "share").c_str());
  std::string error;
  {
    auto store = SavedStore::OpenDefault(&error);
    ASSERT_NE(store, nullptr) << error;
    EXPECT_EQ(store->path(), dir_ / "deep" / "share" / "citymissions" / "progress.db");
    store->SetInt("Cash", 3);
  }
  // This second call finds the directories and the file already there and has to use them as they
  // are.
  EXPECT_EQ(SavedStore::OpenDefault(&error)->GetInt("Cash"), 3);
}

}  // namespace
}  // namespace cm
