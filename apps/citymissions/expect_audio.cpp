// Expectations about sound: what a source plays, what has been heard.
//   expect playing PATH [CLIP]     the source on PATH plays (that clip)
//   expect not-playing PATH        the source on PATH plays nothing
//   expect sound CLIP              CLIP started somewhere since the run began
//   expect volume PATH V [~TOL]    the source's volume field
#include <cmath>

#include "expectations.h"
#include "platform/audio.h"
#include "platform/events.h"
#include "platform/host.h"

namespace cm::script {
namespace {

// Gives null both for a null object and for an object without a source, so callers that report the
// two cases differently must test the object first.
AudioSource* SourceOn(GameObject* o) { return o ? o->GetComponent<AudioSource>() : nullptr; }

std::string Describe(const AudioSource& s) {
  if (!s.isPlaying()) return "not playing";
  return std::string("playing ") + (s.clip ? s.clip->name : std::string("no clip"));
}

ExpectationRegistrar playing(
    "playing", "PATH [CLIP]", 1, 2, [](ExpectContext& ctx, const std::vector<Token>& args) {
      GameObject* o = ctx.FindObject(args[0].text);
      if (!o) return ExpectResult::NoObject(args[0].text);
      AudioSource* s = SourceOn(o);
      if (!s) return ExpectResult::Error("'" + args[0].text + "' has no AudioSource");
      std::string wanted = args.size() > 1 ? "playing " + args[1].text : "playing";
      // Without CLIP, a source that plays is enough even if its clip is null. With CLIP, the null
      // test guards the name comparison, so a source with no clip fails instead of being
      // dereferenced.
      bool ok = s->isPlaying() && (args.size() < 2 || (s->clip && s->clip->name == args[1].text));
      return ExpectResult::Check(ok, wanted, Describe(*s));
    });

ExpectationRegistrar notPlaying(
    "not-playing", "PATH", 1, 1, [](ExpectContext& ctx, const std::vector<Token>& args) {
      GameObject* o = ctx.FindObject(args[0].text);
      if (!o) return ExpectResult::NoObject(args[0].text);
      AudioSource* s = SourceOn(o);
      if (!s) return ExpectResult::Error("'" + args[0].text + "' has no AudioSource");
      return ExpectResult::Check(!s->isPlaying(), "not playing", Describe(*s));
    });

// Searches the recorded events rather than the sources, so a clip that has since stopped still
// counts, and no PATH is needed.
ExpectationRegistrar sound(
    "sound", "CLIP", 1, 1, [](ExpectContext& ctx, const std::vector<Token>& args) {
      size_t count = 0;
      for (const EngineEvent& e : ctx.events()) {
        if (e.kind != "sound.play") continue;
        auto it = e.data.find("clip");
        // Events whose clip field is absent or not a string are passed over; the type test must
        // come first because get<std::string> throws on other types.
        if (it != e.data.end() && it->is_string() && it->get<std::string>() == args[0].text)
          ++count;
      }
      return ExpectResult::Check(count > 0, args[0].text + " played",
                                 "played " + std::to_string(count) + " times");
    });

ExpectationRegistrar volume(
    "volume", "PATH V [~TOL]", 2, 3, [](ExpectContext& ctx, const std::vector<Token>& argsIn) {
      std::vector<Token> args = argsIn;
      double tolerance = 1e-4;
      // TakeTolerance removes a trailing ~TOL, so exactly PATH and V must remain. "Radio 0.5 0.1"
      // has no tilde, keeps three tokens and gets the usage error.
      if (!TakeTolerance(args, tolerance) || args.size() != 2)
        return ExpectResult::Error("usage: expect volume PATH V [~TOL]");
      GameObject* o = ctx.FindObject(args[0].text);
      if (!o) return ExpectResult::NoObject(args[0].text);
      AudioSource* s = SourceOn(o);
      if (!s) return ExpectResult::Error("'" + args[0].text + "' has no AudioSource");
      char* end = nullptr;
      double want = std::strtod(args[1].text.c_str(), &end);
      // strtod stops at the first character it cannot use: "0.5x" leaves end on the x and is
      // refused.
      if (!end || *end) return ExpectResult::Error("volume must be a number: " + args[1].text);
      // A float rarely equals the decimal typed in the script: 0.8f widens to about 0.800000012,
      // which the default tolerance of 1e-4 absorbs.
      bool ok = std::fabs(double(s->volume) - want) <= tolerance;
      return ExpectResult::Check(ok, args[1].text, ValueText(Json(double(s->volume))));
    });

}  // namespace
}  // namespace cm::script
