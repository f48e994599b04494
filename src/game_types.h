#pragma once
// The one place that registers every component type of the game with every
// Host: the engine's standard kinds, our packages, then the game's own
// subsystems in dispatch order (scene model, levels and destinations,
// players, screens, effects, sound, front end, services, ads). No subsystem
// folder includes another only to register it; hosts (the program, tests,
// benchmarks) call RegisterGame() once before making a Host.
namespace cm {
void RegisterGame();
}  // namespace cm
