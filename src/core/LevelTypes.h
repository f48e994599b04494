#pragma once
namespace cm {
// Registers the level, destination and weapon-interface types (components
// and the records xLevel and EnemiesToActivate).
void RegisterLevelTypes();
}  // namespace cm
