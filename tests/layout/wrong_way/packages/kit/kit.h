#pragma once
// A package that reaches into the game: the check must refuse it.
#include "core/Game.h"
