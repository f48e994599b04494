// Saved store costs: a write-through write (commit + WAL fsync) and an
// in-memory read. Files go to $CM_BENCH_DIR, else the system temp directory;
// point it at the device you care about, since fsync cost is the device's.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/SavedKeys.h"
#include "platform/log.h"
#include "platform/store.h"

namespace {

using cm::bench::BenchDir;

// The keys a full save of the game holds: singles plus 30 levels and 5 cars.
std::vector<std::string> GameKeys() {
  std::vector<std::string> keys = {"Cash",
                                   "Level",
                                   "LevelsUnlocked",
                                   "LastUnlocked",
                                   "SoundVolume",
                                   "MusicVolume",
                                   "StartSoundVolume",
                                   "StartMusicVolume",
                                   "SoundSystem",
                                   "MusicSystem",
                                   "Steer",
                                   "RateUs",
                                   "FirstCycle",
                                   "Consent"};
  for (int i = 0; i < 30; ++i) {
    keys.push_back(cm::keys::StarKey(i));
    keys.push_back(cm::keys::TimeKey(i));
  }
  for (int i = 0; i < 5; ++i) keys.push_back(cm::keys::CarKey(i));
  return keys;
}

void Fill(cm::SavedStore& store) {
  for (const std::string& key : GameKeys()) store.SetInt(key, 1);
  store.SetFloat(cm::keys::SoundVolume, 0.8f);
}

void BM_SetIntFile(benchmark::State& state) {
  cm::log::SetConsoleEnabled(false);
  BenchDir dir("cm_store_bench");
  std::string error;
  auto store = cm::SavedStore::Open(dir.File(), &error);
  if (!store) {
    state.SkipWithError(error.c_str());
    return;
  }
  Fill(*store);
  int cash = 0;
  for (auto _ : state) store->SetInt(cm::keys::Cash, ++cash);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetIntFile)->UseRealTime();

void BM_SetFloatFile(benchmark::State& state) {
  cm::log::SetConsoleEnabled(false);
  BenchDir dir("cm_store_bench");
  std::string error;
  auto store = cm::SavedStore::Open(dir.File(), &error);
  if (!store) {
    state.SkipWithError(error.c_str());
    return;
  }
  Fill(*store);
  float volume = 0.0f;
  for (auto _ : state) {
    volume = volume >= 1.0f ? 0.0f : volume + 0.01f;  // a slider drag
    store->SetFloat(cm::keys::SoundVolume, volume);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetFloatFile)->UseRealTime();

// The same write without a device: the SQL and map share of a write.
void BM_SetIntInMemory(benchmark::State& state) {
  cm::log::SetConsoleEnabled(false);
  auto store = cm::SavedStore::OpenInMemory();
  Fill(*store);
  int cash = 0;
  for (auto _ : state) store->SetInt(cm::keys::Cash, ++cash);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetIntInMemory);

void BM_GetIntHit(benchmark::State& state) {
  auto store = cm::SavedStore::OpenInMemory();
  Fill(*store);
  const std::string key = cm::keys::StarKey(17);
  for (auto _ : state) benchmark::DoNotOptimize(store->GetInt(key));
}
BENCHMARK(BM_GetIntHit);

void BM_GetIntMiss(benchmark::State& state) {
  auto store = cm::SavedStore::OpenInMemory();
  Fill(*store);
  const std::string key = cm::keys::StarKey(99);
  for (auto _ : state) benchmark::DoNotOptimize(store->GetInt(key, -1));
}
BENCHMARK(BM_GetIntMiss);

void BM_GetFloatHit(benchmark::State& state) {
  auto store = cm::SavedStore::OpenInMemory();
  Fill(*store);
  for (auto _ : state) benchmark::DoNotOptimize(store->GetFloat(cm::keys::SoundVolume));
}
BENCHMARK(BM_GetFloatHit);

// Start-up cost: open, quick_check and load a full game save.
void BM_OpenFullSave(benchmark::State& state) {
  cm::log::SetConsoleEnabled(false);
  BenchDir dir("cm_store_bench");
  std::string error;
  Fill(*cm::SavedStore::Open(dir.File(), &error));
  for (auto _ : state) benchmark::DoNotOptimize(cm::SavedStore::Open(dir.File(), &error));
}
BENCHMARK(BM_OpenFullSave)->UseRealTime();

// Why synchronous=FULL: the raw cost of one autocommit upsert under each
// setting on the same device (arg 1 = NORMAL, 2 = FULL).
void BM_RawUpsertSynchronous(benchmark::State& state) {
  BenchDir dir("cm_store_bench");
  sqlite3* db = nullptr;
  sqlite3_open(dir.File().c_str(), &db);
  std::string setup =
      "PRAGMA journal_mode = WAL; PRAGMA synchronous = " + std::to_string(state.range(0)) +
      "; CREATE TABLE t (key TEXT PRIMARY KEY, value) WITHOUT ROWID";
  sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(
      db,
      "INSERT INTO t VALUES ('Cash', ?1) ON CONFLICT (key) DO UPDATE SET value = excluded.value",
      -1, &stmt, nullptr);
  int value = 0;
  for (auto _ : state) {
    sqlite3_bind_int(stmt, 1, ++value);
    sqlite3_step(stmt);
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawUpsertSynchronous)->Arg(1)->Arg(2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
