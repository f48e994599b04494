#pragma once
// Small pieces the benchmark programs share: a deterministic scatter for
// placing buildings and enemies (the same layout on every run and machine,
// so figures stay comparable with saved baselines), and a private
// directory for benchmarks that write files.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace cm::bench {

// A linear congruential scatter: cheap, and fixed by its seed.
struct Lcg {
  uint32_t state = 12345;
  float Next() {
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) / float(1u << 24);
  }
  float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }
};

// A private directory for one benchmark, removed afterwards. It is made
// under $CM_BENCH_DIR, else the system temp directory: point it at the
// device you care about, since fsync cost is the device's.
class BenchDir {
 public:
  explicit BenchDir(const char* prefix) {
    namespace fs = std::filesystem;
    const char* base = std::getenv("CM_BENCH_DIR");
    std::string pattern = ((base && *base) ? fs::path(base) : fs::temp_directory_path()).string();
    pattern += std::string("/") + prefix + "_XXXXXX";
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~BenchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  BenchDir(const BenchDir&) = delete;
  BenchDir& operator=(const BenchDir&) = delete;
  std::filesystem::path File() const { return path_ / "progress.db"; }

 private:
  std::filesystem::path path_;
};

}  // namespace cm::bench
