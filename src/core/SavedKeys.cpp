/*
 * Builds per-level and per-vehicle save keys by appending a number to a fixed prefix.
 */
#include "core/SavedKeys.h"

#include <cassert>

namespace cm::keys {

std::string KeyWithIndex(std::string_view prefix, int index) {
  assert(index >= 0 && "saved key index must not be negative");
  // A string_view cannot be appended to, so the digits go onto an owned copy.
  std::string key(prefix);
  key += std::to_string(index);
  return key;
}

std::string StarKey(int level) { return KeyWithIndex(Star, level); }
std::string TimeKey(int level) { return KeyWithIndex(Time, level); }
std::string CarKey(int vehicle) { return KeyWithIndex(Car, vehicle); }

}  // namespace cm::keys
