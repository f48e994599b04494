#pragma once
namespace cm {
// Registers the in-game screens' types: GeneralController, the level
// complete and fail triggers, and the shared-value holders of level
// selection and the garage.
void RegisterScreenTypes();
}  // namespace cm
