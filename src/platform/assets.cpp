/*
 * Turns manifest entries into typed assets and keeps them by kind and name. A table pairs each
 * manifest section with a parser; a parser reads members through the field codecs, reports each
 * problem through a callback and returns either a complete asset or null. The database then owns
 * what is added and hands out const pointers. The kind table is shared by the whole process,
 * whereas assets belong to one database.
 */
#include "platform/assets.h"

#include <algorithm>

#include "platform/content.h"

namespace cm {

// The switch has no default, so a compiler can warn when a new kind lacks a name. The names also
// appear in the type names of asset reference fields, such as "asset<Mesh>".
const char* AssetKindName(AssetKind kind) {
  switch (kind) {
    case AssetKind::AudioClip:
      return "AudioClip";
    case AssetKind::Sprite:
      return "Sprite";
    case AssetKind::Material:
      return "Material";
    case AssetKind::Mesh:
      return "Mesh";
    case AssetKind::AnimationClip:
      return "AnimationClip";
    case AssetKind::AnimatorController:
      return "AnimatorController";
    case AssetKind::AnimatorOverride:
      return "AnimatorOverride";
    case AssetKind::Font:
      return "Font";
  }
  return "Asset";
}

// "FILE:LINE:COLUMN: 'Object/Path' Component.field: message"; parts that are
// unknown are left out so the line stays readable for file-level problems.
std::string Diagnostic::ToString() const {
  // With all parts known the result reads "a.json:3:5: 'Root/Door' Hinge.speed: message". Without
  // a component the field follows the path after a space, and without both it stands alone.
  std::string out = file.empty() ? std::string("<content>") : file;
  if (line > 0) out += ":" + std::to_string(line) + ":" + std::to_string(column);
  std::string where;
  if (!objectPath.empty()) where = "'" + objectPath + "'";
  if (!component.empty()) where += (where.empty() ? "" : " ") + component;
  if (!field.empty()) where += (component.empty() ? (where.empty() ? "" : " ") : ".") + field;
  out += ": ";
  if (!where.empty()) out += where + ": ";
  out += message;
  return out;
}

// ---------------------------------------------------------------------------
// Manifest entries of the built-in kinds

namespace {

using ProblemFn = std::function<void(std::string field, std::string message)>;

// Reads manifest values with the field codecs, reporting through the kind
// parser's problem callback. Manifest entries hold plain values only.
class EntryReader final : public PathTrackingReader {
 public:
  // Keeps a reference, so the callback must outlive the reader; the parsers create both uses
  // within one call.
  explicit EntryReader(const ProblemFn& problem) : problem_(problem) {}
  void Problem(std::string_view expected, const Json& found) override {
    problem_(path(),
             "expected " + std::string(expected) + ", found " + detail::DescribeFound(found));
  }
  bool ResolveReference(const Json& value, const TypeInfo*, Object*& out) override {
    // Cleared before reporting, so a caller never sees a stale pointer after the failure.
    out = nullptr;
    Problem("a plain value (assets hold no object references)", value);
    return false;
  }
  bool ResolveAsset(const Json& value, AssetKind, const Asset*& out) override {
    out = nullptr;
    Problem("a plain value (assets hold no asset references)", value);
    return false;
  }

 private:
  const ProblemFn& problem_;
};

// One member of an entry: `required` members that are absent are problems.
template <typename T>
bool ReadMember(const Json& entry, const char* member, T& out, bool required, EntryReader& r,
                const ProblemFn& problem) {
  // An absent optional member leaves `out` at the default set by the asset's type and counts as
  // success.
  auto it = entry.find(member);
  if (it == entry.end()) {
    if (required) problem(member, "expected a value, found none");
    return !required;
  }
  r.PushMember(member);
  bool ok = Codec<T>::Read(*it, out, r);
  // Popped even when the read failed, otherwise later problems would be reported under this
  // member's path.
  r.Pop();
  return ok;
}

// Members outside `known` are problems (a typo must not become a default).
bool CheckMembers(const Json& entry, std::initializer_list<const char*> known,
                  const ProblemFn& problem) {
  // The loop goes on after a bad member so that one pass reports all of them.
  bool ok = true;
  for (auto it = entry.begin(); it != entry.end(); ++it) {
    bool found =
        std::any_of(known.begin(), known.end(), [&](const char* k) { return it.key() == k; });
    if (found) continue;
    std::string list;
    for (const char* k : known) list += (list.empty() ? "" : ", ") + std::string(k);
    problem(it.key(), "unknown member (expected one of: " + list + ")");
    ok = false;
  }
  return ok;
}

// Runs before any member lookup in the parsers, which need an entry with keys. Nothing has been
// pushed on this reader, so the problem concerns the entry as a whole.
bool CheckObject(const Json& entry, const ProblemFn& problem) {
  if (entry.is_object()) return true;
  EntryReader r(problem);
  r.Problem("an object", entry);
  return false;
}

std::unique_ptr<Asset> ParseAudioClip(const std::string& name, const Json& e,
                                      const ProblemFn& problem) {
  if (!CheckObject(e, problem)) return nullptr;
  auto a = std::make_unique<AudioClip>();
  a->name = name;
  EntryReader r(problem);
  bool ok = CheckMembers(e, {"length", "frequency", "channels", "file"}, problem);
  // The read stands left of `&& ok` on purpose: the other way round, an earlier failure would skip
  // it and hide its problems. The other parsers use the same order.
  ok = ReadMember(e, "length", a->length, true, r, problem) && ok;
  ok = ReadMember(e, "frequency", a->frequency, false, r, problem) && ok;
  ok = ReadMember(e, "channels", a->channels, false, r, problem) && ok;
  ok = ReadMember(e, "file", a->file, false, r, problem) && ok;
  // Checked only after clean reads, so a length that failed to parse is not reported twice. Zero
  // is accepted.
  if (ok && a->length < 0)
    problem("length",
            "expected a length of zero or more seconds, found " + std::to_string(a->length)),
        ok = false;
  // A failed entry yields null, never a half-filled asset.
  return ok ? std::move(a) : nullptr;
}

// No member is required: an empty object gives a 64 by 64 white sprite with no file.
std::unique_ptr<Asset> ParseSprite(const std::string& name, const Json& e,
                                   const ProblemFn& problem) {
  if (!CheckObject(e, problem)) return nullptr;
  auto a = std::make_unique<Sprite>();
  a->name = name;
  EntryReader r(problem);
  bool ok = CheckMembers(e, {"size", "file", "color"}, problem);
  ok = ReadMember(e, "size", a->size, false, r, problem) && ok;
  ok = ReadMember(e, "file", a->file, false, r, problem) && ok;
  ok = ReadMember(e, "color", a->color, false, r, problem) && ok;
  return ok ? std::move(a) : nullptr;
}

std::unique_ptr<Asset> ParseMaterial(const std::string& name, const Json& e,
                                     const ProblemFn& problem) {
  if (!CheckObject(e, problem)) return nullptr;
  auto a = std::make_unique<Material>();
  a->name = name;
  EntryReader r(problem);
  bool ok = CheckMembers(e, {"shader", "colors", "floats"}, problem);
  ok = ReadMember(e, "shader", a->shader, false, r, problem) && ok;
  // Reads an object of named values into a map, for colours and floats alike. An absent member is
  // fine and leaves the map empty. A bad value does not stop the loop, so its siblings are still
  // checked.
  auto readMap = [&](const char* member, auto& map) {
    auto it = e.find(member);
    if (it == e.end()) return true;
    r.PushMember(member);
    bool good = true;
    if (!it->is_object()) {
      r.Problem("an object of name -> value", *it);
      good = false;
    } else {
      for (auto v = it->begin(); v != it->end(); ++v) {
        // The value type comes from the map itself, which selects the matching codec.
        typename std::decay_t<decltype(map)>::mapped_type value{};
        // The key is pushed on top of the member, so a problem names both, for example "colors"
        // and then "_Color".
        r.PushMember(v.key());
        if (Codec<decltype(value)>::Read(v.value(), value, r))
          map[v.key()] = value;
        else
          good = false;
        r.Pop();
      }
    }
    r.Pop();
    return good;
  };
  ok = readMap("colors", a->colors) && ok;
  ok = readMap("floats", a->floats) && ok;
  return ok ? std::move(a) : nullptr;
}

// Bounds are required even when vertices are given; they are not computed from the vertices.
// Vertices and indices are optional.
std::unique_ptr<Asset> ParseMesh(const std::string& name, const Json& e, const ProblemFn& problem) {
  if (!CheckObject(e, problem)) return nullptr;
  auto a = std::make_unique<Mesh>();
  a->name = name;
  EntryReader r(problem);
  bool ok = CheckMembers(e, {"boundsCenter", "boundsSize", "vertices", "indices"}, problem);
  ok = ReadMember(e, "boundsCenter", a->boundsCenter, true, r, problem) && ok;
  ok = ReadMember(e, "boundsSize", a->boundsSize, true, r, problem) && ok;
  ok = ReadMember(e, "vertices", a->vertices, false, r, problem) && ok;
  ok = ReadMember(e, "indices", a->indices, false, r, problem) && ok;
  // The index checks compare the two lists, so they need both to have been read in full.
  if (ok) {
    // Seven indices leave a remainder of 1 and are refused; an empty list passes.
    if (a->indices.size() % 3 != 0) {
      problem("indices",
              "expected three indices per triangle, found " + std::to_string(a->indices.size()));
      ok = false;
    }
    for (int i : a->indices) {
      // The sign is tested before the cast, since a negative int would become a huge size_t. With
      // 4 vertices the valid indices are 0 to 3; with none, any index is an error.
      if (i < 0 || size_t(i) >= a->vertices.size()) {
        problem("indices", "expected vertex indices below " + std::to_string(a->vertices.size()) +
                               ", found " + std::to_string(i));
        ok = false;
        // One report is enough here, as a wrong vertex list could make every index fail.
        break;
      }
    }
  }
  return ok ? std::move(a) : nullptr;
}

// The length is required, although the type has a default of its own. The wrap mode is read by
// name through the codec at the end of this file.
std::unique_ptr<Asset> ParseAnimationClip(const std::string& name, const Json& e,
                                          const ProblemFn& problem) {
  if (!CheckObject(e, problem)) return nullptr;
  auto a = std::make_unique<AnimationClip>();
  a->name = name;
  EntryReader r(problem);
  bool ok = CheckMembers(e, {"length", "wrapMode"}, problem);
  ok = ReadMember(e, "length", a->length, true, r, problem) && ok;
  ok = ReadMember(e, "wrapMode", a->wrapMode, false, r, problem) && ok;
  return ok ? std::move(a) : nullptr;
}

std::unique_ptr<Asset> ParseFont(const std::string& name, const Json& e, const ProblemFn& problem) {
  if (!CheckObject(e, problem)) return nullptr;
  auto a = std::make_unique<Font>();
  a->name = name;
  EntryReader r(problem);
  bool ok = CheckMembers(e, {"file"}, problem);
  ok = ReadMember(e, "file", a->file, true, r, problem) && ok;
  return ok ? std::move(a) : nullptr;
}

// The kind table starts with the built-in kinds; engine kinds append theirs
// whenever they register (possibly after the first manifest was read).
std::vector<AssetDatabase::KindEntry>& KindTable() {
  // Built on the first call, so a kind can register from another file's static initialiser without
  // depending on initialisation order.
  static std::vector<AssetDatabase::KindEntry> kinds = {
      {"audioClips", AssetKind::AudioClip, ParseAudioClip},
      {"sprites", AssetKind::Sprite, ParseSprite},
      {"materials", AssetKind::Material, ParseMaterial},
      {"meshes", AssetKind::Mesh, ParseMesh},
      {"animationClips", AssetKind::AnimationClip, ParseAnimationClip},
      {"fonts", AssetKind::Font, ParseFont},
  };
  return kinds;
}

}  // namespace

// Keeps at most one entry per section. A replacement stays at its old position, and a new section
// goes to the end.
void AssetDatabase::RegisterKind(std::string section, AssetKind kind, Parser parser) {
  auto& kinds = KindTable();
  for (KindEntry& k : kinds) {
    if (k.section == section) {
      // A later registration of the same section replaces the earlier one.
      k.kind = kind;
      k.parser = std::move(parser);
      return;
    }
  }
  kinds.push_back({std::move(section), kind, std::move(parser)});
}

// This is the live table, not a copy: a later RegisterKind can grow the vector and invalidate
// iterators and element references taken from it.
const std::vector<AssetDatabase::KindEntry>& AssetDatabase::Kinds() { return KindTable(); }

// Null when the name is unknown for this kind. The typed Get casts the result by kind alone, so an
// asset's kind() must match its real type. The database keeps ownership of the result.
const Asset* AssetDatabase::Find(AssetKind kind, std::string_view name) const {
  auto it = assets_.find(std::pair<int, std::string>(int(kind), std::string(name)));
  return it == assets_.end() ? nullptr : it->second.get();
}

// Takes ownership in every case: a refused duplicate is destroyed on return and the first asset
// stays. Names need to be unique only within a kind, so a sprite and a mesh may share one.
bool AssetDatabase::Add(std::unique_ptr<Asset> asset) {
  if (!asset) return false;
  // The key copies kind and name before the asset is moved into the map. Changing the name
  // afterwards would not move the entry.
  auto key = std::pair<int, std::string>(int(asset->kind()), asset->name);
  if (assets_.count(key)) return false;
  assets_.emplace(std::move(key), std::move(asset));
  return true;
}

// The map sorts by kind and then name, so the result comes in name order, not in the order of
// adding.
std::vector<const Asset*> AssetDatabase::All(AssetKind kind) const {
  std::vector<const Asset*> out;
  for (const auto& [key, asset] : assets_)
    if (key.first == int(kind)) out.push_back(asset.get());
  return out;
}

// ---------------------------------------------------------------------------
// Wrap modes by name

namespace {
// Serves both reading and writing, so a new mode needs one row here, plus its name in the message
// that Read reports.
constexpr std::pair<const char*, WrapMode> kWrapModes[] = {
    {"Default", WrapMode::Default},
    {"Once", WrapMode::Once},
    {"Loop", WrapMode::Loop},
    {"PingPong", WrapMode::PingPong},
    {"ClampForever", WrapMode::ClampForever},
};
}  // namespace

Json Codec<WrapMode>::Write(WrapMode m) {
  for (auto& [name, mode] : kWrapModes)
    if (mode == m) return name;
  // Reached only for a value outside the table, which is written as its number.
  return int(m);
}

// Names match exactly, including case: "Loop" is accepted and "loop" is a problem. On failure `m`
// keeps its previous value.
bool Codec<WrapMode>::Read(const Json& j, WrapMode& m, ValueReader& r) {
  if (j.is_string()) {
    for (auto& [name, mode] : kWrapModes) {
      if (j.get_ref<const std::string&>() == name) {
        m = mode;
        return true;
      }
    }
  }
  r.Problem("one of Default, Once, Loop, PingPong, ClampForever", j);
  return false;
}

}  // namespace cm
