/*
 * Turns the body of a configuration answer into an AdNetwork record. ParseAdNetwork checks the
 * text in stages, first JSON, then object, then at least one known key, and only then resets the
 * record and passes its fields one by one to Take. Take signals a wrong type by throwing, and the
 * catch around the calls turns that into a false return with the message in why. A failure in the
 * early stages leaves out as the caller passed it, while a wrong type leaves it reset and filled
 * up to the bad key.
 */
#include "ads/AdNetwork.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <type_traits>

namespace cm {

namespace {

// Copies `key` when present and not null; a value of another type throws
// (caught below), so a body that means something else is not half-applied.
template <typename T>
void Take(const Json& j, const char* key, T& field) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return;
  // The last branch treats every type other than string and bool as a whole number, so a field of
  // a new kind, such as float, needs its own branch.
  if constexpr (std::is_same_v<T, std::string>) {
    if (!it->is_string()) throw std::runtime_error(std::string(key) + " is not text");
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!it->is_boolean()) throw std::runtime_error(std::string(key) + " is not true or false");
  } else {
    // 3 passes, but 3.0 is held as a floating-point number and is refused, as is the text "3".
    if (!it->is_number_integer())
      throw std::runtime_error(std::string(key) + " is not a whole number");
  }
  field = it->get<T>();
}

}  // namespace

bool ParseAdNetwork(std::string_view text, AdNetwork& out, std::string& why) {
  Json j = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) {
    why = "not JSON";
    return false;
  }
  if (!j.is_object()) {
    why = "not a JSON object";
    return false;
  }
  // A new field needs an entry here and a Take call below. Only presence counts: {"id": null}
  // passes and gives a record of defaults.
  static constexpr const char* kKeys[] = {"id",
                                          "mobile_app_id",
                                          "platform_id",
                                          "admob_app_id",
                                          "admob_banner_id",
                                          "admob_interstitial_id",
                                          "admob_reward_id",
                                          "vidora_app_id",
                                          "vidora_banner_id",
                                          "vidora_interstitial_id",
                                          "vidora_reward_id",
                                          "is_ads",
                                          "created_at",
                                          "updated_at"};
  // An object with none of the record's keys ({}, {"error": "internal"}) is
  // no record: applying it would blank every id and switch ads off.
  if (std::none_of(std::begin(kKeys), std::end(kKeys),
                   [&](const char* key) { return j.contains(key); })) {
    why = "the answer has none of the ad configuration's keys";
    return false;
  }
  try {
    // Without this reset, a key missing from the body would keep its value from an earlier parse.
    out = AdNetwork{};
    Take(j, "id", out.id);
    Take(j, "mobile_app_id", out.mobile_app_id);
    Take(j, "platform_id", out.platform_id);
    Take(j, "admob_app_id", out.admob_app_id);
    Take(j, "admob_banner_id", out.admob_banner_id);
    Take(j, "admob_interstitial_id", out.admob_interstitial_id);
    Take(j, "admob_reward_id", out.admob_reward_id);
    Take(j, "vidora_app_id", out.vidora_app_id);
    Take(j, "vidora_banner_id", out.vidora_banner_id);
    Take(j, "vidora_interstitial_id", out.vidora_interstitial_id);
    Take(j, "vidora_reward_id", out.vidora_reward_id);
    Take(j, "is_ads", out.is_ads);
    Take(j, "created_at", out.created_at);
    Take(j, "updated_at", out.updated_at);
  } catch (const std::exception& e) {
    why = e.what();
    return false;
  }
  return true;
}

}  // namespace cm
