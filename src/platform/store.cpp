#include "platform/store.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/log.h"

namespace cm {
namespace fs = std::filesystem;

namespace {

// File format, version 2 (PRAGMA user_version = 2):
//   key   the key bytes as TEXT
//   type  "int", "float" or "string" (ValueTypeName), so a dump reads plainly
//   value int: INTEGER; string: TEXT; float: INTEGER holding the 32-bit IEEE
//         pattern (0..2^32-1). A REAL column would not round-trip every float:
//         SQLite turns NaN into NULL and may store an integral REAL such as
//         -0.0 as the integer 0. The bit pattern keeps every float exact.
//   crc   64-bit FNV-1a of key, type and value (ValueChecksum) as INTEGER.
//         SQLite checks its pages, not what they hold: a byte changed inside
//         a stored text passes quick_check, and without this the game would
//         read it as a different value. A row whose crc does not match reads
//         as absent and is named in a warning.
// `value` has no declared type, so SQLite keeps whatever storage class is
// bound instead of converting it.
//
// Version 1 is version 2 without `crc`. Opening one adds the column and a
// checksum for each readable row in one transaction (so a kill mid-way
// leaves version 1 as it was): those values are trusted once, since nothing
// can tell an old outside edit from what the game wrote.
constexpr const char* kCreateSchemaSql =
    "CREATE TABLE entries ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type TEXT NOT NULL CHECK (type IN ('int', 'float', 'string')),"
    " value NOT NULL,"
    " crc INTEGER"
    ") WITHOUT ROWID";

constexpr const char* kUpsertSql =
    "INSERT INTO entries (key, type, value, crc) VALUES (?1, ?2, ?3, ?4) "
    "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value, "
    "crc = excluded.crc";

// FNV-1a over 64-bit words (then the tail bytes), finished with a 64-bit
// mixer: any one changed byte always changes the result (each step is a
// bijection of the state), and a word at a time it costs a fraction of a
// nanosecond per byte.
class Fnv1a {
 public:
  void Add(std::string_view bytes) {
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
      uint64_t word;
      std::memcpy(&word, bytes.data() + i, 8);
      Mix(word);
    }
    for (; i < bytes.size(); ++i) Mix(static_cast<unsigned char>(bytes[i]));
  }
  void Add(uint64_t n) { Mix(n); }
  int64_t value() const {
    uint64_t h = hash_;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return static_cast<int64_t>(h);
  }

 private:
  void Mix(uint64_t v) { hash_ = (hash_ ^ v) * 0x100000001b3ull; }
  uint64_t hash_ = 0xcbf29ce484222325ull;
};

// A value as stored: the type name and the value's own bits, key first.
// Lengths go in too, so moving bytes between key and value changes it.
int64_t ValueChecksum(std::string_view key, ValueType type, int64_t number, std::string_view text) {
  Fnv1a h;
  h.Add(uint64_t(key.size()));
  h.Add(key);
  h.Add(std::string_view(ValueTypeName(type)));
  if (type == ValueType::String) {
    h.Add(uint64_t(text.size()));
    h.Add(text);
  } else {
    h.Add(static_cast<uint64_t>(number));
  }
  return h.value();
}

// One row as read from the file.
struct Row {
  std::string key;
  std::string typeName;
  std::optional<ValueType> type;
  int storage = SQLITE_NULL;  // storage class of `value`
  int64_t number = 0;
  std::string text;
  bool hasCrc = false;
  int64_t crc = 0;

  // The value is one the game could have written (type and storage agree).
  bool Readable() const {
    if (!type) return false;
    switch (*type) {
      case ValueType::Int:
        return storage == SQLITE_INTEGER && number >= INT32_MIN && number <= INT32_MAX;
      case ValueType::Float:
        return storage == SQLITE_INTEGER && number >= 0 && number <= UINT32_MAX;
      case ValueType::String:
        return storage == SQLITE_TEXT;
    }
    return false;
  }
  int64_t Checksum() const { return ValueChecksum(key, *type, number, text); }
};

// How long a write waits for a write lock held by another connection (a second
// instance of the game on the same file). Long enough to ride out that
// instance's own commit, short enough not to freeze the frame for long.
constexpr int kBusyTimeoutMs = 200;

constexpr const char* kInMemoryName = ":memory:";

enum class Verdict { Ok, Corrupt, Failed };

// Errors that mean "this file is damaged or not a database": the file is
// moved aside. Everything else (locked, I/O, permissions) is reported and the
// file left alone, since it may be perfectly healthy.
bool IsCorruption(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

void SetError(std::string* error, std::string message) {
  if (error) *error = std::move(message);
}

// SQLite binds a null pointer as SQL NULL, so an empty view (whose data() may
// be null) is bound through a literal instead.
int BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
  const char* data = text.data() ? text.data() : "";
  return sqlite3_bind_text(stmt, index, data, static_cast<int>(text.size()), SQLITE_STATIC);
}

std::optional<ValueType> ParseTypeName(std::string_view name) {
  for (ValueType type : {ValueType::Int, ValueType::Float, ValueType::String}) {
    if (name == ValueTypeName(type)) return type;
  }
  return std::nullopt;
}

// Columns key, type, value[, crc] of the current row of `stmt`.
Row ReadRow(sqlite3_stmt* stmt, bool withCrc) {
  Row row;
  const char* keyText = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  row.key.assign(keyText ? keyText : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
  const char* typeText = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
  row.typeName = typeText ? typeText : "";
  row.type = ParseTypeName(row.typeName);
  row.storage = sqlite3_column_type(stmt, 2);
  row.number = sqlite3_column_int64(stmt, 2);
  if (row.storage == SQLITE_TEXT) {
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
    if (text) row.text.assign(text, static_cast<size_t>(sqlite3_column_bytes(stmt, 2)));
  }
  if (withCrc && sqlite3_column_type(stmt, 3) == SQLITE_INTEGER) {
    row.hasCrc = true;
    row.crc = sqlite3_column_int64(stmt, 3);
  }
  return row;
}

// Runs a statement that yields one integer (PRAGMA user_version, count(*)).
int QueryInt(sqlite3* db, const char* sql, int* out) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
      *out = sqlite3_column_int(stmt, 0);
      rc = SQLITE_OK;
    }
  }
  sqlite3_finalize(stmt);
  return rc;
}

// Runs a statement and returns the text of its first row (PRAGMA journal_mode,
// PRAGMA quick_check).
int QueryText(sqlite3* db, const char* sql, std::string* out) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      *out = text ? reinterpret_cast<const char*>(text) : "";
      rc = SQLITE_OK;
    }
  }
  sqlite3_finalize(stmt);
  return rc;
}

// True when the "entries" table has exactly our columns with `key` as the
// primary key. Whitespace or constraint wording may differ; the version number
// guards real format changes.
int SchemaMatches(sqlite3* db, int version, bool* matches) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT name, pk FROM pragma_table_info('entries') ORDER BY cid",
                              -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  static constexpr std::pair<std::string_view, int> kColumns[] = {
      {"key", 1}, {"type", 0}, {"value", 0}, {"crc", 0}};
  const size_t wanted = version == 1 ? 3 : 4;  // version 1 has no crc
  size_t count = 0;
  *matches = true;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const char* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    if (count >= wanted || !name || kColumns[count].first != name ||
        kColumns[count].second != sqlite3_column_int(stmt, 1)) {
      *matches = false;
    }
    ++count;
  }
  sqlite3_finalize(stmt);
  if (count != wanted) *matches = false;
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

Verdict Classify(int rc) { return IsCorruption(rc) ? Verdict::Corrupt : Verdict::Failed; }

// A non-empty file that does not start with the SQLite header. Caught before
// SQLite opens it, since SQLite would reset a -wal/-shm lying beside such a
// file, and those are kept with the moved-aside copy for a later look.
bool HasForeignHeader(const std::string& file) {
  static constexpr char kHeader[] = "SQLite format 3";  // 16 bytes with the NUL
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) return false;  // absent (created fresh) or unreadable (SQLite reports it)
  char bytes[sizeof(kHeader)] = {};
  size_t got = std::fread(bytes, 1, sizeof(bytes), in);
  std::fclose(in);
  return got > 0 && (got < sizeof(bytes) || std::memcmp(bytes, kHeader, sizeof(kHeader)) != 0);
}

// Version 1 to 2: the crc column and a checksum for every readable row, all
// in one transaction.
int MigrateFromVersion1(sqlite3* db, std::string* reason) {
  int rc = sqlite3_exec(db, "BEGIN IMMEDIATE; ALTER TABLE entries ADD COLUMN crc INTEGER", nullptr,
                        nullptr, nullptr);
  sqlite3_stmt* select = nullptr;
  sqlite3_stmt* update = nullptr;
  if (rc == SQLITE_OK)
    rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM entries", -1, &select, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_prepare_v2(db, "UPDATE entries SET crc = ?2 WHERE key = ?1", -1, &update, nullptr);
  int given = 0;
  while (rc == SQLITE_OK && (rc = sqlite3_step(select)) == SQLITE_ROW) {
    Row row = ReadRow(select, false);
    rc = SQLITE_OK;
    if (!row.Readable()) continue;  // stays without a checksum: reads as absent, as before
    BindText(update, 1, row.key);
    sqlite3_bind_int64(update, 2, row.Checksum());
    rc = sqlite3_step(update);
    rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
    sqlite3_reset(update);
    ++given;
  }
  if (rc == SQLITE_DONE) rc = SQLITE_OK;
  if (rc != SQLITE_OK) *reason = fmt::format("cannot add checksums: {}", sqlite3_errmsg(db));
  sqlite3_finalize(select);
  sqlite3_finalize(update);
  if (rc == SQLITE_OK) {
    std::string commit =
        fmt::format("PRAGMA user_version = {}; COMMIT", SavedStore::kSchemaVersion);
    rc = sqlite3_exec(db, commit.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) *reason = fmt::format("cannot add checksums: {}", sqlite3_errmsg(db));
  }
  if (rc != SQLITE_OK) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return rc;
  }
  log::Infof("Saved store: added a checksum to each of {} stored values", given);
  return SQLITE_OK;
}

// A failure while opening, in words: a full disk says so, whatever step met
// it (SQLite reports one as SQLITE_FULL, or as an I/O error when the -shm
// file cannot grow).
std::string Reason(int code, int systemErrno, std::string_view what, const char* detail) {
  if ((code & 0xff) == SQLITE_FULL || systemErrno == ENOSPC) return "no space left on the device";
  return fmt::format("{}: {}", what, detail);
}

// Opens the connection and brings the file to a usable state: an existing
// store is checked, an empty file or new path gets the schema. On anything but
// Ok the connection is closed and *reason says why.
Verdict OpenConnection(const std::string& file, bool inMemory, sqlite3** out, std::string* reason) {
  if (!inMemory && HasForeignHeader(file)) {
    *reason = "not an SQLite file";
    return Verdict::Corrupt;
  }
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  auto fail = [&](int code, std::string what) {
    *reason = Reason(code, db ? sqlite3_system_errno(db) : 0, what,
                     db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    sqlite3_close_v2(db);
    return Classify(code);
  };
  if (rc != SQLITE_OK) return fail(rc, "cannot open");
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  if (!inMemory && sqlite3_db_readonly(db, "main") == 1) {
    *reason = "the file is read-only";
    sqlite3_close_v2(db);
    return Verdict::Failed;
  }

  // quick_check walks every b-tree page: catches truncation and damaged pages
  // that would otherwise surface later as failed reads or writes.
  std::string check;
  rc = QueryText(db, "PRAGMA quick_check(1)", &check);
  if (rc != SQLITE_OK) return fail(rc, "integrity check failed");
  if (check != "ok") {
    for (char& c : check) c = c == '\n' ? ' ' : c;  // one log line
    *reason = fmt::format("integrity check failed: {}", check);
    sqlite3_close_v2(db);
    return Verdict::Corrupt;
  }

  int version = 0;
  int tables = 0;
  rc = QueryInt(db, "PRAGMA user_version", &version);
  if (rc == SQLITE_OK) rc = QueryInt(db, "SELECT count(*) FROM sqlite_schema", &tables);
  if (rc != SQLITE_OK) return fail(rc, "cannot read the schema");
  bool fresh = version == 0 && tables == 0;
  if (!fresh) {
    // Checked before anything is changed, so a foreign file is moved aside
    // exactly as it was found.
    if (version != SavedStore::kSchemaVersion && version != 1) {
      *reason = fmt::format("schema version {} (this build reads 1 and {})", version,
                            SavedStore::kSchemaVersion);
      sqlite3_close_v2(db);
      return Verdict::Corrupt;
    }
    bool matches = false;
    rc = SchemaMatches(db, version, &matches);
    if (rc != SQLITE_OK) return fail(rc, "cannot read the schema");
    if (!matches) {
      *reason = "the file has no entries table of the expected shape";
      sqlite3_close_v2(db);
      return Verdict::Corrupt;
    }
  }

  if (!inMemory) {
    std::string mode;
    rc = QueryText(db, "PRAGMA journal_mode = WAL", &mode);
    if (rc != SQLITE_OK) return fail(rc, "cannot set the journal mode");
    if (mode != "wal") {
      // Still durable with synchronous=FULL on a rollback journal, only slower.
      log::Warnf("Saved store '{}': journal mode is '{}', not 'wal'", file, mode);
    }
  }
  // FULL syncs the WAL on every commit. NORMAL would survive a killed process
  // just as well, but after a power cut or OS crash it may roll back several
  // commits since the last checkpoint, i.e. earlier writes than the one in
  // flight. Writes come a few per level and per settings change, so one
  // fsync each is affordable (bench/store_bench.cpp measures it).
  rc = sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc, "cannot set synchronous mode");

  if (version == 1) {
    std::string why;
    rc = MigrateFromVersion1(db, &why);
    if (rc != SQLITE_OK) {
      *reason = (rc & 0xff) == SQLITE_FULL || sqlite3_system_errno(db) == ENOSPC
                    ? Reason(rc, ENOSPC, "adding checksums", "")
                    : why;
      sqlite3_close_v2(db);
      return IsCorruption(rc) ? Verdict::Corrupt : Verdict::Failed;
    }
  }
  if (fresh) {
    std::string create = fmt::format("BEGIN IMMEDIATE; {}; PRAGMA user_version = {}; COMMIT",
                                     kCreateSchemaSql, SavedStore::kSchemaVersion);
    rc = sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "cannot create the schema");
  }
  *out = db;
  return Verdict::Ok;
}

// Checks that the directory exists and is writable (WAL mode creates -wal and
// -shm files next to the store) and that the path is a writable regular file
// or absent. Returns the problem, or nothing.
std::optional<std::string> LocationProblem(const fs::path& file) {
  std::error_code ec;
  fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  if (!fs::exists(dir, ec)) return fmt::format("directory '{}' does not exist", dir.string());
  if (!fs::is_directory(dir, ec)) return fmt::format("'{}' is not a directory", dir.string());
  if (::access(dir.c_str(), W_OK | X_OK) != 0) {
    return fmt::format("directory '{}' is not writable: {}", dir.string(), std::strerror(errno));
  }
  if (fs::exists(file, ec)) {
    if (!fs::is_regular_file(file, ec))
      return fmt::format("'{}' is not a regular file", file.string());
    if (::access(file.c_str(), R_OK | W_OK) != 0) {
      return fmt::format("file '{}' is not writable: {}", file.string(), std::strerror(errno));
    }
  }
  return std::nullopt;
}

fs::path WithSuffix(const fs::path& file, std::string_view suffix) {
  fs::path result = file;
  result += std::string(suffix);
  return result;
}

// The files SQLite may keep beside the store. A leftover one would be applied
// to the fresh store, so they move together with the main file, keeping the
// "<aside>-wal" naming under which SQLite finds them again.
constexpr std::string_view kCompanions[] = {"-wal", "-shm", "-journal"};

// Renames `file` (and its companions) to the first free "<file>.corrupt-<N>",
// N = 1, 2, ..., so earlier set-aside copies are never overwritten.
bool MoveAside(const fs::path& file, fs::path* aside, std::string* error) {
  std::error_code ec;
  for (int n = 1; n < 100000; ++n) {
    fs::path candidate = WithSuffix(file, ".corrupt-" + std::to_string(n));
    bool taken = fs::exists(fs::symlink_status(candidate, ec));
    for (std::string_view companion : kCompanions) {
      taken = taken || fs::exists(fs::symlink_status(WithSuffix(candidate, companion), ec));
    }
    if (taken) continue;
    fs::rename(file, candidate, ec);
    if (ec) {
      *error = fmt::format("cannot rename '{}' to '{}': {}", file.string(), candidate.string(),
                           ec.message());
      return false;
    }
    for (std::string_view companion : kCompanions) {
      fs::path from = WithSuffix(file, companion);
      if (!fs::exists(fs::symlink_status(from, ec))) continue;
      fs::rename(from, WithSuffix(candidate, companion), ec);
      if (ec) {
        *error = fmt::format("cannot rename '{}': {}", from.string(), ec.message());
        return false;
      }
    }
    *aside = candidate;
    return true;
  }
  *error = fmt::format("no free name to move '{}' aside", file.string());
  return false;
}

}  // namespace

const char* ValueTypeName(ValueType type) {
  switch (type) {
    case ValueType::Int:
      return "int";
    case ValueType::Float:
      return "float";
    case ValueType::String:
      return "string";
  }
  return "int";
}

// Result of one attempt to open: the store, or why not and whether the file
// should be moved aside.
struct SavedStore::OpenAttempt {
  std::unique_ptr<SavedStore> store;
  Verdict verdict = Verdict::Failed;
  std::string reason;

  static OpenAttempt Run(const fs::path& path, bool inMemory) {
    OpenAttempt attempt;
    sqlite3* db = nullptr;
    attempt.verdict = OpenConnection(path.string(), inMemory, &db, &attempt.reason);
    if (attempt.verdict != Verdict::Ok) return attempt;
    std::unique_ptr<SavedStore> store(new SavedStore(path, db));
    int rc = store->PrepareStatements(&attempt.reason);
    if (rc == SQLITE_OK) rc = store->LoadEntries(&attempt.reason);
    if (rc != SQLITE_OK) {
      attempt.verdict = Classify(rc);
      return attempt;  // `store` closes the connection
    }
    attempt.store = std::move(store);
    return attempt;
  }
};

SavedStore::SavedStore(fs::path path, sqlite3* db) : path_(std::move(path)), db_(db) {}

SavedStore::~SavedStore() {
  sqlite3_finalize(upsert_);
  sqlite3_finalize(deleteOne_);
  sqlite3_finalize(deleteAll_);
  // Closing the last connection checkpoints the WAL and removes it.
  sqlite3_close_v2(db_);
}

std::unique_ptr<SavedStore> SavedStore::Open(const fs::path& path, std::string* error) {
  auto fail = [&](const std::string& problem) {
    SetError(error, fmt::format("Cannot open saved store '{}': {}", path.string(), problem));
    return nullptr;
  };
  if (auto problem = LocationProblem(path)) return fail(*problem);

  OpenAttempt attempt = OpenAttempt::Run(path, false);
  if (attempt.verdict == Verdict::Corrupt) {
    fs::path aside;
    std::string moveError;
    if (!MoveAside(path, &aside, &moveError)) return fail(attempt.reason + "; " + moveError);
    log::Warnf("Saved store '{}' is unusable ({}); moved it to '{}' and starting a fresh store",
               path.string(), attempt.reason, aside.string());
    attempt = OpenAttempt::Run(path, false);
  }
  if (attempt.verdict != Verdict::Ok) return fail(attempt.reason);
  return std::move(attempt.store);
}

std::unique_ptr<SavedStore> SavedStore::OpenDefault(std::string* error) {
  fs::path path = DefaultPath();
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) {
    SetError(error, fmt::format("Cannot open saved store '{}': cannot create directory '{}': {}",
                                path.string(), path.parent_path().string(), ec.message()));
    return nullptr;
  }
  return Open(path, error);
}

std::unique_ptr<SavedStore> SavedStore::OpenInMemory() {
  OpenAttempt attempt = OpenAttempt::Run(kInMemoryName, true);
  if (!attempt.store) log::Errorf("Cannot open in-memory saved store: {}", attempt.reason);
  return std::move(attempt.store);
}

fs::path SavedStore::DefaultPath() {
  fs::path base;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg && fs::path(xdg).is_absolute()) {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
      const passwd* entry = ::getpwuid(::getuid());
      home = entry ? entry->pw_dir : nullptr;
    }
    base = fs::path(home && *home ? home : ".") / ".local" / "share";
  }
  return base / "citymissions" / "progress.db";
}

int SavedStore::PrepareStatements(std::string* error) {
  struct Item {
    sqlite3_stmt** stmt;
    const char* sql;
  };
  const Item items[] = {{&upsert_, kUpsertSql},
                        {&deleteOne_, "DELETE FROM entries WHERE key = ?1"},
                        {&deleteAll_, "DELETE FROM entries"}};
  for (const Item& item : items) {
    // PERSISTENT: these live as long as the store.
    int rc = sqlite3_prepare_v3(db_, item.sql, -1, SQLITE_PREPARE_PERSISTENT, item.stmt, nullptr);
    if (rc != SQLITE_OK) {
      *error = fmt::format("cannot prepare statements: {}", sqlite3_errmsg(db_));
      return rc;
    }
  }
  return SQLITE_OK;
}

int SavedStore::LoadEntries(std::string* error) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, "SELECT key, type, value, crc FROM entries", -1, &stmt, nullptr);
  if (rc == SQLITE_OK) rc = SQLITE_ROW;
  while (rc == SQLITE_ROW && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    Row row = ReadRow(stmt, true);
    if (!row.Readable()) {
      // Only an outside edit produces such a row; the rest of the progress is
      // still good, so this key alone reads as absent until it is written again.
      log::Warnf("Saved store '{}': ignoring key '{}' with an unreadable value (type '{}')",
                 path_.string(), row.key, row.typeName);
      continue;
    }
    if (!row.hasCrc || row.crc != row.Checksum()) {
      // Changed on disk since the game wrote it: never read as another value.
      log::Warnf(
          "Saved store '{}': ignoring key '{}': its value does not match its checksum (changed "
          "outside the game); it reads as absent until written again",
          path_.string(), row.key);
      continue;
    }
    Value value;
    value.type = *row.type;
    switch (value.type) {
      case ValueType::Int:
        value.intValue = static_cast<int>(row.number);
        break;
      case ValueType::Float:
        value.floatValue = std::bit_cast<float>(static_cast<uint32_t>(row.number));
        break;
      case ValueType::String:
        value.stringValue = std::move(row.text);
        break;
    }
    values_.insert_or_assign(std::move(row.key), std::move(value));
  }
  if (rc != SQLITE_DONE) *error = fmt::format("cannot read entries: {}", sqlite3_errmsg(db_));
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

const SavedStore::Value* SavedStore::Find(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

int SavedStore::GetInt(std::string_view key, int defaultValue) const {
  const Value* value = Find(key);
  return value && value->type == ValueType::Int ? value->intValue : defaultValue;
}

float SavedStore::GetFloat(std::string_view key, float defaultValue) const {
  const Value* value = Find(key);
  return value && value->type == ValueType::Float ? value->floatValue : defaultValue;
}

std::string SavedStore::GetString(std::string_view key, const std::string& defaultValue) const {
  const Value* value = Find(key);
  return value && value->type == ValueType::String ? value->stringValue : defaultValue;
}

bool SavedStore::HasKey(std::string_view key) const { return Find(key) != nullptr; }

std::optional<ValueType> SavedStore::TypeOf(std::string_view key) const {
  const Value* value = Find(key);
  return value ? std::optional<ValueType>(value->type) : std::nullopt;
}

void SavedStore::SetInt(std::string_view key, int value) {
  Value v;
  v.type = ValueType::Int;
  v.intValue = value;
  Write(key, std::move(v));
}

void SavedStore::SetFloat(std::string_view key, float value) {
  Value v;
  v.type = ValueType::Float;
  v.floatValue = value;
  Write(key, std::move(v));
}

void SavedStore::SetString(std::string_view key, std::string_view value) {
  Value v;
  v.type = ValueType::String;
  v.stringValue = std::string(value);
  Write(key, std::move(v));
}

bool SavedStore::Exec(sqlite3_stmt* stmt, std::string_view key, const char* what,
                      std::string* failure) {
  // Autocommit: the statement is its own transaction, committed (and, with
  // synchronous=FULL, synced) when step returns DONE.
  int rc = sqlite3_step(stmt);
  if (rc != SQLITE_DONE) {
    log::Errorf("Saved store '{}': could not {} key '{}': {}", path_.string(), what, key,
                sqlite3_errmsg(db_));
    if (failure) *failure = sqlite3_errmsg(db_);
  }
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return rc == SQLITE_DONE;
}

void SavedStore::Write(std::string_view key, Value value) {
  BindText(upsert_, 1, key);
  sqlite3_bind_text(upsert_, 2, ValueTypeName(value.type), -1, SQLITE_STATIC);
  int64_t number = 0;
  switch (value.type) {
    case ValueType::Int:
      number = value.intValue;
      sqlite3_bind_int64(upsert_, 3, number);
      break;
    case ValueType::Float:
      number = std::bit_cast<uint32_t>(value.floatValue);
      sqlite3_bind_int64(upsert_, 3, number);
      break;
    case ValueType::String:
      BindText(upsert_, 3, value.stringValue);
      break;
  }
  sqlite3_bind_int64(upsert_, 4, ValueChecksum(key, value.type, number, value.stringValue));
  // On failure the error is logged and the map still takes the new value.
  std::string failure;
  if (!Exec(upsert_, key, "write", &failure)) failure = failure.empty() ? "failed" : failure;

  auto it = values_.find(key);
  if (it == values_.end()) {
    it = values_.emplace(std::string(key), std::move(value)).first;
  } else {
    ValueType previous = it->second.type;
    it->second = std::move(value);
    if (previous != it->second.type) {
      log::Warnf("Saved key '{}' changes type from {} to {}: the {} value is replaced", key,
                 ValueTypeName(previous), ValueTypeName(it->second.type), ValueTypeName(previous));
    }
  }
  if (listener_) {
    const Value& stored = it->second;
    listener_(StoreWrite{it->first, stored.type, stored.intValue, stored.floatValue,
                         stored.stringValue, failure.empty(), failure});
  }
}

void SavedStore::DeleteKey(std::string_view key) {
  // Runs even for a key absent from the map: it also clears a row that was
  // skipped as unreadable at load.
  BindText(deleteOne_, 1, key);
  Exec(deleteOne_, key, "delete");
  auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
}

void SavedStore::DeleteAll() {
  int rc = sqlite3_step(deleteAll_);
  if (rc != SQLITE_DONE) {
    log::Errorf("Saved store '{}': could not delete all keys: {}", path_.string(),
                sqlite3_errmsg(db_));
  }
  sqlite3_reset(deleteAll_);
  values_.clear();
}

void SavedStore::Save() {
  bool ok = true;
  if (path_ != kInMemoryName) {
    int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      ok = false;
      log::Errorf("Saved store '{}': checkpoint failed: {}", path_.string(), sqlite3_errmsg(db_));
    }
  }
  if (saveListener_) saveListener_(ok);
}

std::vector<std::pair<std::string, StoreWrite>> SavedStore::Entries() const {
  std::vector<std::pair<std::string, StoreWrite>> entries;
  entries.reserve(values_.size());
  for (const auto& [key, value] : values_) {
    entries.emplace_back(
        key,
        StoreWrite{key, value.type, value.intValue, value.floatValue, value.stringValue, true, {}});
  }
  return entries;
}

}  // namespace cm
