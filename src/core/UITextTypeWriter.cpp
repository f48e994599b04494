#include "core/UITextTypeWriter.h"

#include <cstddef>
#include <cstdint>

namespace cm {

namespace {

// Length in bytes of the UTF-8 sequence starting at `lead`, and how many
// 16-bit text units the character it encodes occupies. Bytes that do not
// start a valid sequence count as one unit of one byte, so malformed text
// is still typed to the end.
struct Character {
  size_t bytes = 1;
  int units = 1;
};

Character NextCharacter(const std::string& s, size_t at) {
  const auto lead = static_cast<unsigned char>(s[at]);
  size_t bytes = lead < 0x80           ? 1
                 : (lead >> 5) == 0x6  ? 2
                 : (lead >> 4) == 0xE  ? 3
                 : (lead >> 3) == 0x1E ? 4
                                       : 1;
  if (at + bytes > s.size()) return {};
  for (size_t i = 1; i < bytes; ++i)
    if ((static_cast<unsigned char>(s[at + i]) & 0xC0) != 0x80) return {};
  return {bytes, bytes == 4 ? 2 : 1};
}

}  // namespace

void UITextTypeWriter::OnEnable() {
  story = txt->text;
  txt->text.clear();
  StartCoroutine("PlayText");
}

// Disabling only the component would let the sequence run on; typing stops
// with the component either way.
void UITextTypeWriter::OnDisable() { StopCoroutine("PlayText"); }

// One step per 16-bit text unit, appended to whatever the widget holds now.
// A character outside the basic multilingual plane takes two steps: the
// widget's text is UTF-8, which cannot hold half of such a character, so
// the first step shows nothing new and the second appends the whole
// character.
Routine UITextTypeWriter::PlayText() {
  const std::string text = story;  // the story may be replaced by a later enable
  for (size_t at = 0; at < text.size();) {
    const Character c = NextCharacter(text, at);
    for (int unit = 0; unit < c.units; ++unit) {
      if (unit + 1 == c.units) txt->text.append(text, at, c.bytes);
      co_await WaitForSeconds(slow * kSecondsPerCharacter);
    }
    at += c.bytes;
  }
}

}  // namespace cm
