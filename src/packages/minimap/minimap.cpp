/*
 * Keeps a map object above a moving target and gives each enabled marker an icon object. A marker
 * finds its map, creates the icon under the map's icon parent and copies its look into it once;
 * later only the position stays live, through the icon's reference to the marked transform.
 * Disabling destroys the icon, and the next enable builds a fresh one.
 */
#include "packages/minimap/minimap.h"

#include "platform/log.h"

namespace cm {

void Minimap::LateUpdate() {
  Transform* followed = target.get();
  if (!followed) return;
  centre = followed->position();
  // The offset is along world up, so the target's rotation has no effect: a target at (10, 2, 5)
  // with height 100 gives (10, 102, 5).
  transform()->setPosition(centre + Vector3{0, height, 0});
}

Transform* Minimap::IconParent() const {
  if (Transform* parent = iconsParent.get()) return parent;
  return transform();
}

Vector3 MinimapIcon::markedPosition() const {
  Transform* t = marked.get();
  return t ? t->position() : Vector3{};
}

Minimap* MinimapMarker::FindMap() const {
  if (Minimap* m = map.get()) return m;
  // The map display is hidden while screens cover it; its icons must still
  // be created then, so inactive maps count.
  return FindObjectOfType<Minimap>(true);
}

void MinimapMarker::OnEnable() {
  if (iconObject) return;  // already showing
  Minimap* m = FindMap();
  if (!m) {
    log::Warnf("MinimapMarker '{}': no minimap in the scene, no icon shown", gameObject()->Path());
    return;
  }
  GameObject* made =
      Engine::Current()->CreateGameObject(gameObject()->name() + " icon", m->IconParent());
  auto* mapIcon = made->AddComponent<MinimapIcon>();
  mapIcon->marked = transform();
  mapIcon->sprite = icon;
  mapIcon->color = color;
  mapIcon->size = size;
  iconObject = made;
}

void MinimapMarker::OnDisable() {
  if (GameObject* made = iconObject.get()) Destroy(made);
  // Cleared at once, so that enabling again passes the check in OnEnable.
  iconObject.reset();
}

void RegisterMinimapTypes() {
  Register<Minimap>();
  Register<MinimapIcon>();
  Register<MinimapMarker>();
}

}  // namespace cm
