#pragma once
namespace cm {
// Registers the remote ad configuration, push and analytics start-up types,
// and adds the HTTP and services modules to every host constructed later.
void RegisterServiceTypes();
}  // namespace cm
