#pragma once
namespace cm {
// Registers the combat types and installs the hooks through which the
// on-foot package and the level view reach the enemies and explosives.
void RegisterCombatTypes();
}  // namespace cm
