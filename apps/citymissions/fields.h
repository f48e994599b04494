#pragma once
// `citymissions fields`: every registered component and record type with
// its fields, types, defaults and notes, its shared fields and its methods.
// The markdown form is docs/scene-fields.md.
#include <ostream>

namespace cm::script {

void WriteFieldReference(std::ostream& out, bool markdown);

}  // namespace cm::script
