#pragma once
// The engine layer reaching a package: refused.
#include "packages/kit/kit.h"
