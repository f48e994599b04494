#pragma once
// What scripts reach beyond declared fields: a component's enabled flag
// (`set PATH.Component.enabled true`) and enumerations by number as well as
// by name (`set P.C.mode 2`, `expect field P.C.mode 2`).
#include <string>
#include <string_view>

#include "platform/engine.h"
#include "platform/reflect.h"
#include "script_parser.h"

namespace cm::script {

// The component when `address` is PATH.Component.enabled and the type has
// no field of that name; null otherwise.
Component* EnabledFlagOwner(Engine& engine, std::string_view address);

// The enumeration of a field typed "enum NAME", or null.
const EnumInfo* FieldEnum(const FieldInfo& field);

// For an enum field: an unquoted whole number becomes the name of that
// value. False with `why` when the number is none of its values; true and
// `value` untouched for anything else.
bool EnumValueByNumber(const FieldInfo& field, const Token& token, Json& value, std::string& why);

}  // namespace cm::script
