#pragma once
// The scene a run starts in: the one asked for, or the first of the list,
// checked and loaded the same way by `run` and `view`.
#include <string>

#include "platform/host.h"

namespace cm::script {

// Loads `wanted` (empty: the first scene of the list) on `host`. False with
// `why` (no "error:" prefix) when the list is empty, the scene is unknown or
// it fails to load; `hadProblems` tells whether the load itself reported
// diagnostics (a failure without any is explained by the scene error the
// host published).
bool LoadStartScene(Host& host, const std::string& wanted, std::string& why,
                    bool* hadProblems = nullptr);

}  // namespace cm::script
