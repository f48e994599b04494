#include "platform/numtext.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "platform/log.h"

namespace cm {

namespace {

NumberCulture g_culture;

constexpr int kFloatDigits = 7;    // significant digits of float text
constexpr int kDoubleDigits = 15;  // significant digits of double text

// A decimal number: value = 0.d1 d2 d3 ... * 10^point. Digits carry no
// leading or trailing zeros; no digits means zero.
struct Decimal {
  bool negative = false;
  std::string digits;
  int point = 0;

  bool IsZero() const { return digits.empty(); }
  char DigitAt(int index) const {
    return index >= 0 && index < static_cast<int>(digits.size()) ? digits[index] : '0';
  }
};

void TrimTrailingZeros(Decimal& x) {
  size_t last = x.digits.find_last_not_of('0');
  if (last == std::string::npos) {
    x.digits.clear();
    x.point = 0;
  } else {
    x.digits.resize(last + 1);
  }
}

// Exact decimal expansion of a finite double whose significand fits in
// `mantissaBits` bits (24 for a float's value, 53 for a double). Every binary
// fraction has a finite decimal expansion; printing all of it makes every
// later rounding an exact half-away-from-zero decision with no double
// rounding from the printer.
Decimal ExactDecimal(double v, int mantissaBits) {
  Decimal x;
  if (v == 0.0) return x;  // -0 too: it never prints a sign
  x.negative = std::signbit(v);
  double a = std::fabs(v);
  int exp2 = 0;
  std::frexp(a, &exp2);  // a = m * 2^exp2, 0.5 <= m < 1
  int exp10 = static_cast<int>(std::floor(std::log10(a)));
  // The lowest set bit is worth at least 2^(exp2 - mantissaBits) (denormals
  // have fewer bits, never lower ones), so there are at most
  // mantissaBits - exp2 digits after the decimal point. One more digit covers
  // a log10 that rounded across a power of ten.
  int fractionDigits = std::max(0, mantissaBits - exp2);
  int precision = std::max(0, exp10 + fractionDigits) + 1;
  std::array<char, 1200> buffer;
  auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), a,
                              std::chars_format::scientific, precision);
  const char* p = buffer.data();
  const char* end = result.ptr;
  for (; p < end && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') x.digits.push_back(*p);
  int exp = 0;
  if (p < end) {
    ++p;
    if (p < end && *p == '+') ++p;
    std::from_chars(p, end, exp);
  }
  x.point = exp + 1;
  TrimTrailingZeros(x);
  return x;
}

Decimal IntegerDecimal(bool negative, uint64_t magnitude) {
  Decimal x;
  if (magnitude == 0) return x;
  std::array<char, 24> buffer;
  auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude);
  x.negative = negative;
  x.digits.assign(buffer.data(), result.ptr);
  x.point = static_cast<int>(x.digits.size());
  TrimTrailingZeros(x);
  return x;
}

// Keeps the first `keep` significant digits, rounding half away from zero.
void RoundAtIndex(Decimal& x, int keep) {
  if (keep >= static_cast<int>(x.digits.size())) return;
  if (keep < 0) {
    x.digits.clear();
    x.point = 0;
    return;
  }
  bool up = x.digits[keep] >= '5';
  x.digits.resize(keep);
  if (up) {
    int i = keep - 1;
    while (i >= 0 && x.digits[i] == '9') x.digits[i--] = '0';
    if (i < 0) {
      x.digits.insert(x.digits.begin(), '1');
      ++x.point;
    } else {
      ++x.digits[i];
    }
  }
  TrimTrailingZeros(x);
}

void RoundDecimals(Decimal& x, int decimals) {
  if (x.IsZero()) return;
  RoundAtIndex(x, x.point + decimals);
}

// Digits before the decimal point ("" below 1).
std::string IntegerDigits(const Decimal& x) {
  std::string s;
  for (int i = 0; i < x.point; ++i) s.push_back(x.DigitAt(i));
  return s;
}

std::string Grouped(const std::string& digits, char separator) {
  std::string s;
  int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    s.push_back(digits[i]);
    int left = n - 1 - i;
    if (left > 0 && left % 3 == 0) s.push_back(separator);
  }
  return s;
}

// Fixed-point body without sign: integer part (at least "0") and exactly
// `decimals` fraction digits.
std::string FixedBody(const Decimal& x, int decimals, bool group, const NumberCulture& culture) {
  std::string ip = IntegerDigits(x);
  if (ip.empty()) ip = "0";
  std::string s = group ? Grouped(ip, culture.groupSeparator) : ip;
  if (decimals > 0) {
    s.push_back(culture.decimalSeparator);
    for (int j = 0; j < decimals; ++j) s.push_back(x.DigitAt(x.point + j));
  }
  return s;
}

void AppendExponent(std::string& s, char letter, int exponent, bool alwaysSign, int minDigits) {
  s.push_back(letter);
  if (exponent < 0)
    s.push_back('-');
  else if (alwaysSign)
    s.push_back('+');
  std::string digits = std::to_string(std::abs(exponent));
  if (static_cast<int>(digits.size()) < minDigits) s.append(minDigits - digits.size(), '0');
  s += digits;
}

// "G" layout of an already rounded number: fixed for decimal exponents
// -4..precision-1, otherwise one digit, the rest, and E+XX.
std::string GeneralText(const Decimal& x, int precision, char expLetter,
                        const NumberCulture& culture) {
  if (x.IsZero()) return "0";
  std::string s = x.negative ? "-" : "";
  int exponent = x.point - 1;
  int size = static_cast<int>(x.digits.size());
  if (exponent >= -4 && exponent < precision) {
    if (x.point <= 0) {
      s += '0';
      s.push_back(culture.decimalSeparator);
      s.append(-x.point, '0');
      s += x.digits;
    } else {
      s += IntegerDigits(x);
      if (size > x.point) {
        s.push_back(culture.decimalSeparator);
        s.append(x.digits, x.point, std::string::npos);
      }
    }
  } else {
    s += x.digits[0];
    if (size > 1) {
      s.push_back(culture.decimalSeparator);
      s.append(x.digits, 1, std::string::npos);
    }
    AppendExponent(s, expLetter, exponent, true, 2);
  }
  return s;
}

// A number to format: its exact decimal value and how many significant
// digits its type shows (0 for integers, which are never pre-rounded).
struct Number {
  Decimal exact;
  int typeDigits = 0;
  bool isInteger = true;
  bool isFloat = false;    // float (as opposed to double) for round-trip text
  double value = 0.0;      // floating value, for round-trip text
  uint64_t magnitude = 0;  // integers: for hex
  int bits = 32;           // integers: width, for hex of negatives

  Decimal Rounded(int significantDigits) const {
    Decimal x = exact;
    if (!isInteger) RoundAtIndex(x, significantDigits);
    return x;
  }
};

std::string DefaultText(const Number& n, const NumberCulture& culture) {
  if (n.isInteger) return GeneralText(n.exact, 1 << 20, 'E', culture);
  return GeneralText(n.Rounded(n.typeDigits), n.typeDigits, 'E', culture);
}

bool RoundTrips(const Number& n, const Decimal& x) {
  std::string s = "0." + x.digits + "e" + std::to_string(x.point);
  if (x.IsZero()) s = "0";
  if (n.isFloat) {
    float parsed = 0.0f;
    std::from_chars(s.data(), s.data() + s.size(), parsed);
    return parsed == static_cast<float>(std::fabs(n.value));
  }
  double parsed = 0.0;
  std::from_chars(s.data(), s.data() + s.size(), parsed);
  return parsed == std::fabs(n.value);
}

std::string InvalidFormat(const Number& n, std::string_view format, const NumberCulture& culture) {
  log::Errorf("Format '{}' is not valid for {}", format,
              n.isInteger ? "an integer" : (n.isFloat ? "a float" : "a double"));
  return DefaultText(n, culture);
}

// ---- standard formats -----------------------------------------------------

struct StandardFormat {
  char letter = 'G';
  int precision = -1;  // -1 when no digits follow the letter
};

// One letter and at most two digits.
bool ParseStandard(std::string_view format, StandardFormat& standard) {
  if (format.empty() || format.size() > 3) return false;
  char c = format[0];
  if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  int precision = -1;
  for (size_t i = 1; i < format.size(); ++i) {
    if (format[i] < '0' || format[i] > '9') return false;
    precision = (precision < 0 ? 0 : precision * 10) + (format[i] - '0');
  }
  standard.letter = c;
  standard.precision = precision;
  return true;
}

std::string HexText(const Number& n, int minDigits, bool upper) {
  uint64_t v = n.magnitude;
  if (n.exact.negative) {
    v = uint64_t(0) - v;  // two's complement at the type's width
    if (n.bits < 64) v &= (uint64_t(1) << n.bits) - 1;
  }
  std::array<char, 20> buffer;
  auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v, 16);
  std::string s(buffer.data(), result.ptr);
  if (upper)
    std::transform(s.begin(), s.end(), s.begin(), [](char c) { return char(std::toupper(c)); });
  if (static_cast<int>(s.size()) < minDigits) s.insert(0, minDigits - s.size(), '0');
  return s;
}

std::string StandardText(const Number& n, const StandardFormat& standard, std::string_view format,
                         const NumberCulture& culture) {
  char upper = static_cast<char>(std::toupper(standard.letter));
  int p = standard.precision;
  int def = n.typeDigits;
  switch (upper) {
    case 'F':
    case 'N': {
      Decimal x = n.Rounded(def);
      int decimals = p < 0 ? 2 : p;
      RoundDecimals(x, decimals);
      std::string body = FixedBody(x, decimals, upper == 'N', culture);
      return (x.negative && !x.IsZero() ? "-" : "") + body;
    }
    case 'P': {
      Decimal x = n.Rounded(def);
      if (!x.IsZero()) x.point += 2;
      int decimals = p < 0 ? 2 : p;
      RoundDecimals(x, decimals);
      std::string body = FixedBody(x, decimals, true, culture) + " %";
      return (x.negative && !x.IsZero() ? "-" : "") + body;
    }
    case 'C': {
      Decimal x = n.Rounded(def);
      int decimals = p < 0 ? 2 : p;
      RoundDecimals(x, decimals);
      std::string body =
          "\xC2\xA4" + FixedBody(x, decimals, true, culture);  // generic currency sign
      return x.negative && !x.IsZero() ? "(" + body + ")" : body;
    }
    case 'E': {
      int decimals = p < 0 ? 6 : p;
      // Floats keep up to two guard digits beyond their usual precision when
      // more decimals are asked for.
      Decimal x = n.Rounded(decimals < def ? def : std::min(def + 2, decimals + 1));
      RoundAtIndex(x, decimals + 1);
      std::string s = x.negative && !x.IsZero() ? "-" : "";
      s.push_back(x.DigitAt(0));
      if (decimals > 0) {
        s.push_back(culture.decimalSeparator);
        for (int j = 1; j <= decimals; ++j) s.push_back(x.DigitAt(j));
      }
      AppendExponent(s, standard.letter, x.IsZero() ? 0 : x.point - 1, true, 3);
      return s;
    }
    case 'G': {
      char expLetter = standard.letter == 'g' ? 'e' : 'E';
      if (n.isInteger) {
        Decimal x = n.exact;
        int precision = p <= 0 ? (1 << 20) : p;
        RoundAtIndex(x, precision);
        return GeneralText(x, precision, expLetter, culture);
      }
      int precision = p <= 0 ? def : p;
      Decimal x = n.Rounded(p < def ? def : std::min(def + 2, p));
      RoundAtIndex(x, precision);
      return GeneralText(x, precision, expLetter, culture);
    }
    case 'R': {
      if (n.isInteger) return GeneralText(n.exact, 1 << 20, 'E', culture);
      // Shortest of the usual and the two-digits-longer text that reads back
      // as the same value.
      Decimal x = n.Rounded(def);
      if (RoundTrips(n, x)) return GeneralText(x, def, 'E', culture);
      return GeneralText(n.Rounded(def + 2), def + 2, 'E', culture);
    }
    case 'D': {
      if (!n.isInteger) return InvalidFormat(n, format, culture);
      std::string digits = IntegerDigits(n.exact);
      if (digits.empty()) digits = "0";
      if (static_cast<int>(digits.size()) < p) digits.insert(0, p - digits.size(), '0');
      return (n.exact.negative ? "-" : "") + digits;
    }
    case 'X': {
      if (!n.isInteger) return InvalidFormat(n, format, culture);
      return HexText(n, p, standard.letter == 'X');
    }
    default:
      return InvalidFormat(n, format, culture);
  }
}

// ---- custom formats -------------------------------------------------------

constexpr std::string_view kPerMille = "\xE2\x80\xB0";

// Length of the quoted literal or escape starting at i (0 if none).
size_t LiteralLength(std::string_view s, size_t i) {
  char c = s[i];
  if (c == '\\') return i + 1 < s.size() ? 2 : 1;
  if (c == '\'' || c == '"') {
    size_t close = s.find(c, i + 1);
    return close == std::string_view::npos ? s.size() - i : close - i + 1;
  }
  return 0;
}

// Up to three sections: positive;negative;zero.
struct Sections {
  std::array<std::string_view, 3> part;
  int count = 0;
};

Sections SplitSections(std::string_view format) {
  Sections sections;
  size_t start = 0;
  for (size_t i = 0; i < format.size();) {
    if (size_t lit = LiteralLength(format, i)) {
      i += lit;
      continue;
    }
    if (format[i] == ';' && sections.count < 2) {
      sections.part[sections.count++] = format.substr(start, i - start);
      start = i + 1;
    }
    ++i;
  }
  sections.part[sections.count++] = format.substr(start);
  return sections;
}

struct CustomLayout {
  int intPlaceholders = 0;  // '0' and '#' before the decimal point
  int minInt = 0;           // integer digits always shown (from the first '0')
  int decPlaceholders = 0;  // placeholders after the point
  int minDec = 0;           // decimals always shown (up to the last '0')
  bool grouping = false;    // ',' between integer placeholders
  int scaleCommas = 0;      // ',' right before the point: / 1000 each
  int percents = 0;         // '%': * 100 each
  int permilles = 0;        // per-mille sign: * 1000 each
  bool scientific = false;
  int expDigits = 0;
  bool expAlwaysSign = false;  // "E+0" rather than "E0" / "E-0"
};

// If an exponent part ("E0", "E+00", "e-0") starts at i, its length.
size_t ExponentLength(std::string_view s, size_t i) {
  if (s[i] != 'E' && s[i] != 'e') return 0;
  size_t j = i + 1;
  if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
  size_t zeros = 0;
  while (j + zeros < s.size() && s[j + zeros] == '0') ++zeros;
  return zeros > 0 ? j + zeros - i : 0;
}

CustomLayout AnalyzeSection(std::string_view s) {
  CustomLayout layout;
  bool inFraction = false;
  int pendingCommas = 0;
  int firstZero = -1;
  for (size_t i = 0; i < s.size();) {
    if (size_t lit = LiteralLength(s, i)) {
      i += lit;
      continue;
    }
    char c = s[i];
    if (!layout.scientific) {
      if (size_t len = ExponentLength(s, i)) {
        layout.scientific = true;
        layout.expAlwaysSign = s[i + 1] == '+';
        layout.expDigits = static_cast<int>(len - (s[i + 1] == '+' || s[i + 1] == '-' ? 2 : 1));
        if (!inFraction) layout.scaleCommas = pendingCommas;
        inFraction = true;  // nothing after the exponent is an integer digit
        i += len;
        continue;
      }
    }
    if (s.substr(i, kPerMille.size()) == kPerMille) {
      ++layout.permilles;
      i += kPerMille.size();
      continue;
    }
    if (c == '0' || c == '#') {
      if (!inFraction) {
        if (pendingCommas > 0 && layout.intPlaceholders > 0) layout.grouping = true;
        pendingCommas = 0;
        if (c == '0' && firstZero < 0) firstZero = layout.intPlaceholders;
        ++layout.intPlaceholders;
      } else if (!layout.scientific) {
        ++layout.decPlaceholders;
        if (c == '0') layout.minDec = layout.decPlaceholders;
      }
    } else if (c == ',') {
      if (!inFraction && layout.intPlaceholders > 0) ++pendingCommas;
    } else if (c == '.') {
      if (!inFraction) {
        inFraction = true;
        layout.scaleCommas = pendingCommas;
        pendingCommas = 0;
      }
    } else if (c == '%') {
      ++layout.percents;
    }
    ++i;
  }
  if (!inFraction) layout.scaleCommas = pendingCommas;
  layout.minInt = firstZero < 0 ? 0 : layout.intPlaceholders - firstZero;
  return layout;
}

// Renders one section for the rounded value x. The caller has chosen the
// section and decided about the minus sign.
std::string RenderSection(std::string_view s, const CustomLayout& layout, const Decimal& x,
                          int exponent, bool minus, const NumberCulture& culture) {
  std::string intStr = IntegerDigits(x);
  if (static_cast<int>(intStr.size()) < layout.minInt)
    intStr.insert(0, layout.minInt - intStr.size(), '0');
  int len = static_cast<int>(intStr.size());
  int fracDigits = x.IsZero() ? 0 : std::max(0, static_cast<int>(x.digits.size()) - x.point);
  int shownDecimals = std::max(layout.minDec, std::min(fracDigits, layout.decPlaceholders));

  std::string out = minus ? "-" : "";
  auto emitIntDigit = [&](int index) {
    out.push_back(intStr[index]);
    int left = len - 1 - index;
    if (layout.grouping && left > 0 && left % 3 == 0) out.push_back(culture.groupSeparator);
  };
  auto emitLeading = [&](int count) {
    for (int k = 0; k < count; ++k) emitIntDigit(k);
  };

  bool inFraction = false;
  bool exponentDone = false;
  int intIndex = 0;
  int fracIndex = 0;
  for (size_t i = 0; i < s.size();) {
    char c = s[i];
    if (c == '\\') {
      if (i + 1 < s.size()) out.push_back(s[i + 1]);
      i += 2;
      continue;
    }
    if (c == '\'' || c == '"') {
      size_t lit = LiteralLength(s, i);
      size_t inner = lit >= 2 && i + lit <= s.size() && s[i + lit - 1] == c ? lit - 2 : lit - 1;
      out.append(s.substr(i + 1, inner));
      i += lit;
      continue;
    }
    if (layout.scientific && !exponentDone) {
      if (size_t elen = ExponentLength(s, i)) {
        // Integer digits beyond the placeholders still print when there were
        // no integer placeholders before the exponent.
        if (!inFraction && layout.intPlaceholders == 0) emitLeading(len);
        AppendExponent(out, c, exponent, layout.expAlwaysSign, layout.expDigits);
        exponentDone = true;
        inFraction = true;
        i += elen;
        continue;
      }
    }
    if (s.substr(i, kPerMille.size()) == kPerMille) {
      out.append(kPerMille);
      i += kPerMille.size();
      continue;
    }
    bool afterExponent = exponentDone;
    if ((c == '0' || c == '#') && !afterExponent) {
      if (!inFraction) {
        if (intIndex == 0 && len > layout.intPlaceholders)
          emitLeading(len - layout.intPlaceholders);
        int digitIndex = intIndex - (layout.intPlaceholders - len);
        if (digitIndex >= 0) emitIntDigit(digitIndex);
        ++intIndex;
      } else {
        ++fracIndex;
        if (fracIndex <= shownDecimals) out.push_back(x.DigitAt(x.point + fracIndex - 1));
      }
    } else if (c == ',' && !afterExponent) {
      // grouping / scaling only
    } else if (c == '.' && !inFraction) {
      if (layout.intPlaceholders == 0) emitLeading(len);
      inFraction = true;
      if (shownDecimals > 0) out.push_back(culture.decimalSeparator);
    } else if (c == '.' && !afterExponent) {
      // a second point is ignored
    } else {
      out.push_back(c);
    }
    ++i;
  }
  return out;
}

// Scales and rounds x for the section's layout; returns the exponent for
// scientific layouts.
int PrepareForSection(Decimal& x, const CustomLayout& layout) {
  if (!x.IsZero()) x.point += 2 * layout.percents + 3 * layout.permilles - 3 * layout.scaleCommas;
  if (!layout.scientific) {
    RoundDecimals(x, layout.decPlaceholders);
    return 0;
  }
  if (x.IsZero()) return 0;
  int intDigits = layout.intPlaceholders;
  int exponent = x.point - intDigits;
  x.point = intDigits;
  RoundDecimals(x, layout.decPlaceholders);
  if (x.point > intDigits) {  // rounding carried into a new digit (9.96 -> 10.0)
    --x.point;
    ++exponent;
  }
  return exponent;
}

std::string CustomText(const Number& n, std::string_view format, const NumberCulture& culture) {
  Sections sections = SplitSections(format);
  Decimal base = n.Rounded(n.typeDigits);
  int section = 0;
  if (base.IsZero()) {
    if (sections.count >= 3 && !sections.part[2].empty()) section = 2;
  } else if (base.negative && sections.count >= 2 && !sections.part[1].empty()) {
    section = 1;
  }
  std::string_view text = sections.part[section];
  CustomLayout layout = AnalyzeSection(text);
  Decimal x = base;
  int exponent = PrepareForSection(x, layout);
  if (x.IsZero() && !base.IsZero() && sections.count >= 3 && !sections.part[2].empty()) {
    // Rounded away to nothing: the zero section takes over.
    text = sections.part[2];
    layout = AnalyzeSection(text);
    x = Decimal{};
    exponent = 0;
  }
  // The negative section carries its own signs; elsewhere a '-' is shown only
  // for a value that did not round to zero.
  bool minus = section == 0 && x.negative && !x.IsZero();
  return RenderSection(text, layout, x, exponent, minus, culture);
}

std::string FormatNumber(const Number& n, std::string_view format, const NumberCulture& culture) {
  if (format.empty()) return DefaultText(n, culture);
  StandardFormat standard;
  if (ParseStandard(format, standard)) return StandardText(n, standard, format, culture);
  return CustomText(n, format, culture);
}

Number FloatingNumber(double v, bool isFloat) {
  Number n;
  n.exact = ExactDecimal(v, isFloat ? 24 : 53);
  n.isInteger = false;
  n.isFloat = isFloat;
  n.typeDigits = isFloat ? kFloatDigits : kDoubleDigits;
  n.value = v;
  return n;
}

std::string NonFiniteText(double v) {
  if (std::isnan(v)) return "NaN";
  return v > 0 ? "Infinity" : "-Infinity";
}

}  // namespace

void SetNumberCulture(const NumberCulture& culture) { g_culture = culture; }
const NumberCulture& CurrentNumberCulture() { return g_culture; }

namespace numtext_detail {

std::string IntegerText(bool negative, uint64_t magnitude, int bits, std::string_view format,
                        const NumberCulture& culture) {
  Number n;
  n.exact = IntegerDecimal(negative, magnitude);
  n.magnitude = magnitude;
  n.bits = bits;
  return FormatNumber(n, format, culture);
}

}  // namespace numtext_detail

std::string ToText(float v) { return ToText(v, {}, g_culture); }
std::string ToText(double v) { return ToText(v, {}, g_culture); }
std::string ToText(bool v) { return v ? "True" : "False"; }
std::string ToText(float v, std::string_view format) { return ToText(v, format, g_culture); }
std::string ToText(double v, std::string_view format) { return ToText(v, format, g_culture); }

std::string ToText(float v, std::string_view format, const NumberCulture& culture) {
  if (!std::isfinite(v)) return NonFiniteText(v);
  return FormatNumber(FloatingNumber(static_cast<double>(v), true), format, culture);
}

std::string ToText(double v, std::string_view format, const NumberCulture& culture) {
  if (!std::isfinite(v)) return NonFiniteText(v);
  return FormatNumber(FloatingNumber(v, false), format, culture);
}

// ---- composite formatting -------------------------------------------------

std::string FormatArg::Text(std::string_view format, const NumberCulture& culture) const {
  switch (kind_) {
    case Kind::Signed: {
      bool negative = signed_ < 0;
      uint64_t magnitude =
          negative ? uint64_t(0) - static_cast<uint64_t>(signed_) : uint64_t(signed_);
      return numtext_detail::IntegerText(negative, magnitude, bits_, format, culture);
    }
    case Kind::Unsigned:
      return numtext_detail::IntegerText(false, unsigned_, bits_, format, culture);
    case Kind::Float:
      return ToText(float_, format, culture);
    case Kind::Double:
      return ToText(double_, format, culture);
    case Kind::Bool:
      return unsigned_ ? "True" : "False";
    case Kind::Char:
      return std::string(1, static_cast<char>(unsigned_));
    case Kind::Text:
      return text_;
  }
  return {};
}

std::string FormatList(std::string_view composite, std::span<const FormatArg> args) {
  return FormatList(composite, args, g_culture);
}

std::string FormatList(std::string_view composite, std::span<const FormatArg> args,
                       const NumberCulture& culture) {
  // Widths beyond this are content mistakes, not layouts.
  constexpr int kMaxAlignment = 10000;
  auto fail = [&](std::string_view why) {
    log::Errorf("Format: {} in \"{}\"", why, composite);
    return std::string(composite);
  };
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };

  std::string out;
  out.reserve(composite.size() + 16);
  size_t n = composite.size();
  size_t i = 0;
  while (i < n) {
    char ch = composite[i];
    if (ch == '}') {
      if (i + 1 < n && composite[i + 1] == '}') {
        out.push_back('}');
        i += 2;
        continue;
      }
      return fail("unmatched '}'");
    }
    if (ch != '{') {
      out.push_back(ch);
      ++i;
      continue;
    }
    if (i + 1 < n && composite[i + 1] == '{') {
      out.push_back('{');
      i += 2;
      continue;
    }
    ++i;
    size_t index = 0;
    size_t start = i;
    while (i < n && isDigit(composite[i])) {
      index = std::min<size_t>(index * 10 + size_t(composite[i] - '0'), 1000000);
      ++i;
    }
    if (i == start) return fail("missing argument index");
    while (i < n && composite[i] == ' ') ++i;
    int alignment = 0;
    if (i < n && composite[i] == ',') {
      ++i;
      while (i < n && composite[i] == ' ') ++i;
      bool left = i < n && composite[i] == '-';
      if (left) ++i;
      size_t widthStart = i;
      while (i < n && isDigit(composite[i])) {
        alignment = std::min(alignment * 10 + (composite[i] - '0'), kMaxAlignment);
        ++i;
      }
      if (i == widthStart) return fail("missing alignment width");
      if (left) alignment = -alignment;
      while (i < n && composite[i] == ' ') ++i;
    }
    std::string_view format;
    if (i < n && composite[i] == ':') {
      ++i;
      size_t formatStart = i;
      while (i < n && composite[i] != '}') {
        if (composite[i] == '{') return fail("'{' inside a format item");
        ++i;
      }
      format = composite.substr(formatStart, i - formatStart);
    }
    if (i >= n || composite[i] != '}') return fail("unclosed format item");
    ++i;
    if (index >= args.size()) return fail("argument index out of range");
    std::string text = args[index].Text(format, culture);
    int width = std::abs(alignment);
    int pad = width - static_cast<int>(text.size());
    if (pad > 0 && alignment > 0) out.append(pad, ' ');
    out += text;
    if (pad > 0 && alignment < 0) out.append(pad, ' ');
  }
  return out;
}

}  // namespace cm
