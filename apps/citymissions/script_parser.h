#pragma once
// The scenario script language of `citymissions run` (docs/scripting.md):
// one command per line, `#` starts a comment, double-quoted strings hold
// texts with spaces (escapes \" \\ \n \t), `[ ... ]` and `{ ... }` groups
// are single values even with spaces inside.
//
// The parser only knows the shape of each command (how many arguments, which
// must be numbers or keywords); what an address or an object path names is
// settled when the command runs, because objects come and go with scenes.
// Expectations are an open set: the parser asks a checker for the arguments
// of `expect KIND ...` and `until KIND ...`, so new kinds need no parser change.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace cm::script {

using Json = nlohmann::json;

struct Token {
  std::string text;     // with quotes removed and escapes resolved (outside groups)
  bool quoted = false;  // the whole token was one quoted string
  int column = 0;       // 1-based column of the token's first character
  int endColumn = 0;    // 1-based column just past its last character
};

struct Command {
  int line = 0;             // 1-based line in the script file
  std::string source;       // the command as written, without comment and outer spaces
  std::string name;         // "wait", "expect", "store", ...
  std::vector<Token> args;  // everything after the name; for `until`, without `within S`
  double within = -1;       // `until ... within S` (host seconds); -1 when not given
};

struct ParseError {
  int line = 0;
  int column = 0;  // 0 when the whole line is meant
  std::string message;
  // "FILE:LINE: message" (with ":COLUMN" when known).
  std::string ToString(std::string_view file) const;
};

struct Script {
  std::string file;  // the name used in messages
  std::vector<Command> commands;
};

// Checks the arguments of an expectation (the kind is args[0]). Returns an
// empty string when they are acceptable, else the problem.
using ExpectationChecker = std::function<std::string(const std::vector<Token>& args)>;

// Splits one line into tokens. A `#` at the start of a token ends the line
// (inside a token it is an ordinary character, as in "Canvas/Icon#Image").
// Returns false with a message and the column of the problem.
bool Tokenize(std::string_view line, std::vector<Token>& out, std::string* error, int* column);

// Parses a whole script. Every malformed line is reported; `commands` holds
// the lines that parsed. A null checker accepts any expectation.
Script Parse(std::string_view text, std::string file, std::vector<ParseError>& errors,
             const ExpectationChecker& checker = {});

// --- values --------------------------------------------------------------------

// A number as scripts write it: "3", "-0.25", "1e-3". No nan/inf.
bool ParseNumber(std::string_view text, double& out);
bool ParseInteger(std::string_view text, long long& out);
// A tolerance token "~0.01"; false when the token is not one.
bool ParseTolerance(const Token& token, double& out);

// A script value as JSON: quoted text -> string; true/false; none/null ->
// null; numbers; "[x y z]" or "[x, y, z]" -> list (elements are values
// themselves); "{...}" -> JSON object as written; anything else (enum
// names, object paths) -> string.
bool ParseValue(const Token& token, Json& out, std::string* error);

// The commands the parser knows, for messages and docs.
const std::vector<std::string>& CommandNames();

// --- commands added from outside the runner --------------------------------------
// An engine kind adds its own driving commands (e.g. `ads fill ...`) from any
// file of the program, like expectation kinds:
//
//   static cm::script::CommandRegistrar ads("ads", {"ads close", validate, run});
//
// `validate` checks the arguments when the script is read (the problem, or
// empty); `run` does the command and returns the error that stops the
// script with exit 2, or empty. Built-in names cannot be replaced.

class ExpectContext;

struct CommandDef {
  std::string usage;
  std::function<std::string(const std::vector<Token>& args)> validate;
  std::function<std::string(ExpectContext& ctx, const Command& command)> run;
};

// Adds or replaces an added command.
void RegisterCommand(std::string name, CommandDef def);
const CommandDef* FindCommand(std::string_view name);

struct CommandRegistrar {
  CommandRegistrar(std::string name, CommandDef def) {
    RegisterCommand(std::move(name), std::move(def));
  }
};

}  // namespace cm::script
