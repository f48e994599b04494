#pragma once
// A richer per-platform form of the ad configuration. It is declared for the
// configuration service's other layout only: nothing parses or applies it,
// and its priorities never reach the ad manager (the network order comes
// from the callers' alternation).
#include <cstdint>
#include <string>

#include "platform/engine.h"

namespace cm {

// The ad identifiers of one platform (the same twelve keys for both).
#define CM_PLATFORM_AD_FIELDS           \
  std::string admob_app_id;             \
  std::string admob_banner_id;          \
  std::string admob_Interstitial_id;    \
  std::string admob_Rewarded_Video_id;  \
  std::string vidora_app_id;            \
  std::string vidora_banner_id;         \
  std::string vidora_Interstitial_id;   \
  std::string vidora_Rewarded_Video_id; \
  std::string fb_app_id;                \
  std::string fb_banner_id;             \
  std::string fb_Interstitial_id;       \
  std::string fb_Rewarded_Video_id;

#define CM_PLATFORM_AD_REFLECT(r)         \
  r.CM_FIELD(admob_app_id)                \
      .CM_FIELD(admob_banner_id)          \
      .CM_FIELD(admob_Interstitial_id)    \
      .CM_FIELD(admob_Rewarded_Video_id)  \
      .CM_FIELD(vidora_app_id)            \
      .CM_FIELD(vidora_banner_id)         \
      .CM_FIELD(vidora_Interstitial_id)   \
      .CM_FIELD(vidora_Rewarded_Video_id) \
      .CM_FIELD(fb_app_id)                \
      .CM_FIELD(fb_banner_id)             \
      .CM_FIELD(fb_Interstitial_id)       \
      .CM_FIELD(fb_Rewarded_Video_id)

struct AndroidAds {
  CM_RECORD(AndroidAds)
  CM_PLATFORM_AD_FIELDS
  static void Reflect(Reflector<AndroidAds>& r) { CM_PLATFORM_AD_REFLECT(r); }
};

struct IOSAd {
  CM_RECORD(IOSAd)
  CM_PLATFORM_AD_FIELDS
  static void Reflect(Reflector<IOSAd>& r) { CM_PLATFORM_AD_REFLECT(r); }
};

#undef CM_PLATFORM_AD_FIELDS
#undef CM_PLATFORM_AD_REFLECT

struct RootObject {
  CM_RECORD(RootObject)
  IOSAd iOS_Ad;
  AndroidAds Android_Ads;
  int32_t iOS_Priority = 0;
  int32_t Android_Priority = 0;
  bool is_ads = false;

  static void Reflect(Reflector<RootObject>& r) {
    r.CM_FIELD(iOS_Ad)
        .CM_FIELD(Android_Ads)
        .CM_FIELD(iOS_Priority)
        .CM_FIELD(Android_Priority)
        .CM_FIELD(is_ads);
  }
};

}  // namespace cm
