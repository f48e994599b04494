/*
 * Finds cameras through the current engine and gives renderers private copies of shared materials,
 * one slot at a time and only when asked. `material()` and `materials()` both go through
 * `instanceFor`, which makes or replaces a copy. `instanceAt` only reads, so looking up what to
 * draw creates nothing. A copy takes its name, shader and property values when it is made, and its
 * setters write to its own maps. Line positions are bounds-checked on both read and write.
 */
#include "platform/rendering.h"

#include <algorithm>

#include "platform/log.h"

namespace cm {

// ---------------------------------------------------------------------------
// Camera

namespace {
bool CameraCounts(const Camera* c) { return c->enabled() && c->gameObject()->activeInHierarchy(); }
}  // namespace

Camera* Camera::main() {
  Engine* e = Engine::Current();
  if (!e) return nullptr;
  // The first match wins, so the result follows the order in which the engine lists cameras;
  // `depth` plays no part here.
  for (Camera* c : e->FindObjectsOfType<Camera>())
    if (CameraCounts(c) && c->CompareTag("MainCamera")) return c;
  return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out;
  Engine* e = Engine::Current();
  if (!e) return out;
  for (Camera* c : e->FindObjectsOfType<Camera>())
    if (CameraCounts(c)) out.push_back(c);
  // A stable sort keeps cameras of equal depth in the order found: depths 1, 0, 0 come out as the
  // second, third and first camera.
  std::stable_sort(out.begin(), out.end(),
                   [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  return out;
}

// ---------------------------------------------------------------------------
// MaterialInstance

MaterialInstance::MaterialInstance(const Material& source)
    : source_(&source),
      name_(source.name + " (Instance)"),
      shader_(source.shader),
      colors_(source.colors.begin(), source.colors.end()),
      floats_(source.floats.begin(), source.floats.end()) {}

bool MaterialInstance::HasProperty(std::string_view property) const {
  // Colours and floats are separate maps, so one name can exist in both, and setting its float
  // leaves its colour alone.
  return colors_.find(property) != colors_.end() || floats_.find(property) != floats_.end();
}

Color MaterialInstance::GetColor(std::string_view property) const {
  auto it = colors_.find(property);
  if (it != colors_.end()) return it->second;
  log::Errorf("Material '{}' doesn't have a color property '{}'", name_, property);
  return Color::clear();
}

void MaterialInstance::SetColor(std::string_view property, const Color& value) {
  auto it = colors_.find(property);
  // The lookup works on the view itself; a string key is allocated only when the property is new.
  if (it == colors_.end()) it = colors_.emplace(std::string(property), value).first;
  it->second = value;
}

float MaterialInstance::GetFloat(std::string_view property) const {
  auto it = floats_.find(property);
  if (it != floats_.end()) return it->second;
  log::Errorf("Material '{}' doesn't have a float property '{}'", name_, property);
  return 0;
}

void MaterialInstance::SetFloat(std::string_view property, float value) {
  auto it = floats_.find(property);
  if (it == floats_.end()) it = floats_.emplace(std::string(property), value).first;
  it->second = value;
}

// ---------------------------------------------------------------------------
// Renderer

const Material* Renderer::sharedMaterial() const {
  return sharedMaterials.empty() ? nullptr : sharedMaterials.front();
}

void Renderer::setSharedMaterial(const Material* m) {
  if (sharedMaterials.empty())
    sharedMaterials.push_back(m);
  else
    sharedMaterials.front() = m;
}

MaterialInstance* Renderer::instanceFor(size_t index) {
  if (index >= sharedMaterials.size()) return nullptr;
  const Material* shared = sharedMaterials[index];
  // The list only grows. Copies are held by pointer, so resizing does not move them, and a copy
  // beyond a shortened `sharedMaterials` comes back if the same material returns to its slot.
  if (instances_.size() < sharedMaterials.size()) instances_.resize(sharedMaterials.size());
  std::unique_ptr<MaterialInstance>& slot = instances_[index];
  if (!shared) {
    slot.reset();
    return nullptr;
  }
  // Replacing the copy destroys the old one along with the values set on it, so pointers to it
  // must not be kept past a change of the slot's shared material.
  if (!slot || slot->source() != shared) slot = std::make_unique<MaterialInstance>(*shared);
  return slot.get();
}

MaterialInstance* Renderer::material() { return instanceFor(0); }

std::vector<MaterialInstance*> Renderer::materials() {
  std::vector<MaterialInstance*> out;
  for (size_t i = 0; i < sharedMaterials.size(); ++i) out.push_back(instanceFor(i));
  return out;
}

const MaterialInstance* Renderer::instanceAt(size_t index) const {
  // `instances_` may be shorter than the material list, or empty, until `instanceFor` has run.
  if (index >= sharedMaterials.size() || index >= instances_.size()) return nullptr;
  const MaterialInstance* m = instances_[index].get();
  return m && m->source() == sharedMaterials[index] ? m : nullptr;
}

// ---------------------------------------------------------------------------
// LineRenderer

void LineRenderer::SetPosition(int index, const Vector3& position) {
  if (index < 0 || index >= positionCount()) {
    log::Errorf("LineRenderer.SetPosition on '{}': index {} is out of bounds ({} positions)",
                gameObject()->Path(), index, positionCount());
    return;
  }
  positions[size_t(index)] = position;
}

Vector3 LineRenderer::GetPosition(int index) const {
  if (index < 0 || index >= positionCount()) {
    log::Errorf("LineRenderer.GetPosition on '{}': index {} is out of bounds ({} positions)",
                gameObject()->Path(), index, positionCount());
    return {};
  }
  return positions[size_t(index)];
}

// ---------------------------------------------------------------------------

void RegisterRenderingTypes() {
  Register<ViewportRect>();
  Register<Camera>();
  Register<Light>();
  Register<Renderer>();
  Register<MeshFilter>();
  Register<MeshRenderer>();
  Register<SkinnedMeshRenderer>();
  Register<LineRenderer>();
  Register<TrailRenderer>();
}

}  // namespace cm
