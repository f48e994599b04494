#pragma once
namespace cm {
// Registers every game component type with every Host, in the game's
// dispatch order: the scene model first, then levels and destinations,
// players, screens, effects, sound.
void RegisterGame();
}  // namespace cm
