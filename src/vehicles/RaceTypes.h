#pragma once
// The racers' enumerations.
#include <cstdint>

#include "platform/reflect.h"

namespace cm {

CM_ENUM(CharacterMode, int32_t, Player = 0, AI = 1)
CM_ENUM(AiState, int32_t, FollowingPath = 0, Overtaking = 1)

}  // namespace cm
