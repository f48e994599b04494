// The script language's parser (apps/citymissions): tokens, values, every
// command's argument shapes, and errors that name the line.
//
// The parser belongs to the citymissions program, not to a library, so the
// test compiles its source in; it depends on nothing but the JSON library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../apps/citymissions/script_parser.cpp"  // NOLINT(bugprone-suspicious-include)

namespace cm::script {
namespace {

// A line and the tokens it must give. The flag tells a quoted token from a bare one, which later
// decides whether a value such as 3 is read as a number or kept as text.
struct TokenCase {
  const char* line;
  std::vector<std::pair<std::string, bool>> tokens;  // text, quoted
};

TEST(ScriptTokenize, SplitsQuotesGroupsAndComments) {
  const TokenCase cases[] = {
      {"press Canvas/Pause/Resume", {{"press", false}, {"Canvas/Pause/Resume", false}}},
      {"  echo \"hello world\"  ", {{"echo", false}, {"hello world", true}}},
      {R"(echo "say \"hi\" \\ ok")", {{"echo", false}, {R"(say "hi" \ ok)", true}}},
      {R"(echo "a\tb\nc")", {{"echo", false}, {"a\tb\nc", true}}},
      {"echo \"\"", {{"echo", false}, {"", true}}},
      {"wait 1 # one second", {{"wait", false}, {"1", false}}},
      {"# a whole-line comment", {}},
      {"", {}},
      {"\twait\t2\r", {{"wait", false}, {"2", false}}},
      // A '#' inside a token is text (component references read "Path#Type").
      {"set A.F.peer Root/Other#ScriptFixture",
       {{"set", false}, {"A.F.peer", false}, {"Root/Other#ScriptFixture", false}}},
      {"expect text T \"x # y\"",
       {{"expect", false}, {"text", false}, {"T", false}, {"x # y", true}}},
      // Groups are one token with their spaces; strings inside stay as written.
      {"set A.F.numbers [1, 2, 3]", {{"set", false}, {"A.F.numbers", false}, {"[1, 2, 3]", false}}},
      {R"(set A.F.e [{"label": "a b"} {"amount": 2}])",
       {{"set", false}, {"A.F.e", false}, {R"([{"label": "a b"} {"amount": 2}])", false}}},
      {"set A.F.x [[1 2] [3 4]]", {{"set", false}, {"A.F.x", false}, {"[[1 2] [3 4]]", false}}},
      // A quoted part inside a word: the word is not "quoted".
      {"expect event log text=\"a b\"",
       {{"expect", false}, {"event", false}, {"log", false}, {"text=a b", false}}},
      {"expect field A.F.entries[2].label x",
       {{"expect", false}, {"field", false}, {"A.F.entries[2].label", false}, {"x", false}}},
  };
  // The count is asserted, not just expected, because the inner loop indexes both lists with the
  // same i.
  for (const TokenCase& c : cases) {
    std::vector<Token> tokens;
    std::string error;
    int column = 0;
    ASSERT_TRUE(Tokenize(c.line, tokens, &error, &column)) << c.line << ": " << error;
    ASSERT_EQ(tokens.size(), c.tokens.size()) << c.line;
    for (size_t i = 0; i < tokens.size(); ++i) {
      EXPECT_EQ(tokens[i].text, c.tokens[i].first) << c.line;
      EXPECT_EQ(tokens[i].quoted, c.tokens[i].second) << c.line << " token " << i;
    }
  }
}

// Columns count from 1. In the first case the five characters of "echo " put the opening quote at
// column 6, and that is where an unterminated string is reported. When the line ends in a lone
// backslash, the column is that of the backslash, 24, instead of the quote.
TEST(ScriptTokenize, ReportsWhatAndWhere) {
  struct ErrorCase {
    const char* line;
    const char* message;
    int column;
  };
  // An unclosed bracket is reported at its opening, column 11, while a mismatch is reported at the
  // closer: in "set A.F.n [1 {2]" the ']' that meets the open '{' stands at column 16.
  const ErrorCase cases[] = {
      {"echo \"no end", "unterminated string", 6},
      {"echo \"ends in backslash\\", "unterminated string", 24},
      {R"(echo "bad \q escape")", "unknown escape \\q", 11},
      {"set A.F.n [1 2", "unclosed '['", 11},
      {"set A.F.n [1 {2]", "unmatched ']'", 16},
      {"set A.F.n 1]", "unmatched ']'", 12},
      {"set A.F.n [\"x]", "unterminated string", 12},
  };
  for (const ErrorCase& c : cases) {
    std::vector<Token> tokens;
    std::string error;
    int column = 0;
    EXPECT_FALSE(Tokenize(c.line, tokens, &error, &column)) << c.line;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.line << " -> " << error;
    EXPECT_EQ(column, c.column) << c.line;
  }
}

// The checks below pick commands by index, so a line inserted in the middle of the text shifts
// those indices as well as the expected count of 24. The first line is a comment and gives no
// command.
TEST(ScriptParse, EveryCommandShape) {
  const char* text =
      "# content: tests/scenarios/fixtures\n"
      "wait 1.5\n"
      "wait-real 2\n"
      "frames 3\n"
      "until scene Main within 5   # trailing comment\n"
      "until active Canvas/Win true\n"
      "press Canvas/Play\n"
      "slide Canvas/Volume 0.25\n"
      "toggle Canvas/Sound\n"
      "set Level.ScriptFixture.label \"two words\"\n"
      "call Level.ScriptFixture.Add 3\n"
      "call Level.ScriptFixture.Bump\n"
      "move Player 1 -2 3.5\n"
      "move Player [4, 5, 6]\n"
      "activate Canvas/Pause false\n"
      "key space down\n"
      "axis Horizontal -1\n"
      "store set best int 12\n"
      "store set volume float 0.5\n"
      "store set name string \"a b\"\n"
      "load GamePlay\n"
      "timescale 0\n"
      "echo \"checkpoint one\"\n"
      "echo several words\n"
      "expect field Level.ScriptFixture.speed 1.5 ~0.01\n";
  std::vector<ParseError> errors;
  Script s = Parse(text, "t.script", errors);
  for (const ParseError& e : errors) ADD_FAILURE() << e.ToString("t.script");
  ASSERT_EQ(s.commands.size(), 24u);

  // Line numbers count comment and blank lines; the source drops the comment.
  const Command& until = s.commands[3];
  EXPECT_EQ(until.line, 5);
  EXPECT_EQ(until.name, "until");
  EXPECT_EQ(until.source, "until scene Main within 5");
  EXPECT_DOUBLE_EQ(until.within, 5);
  ASSERT_EQ(until.args.size(), 2u) << "within S is not part of the expectation";
  EXPECT_EQ(until.args[0].text, "scene");
  // Index 4 is the until line without a within clause, which is stored as -1.
  EXPECT_DOUBLE_EQ(s.commands[4].within, -1);

  // Both forms of move give three number arguments.
  for (int i : {11, 12}) {
    // The four arguments are the object path and three coordinates. The bracketed list is taken
    // apart into tokens such as "4" and "6", commas dropped, so whatever runs the command sees one
    // shape.
    ASSERT_EQ(s.commands[size_t(i)].args.size(), 4u) << s.commands[size_t(i)].source;
    EXPECT_EQ(s.commands[size_t(i)].args[0].text, "Player");
  }
  EXPECT_EQ(s.commands[12].args[1].text, "4");
  EXPECT_EQ(s.commands[12].args[3].text, "6");

  EXPECT_TRUE(s.commands[8].args[1].quoted);
  EXPECT_EQ(s.commands[8].args[1].text, "two words");
}

TEST(ScriptParse, ErrorsNameTheLineAndTheUsage) {
  struct BadLine {
    const char* line;
    const char* message;  // part of the error text
  };
  // Several rows pin down limits that are easy to loosen by accident: "inf" is no number, 1.5 is
  // no whole number, and 99999999999, beyond the range of a 32-bit int, gets the same message as
  // 1.5 does for an int store value.
  const BadLine cases[] = {
      {"fly away", "unknown command 'fly'"},
      {"\"press\" X", "command name cannot be quoted"},
      {"wait", "missing argument (usage: wait SECONDS)"},
      {"wait soon", "SECONDS must be a number, found 'soon'"},
      {"wait -1", "must be between 0"},
      {"wait \"1\"", "SECONDS must be a number"},
      {"wait inf", "SECONDS must be a number"},
      {"wait-real", "usage: wait-real SECONDS"},
      {"frames 1.5", "N must be a whole number"},
      {"frames -2", "N must be a whole number"},
      {"until", "missing expectation kind"},
      {"until scene Main within never", "within SECONDS must be a number"},
      {"press", "missing argument (usage: press PATH)"},
      {"press Canvas/Play Button",
       "too many arguments ('Button' is extra; quote texts with spaces)"},
      {"slide Canvas/Volume loud", "VALUE must be a number"},
      {"toggle", "usage: toggle PATH"},
      {"set Level.ScriptFixture.count", "usage: set PATH.Component.field VALUE"},
      {"call", "usage: call PATH.Component.Method [ARG ...]"},
      {"move Player 1 2", "usage: move PATH X Y Z"},
      {"move Player 1 up 3", "Y must be a number"},
      {"move Player [1 2]", "position must have 3 numbers"},
      {"activate Canvas maybe", "the state must be true|false, found 'maybe'"},
      {"key space left", "the key state must be down|up"},
      {"axis Horizontal", "usage: axis NAME VALUE"},
      {"store get best", "the store action must be set"},
      {"store set best", "usage: store set KEY int|float|string VALUE"},
      {"store set best long 3", "the value type must be int|float|string"},
      {"store set best int 1.5", "an int value must be a whole number"},
      {"store set best int 99999999999", "an int value must be a whole number"},
      {"store set vol float x", "a float value must be a number"},
      {"load", "usage: load SCENE"},
      {"timescale 200", "must be between 0 and 100"},
      {"echo", "usage: echo \"TEXT\""},
      {"expect", "missing expectation kind"},
      {"expect \"scene\" Main", "kind cannot be quoted"},
  };
  for (const BadLine& c : cases) {
    std::string text = std::string("wait 1\n\n") + c.line + "\n";
    std::vector<ParseError> errors;
    Script s = Parse(text, "bad.script", errors);
    ASSERT_EQ(errors.size(), 1u) << c.line;
    EXPECT_EQ(errors[0].line, 3) << c.line;
    std::string shown = errors[0].ToString("bad.script");
    EXPECT_EQ(shown.rfind("bad.script:3", 0), 0u) << shown;
    EXPECT_NE(shown.find(c.message), std::string::npos) << c.line << " -> " << shown;
    EXPECT_EQ(s.commands.size(), 1u) << "the good line still parses: " << c.line;
  }
}

TEST(ScriptParse, ReportsEveryBadLineAndAsksTheCheckerAboutExpectations) {
  std::vector<std::vector<std::string>> seen;
  // Returning an empty string accepts the expectation; other text ends up in the error message.
  // Each call is recorded so that the test can check what Parse passed.
  ExpectationChecker checker = [&](const std::vector<Token>& args) -> std::string {
    std::vector<std::string> texts;
    for (const Token& t : args) texts.push_back(t.text);
    seen.push_back(texts);
    return args[0].text == "scene" ? "" : "unknown expectation '" + args[0].text + "'";
  };
  std::vector<ParseError> errors;
  Script s = Parse("expect scene Main\nwait x\nuntil sound Boom within 2\nfly\n", "s.script",
                   errors, checker);
  EXPECT_EQ(s.commands.size(), 1u);
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0].line, 2);
  EXPECT_EQ(errors[1].line, 3);
  EXPECT_NE(errors[1].message.find("unknown expectation 'sound'"), std::string::npos);
  EXPECT_EQ(errors[2].line, 4);
  EXPECT_EQ(errors[2].column, 1);
  // The checker sees the kind first and, for until, no "within S".
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (std::vector<std::string>{"scene", "Main"}));
  EXPECT_EQ(seen[1], (std::vector<std::string>{"sound", "Boom"}));
}

TEST(ScriptParse, ByteOrderMarkAndWindowsLineEnds) {
  std::vector<ParseError> errors;
  // The three leading bytes are the UTF-8 byte order mark. If they stayed in the text, the first
  // command name would not equal "wait".
  Script s = Parse("\xEF\xBB\xBFwait 1\r\nframes 2 # two\r\n", "w.script", errors);
  EXPECT_TRUE(errors.empty());
  ASSERT_EQ(s.commands.size(), 2u);
  EXPECT_EQ(s.commands[0].name, "wait");
  // Neither the comment, the space before it nor the carriage return may remain in the source, and
  // a carriage return with its line feed counts as one line end.
  EXPECT_EQ(s.commands[1].source, "frames 2");
  EXPECT_EQ(s.commands[1].line, 2);
}

TEST(ScriptValues, ParseToJson) {
  // A token built from text alone has quoted false; the second member sets it, which switches the
  // conversion off.
  struct ValueCase {
    Token token;
    Json want;
  };
  const ValueCase cases[] = {
      {{"3"}, Json(3)},
      {{"-0.25"}, Json(-0.25)},
      {{"1e3"}, Json(1000.0)},
      {{"true"}, Json(true)},
      {{"false"}, Json(false)},
      {{"none"}, Json(nullptr)},
      {{"null"}, Json(nullptr)},
      {{"3", true}, Json("3")},  // quoted: always text
      {{"true", true}, Json("true")},
      {{"Running"}, Json("Running")},  // enum names and object paths are text
      {{"Canvas/Play Button", true}, Json("Canvas/Play Button")},
      {{"nan"}, Json("nan")},  // not a number in scripts
      {{"[1 2 3]"}, Json::array({1, 2, 3})},
      {{"[1, 2.5, \"a b\"]"}, Json::array({1, 2.5, "a b"})},
      {{"[[1 2] [3]]"}, Json::array({Json::array({1, 2}), Json::array({3})})},
      {{"[]"}, Json::array()},
      {{"[none Root/A]"}, Json::array({nullptr, "Root/A"})},
      {{R"({"label": "x", "amount": 2})"}, Json{{"label", "x"}, {"amount", 2}}},
      {{R"([{"amount": 1} {"amount": 2}])"},
       Json::array({Json{{"amount", 1}}, Json{{"amount", 2}}})},
  };
  for (const ValueCase& c : cases) {
    Json got;
    std::string error;
    ASSERT_TRUE(ParseValue(c.token, got, &error)) << c.token.text << ": " << error;
    EXPECT_EQ(got, c.want) << c.token.text;
  }
  Json got;
  std::string error;
  // Text in braces has to be real JSON, unlike lists, where commas may be left out.
  EXPECT_FALSE(ParseValue({"{not json}"}, got, &error));
  EXPECT_NE(error.find("not a JSON object"), std::string::npos);
  EXPECT_FALSE(ParseValue({"[1 \"x]"}, got, &error));
}

TEST(ScriptValues, NestingStopsAtTheCapOfContentFiles) {
  // lists(2) gives "[[]]": all openers come first, so the depth limit is reached before a closer
  // is seen.
  auto lists = [](int depth) {
    return std::string(size_t(depth), '[') + std::string(size_t(depth), ']');
  };
  // objects(2) gives {"a": {"a": 1}}, one brace level for each step.
  auto objects = [](int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += R"({"a": )";
    return s + "1" + std::string(size_t(depth), '}');
  };
  // At the cap a value reads; one level more (or 100,000) is an error, at
  // once and in memory proportional to the text.
  for (const std::string& fits : {lists(kMaxValueNesting), objects(kMaxValueNesting),
                                  "[" + objects(kMaxValueNesting - 1) + "]"}) {
    // The third value mixes both kinds: one list around 511 objects makes 512 levels, so lists and
    // objects share one count.
    Json got;
    std::string error;
    EXPECT_TRUE(ParseValue({fits}, got, &error)) << error;
  }
  for (const std::string& deep :
       {lists(kMaxValueNesting + 1), objects(kMaxValueNesting + 1),
        "[" + objects(kMaxValueNesting) + "]", lists(100000), objects(100000)}) {
    Json got;
    std::string error;
    EXPECT_FALSE(ParseValue({deep}, got, &error));
    // The 512 is written out here and in the script check below, so a change of kMaxValueNesting
    // means looking at both texts again.
    EXPECT_EQ(error, "lists and objects nested more than 512 levels deep");
  }
  // In a script the line and the column of the bracket too deep are named.
  std::vector<ParseError> errors;
  // "set A.B.c " takes ten characters, so the first bracket is at column 11 and bracket number
  // 513, the first one too deep, at 11 + 512 = 523. The line is 2 because of the wait before it.
  Parse("wait 1\nset A.B.c " + lists(100000) + "\n", "deep.script", errors);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].ToString("deep.script"),
            "deep.script:2:" + std::to_string(11 + kMaxValueNesting) +
                ": lists and objects nested more than 512 levels deep");
}

TEST(ScriptValues, NumbersAndTolerances) {
  double v = 0;
  for (const char* good : {"0", "+2", "-3.5", "1e-3", "2E2", ".5"})
    EXPECT_TRUE(ParseNumber(good, v)) << good;
  // The whole text has to be a finite decimal number: 1x fails on what is left over, 0x10 is not
  // read as hexadecimal, and 1e999 fails because it exceeds the range of a double.
  for (const char* bad : {"", "+", "inf", "nan", "1x", "1.2.3", "0x10", "1e999"})
    EXPECT_FALSE(ParseNumber(bad, v)) << bad;
  long long n = 0;
  EXPECT_TRUE(ParseInteger("-12", n));
  EXPECT_EQ(n, -12);
  EXPECT_FALSE(ParseInteger("1.0", n));
  // A tolerance needs the tilde, a number after it that is not negative, and no quotes; each of
  // the four refusals below breaks one of these.
  EXPECT_TRUE(ParseTolerance({"~0.01"}, v));
  EXPECT_DOUBLE_EQ(v, 0.01);
  EXPECT_FALSE(ParseTolerance({"~"}, v));
  EXPECT_FALSE(ParseTolerance({"~-1"}, v));
  EXPECT_FALSE(ParseTolerance({"0.01"}, v));
  EXPECT_FALSE(ParseTolerance({"~0.01", true}, v));
}

}  // namespace
}  // namespace cm::script
