/*
 * Turns the tokens of an expectation into a verdict with the expected and actual texts.
 * CheckExpectationArgs finds the kind in a shared registry and checks argument counts and words
 * without touching the engine; EvaluateExpectation then passes the tokens after the kind to the
 * handler, which reads the scene, store or recorded events through the context. The check has to
 * come first, because handlers index their arguments without testing the count. Failed means the
 * state differs from what was wanted, Error that the question could not be answered. Other files
 * add kinds to the same registry through RegisterExpectation.
 */
#include "expectations.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "addressing.h"
#include "json_text.h"
#include "platform/events.h"
#include "platform/host.h"
#include "platform/scene_manager.h"
#include "script_extras.h"
#include "suggest.h"
#include "widgets.h"

namespace cm::script {
namespace {

std::map<std::string, ExpectationDef, std::less<>>& Registry();

std::string Quoted(const std::string& s) { return ValueText(Json(s)); }

// Text of a scalar as `expect event key=value` compares it.
std::string ScalarText(const Json& v) {
  // A string is compared by its bare text, so a script writes key=door without JSON quotes around
  // the value.
  if (v.is_string()) return v.get<std::string>();
  return ValueText(v);
}

// A data field of an event by key; "a.b" walks into objects when there is
// no field literally named so.
const Json* EventField(const Json& data, const std::string& key) {
  if (!data.is_object()) return nullptr;
  // The literal name wins: for {"a.b": 1, "a": {"b": 2}} the key "a.b" finds 1. The returned
  // pointer refers into data and lives only as long as it does.
  if (auto it = data.find(key); it != data.end()) return &*it;
  const Json* at = &data;
  size_t start = 0;
  // For "hit.name" the first pass takes "hit" and moves start to 4; the second takes "name", finds
  // no further dot and returns that field.
  while (true) {
    size_t dot = key.find('.', start);
    std::string part =
        key.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    // Stepping into a scalar or array gives null, the same answer as a missing key.
    if (!at->is_object()) return nullptr;
    auto it = at->find(part);
    if (it == at->end()) return nullptr;
    at = &*it;
    if (dot == std::string::npos) return at;
    start = dot + 1;
  }
}

bool EventValueMatches(const Json& actual, const std::string& wanted) {
  double a = 0, w = 0;
  // When both sides are numbers they compare by value, so 0.50004 matches "0.5" but 0.5002 does
  // not. If the wanted text is no number, the comparison falls through to text.
  if (actual.is_number() && ParseNumber(wanted, w)) {
    a = actual.get<double>();
    return std::fabs(a - w) <= 1e-4;
  }
  if (actual.is_null()) return wanted == "null" || wanted == "none";
  return ScalarText(actual) == wanted;
}

std::string DescribeEvent(const EngineEvent& e) {
  return "frame " + std::to_string(e.frame) + ": " + ValueText(e.data);
}

std::string ValidateBool(const std::vector<Token>& args, size_t index) {
  if (args.size() > index &&
      (args[index].quoted || (args[index].text != "true" && args[index].text != "false")))
    return "expected true or false, found '" + args[index].text + "'";
  return {};
}

// Looks only at the token after the value, and an absent one is fine. The value itself sits at
// index 1 for field and store, and at 0 for timescale.
std::string ValidateTolerance(const std::vector<Token>& args, size_t valueIndex) {
  if (args.size() > valueIndex + 1) {
    double tol = 0;
    if (!ParseTolerance(args[valueIndex + 1], tol))
      return "expected a tolerance ~TOL after the value, found '" + args[valueIndex + 1].text + "'";
  }
  return {};
}

// --- the built-in kinds ----------------------------------------------------------

ExpectResult ExpectScene(ExpectContext& ctx, const std::vector<Token>& args) {
  std::string active = ctx.host().sceneManager().activeSceneName();
  return ExpectResult::Check(active == args[0].text, "active scene " + Quoted(args[0].text),
                             "active scene " + Quoted(active));
}

ExpectResult ExpectActive(ExpectContext& ctx, const std::vector<Token>& args) {
  GameObject* o = ctx.FindObject(args[0].text);
  if (!o) return ExpectResult::NoObject(args[0].text);
  bool want = args[1].text == "true";
  bool is = o->activeInHierarchy();
  std::string actual = is ? "active" : "inactive";
  // An object can be switched on and still inactive because of a parent; the note keeps the reader
  // from searching for the cause on the object itself.
  if (!is && o->activeSelf()) actual += " (its own flag is on; a parent is inactive)";
  return ExpectResult::Check(is == want, want ? "active" : "inactive", actual);
}

ExpectResult ExpectText(ExpectContext& ctx, const std::vector<Token>& args) {
  GameObject* o = ctx.FindObject(args[0].text);
  if (!o) return ExpectResult::NoObject(args[0].text);
  std::string text;
  if (!ReadText(o, text))
    return ExpectResult::Error("object '" + args[0].text + "' has no Text component");
  // The whole text must be equal, including case and spaces; there is no substring search as in
  // the log kinds.
  return ExpectResult::Check(text == args[1].text, Quoted(args[1].text), Quoted(text));
}

ExpectResult ExpectField(ExpectContext& ctx, const std::vector<Token>& args) {
  std::vector<Token> a = args;
  // A negative value marks "no tolerance given". The default can only be chosen once the wanted
  // value is parsed, because it grows with that value.
  double tol = -1;
  // Strips ~TOL from the copy only; args keeps it, so the expected text below can still show it.
  TakeTolerance(a, tol);
  Json actual;
  std::string why;
  bool missing = false;
  if (!ctx.ReadAddress(a[0].text, actual, &why, &missing)) {
    ExpectResult r = ExpectResult::Error(why);
    // Passes on whether the object itself was absent, so a caller can tell that from a wrong
    // component or field name, as with NoObject.
    r.objectMissing = missing;
    return r;
  }
  Json wanted;
  if (!ParseValue(a[1], wanted, &why)) return ExpectResult::Error("bad value: " + why);
  // An enumeration compares by name, also when the script gives its number.
  if (actual.is_string() && wanted.is_number_integer()) {
    // The enumeration reads back as its name, so a number in the script would be compared with
    // that name and fail. It is converted only when the address ends at the field itself, with no
    // further steps into it.
    ResolvedField f;
    if (ResolveField(ctx.host().engine(), a[0].text, f, nullptr) && f.steps.empty() &&
        FieldEnum(*f.field)) {
      if (!EnumValueByNumber(*f.field, a[1], wanted, why)) return ExpectResult::Error(why);
    }
  }
  if (tol < 0) tol = DefaultTolerance(wanted);
  std::string expected = ValueText(wanted);
  if (args.size() > 2) expected += " " + args.back().text;
  return ExpectResult::Check(ValuesMatch(actual, wanted, tol), expected, ValueText(actual));
}

ExpectResult ExpectStore(ExpectContext& ctx, const std::vector<Token>& args) {
  std::vector<Token> a = args;
  double tol = -1;
  TakeTolerance(a, tol);
  const std::string& key = a[0].text;
  SavedStore& store = ctx.host().store();
  auto type = store.TypeOf(key);
  std::string expected = key + " = " + a[1].text + (args.size() > 2 ? " " + args.back().text : "");
  // A key that is not there is a failed expectation, not an error, so it is treated like a key
  // holding the wrong value.
  if (!type) return ExpectResult::Failed(expected, "no key '" + key + "' in the store");
  Json actual;
  switch (*type) {
    case ValueType::Int:
      actual = store.GetInt(key);
      break;
    case ValueType::Float:
      actual = Codec<float>::Write(store.GetFloat(key));
      break;
    case ValueType::String:
      actual = store.GetString(key);
      break;
  }
  std::string actualText = key + " = " + ValueText(actual) + " (" + ValueTypeName(*type) + ")";
  // Strings need exact equality and ignore any tolerance. Quoting makes no difference here: a
  // stored "5" matches both 5 and "5" in the script.
  if (*type == ValueType::String)
    return ExpectResult::Check(actual == a[1].text, expected, actualText);
  double want = 0;
  // For a numeric key a quoted value is refused even if it looks like a number, so `store coins
  // "5"` fails on an Int key.
  if (a[1].quoted || !ParseNumber(a[1].text, want))
    return ExpectResult::Failed(expected, actualText + "; the expected value is not a number");
  // Integers must match exactly by default. The scaled default would give 3 for a wanted 3000000
  // and accept 2999998.
  if (tol < 0) tol = *type == ValueType::Int ? 0 : DefaultTolerance(Json(want));
  return ExpectResult::Check(ValuesMatch(actual, Json(want), tol), expected, actualText);
}

// Collects log events whose text contains the given string, case-sensitively and in event order;
// an empty string matches each log event that has a text. The pointers refer into ctx.events(), so
// they must not outlive a change to that list.
std::vector<const EngineEvent*> LogLines(ExpectContext& ctx, const std::string& text) {
  std::vector<const EngineEvent*> out;
  for (const EngineEvent& e : ctx.events()) {
    if (e.kind != "log") continue;
    const Json* t = EventField(e.data, "text");
    if (t && t->is_string() && t->get_ref<const std::string&>().find(text) != std::string::npos)
      out.push_back(&e);
  }
  return out;
}

ExpectResult ExpectLog(ExpectContext& ctx, const std::vector<Token>& args) {
  auto lines = LogLines(ctx, args[0].text);
  size_t total = 0;
  for (const EngineEvent& e : ctx.events()) total += e.kind == "log";
  return ExpectResult::Check(!lines.empty(), "a log line containing " + Quoted(args[0].text),
                             "none among " + std::to_string(total) + " log lines");
}

ExpectResult ExpectNoLog(ExpectContext& ctx, const std::vector<Token>& args) {
  auto lines = LogLines(ctx, args[0].text);
  // The first match in event order is reported, which leads to where the unwanted line began.
  std::string actual = lines.empty() ? "none" : "at " + DescribeEvent(*lines.front());
  return ExpectResult::Check(lines.empty(), "no log line containing " + Quoted(args[0].text),
                             actual);
}

ExpectResult ExpectTimescale(ExpectContext& ctx, const std::vector<Token>& args) {
  std::vector<Token> a = args;
  double tol = -1;
  TakeTolerance(a, tol);
  double want = 0;
  // The result is not tested because the validator for this kind has already refused a V that does
  // not parse.
  ParseNumber(a[0].text, want);
  if (tol < 0) tol = DefaultTolerance(Json(want));
  float scale = ctx.host().engine().time().timeScale;
  return ExpectResult::Check(std::fabs(double(scale) - want) <= tol, "time scale " + a[0].text,
                             "time scale " + ValueText(Codec<float>::Write(scale)));
}

struct EventQuery {
  std::string kind;
  std::vector<std::pair<std::string, std::string>> filters;
  long long count = -1;  // -1: at least one
};

// Returns an empty string on success. It serves both as the validator, with a throwaway query, and
// in ExpectEvent, so both accept the same syntax.
std::string ParseEventQuery(const std::vector<Token>& args, EventQuery& q) {
  q.kind = args[0].text;
  size_t end = args.size();
  // At least three tokens are needed so that the kind itself is never taken for the word count. In
  // "hit count 2" the last two are cut off and no filters remain; a quoted "count" is not the
  // keyword.
  if (end >= 3 && !args[end - 2].quoted && args[end - 2].text == "count") {
    if (args[end - 1].quoted || !ParseInteger(args[end - 1].text, q.count) || q.count < 0)
      return "count must be a whole number >= 0, found '" + args[end - 1].text + "'";
    end -= 2;
  }
  for (size_t i = 1; i < end; ++i) {
    // Splits at the first equals sign: "text=a=b" asks for the value "a=b" and "text=" for an
    // empty one, while "=a" has no key and is refused.
    size_t eq = args[i].text.find('=');
    if (args[i].quoted || eq == std::string::npos || eq == 0)
      return "expected key=value or count N, found '" + args[i].text + "'";
    q.filters.emplace_back(args[i].text.substr(0, eq), args[i].text.substr(eq + 1));
  }
  return {};
}

ExpectResult ExpectEvent(ExpectContext& ctx, const std::vector<Token>& args) {
  EventQuery q;
  if (std::string e = ParseEventQuery(args, q); !e.empty()) return ExpectResult::Error(e);
  size_t matches = 0;
  std::vector<const EngineEvent*> sameKind;
  for (const EngineEvent& e : ctx.events()) {
    if (e.kind != q.kind) continue;
    sameKind.push_back(&e);
    // Starts true, so with no filters each event of the kind matches. A field the event lacks
    // makes the filter fail.
    bool all = true;
    for (auto& [key, value] : q.filters) {
      const Json* field = EventField(e.data, key);
      all = all && field && EventValueMatches(*field, value);
    }
    matches += all;
  }
  std::string expected = q.count < 0 ? "at least one " : "exactly " + std::to_string(q.count) + " ";
  expected += q.kind + " event" + (q.count == 1 || q.count < 0 ? "" : "s");
  for (size_t i = 0; i < q.filters.size(); ++i)
    expected += (i == 0 ? " with " : ", ") + q.filters[i].first + "=" + q.filters[i].second;
  std::string actual = std::to_string(matches) + " matching (" + std::to_string(sameKind.size()) +
                       " " + q.kind + " events in all";
  // The last few events of the kind show what did happen.
  size_t shown = 0;
  // Starts three from the end: of five events, indexes 2, 3 and 4 are shown; with three or fewer,
  // all of them. These are events of the kind whether or not they matched, to show near misses.
  for (size_t i = sameKind.size() > 3 ? sameKind.size() - 3 : 0; i < sameKind.size(); ++i, ++shown)
    actual += (shown == 0 ? "; last: " : " | ") + DescribeEvent(*sameKind[i]);
  actual += ")";
  // "count 0" holds only when nothing matched, which is how a script states that an event did not
  // happen.
  bool ok = q.count < 0 ? matches > 0 : matches == size_t(q.count);
  return ExpectResult::Check(ok, expected, actual);
}

// Builds the table on the first call, so a registrar in another file can add its kind during
// static initialization, whatever order the files are initialized in. The built-in kinds are in
// place before such an addition.
std::map<std::string, ExpectationDef, std::less<>>& Registry() {
  static std::map<std::string, ExpectationDef, std::less<>> registry = [] {
    std::map<std::string, ExpectationDef, std::less<>> r;
    r["scene"] = {"NAME", 1, 1, ExpectScene, {}};
    r["active"] = {"PATH true|false", 2, 2, ExpectActive,
                   [](const std::vector<Token>& a) { return ValidateBool(a, 1); }};
    r["text"] = {"PATH \"TEXT\"", 2, 2, ExpectText, {}};
    r["field"] = {"PATH.Component.field VALUE [~TOL]", 2, 3, ExpectField,
                  [](const std::vector<Token>& a) { return ValidateTolerance(a, 1); }};
    r["store"] = {"KEY VALUE [~TOL]", 2, 3, ExpectStore,
                  [](const std::vector<Token>& a) { return ValidateTolerance(a, 1); }};
    r["log"] = {"\"TEXT\"", 1, 1, ExpectLog, {}};
    r["no-log"] = {"\"TEXT\"", 1, 1, ExpectNoLog, {}};
    r["timescale"] = {"V [~TOL]", 1, 2, ExpectTimescale, [](const std::vector<Token>& a) {
                        double v = 0;
                        if (a[0].quoted || !ParseNumber(a[0].text, v))
                          return "V must be a number, found '" + a[0].text + "'";
                        return ValidateTolerance(a, 0);
                      }};
    // No upper limit on arguments, since filters may be repeated; ParseEventQuery judges each
    // token instead.
    r["event"] = {"KIND [key=value ...] [count N]", 1, SIZE_MAX, ExpectEvent,
                  [](const std::vector<Token>& a) {
                    EventQuery q;
                    return ParseEventQuery(a, q);
                  }};
    return r;
  }();
  return registry;
}

}  // namespace

ExpectResult ExpectResult::Held(std::string expected, std::string actual) {
  ExpectResult r;
  r.expected = std::move(expected);
  r.actual = std::move(actual);
  return r;
}

ExpectResult ExpectResult::Failed(std::string expected, std::string actual) {
  ExpectResult r;
  r.status = Status::Failed;
  r.expected = std::move(expected);
  r.actual = std::move(actual);
  return r;
}

ExpectResult ExpectResult::Error(std::string message) {
  ExpectResult r;
  r.status = Status::Error;
  r.error = std::move(message);
  return r;
}

ExpectResult ExpectResult::NoObject(std::string_view path) {
  // The suggestion needs a current engine to search for similar names; without one the message
  // simply ends earlier.
  std::string hint = Engine::Current() ? DidYouMeanObject(*Engine::Current(), path) : std::string();
  ExpectResult r = Error("no object '" + std::string(path) + "' in the loaded scenes" + hint);
  // Sets the flag that separates "not there" from other errors, which matters to a caller waiting
  // for an object to appear.
  r.objectMissing = true;
  return r;
}

ExpectResult ExpectResult::Check(bool ok, std::string expected, std::string actual) {
  return ok ? Held(std::move(expected), std::move(actual))
            : Failed(std::move(expected), std::move(actual));
}

// Registering a kind that already exists replaces its definition, built-in ones included.
void RegisterExpectation(std::string kind, ExpectationDef def) {
  Registry()[std::move(kind)] = std::move(def);
}

// Sets only the usage and the handler; argument limits and validator stay at the defaults of
// ExpectationDef.
void RegisterExpectation(std::string kind, ExpectHandler check, std::string usage) {
  ExpectationDef def;
  def.usage = std::move(usage);
  def.check = std::move(check);
  RegisterExpectation(std::move(kind), std::move(def));
}

// Returns null for an unknown kind. The pointer stays valid when other kinds are added, because
// std::map does not move its elements; registering the same kind again changes the definition
// behind it.
const ExpectationDef* FindExpectation(std::string_view kind) {
  auto& r = Registry();
  // The std::less<> comparator lets the map search by string_view without building a std::string.
  auto it = r.find(kind);
  return it == r.end() ? nullptr : &it->second;
}

// The names come out sorted, since they follow the order of the map.
std::vector<std::string> ExpectationKinds() {
  std::vector<std::string> out;
  for (auto& [name, def] : Registry()) out.push_back(name);
  return out;
}

// Returns an empty string when the arguments are acceptable. Counts are tested before the
// validator runs, so a validator may index up to minArgs freely but must test the size for
// optional arguments.
std::string CheckExpectationArgs(const std::vector<Token>& args) {
  if (args.empty()) return "missing expectation kind";
  const ExpectationDef* def = FindExpectation(args[0].text);
  if (!def) {
    std::string known;
    for (const std::string& k : ExpectationKinds()) known += (known.empty() ? "" : ", ") + k;
    return "unknown expectation '" + args[0].text + "'" +
           DidYouMean(args[0].text, ExpectationKinds()) + " (expectations: " + known + ")";
  }
  std::vector<Token> rest(args.begin() + 1, args.end());
  std::string usage = " (usage: " + args[0].text + " " + def->usage + ")";
  if (rest.size() < def->minArgs) return "missing argument" + usage;
  // With maxArgs 1, "scene Main Menu" leaves two tokens and rest[1], "Menu", is named as the extra
  // one; the hint about quotes covers this usual cause.
  if (rest.size() > def->maxArgs)
    return "too many arguments ('" + rest[def->maxArgs].text +
           "' is extra; quote texts with spaces)" + usage;
  if (def->validate) {
    std::string problem = def->validate(rest);
    if (!problem.empty()) return problem + usage;
  }
  return {};
}

// Looks up the kind again but does not check counts or words, so the caller must have run
// CheckExpectationArgs. That function is used here only to word the error for an empty or unknown
// kind.
ExpectResult EvaluateExpectation(ExpectContext& ctx, const std::vector<Token>& args) {
  const ExpectationDef* def = args.empty() ? nullptr : FindExpectation(args[0].text);
  if (!def) return ExpectResult::Error(CheckExpectationArgs(args));
  std::vector<Token> rest(args.begin() + 1, args.end());
  return def->check(ctx, rest);
}

// ---------------------------------------------------------------------------

bool ValuesMatch(const Json& actual, const Json& expected, double tolerance) {
  // The type of the expected value decides how to compare. A number also matches a string with the
  // same text, so 42 matches "42".
  if (expected.is_number()) {
    if (actual.is_number())
      return std::fabs(actual.get<double>() - expected.get<double>()) <= tolerance;
    if (actual.is_string()) return actual.get<std::string>() == ValueText(expected);
    return false;
  }
  if (expected.is_boolean()) {
    if (actual.is_boolean()) return actual == expected;
    return actual.is_string() && actual.get<std::string>() == ValueText(expected);
  }
  if (expected.is_null()) return actual.is_null();
  if (expected.is_string()) {
    if (!actual.is_string()) return false;
    const std::string& a = actual.get_ref<const std::string&>();
    const std::string& e = expected.get_ref<const std::string&>();
    if (a == e) return true;
    // A component reference reads "Path#Type"; the script may name the object.
    size_t hash = a.rfind('#');
    // For "Yard/Door#Hinge" the hash is at 9 and the part before it equals "Yard/Door", so the
    // object name alone matches. Searching from the right lets object names contain a hash.
    return hash != std::string::npos && a.compare(0, hash, e) == 0 && hash == e.size();
  }
  if (expected.is_array()) {
    // Arrays must have the same length, and each element is compared with the same absolute
    // tolerance.
    if (!actual.is_array() || actual.size() != expected.size()) return false;
    for (size_t i = 0; i < expected.size(); ++i)
      if (!ValuesMatch(actual[i], expected[i], tolerance)) return false;
    return true;
  }
  if (expected.is_object()) {
    if (!actual.is_object()) return false;
    // Only the keys named in the expected object are checked; extra ones in the actual object are
    // ignored, so {} matches any object.
    for (auto it = expected.begin(); it != expected.end(); ++it) {
      auto found = actual.find(it.key());
      if (found == actual.end() || !ValuesMatch(*found, it.value(), tolerance)) return false;
    }
    return true;
  }
  return actual == expected;
}

double DefaultTolerance(const Json& expected) {
  double scale = 0;
  if (expected.is_number()) scale = std::fabs(expected.get<double>());
  // The largest number sets one tolerance for the whole array: [1, 200, 3] allows 2e-4 on each
  // element. Nested arrays and objects do not add to the scale.
  if (expected.is_array())
    for (const Json& e : expected)
      if (e.is_number()) scale = std::max(scale, std::fabs(e.get<double>()));
  // Fields are single precision: allow a few units in the last place.
  return std::max(1e-5, scale * 1e-6);
}

std::string ValueText(const Json& value) { return JsonText(value); }

// Removes a trailing ~TOL and stores its value. Having none is also success and leaves tolerance
// as the caller set it; false means a tilde token that does not parse, with args and tolerance
// untouched.
bool TakeTolerance(std::vector<Token>& args, double& tolerance, bool* given) {
  if (given) *given = false;
  if (args.empty()) return true;
  const Token& last = args.back();
  // A quoted "~5" is an ordinary value, so quoting lets a script pass text that begins with a
  // tilde.
  if (last.quoted || last.text.empty() || last.text.front() != '~') return true;
  double tol = 0;
  if (!ParseTolerance(last, tol)) return false;
  tolerance = tol;
  if (given) *given = true;
  args.pop_back();
  return true;
}

}  // namespace cm::script
