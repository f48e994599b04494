/*
 * Turns a directory of JSON files, or texts added in memory, into indexed scenes, prefabs, assets,
 * tags and layers. Load indexes the two source folders first, because reading the scene list
 * checks each name against that index, and then reads project and asset data. File text passes
 * through ReadInputFile, which bounds its size, and ParseJson, which bounds its nesting and
 * refuses repeated keys. Failures travel as Diagnostic entries appended to a list the caller owns,
 * so one run can report many problems. Scene text is fetched anew on each request, while parsed
 * prefabs stay cached until their text is replaced.
 */
#include "platform/content.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <unordered_set>

#include "platform/engine.h"
#include "platform/scene_loader.h"

namespace cm {

namespace {

// Cuts at a character boundary so a shortened text stays valid UTF-8.
std::string Shorten(std::string s, size_t max) {
  if (s.size() <= max) return s;
  // The limit counts bytes and leaves out the dots, so a result can be max + 3 bytes long. With
  // max 2, an "a" followed by a two-byte character is cut inside that character; the loop steps
  // back to 1 and gives "a...".
  size_t cut = max;
  while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
  s.resize(cut);
  return s + "...";
}

// Parser messages quote the bytes they last read, which may be any bytes:
// diagnostics end up in JSON events, so they must be valid UTF-8.
std::string SanitizeUtf8(std::string_view in) {
  // Copies well-formed sequences whole and turns each byte that starts none into one '?', so the
  // result is never longer than the input.
  std::string out;
  out.reserve(in.size());
  size_t i = 0;
  while (i < in.size()) {
    auto c = static_cast<unsigned char>(in[i]);
    // The lead byte gives the sequence length. Zero marks a byte that cannot start a character: a
    // stray continuation byte, or 0xF8 and above.
    size_t len = c < 0x80           ? 1
                 : (c >> 5) == 0x6  ? 2
                 : (c >> 4) == 0xE  ? 3
                 : (c >> 3) == 0x1E ? 4
                                    : 0;
    // Checked before any following byte is read, so a sequence cut off by the end of the input is
    // rejected without reading past it.
    bool ok = len > 0 && i + len <= in.size();
    for (size_t k = 1; ok && k < len; ++k)
      ok = (static_cast<unsigned char>(in[i + k]) & 0xC0) == 0x80;
    if (ok && len > 1) {
      // Reject overlong forms and surrogates that nlohmann would refuse to dump.
      auto c1 = static_cast<unsigned char>(in[i + 1]);
      if (len == 2 && c < 0xC2) ok = false;
      // E0 followed by less than A0 would encode a value below U+0800, which fits in two bytes; ED
      // followed by A0 or more lands in the surrogates from U+D800.
      if (len == 3 && ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0))) ok = false;
      // The same for four bytes: F0 followed by less than 90 is below U+10000, and F4 followed by
      // 90 or more is above U+10FFFF, the last code point.
      if (len == 4 && ((c == 0xF0 && c1 < 0x90) || c > 0xF4 || (c == 0xF4 && c1 >= 0x90)))
        ok = false;
    }
    if (!ok) {
      out += '?';
      // Moves on by one byte, not by the announced length, so readable text after a bad lead byte
      // survives: E2 followed by "A" becomes "?A".
      ++i;
      continue;
    }
    out.append(in.substr(i, len));
    i += len;
  }
  return out;
}

// Atomic, so the limit can be set on one thread while another reads a file.
std::atomic<size_t> maxInputFileBytes{size_t(64) << 20};

// Uses the largest unit that divides the size exactly, so no rounding hides the real limit:
// 67108864 gives "64 MiB", 1572864 gives "1536 KiB" and 1500 gives "1500 bytes".
std::string DescribeBytes(size_t n) {
  if (n >= (size_t(1) << 20) && n % (size_t(1) << 20) == 0) return std::to_string(n >> 20) + " MiB";
  if (n >= 1024 && n % 1024 == 0) return std::to_string(n >> 10) + " KiB";
  return std::to_string(n) + " bytes";
}

// The file as a problem of `file`: absent files are the caller's to report.
bool ReadFile(const std::filesystem::path& path, const std::string& file, std::string& out,
              std::vector<Diagnostic>& problems) {
  // ReadInputFile words its reasons as the rest of a sentence, such as "does not exist", so they
  // must keep fitting after "the file".
  std::string reason;
  if (ReadInputFile(path, out, reason)) return true;
  Diagnostic d;
  d.file = file;
  d.message = "the file " + reason;
  problems.push_back(std::move(d));
  return false;
}

// For problems without a known text position: line and column keep their defaults. AtOffset is the
// counterpart that fills them in.
Diagnostic Problem(std::string file, std::string objectPath, std::string field,
                   std::string message) {
  Diagnostic d;
  d.file = std::move(file);
  d.objectPath = std::move(objectPath);
  d.field = std::move(field);
  d.message = std::move(message);
  return d;
}

// Tags every project has; project.json adds its own.
constexpr const char* kBuiltInTags[] = {"Untagged",   "Respawn", "Finish",        "EditorOnly",
                                        "MainCamera", "Player",  "GameController"};

}  // namespace

size_t MaxInputFileBytes() { return maxInputFileBytes.load(); }
void SetMaxInputFileBytes(size_t bytes) { maxInputFileBytes.store(bytes); }

// `out` is left alone until the checks on the descriptor have passed. A failure during the read
// loop can leave part of the file in it, so callers must go by the return value.
bool ReadInputFile(const std::filesystem::path& path, std::string& out, std::string& reason) {
  // Opened without waiting (a pipe with no writer would block the open) and
  // checked on the open descriptor, so what is read is what was checked.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Saved at once, because building the strings below may allocate and change errno.
    int err = errno;
    reason =
        err == ENOENT ? "does not exist" : std::string("cannot be read: ") + std::strerror(err);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    reason = S_ISDIR(st.st_mode) ? "is a folder, not a file"
                                 : "is not a regular file (a device, a pipe or a socket)";
    ::close(fd);
    return false;
  }
  // Read once, so the size check, the loop and the messages agree even if the limit is changed
  // meanwhile.
  const size_t limit = MaxInputFileBytes();
  if (size_t(st.st_size) > limit) {
    reason = "is larger than the " + DescribeBytes(limit) + " limit for input files";
    ::close(fd);
    return false;
  }
  out.clear();
  // The size is only a hint for the allocation. The loop reads until end of file, so a file that
  // shrinks or grows meanwhile is still handled.
  out.reserve(size_t(st.st_size));
  char buffer[65536];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal interrupted the call before any data arrived; nothing is lost by trying again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      reason = std::string("cannot be read: ") + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    out.append(buffer, size_t(n));
    // Tested after each chunk, so memory use can pass the limit by no more than one buffer.
    if (out.size() > limit) {  // grew while being read
      reason = "is larger than the " + DescribeBytes(limit) + " limit for input files";
      ::close(fd);
      return false;
    }
  }
  ::close(fd);
  return true;
}

// A flat scan with a counter instead of recursion, so the nesting of the text cannot exhaust the
// stack here. For "[[1]]" and maxDepth 1 the second bracket raises the depth to 2 and offset 1 is
// returned. Bracket kinds are not matched against each other; ParseJson leaves that to the parser.
size_t FindTooDeep(std::string_view text, int maxDepth) {
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"') {
      // Stops on the closing quote, which the outer loop then steps over. The character after a
      // backslash is skipped, so \" does not end the string; an unterminated string runs to the
      // end of the text.
      for (++i; i < text.size() && text[i] != '"'; ++i)
        if (text[i] == '\\') ++i;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return i;
    } else if (c == ']' || c == '}') {
      // A closing bracket with no opener is ignored, so it cannot push the depth below zero and
      // make room for extra levels later.
      if (depth > 0) --depth;
    }
  }
  return std::string_view::npos;
}

namespace detail {
std::string DescribeFound(const Json& j) {
  switch (j.type()) {
    case Json::value_t::string:
      // Shortened before dumping, so the 60 bytes count the raw text and the cut cannot split an
      // escape sequence. Quotes and escapes come on top. The replace handler keeps dump from
      // throwing on invalid UTF-8.
      return Json(Shorten(j.get_ref<const std::string&>(), 60))
          .dump(-1, ' ', false, Json::error_handler_t::replace);
    case Json::value_t::array:
      return "a list of " + std::to_string(j.size()) + (j.size() == 1 ? " value" : " values");
    case Json::value_t::object:
      return "an object";
    case Json::value_t::null:
    case Json::value_t::boolean:
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return j.dump();
    case Json::value_t::discarded:
      return "none";  // stands for an absent member
    default:
      return "a value";
  }
}
}  // namespace detail

namespace {

Diagnostic AtOffset(std::string_view text, size_t offset, const std::string& file,
                    std::string message) {
  offset = std::min(offset, text.size());
  size_t lineStart = 0;
  int line = 1;
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  Diagnostic d;
  d.file = file;
  d.line = line;
  d.column = int(offset - lineStart) + 1;
  d.message = std::move(message);
  return d;
}

// Keys given twice in one object, in well-formed JSON text: one problem each,
// at the second one. nlohmann keeps the last silently.
void FindDuplicateKeys(std::string_view text, const std::string& file,
                       std::vector<Diagnostic>& problems) {
  // One entry per open bracket. Lists get one too, so that a comma inside a list is not taken for
  // the start of the enclosing object's next member.
  struct Open {
    bool object = false;
    // True after the opening brace and after each comma of the object; the next string is then a
    // key. It is cleared once the key is seen, so a string value is not mistaken for one.
    bool expectKey = false;
    // Keys of this object alone. In {"a":{"a":1},"a":2} the inner "a" is in a set of its own, and
    // only the last one is reported, at column 14.
    std::unordered_set<std::string> keys;
  };
  std::vector<Open> open;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '{' || c == '[') {
      open.push_back(Open{c == '{', c == '{', {}});
    } else if (c == '}' || c == ']') {
      if (!open.empty()) open.pop_back();
    } else if (c == ',') {
      if (!open.empty() && open.back().object) open.back().expectKey = true;
    } else if (c == '"') {
      size_t start = i;
      bool escaped = false;
      for (++i; i < text.size() && text[i] != '"'; ++i)
        if (text[i] == '\\') {
          // Remembered so that only keys with escapes pay for a decode below.
          escaped = true;
          ++i;
        }
      if (open.empty() || !open.back().object || !open.back().expectKey) continue;
      open.back().expectKey = false;
      // Includes both quotes, which makes it a complete JSON string that can be parsed by itself.
      // The text is known to be well formed, so the closing quote is there.
      std::string_view raw = text.substr(start, i + 1 - start);
      std::string key(raw.substr(1, raw.size() - 2));
      if (escaped) {
        Json decoded = Json::parse(raw, nullptr, false);
        if (decoded.is_string()) key = decoded.get<std::string>();
      }
      if (!open.back().keys.insert(key).second) {
        Diagnostic d = AtOffset(
            text, start, file,
            "duplicate key \"" + SanitizeUtf8(Shorten(key, 60)) + "\": the object already has one");
        d.field = SanitizeUtf8(Shorten(key, 60));
        problems.push_back(std::move(d));
      }
    }
  }
}

}  // namespace

bool ParseJson(std::string_view text, const std::string& file, Json& out,
               std::vector<Diagnostic>& problems) {
  // Cleared first, and again on each later failure, so a caller never sees a partial document:
  // `out` is null whenever false is returned.
  out = Json();
  // Done on the raw text before anything is built from it, so a document that is too deep never
  // becomes a value.
  size_t deep = FindTooDeep(text, kMaxValueNesting);
  if (deep != std::string_view::npos) {
    problems.push_back(AtOffset(
        text, deep, file,
        "lists and objects nested more than " + std::to_string(kMaxValueNesting) + " levels deep"));
    return false;
  }
  // nlohmann reports malformed text by exception only; this is the one place
  // it is caught, and nothing else in the loader throws.
  try {
    out = Json::parse(text.begin(), text.end());
  } catch (const Json::parse_error& e) {
    std::string reason = e.what();
    // The library's message starts with its own error id and position. Only the part after "parse
    // error ...: " is kept, as AtOffset supplies the position; a message of another shape is used
    // whole.
    size_t at = reason.find("parse error");
    size_t colon = at == std::string::npos ? std::string::npos : reason.find(": ", at);
    if (colon != std::string::npos) reason = reason.substr(colon + 2);
    // The library counts bytes from 1 and offsets start at 0, so byte 5 becomes offset 4. Zero
    // means no position and points to the start.
    problems.push_back(AtOffset(text, e.byte > 0 ? e.byte - 1 : 0, file,
                                "malformed JSON: " + SanitizeUtf8(Shorten(reason, 160))));
    out = Json();
    return false;
  } catch (const Json::exception& e) {
    // Number overflow ("1e999") and similar: no position is known.
    std::string reason = e.what();
    // Drops the bracketed error id in front of the message.
    size_t bracket = reason.find("] ");
    if (bracket != std::string::npos) reason = reason.substr(bracket + 2);
    problems.push_back(
        Problem(file, "", "", "malformed JSON: " + SanitizeUtf8(Shorten(reason, 160))));
    out = Json();
    return false;
  }
  // The list may already hold problems from other files, so only growth beyond this count means
  // that this text has duplicates. The search runs last because it relies on well-formed text.
  size_t before = problems.size();
  FindDuplicateKeys(text, file, problems);
  if (problems.size() != before) {
    out = Json();
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Loading the directory

Content::Content() {
  for (const char* t : kBuiltInTags) tags_.insert(t);
  // Layers every project has; project.json may rename or add.
  layers_ = {{0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"}};
}

// Uses new directly because the constructor is private and std::make_unique could not call it.
std::unique_ptr<Content> Content::Empty() { return std::unique_ptr<Content>(new Content()); }

std::unique_ptr<Content> Content::Load(const std::filesystem::path& dir,
                                       std::vector<Diagnostic>& problems) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    problems.push_back(Problem(dir.string(), "", "", "content directory not found"));
    return nullptr;
  }
  std::unique_ptr<Content> c(new Content());
  c->dir_ = dir;
  // Both folders must be indexed before readSceneList, which asks HasScene about each listed name;
  // otherwise all of them would be reported as having no file.
  c->indexFolder("scenes", c->scenes_);
  c->indexFolder("prefabs", c->prefabs_);
  // The one step whose failure ends the load. The two readers after it only add problems, and the
  // content is still returned.
  if (!c->readSceneList(problems)) return nullptr;
  c->readProject(problems);
  c->readAssets(problems);
  return c;
}

void Content::indexFolder(const char* folder, std::map<std::string, Source, std::less<>>& into) {
  // Files in sub-folders are named by their path below the folder
  // ("levels/Level4" for prefabs/levels/Level4.json).
  std::error_code ec;
  const std::filesystem::path root = dir_ / folder;
  // A folder that does not exist sets ec, so the loop is skipped and the index stays empty without
  // a problem being reported.
  std::filesystem::recursive_directory_iterator it(root, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const auto& path = it->path();
    if (path.extension() != ".json") continue;
    // For scenes/levels/Level4.json this gives "levels/Level4": the path below the root, without
    // extension, and with forward slashes on any platform.
    std::string name = path.lexically_relative(root).replace_extension().generic_string();
    // The text stays empty. A non-empty path is what tells ReadSceneText and PrefabDocument to
    // read from disk.
    into[name] = Source{path, {}, std::string(folder) + "/" + name + ".json"};
  }
}

bool Content::readSceneList(std::vector<Diagnostic>& problems) {
  const std::string file = "scenes.json";
  std::string text;
  std::error_code ec;
  if (!std::filesystem::exists(dir_ / file, ec)) {
    problems.push_back(Problem(file, "", "", "missing file: expected the scene list scenes.json"));
    return false;
  }
  if (!ReadFile(dir_ / file, file, text, problems)) return false;
  Json doc;
  if (!ParseJson(text, file, doc, problems)) return false;
  auto list = doc.is_object() ? doc.find("scenes") : doc.end();
  if (!doc.is_object() || list == doc.end() || !list->is_array()) {
    problems.push_back(
        Problem(file, "", "scenes",
                "expected {\"scenes\": [names...]}, found " +
                    detail::DescribeFound(doc.is_object() && list != doc.end() ? *list : doc)));
    return false;
  }
  // Unknown members are reported but do not stop the list from being read.
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "scenes")
      problems.push_back(Problem(file, "", it.key(), "unknown member (expected one of: scenes)"));
  // Rejected entries take no build index. With ["A", "", "B"] the problem names scenes[1], and B
  // gets index 1 although it stands at position 2.
  for (size_t i = 0; i < list->size(); ++i) {
    const Json& entry = (*list)[i];
    std::string where = "scenes[" + std::to_string(i) + "]";
    if (!entry.is_string() || entry.get_ref<const std::string&>().empty()) {
      problems.push_back(
          Problem(file, "", where, "expected a scene name, found " + detail::DescribeFound(entry)));
      continue;
    }
    const std::string& name = entry.get_ref<const std::string&>();
    if (SceneIndex(name) >= 0) {
      problems.push_back(Problem(file, "", where,
                                 "duplicate scene \"" + name + "\" (already at index " +
                                     std::to_string(SceneIndex(name)) + ")"));
      continue;
    }
    if (!HasScene(name))
      problems.push_back(
          Problem(file, "", where,
                  "scene \"" + name + "\" is listed but scenes/" + name + ".json does not exist"));
    // A scene without a file is reported above but still listed, so the scenes after it keep their
    // indexes.
    sceneList_.push_back(name);
  }
  return true;
}

void Content::readProject(std::vector<Diagnostic>& problems) {
  const std::string file = "project.json";
  std::string text;
  std::error_code ec;
  if (!std::filesystem::exists(dir_ / file, ec)) return;  // optional: built-in tags and layers only
  if (!ReadFile(dir_ / file, file, text, problems)) return;
  Json doc;
  if (!ParseJson(text, file, doc, problems)) return;
  if (!doc.is_object()) {
    problems.push_back(Problem(
        file, "", "", "expected an object of sections, found " + detail::DescribeFound(doc)));
    return;
  }
  // The whole document is kept, tags and layers included, for ProjectSection to hand out. On the
  // earlier returns project_ stays an empty object, so lookups still work.
  project_ = std::move(doc);
  if (auto tags = project_.find("tags"); tags != project_.end()) {
    if (!tags->is_array()) {
      problems.push_back(Problem(
          file, "", "tags", "expected a list of tag names, found " + detail::DescribeFound(*tags)));
    } else {
      for (size_t i = 0; i < tags->size(); ++i) {
        const Json& t = (*tags)[i];
        if (t.is_string() && !t.get_ref<const std::string&>().empty())
          tags_.insert(t.get<std::string>());
        else
          problems.push_back(Problem(file, "", "tags[" + std::to_string(i) + "]",
                                     "expected a tag name, found " + detail::DescribeFound(t)));
      }
    }
  }
  if (auto layers = project_.find("layers"); layers != project_.end()) {
    if (!layers->is_object()) {
      problems.push_back(Problem(
          file, "", "layers",
          "expected an object of \"number\": \"name\", found " + detail::DescribeFound(*layers)));
      return;
    }
    for (auto it = layers->begin(); it != layers->end(); ++it) {
      const std::string& key = it.key();
      // Stays -1 for a key that is not one or two digits, so the range check below rejects it
      // together with numbers such as 32. The length limit also keeps std::stoi from overflowing.
      // "07" is accepted as 7.
      int layer = -1;
      bool digits =
          !key.empty() && key.size() <= 2 &&
          std::all_of(key.begin(), key.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
      if (digits) layer = std::stoi(key);
      std::string where = "layers." + key;
      if (layer < 0 || layer > 31) {
        problems.push_back(Problem(
            file, "", where, "bad layer: expected a layer number 0..31, found \"" + key + "\""));
        continue;
      }
      if (!it->is_string() || it->get_ref<const std::string&>().empty()) {
        problems.push_back(
            Problem(file, "", where, "expected a layer name, found " + detail::DescribeFound(*it)));
        continue;
      }
      // Replaces a built-in name when the number already has one.
      DeclareLayer(layer, it->get<std::string>());
    }
  }
}

void Content::readAssets(std::vector<Diagnostic>& problems) {
  const std::string file = "assets.json";
  std::string text;
  std::error_code ec;
  if (!std::filesystem::exists(dir_ / file, ec)) return;  // optional: no assets
  if (!ReadFile(dir_ / file, file, text, problems)) return;
  Json doc;
  if (!ParseJson(text, file, doc, problems)) return;
  if (!doc.is_object()) {
    problems.push_back(Problem(
        file, "", "", "expected an object of asset sections, found " + detail::DescribeFound(doc)));
    return;
  }
  // Kinds are looked up now, not when this file was compiled: engine kinds
  // register their sections when their module starts.
  const auto& kinds = AssetDatabase::Kinds();
  // A problem in a section or an entry skips just that part, so one load reports problems across
  // the whole file.
  for (auto section = doc.begin(); section != doc.end(); ++section) {
    auto kind = std::find_if(kinds.begin(), kinds.end(), [&](const AssetDatabase::KindEntry& k) {
      return k.section == section.key();
    });
    if (kind == kinds.end()) {
      std::string known;
      for (const auto& k : kinds) known += (known.empty() ? "" : ", ") + k.section;
      problems.push_back(Problem(
          file, section.key(), "",
          "unknown asset section \"" + section.key() + "\" (expected one of: " + known + ")"));
      continue;
    }
    if (!section->is_object()) {
      problems.push_back(
          Problem(file, section.key(), "",
                  "expected an object of name -> entry, found " + detail::DescribeFound(*section)));
      continue;
    }
    for (auto entry = section->begin(); entry != section->end(); ++entry) {
      std::string where = section.key() + "/" + entry.key();
      // Lets the code below tell whether the parser explained its failure; a generic problem is
      // added only if it reported nothing.
      size_t before = problems.size();
      // Handed to the parser, which supplies only field and message; the file and the
      // "section/name" location are filled in here.
      auto problem = [&](std::string field, std::string message) {
        problems.push_back(Problem(file, where, std::move(field), std::move(message)));
      };
      std::unique_ptr<Asset> asset;
      try {
        asset = kind->parser(entry.key(), entry.value(), problem);
      } catch (const std::exception& e) {
        // Kinds registered by engine modules are not ours to trust.
        problem("", std::string("the asset reader failed: ") + e.what());
      }
      if (!asset) {
        if (problems.size() == before) problem("", "the entry could not be read");
        continue;
      }
      // Set before Add takes ownership: the asset's name is its key in the file, whatever the
      // parser may have put there.
      asset->name = entry.key();
      // Checks the parser's result against the kind its section was registered for, so an asset of
      // another kind does not enter the database through this section.
      if (asset->kind() != kind->kind) {
        problem("", "the asset reader made an asset of the wrong kind");
        continue;
      }
      if (!assets_.Add(std::move(asset)))
        problem("", std::string("duplicate asset: another ") + AssetKindName(kind->kind) +
                        " is named \"" + entry.key() + "\"");
    }
  }
}

// ---------------------------------------------------------------------------
// Queries

int Content::SceneIndex(std::string_view name) const {
  for (size_t i = 0; i < sceneList_.size(); ++i)
    if (sceneList_[i] == name) return int(i);
  return -1;
}

// The pointer leads into project_, so it must not outlive this Content.
const Json* Content::ProjectSection(std::string_view name) const {
  auto it = project_.find(name);
  return it == project_.end() ? nullptr : &*it;
}

bool Content::IsTagDeclared(std::string_view tag) const { return tags_.find(tag) != tags_.end(); }

// If several layers share a name, the lowest number wins, since the map is walked in order.
int Content::LayerByName(std::string_view name) const {
  for (const auto& [layer, n] : layers_)
    if (n == name) return layer;
  return -1;
}

// Null for a number without a name. The pointer leads to the stored string, so a later
// DeclareLayer for that number changes what it shows.
const std::string* Content::LayerName(int layer) const {
  auto it = layers_.find(layer);
  return it == layers_.end() ? nullptr : &it->second;
}

void Content::DeclareLayer(int layer, std::string name) {
  // Ignored silently; readProject checks the range itself so that it can report the bad key.
  if (layer < 0 || layer > 31) return;
  layers_[layer] = std::move(name);
}

std::vector<std::string> Content::sceneFiles() const {
  std::vector<std::string> out;
  for (const auto& [name, src] : scenes_) out.push_back(name);
  return out;
}

std::vector<std::string> Content::prefabNames() const {
  std::vector<std::string> out;
  for (const auto& [name, src] : prefabs_) out.push_back(name);
  return out;
}

// An unknown name still gets the conventional path, so a diagnostic can name the file that was
// expected.
std::string Content::SceneFile(std::string_view name) const {
  auto it = scenes_.find(name);
  return it != scenes_.end() ? it->second.file : "scenes/" + std::string(name) + ".json";
}

std::string Content::PrefabFile(std::string_view name) const {
  auto it = prefabs_.find(name);
  return it != prefabs_.end() ? it->second.file : "prefabs/" + std::string(name) + ".json";
}

void Content::AddSceneText(std::string name, std::string text, bool inBuildList, std::string file) {
  if (file.empty()) file = "scenes/" + name + ".json";
  // Adding a listed scene again replaces its text but keeps its build index. Passing false for
  // inBuildList does not take a listed scene off the list.
  if (inBuildList && SceneIndex(name) < 0) sceneList_.push_back(name);
  scenes_[name] = Source{{}, std::move(text), std::move(file)};
}

void Content::AddPrefabText(std::string name, std::string text, std::string file) {
  if (file.empty()) file = "prefabs/" + name + ".json";
  // Without this, PrefabDocument would go on returning the document parsed from the old text. It
  // also destroys that document, so pointers obtained for this prefab earlier become invalid.
  parsedPrefabs_.erase(name);
  prefabs_[name] = Source{{}, std::move(text), std::move(file)};
}

bool Content::ReadSceneText(std::string_view name, std::string& text,
                            std::vector<Diagnostic>& problems) const {
  auto it = scenes_.find(name);
  if (it == scenes_.end()) {
    problems.push_back(
        Problem("scenes/" + std::string(name) + ".json", "", "",
                "unknown scene \"" + std::string(name) + "\": no scene file of that name"));
    return false;
  }
  if (it->second.path.empty()) {
    text = it->second.text;
    return true;
  }
  return ReadFile(it->second.path, it->second.file, text, problems);
}

// Failures are cached like successes, including a missing prefab, so a file that appears or is
// corrected on disk later is not noticed by this Content. AddPrefabText clears the entry for its
// name.
const Json* Content::PrefabDocument(std::string_view name, std::vector<Diagnostic>& problems) {
  auto cached = parsedPrefabs_.find(name);
  if (cached == parsedPrefabs_.end()) {
    ParsedPrefab parsed;
    auto src = prefabs_.find(name);
    if (src == prefabs_.end()) {
      parsed.problems.push_back(
          Problem("prefabs/" + std::string(name) + ".json", "", "",
                  "missing prefab \"" + std::string(name) + "\": no prefab file of that name"));
    } else {
      // Holds the text of an in-memory source; for a file it starts empty and ReadFile fills it.
      std::string text = src->second.text;
      bool read = src->second.path.empty() ||
                  ReadFile(src->second.path, src->second.file, text, parsed.problems);
      if (read) parsed.ok = ParseJson(text, src->second.file, parsed.doc, parsed.problems);
    }
    cached = parsedPrefabs_.emplace(std::string(name), std::move(parsed)).first;
  }
  // Copied out on every call, cached or not, so each user of a broken prefab gets the reason along
  // with the null.
  problems.insert(problems.end(), cached->second.problems.begin(), cached->second.problems.end());
  return cached->second.ok ? &cached->second.doc : nullptr;
}

std::vector<Diagnostic> Content::ValidateAll() {
  std::vector<Diagnostic> problems;
  // A scratch engine: components are created and thrown away unawoken, so a
  // running engine (if any) never sees them.
  Engine scratch;
  // Goes through all indexed scenes, not just those in the build list, so an unlisted scene file
  // is checked too.
  for (const std::string& name : sceneFiles()) ValidateScene(scratch, *this, name, problems);
  for (const std::string& name : prefabNames()) ValidatePrefab(scratch, *this, name, problems);
  // PrefabDocument repeats a prefab's problems on each call, so the collected list can hold the
  // same one several times.
  return DeduplicateProblems(std::move(problems));
}

}  // namespace cm
