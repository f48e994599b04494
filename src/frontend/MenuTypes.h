#pragma once

namespace cm {

// Registers the scene navigation, loading and main-menu components.
void RegisterFrontendMenuTypes();

}  // namespace cm
