/*
 * Pins the exact text that numbers turn into: default text first, then format strings, then
 * composite patterns with indexed items, and last the German separators. Default text goes through
 * ToText, the format tables call FormatArg::Text with the invariant culture, and composite
 * patterns go through Format. Expectations that name no culture rely on the current one being
 * invariant, so a test that switches it has to switch it back. Malformed input is checked through
 * log output as well as through the returned text, with a scoped listener collecting the errors.
 */
#include "platform/numtext.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/math.h"

namespace cm {
namespace {

constexpr float kFloatNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kFloatInf = std::numeric_limits<float>::infinity();

// Counts error lines (console silenced) while alive.
class ErrorCapture {
 public:
  // The listener captures this, so the object must stay at one address while it is registered. The
  // errors vector is already constructed when the body runs, so a message may arrive as soon as
  // the listener is set.
  ErrorCapture() {
    log::SetConsoleEnabled(false);
    log::SetListener([this](log::Level level, std::string_view text) {
      // Stores a std::string copy, because the string_view need not stay valid after the callback
      // returns.
      if (level == log::Level::Error) errors.emplace_back(text);
    });
  }
  // Runs before the errors vector is destroyed, so the listener is gone before its target. It
  // clears the listener and enables the console rather than restoring earlier settings, so
  // captures must not be nested.
  ~ErrorCapture() {
    log::SetListener({});
    log::SetConsoleEnabled(true);
  }
  std::vector<std::string> errors;
};

// ---------------------------------------------------------------------------
// Default text
// ---------------------------------------------------------------------------

TEST(NumTextDefault, FloatUsesSevenSignificantDigits) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {12.5f, "12.5"},
      {300.5f, "300.5"},
      {249.9f, "249.9"},
      {0.1f + 0.2f, "0.3"},
      {1.0f / 3.0f, "0.3333333"},
      {2.0f / 3.0f, "0.6666667"},
      {33.333333f, "33.33333"},
      {1.1f, "1.1"},
      {1.0f - 0.9f, "0.1"},  // really 0.100000024
      {0.1f * 3.0f, "0.3"},
      {100.0f / 3.0f, "33.33333"},
      {59.999f, "59.999"},
      {1e-5f, "1E-05"},  // exponent -5: scientific
      {5e-5f, "5E-05"},
      {0.0001f, "0.0001"},  // exponent -4: still fixed
      {0.00009999f, "9.999E-05"},
      {0.00001234f, "1.234E-05"},
      {1234567.0f, "1234567"},
      {9999999.0f, "9999999"},
      {1e7f, "1E+07"},  // exponent 7 = precision: scientific
      {12345678.0f, "1.234568E+07"},
      {16777216.0f, "1.677722E+07"},
      {123456789.0f, "1.234568E+08"},
      {1.5e7f, "1.5E+07"},
      {1e15f, "1E+15"},
      {3.4028235e38f, "3.402823E+38"},
      {9999999.5f, "1E+07"},  // rounding carries into a new digit
      {0.0f, "0"},
      {-0.0f, "0"},
      {-1.5f, "-1.5"},
      {kFloatNaN, "NaN"},
      {kFloatInf, "Infinity"},
      {-kFloatInf, "-Infinity"},
      {std::numeric_limits<float>::denorm_min(), "1.401298E-45"},
  };
  // Rounding starts from the stored value, not the literal: the largest float is about
  // 3.40282347E+38, so its eighth digit is 4 and the text ends in 823, although the literal ends
  // in 8235.
  for (const auto& c : cases) EXPECT_EQ(ToText(c.value), c.text) << "expected " << c.text;
}

// Same layout rules as float, with the upper switch to scientific moved to exponent 15: 1e14 stays
// fixed and 1e15 does not. The casts from float select the double overload and expose the float's
// stored error, so 1.1f reads 1.10000002384186 here but 1.1 as a float.
TEST(NumTextDefault, DoubleUsesFifteenSignificantDigits) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {12.5, "12.5"},
      {300.5, "300.5"},
      {249.9, "249.9"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3.0, "0.333333333333333"},
      {static_cast<double>(1.1f), "1.10000002384186"},
      {static_cast<double>(0.1f), "0.100000001490116"},
      {static_cast<double>(249.9f), "249.899993896484"},
      {1.0 - 0.9, "0.1"},
      {1e-5, "1E-05"},
      {0.0001, "0.0001"},
      {0.00001234, "1.234E-05"},
      {1e-7, "1E-07"},
      {1e7, "10000000"},
      {1e14, "100000000000000"},
      {12345678.0, "12345678"},
      {1e15, "1E+15"},
      {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1.23456789012346E+15"},
      {-0.0, "0"},
      {-1.5, "-1.5"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
      {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToText(c.value), c.text) << "expected " << c.text;
}

TEST(NumTextDefault, IntegersAndBooleans) {
  EXPECT_EQ(ToText(0), "0");
  EXPECT_EQ(ToText(-5), "-5");
  // The magnitude of the lowest signed value is one above the type's maximum, so negating it in
  // its own type would overflow. The same holds for INT64_MIN below.
  EXPECT_EQ(ToText(INT_MIN), "-2147483648");
  EXPECT_EQ(ToText(int64_t{INT64_MIN}), "-9223372036854775808");
  // Above the int64_t range, so a detour through a signed 64-bit value would print -1.
  EXPECT_EQ(ToText(std::numeric_limits<uint64_t>::max()), "18446744073709551615");
  EXPECT_EQ(ToText(1000000000), "1000000000") << "integers never switch to scientific";
  EXPECT_EQ(ToText(true), "True");
  EXPECT_EQ(ToText(false), "False");
  EXPECT_EQ("x" + ToText(12.5f), "x12.5");
}

// ---------------------------------------------------------------------------
// Format strings: one table, every argument type through the same path the
// composite formatter uses.
// ---------------------------------------------------------------------------

struct FormatCase {
  // The literal's type is part of the case: 1.005f and 1.005 are rounded to different digit
  // counts, and int16_t{-1} and -1 give hex text of different lengths.
  FormatArg value;
  const char* format;
  const char* expected;
};

// Passes the culture explicitly, so the tables do not depend on the current one. EXPECT_EQ lets
// the remaining rows run after a mismatch, and the message names the format because the rows share
// one source line.
void RunFormatTable(const std::vector<FormatCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.Text(c.format, NumberCulture::Invariant()), c.expected)
        << "format \"" << c.format << "\", expected " << c.expected;
  }
}

// The width counts digits only, so the sign comes on top: -1 with "00" is "-01", three characters.
// A "0" placeholder forces a digit while "#" drops an insignificant zero, which leaves zero under
// "#" as empty text.
TEST(NumTextFormat, IntegerPaddingFormats) {
  RunFormatTable({
      {-1, "00", "-01"},
      {0, "00", "00"},
      {59, "00", "59"},
      {60, "00", "60"},
      {100, "00", "100"},
      {-1, "D2", "-01"},
      {0, "D2", "00"},
      {59, "D2", "59"},
      {60, "D2", "60"},
      {100, "D2", "100"},
      {7, "0.0", "7.0"},
      {1234, "#,0", "1,234"},
      {0, "#", ""},
      {0, "0", "0"},
      {42, "D", "42"},
      {-123, "D5", "-00123"},
  });
}

// Ties go away from zero, not to the even neighbour: 2.5 gives 3 and -2.5 gives -3. The sign is
// decided after rounding, so -0.4 becomes "00" while -0.6 becomes "-01".
TEST(NumTextFormat, FloatsRoundHalfAwayFromZeroAndZeroHasNoSign) {
  RunFormatTable({
      {1.5f, "00", "02"},   {59.7f, "00", "60"},   {2.5f, "00", "03"},      {8.5f, "00", "09"},
      {9.5f, "00", "10"},   {-0.2f, "00", "00"},   {-0.4f, "00", "00"},     {-0.6f, "00", "-01"},
      {-2.5f, "00", "-03"}, {59.999f, "00", "60"}, {0.5f, "F0", "1"},       {2.5f, "F0", "3"},
      {5.5f, "F0", "6"},    {-2.5f, "F0", "-3"},   {0.5f, "0", "1"},        {2.5f, "0", "3"},
      {5.5f, "0", "6"},     {-2.5f, "0", "-3"},    {-0.001f, "F2", "0.00"}, {-0.0f, "F1", "0.0"},
  });
}

// Two roundings in sequence: 1.005f is stored as 1.00499999, becomes 1.005000 at seven digits, and
// only then rounds up to 1.01. Rounding the stored value directly would give 1.00. Large values
// lose whole digits the same way: 123456.78f becomes 123456.8, then "123456.80".
TEST(NumTextFormat, FloatIsRoundedToSevenDigitsBeforeTheDecimals) {
  RunFormatTable({
      // Exact values 1.00499999..., 2.67499995..., 99.99500..., 123456.78125.
      {1.005f, "F2", "1.01"},
      {12.345f, "F2", "12.35"},
      {2.675f, "F2", "2.68"},
      {99.995f, "F2", "100.00"},
      {123456.78f, "F2", "123456.80"},
      {-0.005f, "F2", "-0.01"},  // -0.00499999989 -> -0.005000000 -> -0.01
      {16777217.0f, "F0", "16777220"},
      {123456789.0f, "F0", "123456800"},
      {0.05f, "F1", "0.1"},
      {0.15f, "F1", "0.2"},
      {0.25f, "F1", "0.3"},
      {59.999f, "F1", "60.0"},
      {12.5f, "F", "12.50"},
      {0.1f, "F10", "0.1000000000"},  // no digits beyond the seventh appear
  });
}

// "R" skips the fifteen-digit step, so 0.1 + 0.2 shows its full 0.30000000000000004. "F17" does
// not: fifteen digits are kept and the last two places are filled with zeros.
TEST(NumTextFormat, DoubleIsRoundedToFifteenDigitsFirst) {
  RunFormatTable({
      {1.005, "F2", "1.01"},
      {2.675, "F2", "2.68"},
      {0.25, "F1", "0.3"},
      {0.35, "F1", "0.4"},
      {0.1 + 0.2, "R", "0.30000000000000004"},
      {0.1, "R", "0.1"},
      {static_cast<double>(0.1f), "F17", "0.10000000149011600"},
  });
}

// A "G" precision above the default reaches digits that default text hides, as 0.1f with "G9"
// shows. "G3" turns scientific once the exponent reaches the precision: 123456 has exponent 5,
// hence 1.23E+05. Scaling commas divide before rounding, so 1234567 becomes 1234.567 and then
// "1,235".
TEST(NumTextFormat, GroupingPercentGeneralAndRoundTrip) {
  RunFormatTable({
      {1234567, "N0", "1,234,567"},
      {1234567, "N", "1,234,567.00"},
      {1234.5f, "N2", "1,234.50"},
      {-1234.5f, "N1", "-1,234.5"},
      {123, "N0", "123"},
      {0.5f, "P0", "50 %"},
      {0.5f, "0%", "50%"},
      {-0.125f, "P1", "-12.5 %"},
      {1, "P", "100.00 %"},
      {0.1f, "G9", "0.100000001"},
      {0.1f, "R", "0.1"},
      {1.0f - 0.9f, "R", "0.100000024"},
      {123456, "G3", "1.23E+05"},
      {123456, "G", "123456"},
      {0.000123456f, "G3", "0.000123"},
      {1234.5678f, "g2", "1.2e+03"},
      {12.0f, "0.#", "12"},
      {12.25f, "0.#", "12.3"},
      {3.14159f, "00.##", "03.14"},
      {1234.5f, "#,##0.00", "1,234.50"},
      {1234567, "#,##0,", "1,235"},  // a comma before the point divides by 1000
      {1234567, "0,,", "1"},
  });
}

// "E" writes at least three exponent digits, while a custom pattern sets its own minimum through
// the zeros after the E. Negative hex is two's complement at the argument's own width, so -1 gives
// four, eight or sixteen F digits depending on its type.
TEST(NumTextFormat, ScientificHexAndCurrency) {
  // The currency strings are split after \xA4 because a hex escape takes in every hex digit that
  // follows, and the "1" would otherwise become part of it.
  RunFormatTable({
      {12345.678f, "E", "1.234568E+004"},
      {12345.678f, "e2", "1.23e+004"},
      {-0.00012f, "E1", "-1.2E-004"},
      {0.0f, "E2", "0.00E+000"},
      {12345, "E", "1.234500E+004"},
      {12345.0, "0.00E+00", "1.23E+04"},
      {0.00012345, "0.0e0", "1.2e-4"},
      {99.96, "0.0E+0", "1.0E+2"},  // mantissa rounding carries into the exponent
      {255, "X", "FF"},
      {26, "x4", "001a"},
      {-1, "X", "FFFFFFFF"},
      {int64_t{-1}, "X", "FFFFFFFFFFFFFFFF"},
      {int16_t{-1}, "X", "FFFF"},
      {1234.5f, "C",
       "\xC2\xA4"
       "1,234.50"},
      {-3, "C0",
       "(\xC2\xA4"
       "3)"},
  });
}

// The section is chosen by sign, then checked against the rounded result: -0.2 moves to the zero
// section if there is one, and otherwise stays in the negative section as "(0)". Without a
// negative section the minus goes before leading literals, as in "-a7b".
TEST(NumTextFormat, CustomSectionsAndLiterals) {
  RunFormatTable({
      {5, "0;(0);zero", "5"},
      {-5, "0;(0);zero", "(5)"},  // the negative section brings its own sign
      {0, "0;(0);zero", "zero"},
      {-0.2f, "0;(0);zero", "zero"},  // rounds to zero: the zero section takes over
      {-0.2f, "0;(0)", "(0)"},
      {-5, "0;", "-5"},  // an empty negative section falls back to the first
      {5, "'#'0", "#5"},
      {5, "\\#0", "#5"},
      {5, "\"x:\"00", "x:05"},
      {-7, "a0b", "-a7b"},
      {12.5f, "0.0 'm'", "12.5 m"},
      {0.5f, ".00", ".50"},
      {1.5f, ".00", "1.50"},
  });
}

TEST(NumTextFormat, InvalidFormatLogsAndFallsBackToDefaultText) {
  ErrorCapture capture;
  EXPECT_EQ(ToText(12.5f, "D2"), "12.5");
  EXPECT_EQ(ToText(2.5, "X"), "2.5");
  EXPECT_EQ(ToText(7, "Q"), "7");
  // Exactly one error per rejected call: "D2" on a float, "X" on a double and the unknown letter
  // "Q".
  EXPECT_EQ(capture.errors.size(), 3u);
  EXPECT_NE(capture.errors[0].find("D2"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Composite formatting
// ---------------------------------------------------------------------------

TEST(NumTextComposite, TimerStylePatterns) {
  const struct {
    int a, b;
    const char* expected;
  } cases[] = {
      {5, 7, "05:07"},
      {-1, -5, "-01:-05"},
      {2, 125, "02:125"},
      {123, 7, "123:07"},
      {-10, -10, "-10:-10"},
      {-123, -123, "-123:-123"},
      // Negative time: (int)(-61) / 60 and % 60 are both -1.
      {-61 / 60, -61 % 60, "-01:-01"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Format("{0:00}:{1:00}", c.a, c.b), c.expected);
    EXPECT_EQ(Format("{00:00}:{1:00}", c.a, c.b), c.expected) << "index 00 is argument 0";
  }
  // The cast truncates toward zero, so -0.5 becomes 0; flooring would give -1 and "-01".
  EXPECT_EQ(Format("{0:00}", Mathf::CastToInt(-0.5f)), "00");
}

TEST(NumTextComposite, ItemsReuseEscapesAlignmentAndTypes) {
  EXPECT_EQ(Format("{0}{0}-{1}-{0}", 1, 2), "11-2-1");
  // Doubled braces are read from the left: "{{" gives "{", then "{0}" gives 5, then "}}" gives
  // "}".
  EXPECT_EQ(Format("{{{0}}} {{}}", 5), "{5} {}");
  EXPECT_EQ(Format("[{0,5}]", 42), "[   42]");
  EXPECT_EQ(Format("[{0,-5}]", 42), "[42   ]");
  EXPECT_EQ(Format("[{0, 6 :F2}]", 3.14159f), "[  3.14]");
  EXPECT_EQ(Format("[{0,2}]", 12345), "[12345]") << "alignment never truncates";
  EXPECT_EQ(Format("Score: {0} by {1} ({2})", 1500, std::string("Ana"), true),
            "Score: 1500 by Ana (True)");
  EXPECT_EQ(Format("{0}{1}{2}", 'A', "bc", std::string_view("d")), "Abcd");
  EXPECT_EQ(Format("{0:F2}", "text"), "text") << "format is ignored for strings";
  EXPECT_EQ(Format("no items"), "no items");
  // Float and double keep their own precision.
  EXPECT_EQ(Format("{0} {1}", 0.1f, static_cast<double>(0.1f)), "0.1 0.100000001490116");
  EXPECT_EQ(Format("{0}", 5u), "5");
  // uint8_t is treated as a number, although it is a character type in C++, while the plain char
  // 'A' above stays a letter.
  EXPECT_EQ(Format("{0:X}", uint8_t{200}), "C8");
}

// One argument is passed, so "{1}" fails for being out of range and the others for their syntax.
// The whole pattern comes back, including the valid "a " before the bad item, never a partly
// filled result.
TEST(NumTextComposite, MalformedCompositeLogsAndReturnsItUnchanged) {
  const char* bad[] = {"{0", "{1}", "}", "{x}", "{0,}", "a {0:F{1}}"};
  for (const char* composite : bad) {
    // A fresh capture for each pattern keeps the count of one from accumulating across the loop.
    ErrorCapture capture;
    EXPECT_EQ(Format(composite, 5), composite);
    EXPECT_EQ(capture.errors.size(), 1u) << composite;
  }
}

// ---------------------------------------------------------------------------
// Culture switch
// ---------------------------------------------------------------------------

class NumTextCulture : public ::testing::Test {
 protected:
  void SetUp() override { SetNumberCulture(NumberCulture::German()); }
  // GoogleTest runs this even after a failed assertion, so the German setting cannot leak into
  // tests that expect a decimal point.
  void TearDown() override { SetNumberCulture(NumberCulture::Invariant()); }
};

TEST_F(NumTextCulture, GermanSeparatorsReachDefaultAndFormattedText) {
  EXPECT_EQ(ToText(12.5f), "12,5");
  EXPECT_EQ(ToText(12.5f, "F2"), "12,50");
  // German swaps both separators: the dot groups thousands and the comma marks decimals. The comma
  // in a format string such as "#,0" is pattern syntax, not output.
  EXPECT_EQ(ToText(1234567, "N0"), "1.234.567");
  EXPECT_EQ(ToText(0.3), "0,3");
  EXPECT_EQ(Format("{0:00}:{1:00}", 5, 7), "05:07");
  EXPECT_EQ(Format("{0}", 1.5f), "1,5");
  // Explicit invariant and vector text ignore the switch.
  EXPECT_EQ(ToText(12.5f, "F2", NumberCulture::Invariant()), "12.50");
  EXPECT_EQ(ToString(Vector3{1.5f, 0, 0}), "(1.5, 0.0, 0.0)");
}

}  // namespace
}  // namespace cm
