// Script control of the simulated ad networks (services/ad_networks.h):
//   ads fill NETWORK KIND yes|no
//   ads close
//   ads finish completed|skipped|failed
//   expect ad NETWORK KIND shown|loaded|hidden
#include <string>
#include <vector>

#include "ads/AdsTypes.h"
#include "expectations.h"
#include "platform/host.h"
#include "script_parser.h"
#include "services/ad_networks.h"

namespace cm::script {
namespace {

std::string Quoted(const Token& t) { return "'" + t.text + "'"; }

// The checks return an empty string for an accepted word and the error text otherwise. A quoted
// token is turned down even when its text matches, because these words are keywords and not
// strings.
std::string CheckNetwork(const Token& t) {
  if (!t.quoted && AdService::IsNetworkName(t.text)) return {};
  return "NETWORK must be networkA|networkB, found " + Quoted(t);
}

std::string CheckKind(const Token& t) {
  if (!t.quoted && AdService::KindNamed(t.text)) return {};
  return "KIND must be banner|large-banner|interstitial|rewarded, found " + Quoted(t);
}

// `list` is complete only when no word matched, which is also the only case that uses it.
std::string CheckWord(const Token& t, const char* what, std::initializer_list<const char*> words) {
  std::string list;
  for (const char* w : words) {
    if (!t.quoted && t.text == w) return {};
    list += (list.empty() ? "" : "|") + std::string(w);
  }
  return std::string(what) + " must be " + list + ", found " + Quoted(t);
}

std::string ValidateAds(const std::vector<Token>& args) {
  if (args.empty()) return "missing action (fill, close or finish)";
  const std::string& action = args[0].text;
  // `n` counts the action too: "fill networkA banner yes" is 4. With more than `n` arguments,
  // args[n] is the first one too many.
  auto count = [&](size_t n) -> std::string {
    if (args.size() < n) return "missing argument";
    if (args.size() > n) return "too many arguments (" + Quoted(args[n]) + " is extra)";
    return {};
  };
  if (!args[0].quoted && action == "fill") {
    // The count goes first because the later checks index args[1] to args[3]. Each runs only while
    // `e` is empty, so the first error is the one reported.
    std::string e = count(4);
    if (e.empty()) e = CheckNetwork(args[1]);
    if (e.empty()) e = CheckKind(args[2]);
    if (e.empty()) e = CheckWord(args[3], "the fill", {"yes", "no"});
    return e;
  }
  if (!args[0].quoted && action == "close") return count(1);
  if (!args[0].quoted && action == "finish") {
    std::string e = count(2);
    return e.empty() ? CheckWord(args[1], "the result", {"completed", "skipped", "failed"}) : e;
  }
  // No action matched, so this yields the error that lists them; a quoted "fill" ends up here too.
  return CheckWord(args[0], "the action", {"fill", "close", "finish"});
}

AdService* Service(ExpectContext& ctx) { return ctx.host().engine().GetModule<AdService>(); }

// Indexes the arguments without checking them, so it depends on ValidateAds having accepted the
// command. Past fill and close, everything is treated as finish, and a result other than completed
// or skipped becomes Failed.
std::string RunAds(ExpectContext& ctx, const Command& c) {
  AdService* service = Service(ctx);
  if (!service) return "the host has no ad service";
  const std::string& action = c.args[0].text;
  if (action == "fill") {
    service->Fill(c.args[1].text, c.args[2].text, c.args[3].text == "yes");
    return {};
  }
  if (action == "close") {
    if (!service->Close()) return "ads close: no interstitial or rewarded video is showing";
    return {};
  }
  const std::string& how = c.args[1].text;
  AdFinish finish = how == "completed" ? AdFinish::Completed
                    : how == "skipped" ? AdFinish::Skipped
                                       : AdFinish::Failed;
  if (!service->Finish(finish)) return "ads finish: no rewarded video is showing";
  return {};
}

// The runner drives the ad networks, so its hosts always have them and the
// manager types (registering twice is harmless).
const bool adsRegistered = [] {
  // The constant is there so that this call runs while the program's statics are being set up.
  Host::RegisterTypes([] { RegisterAdsTypes(); });
  return true;
}();

CommandRegistrar adsCommand(
    "ads", {"ads fill NETWORK KIND yes|no | ads close | ads finish completed|skipped|failed",
            ValidateAds, RunAds});

// `args` are the three tokens after "ad".
std::string ValidateAdExpectation(const std::vector<Token>& args) {
  std::string e = CheckNetwork(args[0]);
  if (e.empty()) e = CheckKind(args[1]);
  if (e.empty()) e = CheckWord(args[2], "the state", {"shown", "loaded", "hidden"});
  return e;
}

ExpectationRegistrar adExpectation(
    "ad", "NETWORK KIND shown|loaded|hidden", 3, 3,
    [](ExpectContext& ctx, const std::vector<Token>& args) {
      AdService* service = Service(ctx);
      if (!service) return ExpectResult::Error("the host has no ad service");
      const std::string& network = args[0].text;
      // The result is dereferenced untested, which relies on ValidateAdExpectation having refused
      // unknown kinds.
      AdKind kind = *AdService::KindNamed(args[1].text);
      const std::string& want = args[2].text;
      bool shown = service->Shown(network, kind);
      bool loaded = service->Loaded(network, kind);
      // Shown wins in the text, though both flags can be true: with one interstitial on screen and
      // another ready, "loaded" passes while the state reads "shown". An ad that is loaded but not
      // shown passes "hidden".
      std::string actual = shown ? "shown" : loaded ? "loaded" : "hidden";
      if (want == "shown") return ExpectResult::Check(shown, "shown", actual);
      if (want == "hidden") return ExpectResult::Check(!shown, "hidden", actual);
      // A shown banner is a loaded one; a shown interstitial or video was
      // used up by its show, so loaded means one more is ready.
      return ExpectResult::Check(loaded, "loaded", actual);
    },
    ValidateAdExpectation);

}  // namespace
}  // namespace cm::script
