#pragma once
namespace cm {
// Registers the gameplay core's types in their dispatch order.
void RegisterCoreTypes();
}  // namespace cm
