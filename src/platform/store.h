#pragma once
// The saved store: the game's progress and settings as typed key-value pairs
// in one SQLite file.
//
// Reads are served from an in-memory map and never touch SQL. Every write is
// committed to the file before the Set*/Delete* call returns (write-through),
// so a crash or kill loses at most the write in flight. Save() only folds the
// WAL back into the main file; it is not needed for durability.
//
// Each stored value carries a checksum: a value changed on disk behind the
// game's back is named in a warning and reads as absent, never as another
// value.
//
// Each key holds exactly one type. A read with another type returns the
// caller's default; a write with another type replaces value and type and
// logs a warning, so a type mix-up in game code is visible in the log.
//
// The store belongs to one thread (the main loop) and one process: the map is
// loaded once at Open() and never refreshed from the file.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace cm {

enum class ValueType { Int, Float, String };

// "int", "float", "string": also the type names stored in the file.
const char* ValueTypeName(ValueType type);

// One write as the listener sees it. Only the field matching `type` is
// meaningful; the others keep their zero values.
struct StoreWrite {
  std::string key;
  ValueType type = ValueType::Int;
  int intValue = 0;
  float floatValue = 0.0f;
  std::string stringValue;
  bool ok = true;     // false when the write did not reach the file
  std::string error;  // why not, when !ok
};

// Called after every Set* (same-value rewrites included), once the write has
// been committed or has failed and been logged. It may read the store; it must
// not replace itself from inside the call.
using WriteListener = std::function<void(const StoreWrite&)>;

class SavedStore {
 public:
  // Schema version kept in PRAGMA user_version. A file with any other version
  // is not ours to interpret and is moved aside like a corrupt one.
  // Version 1 (no checksums) is still read: opening one brings it to 2.
  static constexpr int kSchemaVersion = 2;

  // Opens (or creates) the store at `path`. The directory must exist and be
  // writable. A file that is not a healthy store of ours (not SQLite, a foreign
  // schema or version, failing quick_check) is renamed to
  // "<name>.corrupt-<N>" with its -wal/-shm companions, a warning names both
  // paths, and a fresh store is created in its place.
  // Returns null and fills *error (if given; the message names the path) when
  // the store cannot be opened; logging it is left to the caller.
  static std::unique_ptr<SavedStore> Open(const std::filesystem::path& path, std::string* error);

  // Opens the store at DefaultPath(), creating its directory first.
  static std::unique_ptr<SavedStore> OpenDefault(std::string* error);

  // A store on SQLite ":memory:" for tests; same code path, nothing on disk.
  static std::unique_ptr<SavedStore> OpenInMemory();

  // $XDG_DATA_HOME/citymissions/progress.db, or
  // $HOME/.local/share/citymissions/progress.db when XDG_DATA_HOME is unset,
  // empty or relative.
  static std::filesystem::path DefaultPath();

  SavedStore(const SavedStore&) = delete;
  SavedStore& operator=(const SavedStore&) = delete;
  ~SavedStore();

  int GetInt(std::string_view key, int defaultValue = 0) const;
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
  std::string GetString(std::string_view key, const std::string& defaultValue = {}) const;
  bool HasKey(std::string_view key) const;
  std::optional<ValueType> TypeOf(std::string_view key) const;

  // A failed SQLite write (disk full, I/O error, lock held elsewhere) logs an
  // error naming the key and still updates the in-memory value: the run goes
  // on with what the player did, only that write is missing from the file.
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Checkpoints the WAL into the main file (and truncates the WAL), so the
  // main file alone holds everything. Writes are durable without it.
  void Save();

  // The file path; ":memory:" for an in-memory store.
  const std::filesystem::path& path() const { return path_; }

  // Replaces the listener; an empty function removes it.
  void SetWriteListener(WriteListener listener) { listener_ = std::move(listener); }
  // Told after each Save() with whether the checkpoint succeeded.
  void SetSaveListener(std::function<void(bool ok)> listener) {
    saveListener_ = std::move(listener);
  }

  // Sorted snapshot (by key) for dumps and tests.
  std::vector<std::pair<std::string, StoreWrite>> Entries() const;

 private:
  struct Value {
    ValueType type = ValueType::Int;
    int intValue = 0;
    float floatValue = 0.0f;
    std::string stringValue;
  };
  struct OpenAttempt;

  SavedStore(std::filesystem::path path, sqlite3* db);

  const Value* Find(std::string_view key) const;
  // Both return an SQLite result code (SQLITE_OK on success).
  int PrepareStatements(std::string* error);
  int LoadEntries(std::string* error);
  // Writes `value` under `key` to the file and the map, then tells the listener.
  void Write(std::string_view key, Value value);
  // False when the statement failed (logged; the reason in *failure if given).
  bool Exec(sqlite3_stmt* stmt, std::string_view key, const char* what,
            std::string* failure = nullptr);

  std::filesystem::path path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;                    // INSERT ... ON CONFLICT DO UPDATE
  sqlite3_stmt* deleteOne_ = nullptr;                 // DELETE ... WHERE key = ?
  sqlite3_stmt* deleteAll_ = nullptr;                 // DELETE FROM entries
  std::map<std::string, Value, std::less<>> values_;  // the source of every read
  WriteListener listener_;
  std::function<void(bool ok)> saveListener_;
};

}  // namespace cm
