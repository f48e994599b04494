#include "ads/AdsTypes.h"

#include "ads/ShowingLargeBannerOnPanels.h"
#include "ads/ZephramMonetization.h"
#include "services/ad_networks.h"

namespace cm {

void RegisterAdsTypes() {
  Register<ZephramMonetization>();
  Register<ShowingLargeBannerOnPanels>();
  // The manager needs the networks wherever it can be created.
  RegisterAdServiceInstaller();
}

}  // namespace cm
