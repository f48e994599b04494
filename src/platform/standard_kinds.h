#pragma once
namespace cm {
// Registers the engine kinds outside the core with every Host, in a fixed
// order: their component types first, then their modules. Module order is
// frame order within a phase: navigation moves agents before animation
// samples them (both in the late-update phase).
//   physics -> navigation -> animation -> audio
// (input and the application module are added by the Host itself).
void RegisterStandardKinds();
}  // namespace cm
