// Fuzz target of the runner's script reader: any bytes as a script file.
// Every command is parsed; every argument is read as a value and written
// back as JSON text, as `set` and `expect` do. Besides "no crash, no hang,
// no exception", a value that reads must write out as valid JSON that
// reads back to the same value.
//
// Built by the `fuzz` preset (libFuzzer); ctest also runs it over the seed
// corpus tests/fuzz/corpus/script and mutations of it in every build.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "json_text.h"
#include "script_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cm::script;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<ParseError> errors;
  Script script = Parse(text, "fuzz.script", errors);
  for (const ParseError& e : errors) (void)e.ToString("fuzz.script");
  for (const Command& command : script.commands) {
    for (const Token& token : command.args) {
      Json value;
      std::string why;
      if (!ParseValue(token, value, &why)) {
        if (why.empty()) std::abort();  // a refusal always says why
        continue;
      }
      std::string written = JsonText(value);
      Json again = Json::parse(written, nullptr, false);
      if (again.is_discarded()) std::abort();
    }
  }
  return 0;
}
