/*
 * Ties the large banner to this component's enabled state through the live ad manager, doing
 * nothing when there is none.
 */
#include "ads/ShowingLargeBannerOnPanels.h"

#include "ads/ZephramMonetization.h"

namespace cm {

void ShowingLargeBannerOnPanels::OnEnable() {
  if (ZephramMonetization* ads = ZephramMonetization::instance.get()) ads->showAdmobLargeBannerAd();
}

void ShowingLargeBannerOnPanels::OnDisable() {
  if (ZephramMonetization* ads = ZephramMonetization::instance.get()) ads->hideAdmobLargeBannerAd();
}

}  // namespace cm
