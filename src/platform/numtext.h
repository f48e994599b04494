#pragma once
// Number-to-text conversion with the scripting layer's rules: the text the
// game shows for scores, timers and prices must come out digit for digit as
// the original did.
//
// Default text of floating values:
//   float  -> 7 significant digits, double -> 15 (half away from zero), fixed
//   notation when the decimal exponent is in -4..precision-1, otherwise
//   "d.dddE+XX"; trailing zeros dropped; -0 prints "0"; NaN, Infinity,
//   -Infinity.
// Format strings:
//   standard  F/Fn, N/Nn, P/Pn, E/En, G/Gn, R, C/Cn (any float/int),
//             D/Dn, X/Xn (integers only; n = 0..99)
//   custom    0 # . , % ‰ E+0 E-0 'lit' "lit" \c and up to three sections
//             "positive;negative;zero"
//   A float is rounded to 7 significant digits FIRST and only then to the
//   requested decimals (15 for double), both times half away from zero, so
//   "F2" of 1.005f is "1.01". A value that rounds to zero prints no '-'.
//   Note the contrast with Mathf::Round, which rounds half to even.
// Invalid formats do not throw: they log an error and give the default text.
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace cm {

// The culture switch: which characters separate decimals and digit groups.
// The game ships with the invariant culture ('.' and ','); vector and
// rotation text always uses invariant regardless of this setting.
struct NumberCulture {
  char decimalSeparator = '.';
  char groupSeparator = ',';

  static NumberCulture Invariant() { return {'.', ','}; }
  static NumberCulture German() { return {',', '.'}; }
};

// Process-wide culture used by the overloads without a culture argument.
// Meant to be set once at start-up; changing it is not synchronised with
// threads formatting at the same time.
void SetNumberCulture(const NumberCulture& culture);
const NumberCulture& CurrentNumberCulture();

namespace numtext_detail {
// Integer formatting core: sign, magnitude and the type's width in bits (for
// the two's-complement hex of negative values).
std::string IntegerText(bool negative, uint64_t magnitude, int bits, std::string_view format,
                        const NumberCulture& culture);

template <typename T>
concept IntegerNumber =
    std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>;

template <IntegerNumber T>
std::string IntegerText(T v, std::string_view format, const NumberCulture& culture) {
  if constexpr (std::is_signed_v<T>) {
    bool negative = v < 0;
    uint64_t magnitude = negative ? uint64_t(0) - static_cast<uint64_t>(static_cast<int64_t>(v))
                                  : static_cast<uint64_t>(v);
    return IntegerText(negative, magnitude, int(sizeof(T) * 8), format, culture);
  } else {
    return IntegerText(false, static_cast<uint64_t>(v), int(sizeof(T) * 8), format, culture);
  }
}
}  // namespace numtext_detail

// ---- default text ---------------------------------------------------------
std::string ToText(float v);
std::string ToText(double v);
std::string ToText(bool v);  // "True" / "False"
// int, int64_t and every other integer type: plain decimal with '-'.
template <numtext_detail::IntegerNumber T>
std::string ToText(T v) {
  return numtext_detail::IntegerText(v, {}, CurrentNumberCulture());
}

// ---- with a format string (current culture) -------------------------------
std::string ToText(float v, std::string_view format);
std::string ToText(double v, std::string_view format);
template <numtext_detail::IntegerNumber T>
std::string ToText(T v, std::string_view format) {
  return numtext_detail::IntegerText(v, format, CurrentNumberCulture());
}

// ---- with a format string and an explicit culture -------------------------
std::string ToText(float v, std::string_view format, const NumberCulture& culture);
std::string ToText(double v, std::string_view format, const NumberCulture& culture);
template <numtext_detail::IntegerNumber T>
std::string ToText(T v, std::string_view format, const NumberCulture& culture) {
  return numtext_detail::IntegerText(v, format, culture);
}

// ---- composite formatting -------------------------------------------------
// One argument of Format. Keeps the argument's type, because a float and a
// double of the same value format differently (7 vs 15 digits).
class FormatArg {
 public:
  enum class Kind : unsigned char { Signed, Unsigned, Float, Double, Bool, Char, Text };

  template <typename T>
  requires std::is_integral_v<T> FormatArg(
      T v) {  // NOLINT(google-explicit-constructor): built implicitly by Format
    if constexpr (std::is_same_v<T, bool>) {
      kind_ = Kind::Bool;
      unsigned_ = v ? 1 : 0;
    } else if constexpr (std::is_same_v<T, char>) {
      kind_ = Kind::Char;
      unsigned_ = static_cast<unsigned char>(v);
    } else if constexpr (std::is_signed_v<T>) {
      kind_ = Kind::Signed;
      signed_ = v;
      bits_ = int(sizeof(T) * 8);
    } else {
      kind_ = Kind::Unsigned;
      unsigned_ = v;
      bits_ = int(sizeof(T) * 8);
    }
  }
  FormatArg(float v) : kind_(Kind::Float), float_(v) {}                   // NOLINT
  FormatArg(double v) : kind_(Kind::Double), double_(v) {}                // NOLINT
  FormatArg(const char* s) : kind_(Kind::Text), text_(s ? s : "") {}      // NOLINT
  FormatArg(std::string_view s) : kind_(Kind::Text), text_(s) {}          // NOLINT
  FormatArg(const std::string& s) : kind_(Kind::Text), text_(s) {}        // NOLINT
  FormatArg(std::string&& s) : kind_(Kind::Text), text_(std::move(s)) {}  // NOLINT

  Kind kind() const { return kind_; }
  // Text of the argument for one "{i:format}" item. Strings, characters and
  // booleans ignore the format.
  std::string Text(std::string_view format, const NumberCulture& culture) const;

 private:
  Kind kind_ = Kind::Signed;
  int bits_ = 32;  // width of an integer argument
  int64_t signed_ = 0;
  uint64_t unsigned_ = 0;
  float float_ = 0.0f;
  double double_ = 0.0;
  std::string text_;
};

// Fills "{index[,alignment][:format]}" items from args: "{0}", "{0:00}",
// "{00:00}" (index 00 is 0), the same index any number of times, "{{" and "}}"
// for literal braces, alignment "{0,5}" (right) / "{0,-5}" (left). A malformed
// composite or an index past the arguments logs an error and returns the
// composite unchanged.
std::string FormatList(std::string_view composite, std::span<const FormatArg> args);
std::string FormatList(std::string_view composite, std::span<const FormatArg> args,
                       const NumberCulture& culture);

template <typename... Args>
std::string Format(std::string_view composite, const Args&... args) {
  if constexpr (sizeof...(Args) == 0) {
    return FormatList(composite, {});
  } else {
    const FormatArg list[] = {FormatArg(args)...};
    return FormatList(composite, list);
  }
}

}  // namespace cm
