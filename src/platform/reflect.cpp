/*
 * Runtime side of the reflection tables: searches type descriptions by name, keeps the global type
 * registry, and turns JSON and enum lists into values. Lookups walk from a type through its `base`
 * pointers, so a derived declaration hides a base one of the same name. Types enter through
 * RegisterType and enums through EnumInfo::Parse; until then Find returns null for them. Readers
 * report a mismatch through the ValueReader or return false, and write their target only on
 * success.
 */
#include "platform/reflect.h"

#include <cctype>
#include <cstdlib>
#include <map>

#include "platform/engine.h"
#include "platform/log.h"

namespace cm {

const char* ArgKindName(ArgKind kind) {
  switch (kind) {
    case ArgKind::None:
      return "none";
    case ArgKind::Int:
      return "int";
    case ArgKind::Float:
      return "float";
    case ArgKind::String:
      return "string";
    case ArgKind::Bool:
      return "bool";
    case ArgKind::Object:
      return "object";
  }
  return "none";
}

void PlainValueReader::Problem(std::string_view expected, const Json& found) {
  log::Errorf("{} expects {}, not {}", label_, expected, found.dump());
}

// Compares addresses rather than names, so it relies on one TypeInfo object per type. A type
// counts as being itself.
bool TypeInfo::IsA(const TypeInfo& other) const {
  for (const TypeInfo* t = this; t; t = t->base)
    if (t == &other) return true;
  return false;
}

// The accessors in a FieldInfo cast their `void*` to the declaring type, so the caller needs
// `declaring` to pass the right address. It is left untouched when nothing is found.
const FieldInfo* TypeInfo::FindField(std::string_view field, const TypeInfo** declaring) const {
  for (const TypeInfo* t = this; t; t = t->base) {
    for (const FieldInfo& f : t->fields) {
      if (f.name == field) {
        if (declaring) *declaring = t;
        return &f;
      }
    }
  }
  return nullptr;
}

const FieldInfo* TypeInfo::FindStatic(std::string_view field) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (const FieldInfo& f : t->statics)
      if (f.name == field) return &f;
  return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view method) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (const MethodInfo& m : t->methods)
      if (m.name == method) return &m;
  return nullptr;
}

std::vector<std::pair<const TypeInfo*, const FieldInfo*>> TypeInfo::AllFields() const {
  std::vector<const TypeInfo*> chain;
  // Inserting at the front reverses the walk, giving bases first. The returned pointers refer into
  // each type's `fields` vector, so they hold only while that vector is not changed.
  for (const TypeInfo* t = this; t; t = t->base) chain.insert(chain.begin(), t);
  std::vector<std::pair<const TypeInfo*, const FieldInfo*>> out;
  for (const TypeInfo* t : chain)
    for (const FieldInfo& f : t->fields) out.emplace_back(t, &f);
  return out;
}

TypeRegistry& TypeRegistry::Global() {
  // Built on the first call, so registration works during static initialisation in whatever order
  // it runs.
  static TypeRegistry registry;
  return registry;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? nullptr : it->second;
}

void TypeRegistry::Add(TypeInfo* info) {
  if (byName_.count(info->name)) {
    // Two classes with one scene name would make scene files ambiguous.
    log::Errorf("Two described types share the name '{}'", info->name);
  }
  // Components and records share one counter, taken before the push: after two components and one
  // record the next type gets 3.
  info->order = int(components_.size() + records_.size());
  // For a repeated name the later type takes over the lookup, while both stay in the ordered
  // lists.
  byName_[info->name] = info;
  (info->isComponent ? components_ : records_).push_back(info);
}

namespace detail {

void RegisterType(TypeInfo* info) { TypeRegistry::Global().Add(info); }

Json DescribeReference(ObjectId id) {
  if (id.isNull()) return nullptr;
  Object* o = ResolveObject(id);
  if (!o) return nullptr;
  if (auto* go = dynamic_cast<GameObject*>(o)) return go->Path();
  // Whatever is not a GameObject is taken to be a Component here. A Transform is written as the
  // bare object path, the same text as its GameObject.
  auto* c = static_cast<Component*>(o);
  if (dynamic_cast<Transform*>(c)) return c->gameObject()->Path();
  return c->gameObject()->Path() + "#" + c->GetType().name;
}

const char* JsonTypeName(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a bool";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "a whole number";
    case Json::value_t::number_float:
      return "a number";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::array:
      return "a list";
    case Json::value_t::object:
      return "an object";
    default:
      return "a value";
  }
}

bool ReadNumber(const Json& j, double& out) {
  if (j.is_number()) {
    out = j.get<double>();
    return true;
  }
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    // JSON has no literals for these values, so they travel as strings. The comma expression sets
    // `out` and then yields true; other strings fall through and leave `out` alone.
    if (s == "NaN") return out = std::numeric_limits<double>::quiet_NaN(), true;
    if (s == "Infinity") return out = std::numeric_limits<double>::infinity(), true;
    if (s == "-Infinity") return out = -std::numeric_limits<double>::infinity(), true;
  }
  return false;
}

}  // namespace detail

bool Codec<Color>::Read(const Json& j, Color& c, ValueReader& r) {
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    auto hex = [](char ch) -> int {
      if (ch >= '0' && ch <= '9') return ch - '0';
      ch = char(std::tolower(static_cast<unsigned char>(ch)));
      if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
      return -1;
    };
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      float v[4] = {0, 0, 0, 1};
      // Seven characters give three passes and nine give four, so alpha stays 1 unless written:
      // "#FF8000" becomes 1, 128/255, 0, 1. Collecting into `v` first keeps `c` unchanged when a
      // later digit is bad.
      for (size_t i = 0; i * 2 + 1 < s.size(); ++i) {
        int hi = hex(s[1 + i * 2]), lo = hex(s[2 + i * 2]);
        if (hi < 0 || lo < 0) return r.Problem("a colour \"#RRGGBB\" or [r, g, b, a]", j), false;
        v[i] = float(hi * 16 + lo) / 255.0f;
      }
      c = Color{v[0], v[1], v[2], v[3]};
      return true;
    }
    return r.Problem("a colour \"#RRGGBB\" or [r, g, b, a]", j), false;
  }
  float f[4] = {0, 0, 0, 1};
  if (!detail::ReadFloats(j, f, 3, r, "a colour [r, g, b] or [r, g, b, a]")) return false;
  c = Color{f[0], f[1], f[2], f[3]};
  return true;
}

namespace {
std::map<std::string, EnumInfo, std::less<>>& ParsedEnums() {
  // Map nodes do not move on insertion, so pointers handed out by Find survive later parses. The
  // transparent `std::less<>` allows lookup by string_view without building a string.
  static std::map<std::string, EnumInfo, std::less<>> parsed;
  return parsed;
}
}  // namespace

const EnumInfo* EnumInfo::Find(std::string_view name) {
  auto& parsed = ParsedEnums();
  auto it = parsed.find(name);
  return it == parsed.end() ? nullptr : &it->second;
}

// Follows the language's own numbering: "bike = 0, car, bus = 5, van" yields 0, 1, 5, 6.
EnumInfo EnumInfo::Parse(const char* name, const char* list) {
  EnumInfo info;
  info.name = name;
  std::string_view rest(list);
  int64_t next = 0;
  auto trim = [](std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
  };
  while (!rest.empty()) {
    size_t comma = rest.find(',');
    std::string_view item = trim(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    // A trailing comma leaves an empty item, which must not use up a number.
    if (item.empty()) continue;
    size_t eq = item.find('=');
    std::string_view key = trim(item.substr(0, eq));
    if (eq != std::string_view::npos) {
      std::string value(trim(item.substr(eq + 1)));
      // Base 0 accepts decimal, 0x hexadecimal and leading-zero octal, as C++ literals do.
      next = std::strtoll(value.c_str(), nullptr, 0);
    }
    info.values.emplace_back(std::string(key), next);
    ++next;
  }
  ParsedEnums()[info.name] = info;
  return info;
}

// When several names share a value, the first declared wins. The pointer refers into `values` and
// lives no longer than this EnumInfo.
const std::string* EnumInfo::NameOf(int64_t value) const {
  for (auto& [n, v] : values)
    if (v == value) return &n;
  return nullptr;
}

const int64_t* EnumInfo::ValueOf(std::string_view n) const {
  for (auto& [entryName, v] : values)
    if (entryName == n) return &v;
  return nullptr;
}

}  // namespace cm
