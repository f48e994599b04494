#pragma once
// A game folder registering through the top-level file: refused.
#include "game_types.h"
