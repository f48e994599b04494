#include "json_text.h"

#include <charconv>
#include <cmath>

namespace cm::script {
namespace {

void Append(const nlohmann::json& v, std::string& out) {
  switch (v.type()) {
    case nlohmann::json::value_t::object: {
      out += '{';
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out += ',';
        first = false;
        Append(nlohmann::json(it.key()), out);
        out += ':';
        Append(it.value(), out);
      }
      out += '}';
      return;
    }
    case nlohmann::json::value_t::array: {
      out += '[';
      for (size_t i = 0; i < v.size(); ++i) {
        if (i) out += ',';
        Append(v[i], out);
      }
      out += ']';
      return;
    }
    case nlohmann::json::value_t::number_float: {
      double d = v.get<double>();
      if (!std::isfinite(d)) {
        out += "null";
        return;
      }
      char buf[64];
      std::to_chars_result r;
      float f = static_cast<float>(d);
      if (static_cast<double>(f) == d)
        r = std::to_chars(buf, buf + sizeof buf, f);  // shortest text that reads back as this float
      else
        r = std::to_chars(buf, buf + sizeof buf, d);
      std::string text(buf, r.ptr);
      // Keep a float visibly a float.
      if (text.find_first_of(".en") == std::string::npos) text += ".0";
      out += text;
      return;
    }
    default:
      // Text that is not UTF-8 (a log line with stray bytes) is replaced, never thrown.
      out += v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      return;
  }
}

}  // namespace

std::string JsonText(const nlohmann::json& value) {
  std::string out;
  Append(value, out);
  return out;
}

}  // namespace cm::script
