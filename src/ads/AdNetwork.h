#pragma once
// The answer of the configuration service: one JSON object whose keys are
// the field names below, exactly as written. Keys absent from a body (or
// null in it) leave their field empty, 0 or false; other keys are ignored.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/engine.h"

namespace cm {

struct AdNetwork {
  CM_RECORD(AdNetwork)
  int32_t id = 0;             // not used
  int32_t mobile_app_id = 0;  // not used
  int32_t platform_id = 0;    // not used
  std::string admob_app_id;
  std::string admob_banner_id;
  std::string admob_interstitial_id;
  std::string admob_reward_id;
  std::string vidora_app_id;
  std::string vidora_banner_id;  // not used
  std::string vidora_interstitial_id;
  std::string vidora_reward_id;
  bool is_ads = false;
  std::string created_at;  // date-time text, not used
  std::string updated_at;  // date-time text, not used

  static void Reflect(Reflector<AdNetwork>& r) {
    r.CM_FIELD(id)
        .CM_FIELD(mobile_app_id)
        .CM_FIELD(platform_id)
        .CM_FIELD(admob_app_id)
        .CM_FIELD(admob_banner_id)
        .CM_FIELD(admob_interstitial_id)
        .CM_FIELD(admob_reward_id)
        .CM_FIELD(vidora_app_id)
        .CM_FIELD(vidora_banner_id)
        .CM_FIELD(vidora_interstitial_id)
        .CM_FIELD(vidora_reward_id)
        .CM_FIELD(is_ads)
        .CM_FIELD(created_at, "date-time")
        .CM_FIELD(updated_at, "date-time");
  }
};

// Reads `text` into `out`. False, with `why` set, when the text is not JSON,
// is not one object, has none of the record's keys, or holds a known key
// with a value of the wrong type;
// `out` may then be partly filled. Never throws.
bool ParseAdNetwork(std::string_view text, AdNetwork& out, std::string& why);

}  // namespace cm
