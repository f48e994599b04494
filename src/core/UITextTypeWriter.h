#pragma once
// UITextTypeWriter: types the text of a text widget character by character
// each time its object is enabled. The text present in the widget at that
// moment becomes the story; the widget is cleared and refilled one 16-bit
// text unit at a time, with a pause of `slow` x 0.055 seconds of game time
// after each unit. Disabling stops typing and leaves the part typed so far.
#include <string>

#include "platform/engine.h"
#include "platform/ui.h"

namespace cm {

class UITextTypeWriter : public Component {
  CM_COMPONENT(UITextTypeWriter, Component)
 public:
  // Pause after each typed unit, per unit of `slow`.
  static constexpr float kSecondsPerCharacter = 0.055f;  // seconds

  // --- fields, in declared order ---------------------------------------------
  Ref<Text> txt;      // the widget typed into
  std::string story;  // run-time: the full text being typed, taken from txt on enable
  float slow = 1;     // slowness factor of the pause after each character

  // Takes the story from `txt`, clears it and starts "PlayText".
  void OnEnable() override;
  // Stops "PlayText"; the widget keeps what was typed.
  void OnDisable() override;

  // The typing sequence, started and stopped by this name.
  Routine PlayText();

  static void Reflect(Reflector<UITextTypeWriter>& r) {
    r.CM_FIELD(txt).CM_FIELD(story).CM_FIELD(slow).CM_METHOD(PlayText);
  }
};

}  // namespace cm
