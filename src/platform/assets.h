#pragma once
// Named assets. Scenes refer to assets by name; the content manifest
// (content/assets.json) declares them, one section per kind. Assets are
// immutable shared data: components that change an asset's values (a
// renderer's own material) copy it first.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/reflect.h"

namespace cm {

enum class AssetKind {
  AudioClip,
  Sprite,
  Material,
  Mesh,
  AnimationClip,
  AnimatorController,
  AnimatorOverride,
  Font,
};
const char* AssetKindName(AssetKind kind);

struct Asset {
  virtual ~Asset() = default;
  virtual AssetKind kind() const = 0;
  std::string name;
};

struct AudioClip final : Asset {
  static constexpr AssetKind kKind = AssetKind::AudioClip;
  AssetKind kind() const override { return kKind; }
  float length = 0;       // seconds
  int frequency = 44100;  // samples per second
  int channels = 1;
  std::string file;  // path under content/, for a real audio backend
};

struct Sprite final : Asset {
  static constexpr AssetKind kKind = AssetKind::Sprite;
  AssetKind kind() const override { return kKind; }
  Vector2 size{64, 64};  // pixels
  std::string file;
  Color color = Color::white();  // flat colour the viewer draws when there is no file
};

struct Material final : Asset {
  static constexpr AssetKind kKind = AssetKind::Material;
  AssetKind kind() const override { return kKind; }
  std::string shader = "Standard";
  std::map<std::string, Color> colors;  // "_Color", "_EmissionColor", ...
  std::map<std::string, float> floats;
};

struct Mesh final : Asset {
  static constexpr AssetKind kKind = AssetKind::Mesh;
  AssetKind kind() const override { return kKind; }
  Vector3 boundsCenter;
  Vector3 boundsSize;
  std::vector<Vector3> vertices;  // may be empty: then the bounds box stands for the mesh
  std::vector<int> indices;       // triangles, three per face
};

enum class WrapMode { Default = 0, Once = 1, Loop = 2, PingPong = 4, ClampForever = 8 };

struct AnimationClip final : Asset {
  static constexpr AssetKind kKind = AssetKind::AnimationClip;
  AssetKind kind() const override { return kKind; }
  float length = 1;  // seconds
  WrapMode wrapMode = WrapMode::Default;
};

struct Font final : Asset {
  static constexpr AssetKind kKind = AssetKind::Font;
  AssetKind kind() const override { return kKind; }
  std::string file;
};

// Problems found while reading content: file, object path, component, field,
// what was expected and what was found.
struct Diagnostic {
  std::string file;
  std::string objectPath;
  std::string component;
  std::string field;
  std::string message;
  int line = 0;
  int column = 0;
  std::string ToString() const;
};

// Every asset of the loaded content, by kind and name.
class AssetDatabase {
 public:
  // Parses one manifest entry of a kind; reports problems through `problem`.
  using Parser = std::function<std::unique_ptr<Asset>(
      const std::string& name, const Json& entry,
      const std::function<void(std::string field, std::string message)>& problem)>;

  // Kinds register the manifest section they read ("audioClips", "meshes",
  // ...). Built-in kinds are registered by the manifest loader; engine kinds
  // with their own asset types (animator controllers) add theirs.
  static void RegisterKind(std::string section, AssetKind kind, Parser parser);
  struct KindEntry {
    std::string section;
    AssetKind kind;
    Parser parser;
  };
  static const std::vector<KindEntry>& Kinds();

  const Asset* Find(AssetKind kind, std::string_view name) const;
  template <typename A>
  const A* Get(std::string_view name) const {
    return static_cast<const A*>(Find(A::kKind, name));
  }
  // Returns false when the name is taken for that kind.
  bool Add(std::unique_ptr<Asset> asset);
  std::vector<const Asset*> All(AssetKind kind) const;

 private:
  std::map<std::pair<int, std::string>, std::unique_ptr<Asset>, std::less<>> assets_;
};

// Asset references in component fields are const pointers written by name.
template <typename A>
requires std::is_base_of_v<Asset, A>
struct Codec<const A*> {
  static std::string TypeName() { return std::string("asset<") + AssetKindName(A::kKind) + ">"; }
  static Json Write(const A* a) { return a ? Json(a->name) : Json(nullptr); }
  static bool Read(const Json& j, const A*& a, ValueReader& r) {
    const Asset* out = nullptr;
    if (!r.ResolveAsset(j, A::kKind, out)) return false;
    a = static_cast<const A*>(out);
    return true;
  }
  static void Remap(const A*&, const RefRemap&) {}
};

template <>
struct Codec<WrapMode> : NoRemap<WrapMode> {
  static std::string TypeName() { return "enum WrapMode"; }
  static Json Write(WrapMode m);
  static bool Read(const Json& j, WrapMode& m, ValueReader& r);
};

}  // namespace cm
