/*
 * Turns two script notations into engine terms: an address ending in ".enabled" into the component
 * it refers to, and a number given for an enum field into the name of that value. Both go by type
 * information, and neither changes a component here.
 */
#include "script_extras.h"

#include "addressing.h"
#include "platform/gameobject.h"

namespace cm::script {

Component* EnabledFlagOwner(Engine& engine, std::string_view address) {
  constexpr std::string_view kSuffix = ".enabled";
  if (address.size() <= kSuffix.size() ||
      address.substr(address.size() - kSuffix.size()) != kSuffix)
    return nullptr;
  std::string_view owner = address.substr(0, address.size() - kSuffix.size());
  // The last dot splits object from type, so the path before it may itself contain dots:
  // "A.B.Door" gives path "A.B" and type "Door".
  size_t dot = owner.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return nullptr;
  const TypeInfo* type = TypeRegistry::Global().Find(owner.substr(dot + 1));
  if (!type || !type->isComponent || type->FindField("enabled")) return nullptr;
  GameObject* o = FindObjectByPath(engine, owner.substr(0, dot));
  return o ? o->GetComponent(*type) : nullptr;
}

const EnumInfo* FieldEnum(const FieldInfo& field) {
  constexpr std::string_view kPrefix = "enum ";
  std::string_view type = field.typeName;
  if (type.substr(0, kPrefix.size()) != kPrefix) return nullptr;
  return EnumInfo::Find(type.substr(kPrefix.size()));
}

bool EnumValueByNumber(const FieldInfo& field, const Token& token, Json& value, std::string& why) {
  const EnumInfo* info = FieldEnum(field);
  long long number = 0;
  // Returning true here means "nothing to convert", not "valid".
  if (!info || token.quoted || !ParseInteger(token.text, number)) return true;
  if (const std::string* name = info->NameOf(number)) {
    value = *name;
    return true;
  }
  std::string values;
  for (auto& [n, v] : info->values)
    values += (values.empty() ? "" : ", ") + n + " = " + std::to_string(v);
  why = "enum " + info->name + " has no value " + token.text + " (" + values + ")";
  return false;
}

}  // namespace cm::script
