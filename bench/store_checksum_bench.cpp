// Write-through cost of the saved store by value size: what a checksum per
// stored value adds to a write (hashing the value) against what the write
// costs anyway (SQL, commit, WAL fsync). Files go to $CM_BENCH_DIR, else the
// system temp directory. The in-memory rows show the CPU share alone.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_support.h"
#include "platform/log.h"
#include "platform/store.h"

namespace {

using cm::bench::BenchDir;

std::string Text(size_t bytes, int round) {
  std::string s(bytes, 'a');
  for (size_t i = 0; i < bytes; i += 97) s[i] = char('a' + (round + int(i)) % 26);
  return s;
}

// A string value of state.range(0) bytes rewritten under one key.
void BM_SetStringFile(benchmark::State& state) {
  cm::log::SetConsoleEnabled(false);
  BenchDir dir("cm_store_checksum_bench");
  std::string error;
  auto store = cm::SavedStore::Open(dir.File(), &error);
  if (!store) {
    state.SkipWithError(error.c_str());
    return;
  }
  const std::string a = Text(size_t(state.range(0)), 0), b = Text(size_t(state.range(0)), 1);
  bool flip = false;
  for (auto _ : state) store->SetString("Replay", (flip = !flip) ? a : b);
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SetStringFile)->Arg(16)->Arg(4096)->Arg(200 * 1024)->UseRealTime();

void BM_SetStringInMemory(benchmark::State& state) {
  cm::log::SetConsoleEnabled(false);
  auto store = cm::SavedStore::OpenInMemory();
  const std::string a = Text(size_t(state.range(0)), 0), b = Text(size_t(state.range(0)), 1);
  bool flip = false;
  for (auto _ : state) store->SetString("Replay", (flip = !flip) ? a : b);
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SetStringInMemory)->Arg(16)->Arg(4096)->Arg(200 * 1024);

void BM_SetIntInMemory(benchmark::State& state) {
  cm::log::SetConsoleEnabled(false);
  auto store = cm::SavedStore::OpenInMemory();
  int cash = 0;
  for (auto _ : state) store->SetInt("Cash", ++cash);
}
BENCHMARK(BM_SetIntInMemory);

}  // namespace
