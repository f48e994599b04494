#pragma once
// A check of `citymissions validate` across two scenes: every level tile the
// level selection offers (an active child of its `AllLevels` object) must
// be a level the gameplay scene holds (a child of the object carrying the
// `Levels` component). A tile beyond them would start an empty level.
#include <vector>

#include "platform/assets.h"
#include "platform/content.h"

namespace cm::script {

std::vector<Diagnostic> CheckOfferedLevels(Content& content);

}  // namespace cm::script
