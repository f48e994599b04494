// A fuzz target's smoke run without a fuzzing engine, for every build:
//
//   TARGET_smoke CORPUS_DIR [INPUTS] [SEED]
//
// Feeds each file of the seed corpus to the target, then INPUTS (default
// 3000) deterministic mutations of them: bytes flipped, inserted, deleted,
// ranges repeated or cut, and pieces that hostile inputs are made of
// spliced in. A crash, a sanitizer report, an exception or an abort from the
// target's own checks fails the run; a summary line says how many inputs ran.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

const char* const kPieces[] = {
    "{",
    "}",
    "[",
    "]",
    ",",
    ":",
    "\"",
    "\\",
    "\n",
    "\r",
    "\t",
    "\\u0000",
    "\\ud800",
    "null",
    "true",
    "1e999",
    "-0",
    "[[[[[[[[",
    "{\"a\":{\"a\":",
    "\xC2\x85",
    "\xC2\x9B",
    "\xE2\x80\xA8",
    "\xE2\x80\xA9",
    "\xFF",
    "\xC0\xAF",
    "\xED\xA0\x80",
    "\x1B[2J",
    "%%\n",
    "\n%%\n",
    "#",
    "~",
    "within",
    "set",
    "expect",
    "\"name\"",
    "\"objects\"",
    "\"children\"",
    "\"prefab\"",
    "\"is_ads\"",
    "\"scenes\"",
};

void Run(const std::string& input) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

std::string Mutate(std::string s, std::mt19937& rng) {
  auto pick = [&](size_t n) { return n == 0 ? size_t(0) : size_t(rng() % n); };
  int steps = 1 + int(pick(4));
  for (int i = 0; i < steps; ++i) {
    size_t at = pick(s.size() + 1);
    switch (pick(7)) {
      case 0:
        if (!s.empty()) s[pick(s.size())] ^= char(1 << pick(8));
        break;
      case 1:
        s.insert(at, 1, char(rng()));
        break;
      case 2:
        s.erase(at, pick(16));
        break;
      case 3:
        s.insert(at, kPieces[pick(std::size(kPieces))]);
        break;
      case 4: {  // repeat a range (nesting grows fast this way)
        size_t len = pick(std::min<size_t>(s.size() - std::min(at, s.size()), 64)) + 1;
        std::string range = s.substr(std::min(at, s.size()), len);
        for (size_t k = pick(8); k > 0; --k) s.insert(at, range);
        break;
      }
      case 5:
        s.resize(at);
        break;
      default:
        if (!s.empty()) s[pick(s.size())] = kPieces[pick(std::size(kPieces))][0];
        break;
    }
    if (s.size() > (1u << 20)) s.resize(1u << 20);
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR [INPUTS] [SEED]\n", argv[0]);
    return 2;
  }
  const long inputs = argc > 2 ? std::atol(argv[2]) : 3000;
  std::mt19937 rng(argc > 3 ? uint32_t(std::atol(argv[3])) : 1u);
  std::vector<std::string> seeds;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[1]))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());  // the same order, hence the same inputs, everywhere
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    seeds.push_back(text.str());
  }
  if (seeds.empty()) {
    std::fprintf(stderr, "no seed inputs in %s\n", argv[1]);
    return 2;
  }
  for (const std::string& seed : seeds) Run(seed);
  for (long i = 0; i < inputs; ++i) Run(Mutate(seeds[size_t(rng() % seeds.size())], rng));
  std::printf("%zu seeds and %ld mutated inputs ran without a fault\n", seeds.size(), inputs);
  return 0;
}
