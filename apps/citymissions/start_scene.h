#pragma once
// The scene a run starts in: the one asked for, or the first of the list,
// checked and loaded the same way by `run` and `view`.
//
// A run starts the way the game does: the first scene of the list (the
// splash) opens first and plays one frame, so that what it creates and keeps
// for the whole run (the scene controller, the ad manager, the started
// services) is there, and then the named scene replaces it. A bare start
// opens the named scene alone.
#include <string>

#include "platform/host.h"

namespace cm::script {

struct StartScene {
  std::string name;   // empty: the first scene of the list
  bool bare = false;  // true: no boot through the first scene
};

// Loads `wanted` on `host`. False with `why` (no "error:" prefix) when the
// list is empty, the scene is unknown or it (or the first scene before it)
// fails to load; `hadProblems` tells whether the load itself reported
// diagnostics (a failure without any is explained by the scene error the
// host published).
bool LoadStartScene(Host& host, const StartScene& wanted, std::string& why,
                    bool* hadProblems = nullptr);

}  // namespace cm::script
