// Fuzz target of the configuration answer: any bytes as the body the ad
// configuration service sends. The record reader must never throw, and the
// body as logged must be one safe line: no control characters (C0, DEL,
// C1), no line or paragraph separators, nothing that is not UTF-8, and no
// more than the first KiB of the body.
//
// Built by the `fuzz` preset (libFuzzer); ctest also runs it over the seed
// corpus tests/fuzz/corpus/config and mutations of it in every build.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ads/AdNetwork.h"
#include "ads/ConfigurationHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cm;
  std::string_view body(reinterpret_cast<const char*>(data), size);
  AdNetwork record;
  std::string why;
  if (!ParseAdNetwork(body, record, why) && why.empty()) std::abort();

  std::string line = ConfigurationHandler::LogText(body);
  // Escapes take at most six bytes per byte shown, plus the length note.
  if (line.size() > ConfigurationHandler::kLoggedBodyBytes * 6 + 40) std::abort();
  for (size_t i = 0; i < line.size();) {
    auto c = static_cast<unsigned char>(line[i]);
    if (c < 0x20 || c == 0x7f) std::abort();
    size_t len = c < 0x80           ? 1
                 : (c >> 5) == 0x6  ? 2
                 : (c >> 4) == 0xE  ? 3
                 : (c >> 3) == 0x1E ? 4
                                    : 0;
    if (len == 0 || i + len > line.size()) std::abort();
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(line[i + k]) & 0xC0) != 0x80) std::abort();
    auto c1 = static_cast<unsigned char>(len > 1 ? line[i + 1] : 0);
    if (len == 2 && (c < 0xC2 || (c == 0xC2 && c1 < 0xA0))) std::abort();  // overlong or C1
    if (len == 3 && c == 0xE2 && c1 == 0x80 &&
        (static_cast<unsigned char>(line[i + 2]) == 0xA8 ||
         static_cast<unsigned char>(line[i + 2]) == 0xA9))
      std::abort();  // U+2028, U+2029
    i += len;
  }
  return 0;
}
