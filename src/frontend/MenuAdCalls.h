#pragma once
// Ad-manager operations the menus need beyond those of core/AdCalls.h
// (banners, the more-apps link, sharing). Like AdCalls they reach the live
// manager by its registered type name and use its reflected operations by
// name, so the menus build and run without the ad layer: a missing manager
// or operation is logged ("ad call skipped: showAdmobLargeBannerAd()") and
// skipped.
#include <string>
#include <string_view>

namespace cm::menuads {

// Calls the manager's operation `method`, which takes no argument.
void Call(std::string_view method);
// Starts the manager's timed sequence `routine` on the manager itself.
void StartOnManager(std::string_view routine);
// The manager's text field `field`; empty when there is no manager or field.
std::string TextField(std::string_view field);

}  // namespace cm::menuads
