/*
 * Scripted UI actions are run through the widgets' own pointer methods, and their results become a
 * WidgetOutcome; key and axis input goes to the current InputSystem instead. Objects passed in
 * must not be null.
 */
#include "widgets.h"

#include "platform/input.h"
#include "platform/ui.h"

namespace cm::script {
namespace {

// Returns null after filling `outcome` when the component is missing, so callers only need to test
// the pointer.
template <typename W>
W* WidgetOn(GameObject* object, const char* kind, WidgetOutcome& outcome) {
  W* w = object->GetComponent<W>();
  if (!w) {
    outcome.status = WidgetOutcome::Status::NoWidget;
    outcome.message = "object '" + object->Path() + "' has no " + kind + " component";
  }
  return w;
}

WidgetOutcome Refused(std::string why) {
  // An empty reason is replaced, so a refusal always carries a message.
  return {WidgetOutcome::Status::Refused, why.empty() ? std::string("refused") : std::move(why)};
}

}  // namespace

WidgetOutcome PressButton(GameObject* object) {
  WidgetOutcome out;
  Button* b = WidgetOn<Button>(object, "Button", out);
  std::string why;
  // A missing button skips the press and leaves NoWidget in `out`; a successful press leaves the
  // default Done.
  if (b && !b->Press(&why)) out = Refused(std::move(why));
  return out;
}

WidgetOutcome SlideSlider(GameObject* object, float value) {
  WidgetOutcome out;
  Slider* s = WidgetOn<Slider>(object, "Slider", out);
  std::string why;
  if (s && !s->SetValueFromPointer(value, &why)) out = Refused(std::move(why));
  return out;
}

WidgetOutcome ClickToggle(GameObject* object) {
  WidgetOutcome out;
  Toggle* t = WidgetOn<Toggle>(object, "Toggle", out);
  std::string why;
  if (t && !t->ClickFromPointer(&why)) out = Refused(std::move(why));
  return out;
}

bool ReadText(GameObject* object, std::string& out) {
  Text* t = object->GetComponent<Text>();
  // On false, `out` keeps its former content.
  if (!t) return false;
  out = t->text;
  return true;
}

// `why` may be null. True means only that an input module took the call; the name is not checked
// here.
bool FeedKey(std::string_view name, bool down, std::string* why) {
  InputSystem* input = InputSystem::Current();
  if (!input) {
    if (why) *why = "the host has no input module";
    return false;
  }
  input->SetKey(name, down);
  return true;
}

bool FeedAxis(std::string_view name, float value, std::string* why) {
  InputSystem* input = InputSystem::Current();
  if (!input) {
    if (why) *why = "the host has no input module";
    return false;
  }
  // The value is passed on without clamping.
  input->SetAxis(name, value);
  return true;
}

}  // namespace cm::script
