#pragma once
// BannerAdPos: where the standard banner sits, as scene data sets it, and
// its mapping onto the ad network's screen positions.
#include <cstdint>

#include "platform/reflect.h"
#include "services/ad_networks.h"

namespace cm {

CM_ENUM(BannerAdPos, int32_t, Bottom = 0, BottomLeft = 1, BottomRight = 2, Center = 3, Top = 4,
        TopLeft = 5, TopRight = 6)

// The network position of `pos`; a value outside the table leaves `current`.
AdPosition BannerAdPosition(BannerAdPos pos, AdPosition current);

}  // namespace cm
