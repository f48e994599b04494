#pragma once
// JSON text for the trace, messages and the field reference: compact, keys
// in order, and single-precision values written the way they were meant
// (a float field holding 0.3 prints 0.3, not 0.30000001192092896). The text
// still reads back to the same float, and the same value always gives the
// same bytes.
#include <string>

#include <nlohmann/json.hpp>

namespace cm::script {

std::string JsonText(const nlohmann::json& value);

}  // namespace cm::script
