#pragma once
// The runner's window on UI widgets and input: the few calls `press`,
// `slide`, `toggle`, `key`, `axis` and `expect text` need, kept in one file
// so that the rest of the runner depends on the engine core only.
#include <string>
#include <string_view>

namespace cm {
class GameObject;
}

namespace cm::script {

struct WidgetOutcome {
  enum class Status { Done, Refused, NoWidget };
  Status status = Status::Done;
  std::string message;  // Refused: the widget's reason; NoWidget: what is missing
};

// What a pointer click on the object's Button does.
WidgetOutcome PressButton(GameObject* object);
// What dragging the object's Slider to `value` does.
WidgetOutcome SlideSlider(GameObject* object, float value);
// What a click on the object's Toggle does.
WidgetOutcome ClickToggle(GameObject* object);
// The text of the object's Text widget; false when it has none.
bool ReadText(GameObject* object, std::string& out);

// Feeds the current engine's input module; false (with the reason) when
// the host installed none.
bool FeedKey(std::string_view name, bool down, std::string* why);
bool FeedAxis(std::string_view name, float value, std::string* why);

}  // namespace cm::script
