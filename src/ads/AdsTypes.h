#pragma once

namespace cm {

// Registers the ad manager's component types and adds the AdService
// installer for hosts built afterwards.
void RegisterAdsTypes();

}  // namespace cm
