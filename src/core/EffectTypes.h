#pragma once
namespace cm {
// Registers the timer, hint box, typewriter and opening/closing effect
// components.
void RegisterEffectTypes();
}  // namespace cm
