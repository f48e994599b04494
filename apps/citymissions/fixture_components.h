#pragma once
// Test fixtures of the `citymissions` program: small components that the
// scenario scripts under tests/scenarios drive. They are not part of the
// game; they exist so that every script command and expectation has
// something real to act on (a field of each kind, methods of each argument
// kind, a timed sequence, a delayed call, store writes, a frame counter).
#include "platform/reflect.h"

namespace cm::script {

// Registers the fixture types (after the game's own types).
void RegisterFixtureComponents();
// True for the fixture types, which the field reference lists apart.
bool IsFixtureType(const TypeInfo& type);

}  // namespace cm::script
