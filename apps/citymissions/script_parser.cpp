/*
 * Turns script text into a list of checked commands plus a list of errors. Each line is cut into
 * tokens, its first token picks an entry in the built-in table or among the registered commands,
 * and that entry's check accepts, rewrites or refuses the arguments. Bracketed arguments stay one
 * token with their inner quotes and escapes intact, because ParseValue reads that text a second
 * time to build the JSON value. The number parsers at the end serve both the argument checks and
 * the value reader.
 */
#include "script_parser.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>

#include "platform/content.h"
#include "suggest.h"

namespace cm::script {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Tokenizer shared by lines and by the inside of `[ ... ]` values. In list
// mode commas separate like spaces and `#` is an ordinary character.
bool TokenizeImpl(std::string_view line, bool listMode, std::vector<Token>& out, std::string* error,
                  int* column) {
  // Takes a zero-based offset and reports it as a one-based column. It returns false so that
  // callers can report and leave in one statement.
  auto fail = [&](size_t at, std::string message) {
    if (error) *error = std::move(message);
    if (column) *column = int(at) + 1;
    return false;
  };
  size_t pos = 0;
  const size_t n = line.size();
  while (true) {
    while (pos < n && (IsSpace(line[pos]) || (listMode && line[pos] == ','))) ++pos;
    if (pos >= n) break;
    if (!listMode && line[pos] == '#') break;
    Token token;
    token.column = int(pos) + 1;
    // These two decide at the end whether the token counts as quoted, a fact the text alone no
    // longer shows once the quotes are stripped.
    int quotedSegments = 0;
    bool bare = false;
    std::vector<std::pair<char, size_t>> groups;  // open brackets and where they opened
    while (pos < n) {
      char c = line[pos];
      // Separators end a token only outside brackets, so `[1, 2]` comes out as one token with its
      // space and comma kept.
      if (groups.empty() && (IsSpace(c) || (listMode && c == ','))) break;
      if (c == '"') {
        // The opening quote's position is kept because the error is found only at the end of the
        // line, where a column would not help the writer.
        size_t start = pos++;
        if (!groups.empty()) {
          // Inside a group the string is kept as written; the value parser
          // reads it again element by element.
          token.text += '"';
          while (pos < n && line[pos] != '"') {
            // A backslash takes the next character along with it, so an escaped quote does not end
            // the string. Whether the escape is a known one is not checked until the value is
            // read.
            if (line[pos] == '\\' && pos + 1 < n) token.text += line[pos++];
            token.text += line[pos++];
          }
          if (pos >= n) return fail(start, "unterminated string (missing closing \")");
          token.text += line[pos++];
          continue;
        }
        ++quotedSegments;
        while (true) {
          if (pos >= n) return fail(start, "unterminated string (missing closing \")");
          char q = line[pos];
          if (q == '"') {
            ++pos;
            break;
          }
          if (q == '\\') {
            if (pos + 1 >= n) return fail(pos, "unterminated string (missing closing \")");
            char e = line[pos + 1];
            switch (e) {
              case '"':
                token.text += '"';
                break;
              case '\\':
                token.text += '\\';
                break;
              case 'n':
                token.text += '\n';
                break;
              case 't':
                token.text += '\t';
                break;
              default:
                return fail(pos, std::string("unknown escape \\") + e +
                                     " in a string (known: \\\" \\\\ \\n \\t)");
            }
            pos += 2;
            continue;
          }
          token.text += q;
          ++pos;
        }
        // No token ends at a closing quote. In `a"b c"d` the loop carries on and the result is the
        // single token `ab cd`, which is not quoted.
        continue;
      }
      bare = true;
      if (c == '[' || c == '{') {
        // The bracket's position is stored with it so that an unclosed one can be reported where
        // it was opened.
        groups.emplace_back(c, pos);
        if (groups.size() > size_t(kMaxValueNesting))
          return fail(pos, "lists and objects nested more than " +
                               std::to_string(kMaxValueNesting) + " levels deep");
      } else if (c == ']' || c == '}') {
        // A closing bracket has to match the innermost open one, so `[1}` fails at the brace even
        // though the counts would balance.
        char want = c == ']' ? '[' : '{';
        if (groups.empty() || groups.back().first != want)
          return fail(pos, std::string("unmatched '") + c + "'");
        groups.pop_back();
      }
      token.text += c;
      ++pos;
    }
    // Reached with open groups when the line ran out inside brackets; a value therefore cannot
    // span lines. The innermost open bracket is the one reported.
    if (!groups.empty())
      return fail(groups.back().second, std::string("unclosed '") + groups.back().first + "'");
    // Quoted means exactly one quoted part and nothing else: `"5"` is quoted, while `"a""b"` and
    // `x"5"` are not. Later checks rely on this to tell the text "5" from the number 5.
    token.quoted = quotedSegments == 1 && !bare;
    // One past the last character, one-based, so that endColumn minus column is the token's length
    // in the source, quotes included.
    token.endColumn = int(pos) + 1;
    out.push_back(std::move(token));
  }
  return true;
}

std::string Quote(const Token& t) { return "'" + t.text + "'"; }

// One entry of the command table: its usage line and its argument check.
struct CommandShape {
  const char* usage;
  // Returns the problem, or empty. May rewrite the command (normalise).
  std::string (*check)(Command& cmd, const ExpectationChecker& checker);
};

// Both limits are inclusive. When there are too many arguments, args[max] is the first surplus
// one, which exists because the size is above max.
std::string WantCount(const Command& c, size_t min, size_t max) {
  if (c.args.size() >= min && c.args.size() <= max) return {};
  if (c.args.size() < min) return "missing argument";
  return "too many arguments (" + Quote(c.args[max]) + " is extra; quote texts with spaces)";
}

std::string WantNumber(const Token& t, const char* what, double min, double max) {
  double v = 0;
  // A quoted number is refused even if its text would parse, so `wait "2"` is an error.
  if (t.quoted || !ParseNumber(t.text, v))
    return std::string(what) + " must be a number, found " + Quote(t);
  if (v < min || v > max) {
    char buf[96];
    std::snprintf(buf, sizeof buf, " must be between %g and %g, found ", min, max);
    return std::string(what) + buf + Quote(t);
  }
  return {};
}

std::string WantKeyword(const Token& t, const char* what,
                        std::initializer_list<const char*> words) {
  std::string list;
  for (const char* w : words) {
    // A quoted word never matches. The words passed over so far are gathered in `list`, which is
    // used only if none of them fits.
    if (!t.quoted && t.text == w) return {};
    list += (list.empty() ? "" : "|") + std::string(w);
  }
  return std::string(what) + " must be " + list + ", found " + Quote(t);
}

std::string CheckExpectation(const std::vector<Token>& args, const ExpectationChecker& checker) {
  if (args.empty()) return "missing expectation kind";
  if (args[0].quoted) return "the expectation kind cannot be quoted";
  // Without a checker every unquoted expectation kind passes here, whatever arguments follow it.
  return checker ? checker(args) : std::string();
}

constexpr double kHuge = 1e12;

// The table is built on first use, so it is ready even for a call made during static
// initialisation. The transparent std::less<> lets find take a string_view without building a
// string.
const std::map<std::string, CommandShape, std::less<>>& Shapes() {
  static const std::map<std::string, CommandShape, std::less<>> shapes = {
      {"wait",
       {"wait SECONDS",
        [](Command& c, const ExpectationChecker&) {
          std::string e = WantCount(c, 1, 1);
          // The count is checked first because args[0] may be read only once it is known to exist.
          // The other entries follow the same order.
          return e.empty() ? WantNumber(c.args[0], "SECONDS", 0, kHuge) : e;
        }}},
      {"wait-real",
       {"wait-real SECONDS",
        [](Command& c, const ExpectationChecker&) {
          std::string e = WantCount(c, 1, 1);
          return e.empty() ? WantNumber(c.args[0], "SECONDS", 0, kHuge) : e;
        }}},
      {"frames",
       {"frames N",
        [](Command& c, const ExpectationChecker&) {
          std::string e = WantCount(c, 1, 1);
          if (!e.empty()) return e;
          long long n = 0;
          // ParseInteger must consume the whole text, so "2.5" and "3x" are refused along with
          // negative counts.
          if (c.args[0].quoted || !ParseInteger(c.args[0].text, n) || n < 0)
            return "N must be a whole number >= 0, found " + Quote(c.args[0]);
          return std::string();
        }}},
      {"until",
       {"until EXPECTATION [within SECONDS]",
        [](Command& c, const ExpectationChecker& checker) {
          size_t n = c.args.size();
          // The time limit is recognised from the end of the line. With five arguments `a b c
          // within 5`, args[3] is the keyword, c.within becomes 5 and three arguments remain. A
          // quoted "within" stays part of the expectation.
          if (n >= 2 && !c.args[n - 2].quoted && c.args[n - 2].text == "within") {
            std::string e = WantNumber(c.args[n - 1], "within SECONDS", 0, kHuge);
            if (!e.empty()) return e;
            ParseNumber(c.args[n - 1].text, c.within);
            // The suffix has to go before the check below, or the checker would see it as part of
            // the expectation.
            c.args.resize(n - 2);
          }
          return CheckExpectation(c.args, checker);
        }}},
      {"press",
       {"press PATH", [](Command& c, const ExpectationChecker&) { return WantCount(c, 1, 1); }}},
      {"toggle",
       {"toggle PATH", [](Command& c, const ExpectationChecker&) { return WantCount(c, 1, 1); }}},
      {"slide",
       {"slide PATH VALUE",
        [](Command& c, const ExpectationChecker&) {
          std::string e = WantCount(c, 2, 2);
          return e.empty() ? WantNumber(c.args[1], "VALUE", -kHuge, kHuge) : e;
        }}},
      {"set",
       {"set PATH.Component.field VALUE",
        [](Command& c, const ExpectationChecker&) { return WantCount(c, 2, 2); }}},
      {"call",
       {"call PATH.Component.Method [ARG ...]",
        [](Command& c, const ExpectationChecker&) { return WantCount(c, 1, SIZE_MAX); }}},
      {"move",
       {"move PATH X Y Z",
        [](Command& c, const ExpectationChecker&) {
          // `move P [x y z]` is the same as `move P x y z`.
          if (c.args.size() == 2 && !c.args[1].quoted && !c.args[1].text.empty() &&
              c.args[1].text.front() == '[') {
            std::vector<Token> parts;
            // Drops the outer brackets, so that `[1,2,3]` leaves `1,2,3` for the tokenizer's list
            // mode to split.
            std::string inner = c.args[1].text.substr(1, c.args[1].text.size() - 2);
            std::string err;
            int col = 0;
            if (!TokenizeImpl(inner, true, parts, &err, &col)) return "position: " + err;
            if (parts.size() != 3) return "position must have 3 numbers, found " + Quote(c.args[1]);
            // Columns in `inner` start at 1 just after the bracket, so adding the bracket's own
            // column gives the place in the line. In `move P [1 2 3]` the bracket is at 8 and the
            // first number at 1 + 8 = 9.
            for (Token& p : parts) p.column += c.args[1].column;
            c.args.resize(1);
            c.args.insert(c.args.end(), parts.begin(), parts.end());
          }
          std::string e = WantCount(c, 4, 4);
          // Stops at the first problem, and does not start at all if the count was wrong, which
          // keeps args[i] within range.
          for (size_t i = 1; e.empty() && i < 4; ++i)
            e = WantNumber(c.args[i], i == 1 ? "X" : i == 2 ? "Y" : "Z", -kHuge, kHuge);
          return e;
        }}},
      {"activate",
       {"activate PATH true|false",
        [](Command& c, const ExpectationChecker&) {
          std::string e = WantCount(c, 2, 2);
          return e.empty() ? WantKeyword(c.args[1], "the state", {"true", "false"}) : e;
        }}},
      {"key",
       {"key NAME down|up",
        [](Command& c, const ExpectationChecker&) {
          std::string e = WantCount(c, 2, 2);
          return e.empty() ? WantKeyword(c.args[1], "the key state", {"down", "up"}) : e;
        }}},
      {"axis",
       {"axis NAME VALUE",
        [](Command& c, const ExpectationChecker&) {
          std::string e = WantCount(c, 2, 2);
          return e.empty() ? WantNumber(c.args[1], "VALUE", -kHuge, kHuge) : e;
        }}},
      {"store",
       {"store set KEY int|float|string VALUE",
        [](Command& c, const ExpectationChecker&) {
          if (c.args.empty()) return std::string("missing argument");
          // The action is checked before the count, so a wrong action is named as such instead of
          // being reported as a missing argument.
          std::string e = WantKeyword(c.args[0], "the store action", {"set"});
          if (e.empty()) e = WantCount(c, 4, 4);
          if (e.empty()) e = WantKeyword(c.args[2], "the value type", {"int", "float", "string"});
          if (!e.empty()) return e;
          const Token& v = c.args[3];
          if (c.args[2].text == "int") {
            long long n = 0;
            // The value is parsed as long long and then held to 32 bits: 3000000000 parses but is
            // refused.
            if (v.quoted || !ParseInteger(v.text, n) || n < INT32_MIN || n > INT32_MAX)
              return "an int value must be a whole number, found " + Quote(v);
          } else if (c.args[2].text == "float") {
            // The bounds lie just inside the largest finite 32-bit float. A string value has no
            // check of its own and is accepted as it is.
            return WantNumber(v, "a float value", -3.4e38, 3.4e38);
          }
          return std::string();
        }}},
      {"load",
       {"load SCENE", [](Command& c, const ExpectationChecker&) { return WantCount(c, 1, 1); }}},
      {"timescale",
       {"timescale V",
        [](Command& c, const ExpectationChecker&) {
          std::string e = WantCount(c, 1, 1);
          return e.empty() ? WantNumber(c.args[0], "V", 0, 100) : e;
        }}},
      {"echo",
       {"echo \"TEXT\"",
        [](Command& c, const ExpectationChecker&) { return WantCount(c, 1, SIZE_MAX); }}},
      {"expect",
       {"expect EXPECTATION",
        [](Command& c, const ExpectationChecker& checker) {
          return CheckExpectation(c.args, checker);
        }}},
  };
  return shapes;
}

}  // namespace

std::string ParseError::ToString(std::string_view file) const {
  std::string out(file);
  out += ":" + std::to_string(line);
  // Column 0 means the error concerns the whole line, and is left out: "a.txt:3: ..." instead of
  // "a.txt:3:5: ...".
  if (column > 0) out += ":" + std::to_string(column);
  return out + ": " + message;
}

bool Tokenize(std::string_view line, std::vector<Token>& out, std::string* error, int* column) {
  return TokenizeImpl(line, false, out, error, column);
}

// A faulty line adds one error and is skipped, and parsing goes on, so one run reports every bad
// line. The returned script then holds just the good commands, so callers have to look at `errors`
// before running it. New errors are appended to what the list already holds.
Script Parse(std::string_view text, std::string file, std::vector<ParseError>& errors,
             const ExpectationChecker& checker) {
  Script script;
  script.file = std::move(file);
  // Editors on some systems start UTF-8 files with a byte-order mark.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  int lineNo = 0;
  size_t start = 0;
  // With <= a text ending in a newline yields one more, empty line, which gives no tokens and does
  // no harm. The loop ends because the last line sets start to size + 1.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    ++lineNo;
    // Advanced before the checks below, since several of them leave the iteration with continue.
    start = end + 1;

    std::vector<Token> tokens;
    std::string error;
    int column = 0;
    if (!Tokenize(line, tokens, &error, &column)) {
      errors.push_back({lineNo, column, error});
      continue;
    }
    if (tokens.empty()) continue;

    Command cmd;
    cmd.line = lineNo;
    // The command as written: from its first character to the end of its
    // last token (no comment, no trailing spaces).
    size_t from = size_t(tokens.front().column - 1);
    // Columns are one-based, hence the - 1 on both ends. For `  wait 2  # x` the first column is 3
    // and the last endColumn is 9, so 6 characters from offset 2 are taken: `wait 2`.
    std::string_view src = line.substr(from, size_t(tokens.back().endColumn - 1) - from);
    cmd.source = std::string(src);
    cmd.name = tokens.front().text;
    if (tokens.front().quoted) {
      errors.push_back({lineNo, tokens.front().column, "a command name cannot be quoted"});
      continue;
    }
    cmd.args.assign(tokens.begin() + 1, tokens.end());
    auto it = Shapes().find(cmd.name);
    if (it == Shapes().end()) {
      if (const CommandDef* added = FindCommand(cmd.name)) {
        // A registered command without a validate function accepts its arguments unchecked.
        std::string problem = added->validate ? added->validate(cmd.args) : std::string();
        if (!problem.empty()) {
          errors.push_back(
              {lineNo, 0, cmd.name + ": " + problem + " (usage: " + added->usage + ")"});
          continue;
        }
        script.commands.push_back(std::move(cmd));
        continue;
      }
      std::string known;
      for (const std::string& n : CommandNames()) known += (known.empty() ? "" : ", ") + n;
      errors.push_back({lineNo, tokens.front().column,
                        "unknown command '" + cmd.name + "'" +
                            DidYouMean(cmd.name, CommandNames()) + " (commands: " + known + ")"});
      continue;
    }
    // The check may rewrite cmd.args, as `until` and `move` do, so what is stored is the
    // normalised form, while cmd.source keeps the line as written.
    std::string problem = it->second.check(cmd, checker);
    if (!problem.empty()) {
      errors.push_back(
          {lineNo, 0, cmd.name + ": " + problem + " (usage: " + it->second.usage + ")"});
      continue;
    }
    script.commands.push_back(std::move(cmd));
  }
  return script;
}

namespace {

// A function-local static exists from its first use, so registrations made by static initialisers
// in other source files work in whatever order those run.
std::map<std::string, CommandDef, std::less<>>& AddedCommands() {
  static std::map<std::string, CommandDef, std::less<>> commands;
  return commands;
}

}  // namespace

void RegisterCommand(std::string name, CommandDef def) {
  // Registering a name again replaces the earlier definition.
  AddedCommands()[std::move(name)] = std::move(def);
}

// The pointer refers to the stored definition. Adding other commands leaves it valid, because
// std::map does not move its elements, but registering the same name again overwrites what it
// points to.
const CommandDef* FindCommand(std::string_view name) {
  if (Shapes().find(name) != Shapes().end()) return nullptr;  // built-ins stay built in
  auto it = AddedCommands().find(name);
  return it == AddedCommands().end() ? nullptr : &it->second;
}

const std::vector<std::string>& CommandNames() {
  // Rebuilt on each call: commands are added by static initialisers.
  static std::vector<std::string> names;
  // The set sorts the names and merges a registered name that equals a built-in one. The returned
  // reference is to a shared vector that the next call refills, so copy it to keep a particular
  // state.
  std::set<std::string> all;
  for (const auto& [name, shape] : Shapes()) all.insert(name);
  for (const auto& [name, def] : AddedCommands()) all.insert(name);
  names.assign(all.begin(), all.end());
  return names;
}

bool ParseNumber(std::string_view text, double& out) {
  // std::from_chars does not accept a leading plus sign, so it is removed first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  // from_chars would take "inf" and "nan": scripts write plain numbers only.
  for (char c : text)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == 'e' ||
          c == 'E' || c == '+'))
      return false;
  double v = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text has to be used up: "1.5.2" stops at the second dot and fails, and "1e999" is
  // out of range. `out` is written only on success.
  if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool ParseInteger(std::string_view text, long long& out) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  long long v = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // Refuses "2.0", where reading stops at the dot, and numbers too large for long long. Scalar
  // relies on both refusals to fall through to ParseNumber.
  if (ec != std::errc() || ptr != text.data() + text.size()) return false;
  out = v;
  return true;
}

bool ParseTolerance(const Token& token, double& out) {
  // The length test rules out a lone `~`. `~0.5` gives 0.5, while `~-1` fails further down because
  // a tolerance cannot be negative.
  if (token.quoted || token.text.size() < 2 || token.text.front() != '~') return false;
  double v = 0;
  if (!ParseNumber(std::string_view(token.text).substr(1), v) || v < 0) return false;
  out = v;
  return true;
}

namespace {

// A script value read in one pass over the token's text: lists are read in
// place (never copied and read again per level), objects are handed to the
// JSON reader once, and nesting stops at kMaxValueNesting.
class ValueReader {
 public:
  // The reader keeps a view of the text, not a copy, so the token must outlive it. A null `error`
  // is allowed and drops the message.
  ValueReader(std::string_view text, std::string* error) : t_(text), error_(error) {}

  // The list starting at pos_ (a '['), through its closing ']'.
  bool List(Json& out, int depth) {
    // The outermost list has depth 1 and each list inside adds one, which also bounds the
    // recursion between List and Element.
    if (depth > kMaxValueNesting)
      return Fail("lists and objects nested more than " + std::to_string(kMaxValueNesting) +
                  " levels deep");
    ++pos_;  // '['
    out = Json::array();
    while (true) {
      while (pos_ < t_.size() && (IsSpace(t_[pos_]) || t_[pos_] == ',')) ++pos_;
      if (pos_ >= t_.size()) return Fail("unclosed '['");
      if (t_[pos_] == ']') {
        ++pos_;
        return true;
      }
      Json element;
      if (!Element(element, depth)) return false;
      out.push_back(std::move(element));
    }
  }

  size_t pos() const { return pos_; }

 private:
  bool Fail(std::string message) {
    if (error_) *error_ = std::move(message);
    return false;
  }

  // The end of the text counts as a separator, so loops that test this need no bounds check before
  // reading t_[pos_].
  bool AtSeparator() const {
    return pos_ >= t_.size() || IsSpace(t_[pos_]) || t_[pos_] == ',' || t_[pos_] == ']';
  }

  // One element of a list: a list, an object, or a word (quoted parts and
  // bare characters up to the next separator).
  bool Element(Json& out, int depth) {
    // The nested list is read by the same reader, so pos_ is already past its closing bracket on
    // return. What follows must be a separator: `[[1]2]` is refused.
    if (t_[pos_] == '[') {
      if (!List(out, depth + 1)) return false;
      if (!AtSeparator()) return Fail("unexpected text after ']'");
      return true;
    }
    if (t_[pos_] == '{') {
      size_t start = pos_;
      // Finds where the object ends first, so that exactly its text goes to the JSON reader and
      // pos_ stands behind it.
      if (!SkipObject()) return false;
      if (!Object(t_.substr(start, pos_ - start), depth + 1, out)) return false;
      if (!AtSeparator()) return Fail("unexpected text after '}'");
      return true;
    }
    Token word;
    int quoted = 0;
    bool bare = false;
    while (!AtSeparator()) {
      char c = t_[pos_];
      if (c == '"') {
        ++quoted;
        ++pos_;
        while (true) {
          if (pos_ >= t_.size()) return Fail("unterminated string (missing closing \")");
          char q = t_[pos_++];
          if (q == '"') break;
          if (q != '\\') {
            word.text += q;
            continue;
          }
          if (pos_ >= t_.size()) return Fail("unterminated string (missing closing \")");
          char e = t_[pos_++];
          switch (e) {
            case '"':
            case '\\':
              word.text += e;
              break;
            case 'n':
              word.text += '\n';
              break;
            case 't':
              word.text += '\t';
              break;
            default:
              return Fail(std::string("unknown escape \\") + e +
                          " in a string (known: \\\" \\\\ \\n \\t)");
          }
        }
        continue;
      }
      // A bracket opening an element was handled above, so one met here follows other characters,
      // as in `a[1]`.
      if (c == '[' || c == '{') return Fail(std::string("unexpected '") + c + "' inside a word");
      bare = true;
      word.text += c;
      ++pos_;
    }
    // Same rule as in the tokenizer, so `["5"]` holds a string and `[5]` a number.
    word.quoted = quoted == 1 && !bare;
    return Scalar(word, out);
  }

  // Moves pos_ past the object starting at pos_, strings skipped.
  bool SkipObject() {
    int open = 0;
    for (; pos_ < t_.size(); ++pos_) {
      char c = t_[pos_];
      if (c == '"') {
        // Brackets inside strings must not count. The inner loop stops on the closing quote, and
        // the outer loop's increment steps over it.
        for (++pos_; pos_ < t_.size() && t_[pos_] != '"'; ++pos_)
          if (t_[pos_] == '\\') ++pos_;
        if (pos_ >= t_.size()) return Fail("unterminated string (missing closing \")");
      } else if (c == '{' || c == '[') {
        ++open;
      } else if (c == '}' || c == ']') {
        if (--open == 0) {
          ++pos_;
          return true;
        }
      }
    }
    return Fail("unclosed '{'");
  }

 public:
  bool Object(std::string_view text, int depth, Json& out) {
    // The object itself takes up one level, so at depth 1 the full limit is available and each
    // enclosing list leaves one less. This is tested before parsing, so text that is too deep
    // never reaches the JSON reader.
    if (FindTooDeep(text, kMaxValueNesting - depth + 1) != std::string_view::npos)
      return Fail("lists and objects nested more than " + std::to_string(kMaxValueNesting) +
                  " levels deep");
    // The final false turns exceptions off: malformed text comes back as a discarded value, which
    // is tested next.
    Json parsed = Json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
      std::string shown(text.substr(0, 80));
      if (text.size() > 80) shown += "...";
      return Fail("'" + shown + "' is not a JSON object");
    }
    out = std::move(parsed);
    return true;
  }

  // The order of the tests sets the type: 2 becomes an integer, 2.5 and 2e3 become doubles, and a
  // whole number too big for long long also ends up as a double. A word that fits nothing stays
  // text, and quoting skips all of these tests, so "true" in quotes is a string.
  static bool Scalar(const Token& token, Json& out) {
    if (token.quoted) {
      out = token.text;
      return true;
    }
    const std::string& t = token.text;
    if (t == "true" || t == "false") {
      out = t == "true";
      return true;
    }
    if (t == "none" || t == "null") {
      out = nullptr;
      return true;
    }
    long long i = 0;
    if (ParseInteger(t, i)) {
      out = i;
      return true;
    }
    double d = 0;
    if (ParseNumber(t, d)) {
      out = d;
      return true;
    }
    out = t;
    return true;
  }

 private:
  std::string_view t_;
  std::string* error_;
  size_t pos_ = 0;
};

}  // namespace

bool ParseValue(const Token& token, Json& out, std::string* error) {
  const std::string& t = token.text;
  if (token.quoted) return ValueReader::Scalar(token, out);
  ValueReader reader(t, error);
  if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
    if (!reader.List(out, 1)) return false;
    // A text can begin and end with brackets without being one list: for `[1][2]` the reader stops
    // at 3 of 6 characters, and the rest is refused.
    if (reader.pos() != t.size()) {
      if (error) *error = "unexpected text after ']'";
      return false;
    }
    return true;
  }
  // Needs no such test for trailing text, because the JSON reader is given the whole token and
  // fails on anything left over.
  if (!t.empty() && t.front() == '{') return reader.Object(t, 1, out);
  return ValueReader::Scalar(token, out);
}

}  // namespace cm::script
