/*
 * Maps the banner position to the network's enum by name, so the two numberings need not agree;
 * the switch has no default, so an unmatched value drops through to the final return.
 */
#include "ads/BannerAdPos.h"

namespace cm {

AdPosition BannerAdPosition(BannerAdPos pos, AdPosition current) {
  switch (pos) {
    case BannerAdPos::Bottom:
      return AdPosition::Bottom;
    case BannerAdPos::BottomLeft:
      return AdPosition::BottomLeft;
    case BannerAdPos::BottomRight:
      return AdPosition::BottomRight;
    case BannerAdPos::Center:
      return AdPosition::Center;
    case BannerAdPos::Top:
      return AdPosition::Top;
    case BannerAdPos::TopLeft:
      return AdPosition::TopLeft;
    case BannerAdPos::TopRight:
      return AdPosition::TopRight;
  }
  return current;  // a number from code outside 0..6
}

}  // namespace cm
