#pragma once
// Expectations of the script language: `expect KIND ARGS...` checks once,
// `until KIND ARGS... [within S]` checks after every frame until it holds.
//
// The set of kinds is open. A kind is one registry entry (usage, argument
// count, optional static check of the arguments, and the check itself); the
// parser asks the registry about the arguments, the runner calls the check.
// A later engine kind adds its own from any file of the program:
//
//   static cm::script::ExpectationRegistrar playing(
//       "playing", "PATH [CLIP]", 1, 2,
//       [](cm::script::ExpectContext& ctx, const std::vector<cm::script::Token>& args) {
//         cm::GameObject* o = ctx.FindObject(args[0].text);
//         if (!o) return cm::script::ExpectResult::NoObject(args[0].text);
//         ...
//         return cm::script::ExpectResult::Check(playing, "playing", "stopped");
//       });
//
// A check returns Held, Failed (exit 1 with expected/actual) or Error (the
// expectation cannot be evaluated: a missing object or field; exit 2). A
// missing object is NoObject: `expect` stops with exit 2, `until` waits for
// the object to appear.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "script_parser.h"

namespace cm {
class Host;
class GameObject;
struct EngineEvent;
}  // namespace cm

namespace cm::script {

// What a check can reach while the script runs.
class ExpectContext {
 public:
  virtual ~ExpectContext() = default;
  virtual Host& host() = 0;
  // An object by its path among every loaded scene (inactive ones included);
  // null when there is none.
  virtual GameObject* FindObject(std::string_view path) = 0;
  // The JSON value at PATH.Component.field[i].member or Type::field, as
  // the field's codec writes it. False with the reason when it cannot be
  // read; `objectMissing` tells whether that is because no object has the path.
  virtual bool ReadAddress(std::string_view address, Json& out, std::string* why,
                           bool* objectMissing = nullptr) = 0;
  // Every event published since the run began, in order.
  virtual const std::vector<EngineEvent>& events() const = 0;
};

struct ExpectResult {
  enum class Status { Held, Failed, Error };
  Status status = Status::Held;
  std::string expected;  // what the script wants, for the failure message
  std::string actual;    // what the run shows
  std::string error;     // Error: why the expectation could not be evaluated
  // Error because a named object does not exist (yet): `until` keeps
  // waiting for it, since objects appear with scene loads and spawns.
  bool objectMissing = false;

  bool held() const { return status == Status::Held; }
  static ExpectResult Held(std::string expected = {}, std::string actual = {});
  static ExpectResult Failed(std::string expected, std::string actual);
  static ExpectResult Error(std::string message);
  // The Error for an object path that names nothing.
  static ExpectResult NoObject(std::string_view path);
  // Held when `ok`, else Failed, with the same texts.
  static ExpectResult Check(bool ok, std::string expected, std::string actual);
};

// `args` are the tokens after the kind.
using ExpectHandler =
    std::function<ExpectResult(ExpectContext& ctx, const std::vector<Token>& args)>;

struct ExpectationDef {
  std::string usage;  // arguments after the kind, e.g. "PATH true|false"
  size_t minArgs = 0;
  size_t maxArgs = SIZE_MAX;
  ExpectHandler check;
  // Optional check of the arguments when the script is read (keywords,
  // numbers); returns the problem or an empty string.
  std::function<std::string(const std::vector<Token>& args)> validate;
};

// Adds or replaces a kind.
void RegisterExpectation(std::string kind, ExpectationDef def);
// A kind that takes any arguments and checks them itself.
void RegisterExpectation(std::string kind, ExpectHandler check, std::string usage = "ARGS...");
const ExpectationDef* FindExpectation(std::string_view kind);
std::vector<std::string> ExpectationKinds();  // sorted

// Registers a kind from a static initialiser of the program.
struct ExpectationRegistrar {
  ExpectationRegistrar(std::string kind, ExpectationDef def) {
    RegisterExpectation(std::move(kind), std::move(def));
  }
  ExpectationRegistrar(std::string kind, std::string usage, size_t minArgs, size_t maxArgs,
                       ExpectHandler check,
                       std::function<std::string(const std::vector<Token>&)> validate = {}) {
    ExpectationDef def;
    def.usage = std::move(usage);
    def.minArgs = minArgs;
    def.maxArgs = maxArgs;
    def.check = std::move(check);
    def.validate = std::move(validate);
    RegisterExpectation(std::move(kind), std::move(def));
  }
};

// The parser's checker: `args[0]` is the kind. Empty string when acceptable.
std::string CheckExpectationArgs(const std::vector<Token>& args);
// Runs the kind's check; `args[0]` is the kind.
ExpectResult EvaluateExpectation(ExpectContext& ctx, const std::vector<Token>& args);

// --- helpers for checks --------------------------------------------------------

// Compares a value the run shows with the one the script wrote: numbers
// within `tolerance`, lists element by element, records by the members the
// script names, a reference ("Path#Type") also by its object path, text
// exactly. A number or bool written for a text field compares as its text.
bool ValuesMatch(const Json& actual, const Json& expected, double tolerance);
// Tolerance of a number written without `~TOL`: float precision around it.
double DefaultTolerance(const Json& expected);
// Compact JSON text of a value for messages.
std::string ValueText(const Json& value);
// Takes a trailing "~TOL" off `args`; `tolerance` is left alone when absent.
// False when the last token looks like a tolerance but is not a number.
bool TakeTolerance(std::vector<Token>& args, double& tolerance, bool* given = nullptr);

}  // namespace cm::script
