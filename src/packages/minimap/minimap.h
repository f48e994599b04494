#pragma once
// The minimap package: a map that follows a target from above, and markers
// that put an icon on it.
//
// Minimap sits on the map's top-down camera object. Each LateUpdate it is
// placed `height` metres above its target (after the target has moved in
// Update), so the map is centred on whatever the game makes the target.
//
// MinimapMarker sits on a thing worth showing (a destination, an enemy).
// While the marker is enabled and its object active, an icon object exists
// under the map's icon parent; disabling the marker, deactivating its object
// or removing the marker deletes the icon. The icon keeps the state a viewer
// draws (sprite, tint, size, the marked transform); nothing is drawn here.
#include "platform/assets.h"
#include "platform/engine.h"

namespace cm {

class Minimap : public Component {
  CM_COMPONENT(Minimap, Component)
 public:
  // --- scene data
  Ref<Transform> target;       // the map is centred on this object
  float height = 100;          // camera height above the target, metres
  Ref<Transform> iconsParent;  // where marker icons are created; none: the map's own object

  // --- run-time state
  Vector3 centre;  // world position the map is centred on (the target's, last LateUpdate)

  void LateUpdate() override;

  // Where marker icons of this map go.
  Transform* IconParent() const;

  static void Reflect(Reflector<Minimap>& r) {
    r.CM_FIELD(target)
        .CM_FIELD(height, "metres")
        .CM_FIELD(iconsParent)
        .property("centre", [](const Minimap& m) { return m.centre; });
  }
};

// The icon object a marker creates; read by the viewer.
class MinimapIcon : public Component {
  CM_COMPONENT(MinimapIcon, Component)
 public:
  Ref<Transform> marked;           // the marked thing; its position is the icon's place on the map
  const Sprite* sprite = nullptr;  // none: a plain dot
  Color color = Color::white();
  float size = 1;  // scale of the icon on the map

  // World position of the marked thing (zero once it is gone).
  Vector3 markedPosition() const;

  static void Reflect(Reflector<MinimapIcon>& r) {
    r.CM_FIELD(marked).CM_FIELD(sprite).CM_FIELD(color).CM_FIELD(size).property(
        "markedPosition", [](const MinimapIcon& i) { return i.markedPosition(); });
  }
};

class MinimapMarker : public Component {
  CM_COMPONENT(MinimapMarker, Component)
 public:
  // --- scene data
  Ref<Minimap> map;  // none: the first minimap of the loaded scenes, inactive ones included
  const Sprite* icon = nullptr;
  Color color = Color::white();
  float size = 1;  // scale of the icon on the map

  // --- run-time state
  Ref<GameObject> iconObject;  // the icon while the marker shows; null otherwise

  void OnEnable() override;   // creates the icon
  void OnDisable() override;  // deletes it (also runs when the marker is removed)

  static void Reflect(Reflector<MinimapMarker>& r) {
    r.CM_FIELD(map).CM_FIELD(icon).CM_FIELD(color).CM_FIELD(size).property(
        "iconObject", [](const MinimapMarker& m) { return m.iconObject; });
  }

 private:
  Minimap* FindMap() const;
};

// Registers the minimap package's component types.
void RegisterMinimapTypes();

}  // namespace cm
