#pragma once
// How scripts name things in a running scene.
//
//   Canvas/Pause/Resume                      an object: a path from its scene's root,
//                                            in any loaded scene, inactive objects too
//   Canvas/Pause/Resume.Button.interactable  a field or read-only property of a
//                                            component on that object (bases included)
//   Level.LevelModel.destinations[2].ObjText a list element, a record member
//   GameController::levelIndex               a shared (static) field of a type
//   Level.Timer.StartTimer                   a method (for `call`)
//
// Object names may contain dots: the component is the first registered
// component type name that follows a dot and is itself followed by a dot.
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets.h"
#include "platform/engine.h"
#include "platform/reflect.h"

namespace cm::script {

// The object at `path` (a leading '/' is allowed), or null.
GameObject* FindObjectByPath(Engine& engine, std::string_view path);

struct FieldStep {
  bool isIndex = false;
  size_t index = 0;
  std::string member;
};

struct ResolvedField {
  Component* component = nullptr;  // null for a shared field
  const TypeInfo* type = nullptr;  // the type named in the address
  const FieldInfo* field = nullptr;
  void* owner = nullptr;         // what field->write/read take
  std::vector<FieldStep> steps;  // "[2].ObjText" after the field name
};

// `objectMissing` (when given) is set when the address fails because no
// object has its path.
bool ResolveField(Engine& engine, std::string_view address, ResolvedField& out, std::string* why,
                  bool* objectMissing = nullptr);
// The value at the address as the codec writes it.
bool ReadField(const ResolvedField& f, Json& out, std::string* why);
// Writes `value` at the address. With steps, the whole field is written to
// JSON, the element is replaced and the field is read back, so every codec
// rule (clamps, reference checks) applies as when a scene file is loaded.
bool WriteField(const ResolvedField& f, const Json& value, ValueReader& reader, std::string* why);

struct ResolvedMethod {
  Component* component = nullptr;
  const MethodInfo* method = nullptr;
};
bool ResolveMethod(Engine& engine, std::string_view address, ResolvedMethod& out, std::string* why);

// Reads script values into fields: references are object paths ("Path",
// or "Path#Type" as the trace writes them) or none, assets are names.
class ScriptValueReader final : public PathTrackingReader {
 public:
  ScriptValueReader(Engine& engine, const AssetDatabase* assets)
      : engine_(engine), assets_(assets) {}

  void Problem(std::string_view expected, const Json& found) override;
  bool ResolveReference(const Json& value, const TypeInfo* componentType, Object*& out) override;
  bool ResolveAsset(const Json& value, AssetKind kind, const Asset*& out) override;

  // Every problem reported, "; "-separated, each prefixed with its place.
  const std::string& problems() const { return problems_; }

 private:
  Engine& engine_;
  const AssetDatabase* assets_;
  std::string problems_;
};

}  // namespace cm::script
