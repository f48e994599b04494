#pragma once
// Rendering state: cameras, lights, renderers and their materials. Headless
// runs keep the state only (which camera is main, which renderer is on,
// what colour a material shows); the desktop viewer draws from it.
//
// Materials: a renderer's `sharedMaterials` are assets, shared by every
// renderer that names them and never changed. The first call to
// `material()` gives the renderer its own copy of its first material, and
// every later call returns that same copy; changing the copy changes this
// renderer only. A copy made from a shared material that has since been
// replaced in `sharedMaterials` is dropped and made again from the new one.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets.h"
#include "platform/engine.h"

namespace cm {

// ---------------------------------------------------------------------------
// Camera

CM_ENUM(CameraClearFlags, int32_t, Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4)

// A viewport in normalised screen coordinates (0..1 from the bottom left).
struct ViewportRect {
  CM_RECORD(ViewportRect)
  float x = 0;
  float y = 0;
  float width = 1;
  float height = 1;

  static void Reflect(Reflector<ViewportRect>& r) {
    r.CM_FIELD(x).CM_FIELD(y).CM_FIELD(width).CM_FIELD(height);
  }
};

class Camera : public Component {
  CM_COMPONENT(Camera, Component)
 public:
  float fieldOfView = 60;      // degrees, vertical
  float nearClipPlane = 0.3f;  // metres
  float farClipPlane = 1000;   // metres
  float depth = 0;             // draw order: higher draws later, on top
  int cullingMask = -1;        // layer bits drawn; -1 = every layer
  ViewportRect rect;
  bool orthographic = false;
  float orthographicSize = 5;  // half the view height in metres (orthographic)
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  Color backgroundColor{0.19215687f, 0.3019608f, 0.4745098f, 0.019607844f};

  // The first enabled camera, in creation order, on an active object tagged
  // "MainCamera"; null when there is none.
  static Camera* main();
  // Every enabled camera on an active object, by depth (ties in creation order).
  static std::vector<Camera*> allCameras();
  static int allCamerasCount() { return int(allCameras().size()); }

  // True when objects of `layer` are drawn by this camera.
  bool DrawsLayer(int layer) const {
    return layer >= 0 && layer < 32 && ((cullingMask >> layer) & 1) != 0;
  }

  static void Reflect(Reflector<Camera>& r) {
    r.CM_FIELD(fieldOfView, "degrees")
        .CM_FIELD(nearClipPlane, "metres")
        .CM_FIELD(farClipPlane, "metres")
        .CM_FIELD(depth)
        .CM_FIELD(cullingMask, "layer bits")
        .CM_FIELD(rect)
        .CM_FIELD(orthographic)
        .CM_FIELD(orthographicSize, "metres")
        .CM_FIELD(clearFlags)
        .CM_FIELD(backgroundColor);
  }
};

// ---------------------------------------------------------------------------
// Light

CM_ENUM(LightType, int32_t, Directional = 0, Point, Spot)
CM_ENUM(LightShadows, int32_t, None = 0, Hard, Soft)

class Light : public Component {
  CM_COMPONENT(Light, Component)
 public:
  LightType type = LightType::Point;
  Color color = Color::white();
  float intensity = 1;
  float range = 10;      // metres (point and spot)
  float spotAngle = 30;  // degrees, full cone (spot)
  LightShadows shadows = LightShadows::None;
  float shadowStrength = 1;  // 0..1

  static void Reflect(Reflector<Light>& r) {
    r.CM_FIELD(type)
        .CM_FIELD(color)
        .CM_FIELD(intensity)
        .CM_FIELD(range, "metres")
        .CM_FIELD(spotAngle, "degrees")
        .CM_FIELD(shadows)
        .CM_FIELD(shadowStrength, "0..1");
  }
};

// ---------------------------------------------------------------------------
// Materials

// A renderer's own, changeable copy of a material asset.
class MaterialInstance {
 public:
  explicit MaterialInstance(const Material& source);

  const Material* source() const { return source_; }
  const std::string& name() const { return name_; }  // "<asset> (Instance)"
  const std::string& shader() const { return shader_; }

  // A property exists when the asset declares it or code has set it.
  bool HasProperty(std::string_view property) const;
  // A colour the material does not have logs an error and reads clear black.
  Color GetColor(std::string_view property) const;
  void SetColor(std::string_view property, const Color& value);
  float GetFloat(std::string_view property) const;
  void SetFloat(std::string_view property, float value);

  // The main colour, "_Color".
  Color color() const { return GetColor("_Color"); }
  void setColor(const Color& c) { SetColor("_Color", c); }

  const std::map<std::string, Color, std::less<>>& colors() const { return colors_; }
  const std::map<std::string, float, std::less<>>& floats() const { return floats_; }

 private:
  const Material* source_;
  std::string name_;
  std::string shader_;
  std::map<std::string, Color, std::less<>> colors_;
  std::map<std::string, float, std::less<>> floats_;
};

// ---------------------------------------------------------------------------
// Renderers

CM_ENUM(ShadowCastingMode, int32_t, Off = 0, On, TwoSided, ShadowsOnly)

class Renderer : public Component {
  CM_ABSTRACT_COMPONENT(Renderer, Component)
 public:
  // --- authored
  std::vector<const Material*> sharedMaterials;
  ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
  bool receiveShadows = true;

  // The first shared material (null when there is none).
  const Material* sharedMaterial() const;
  void setSharedMaterial(const Material* material);

  // This renderer's own copy of its first material, made on first use; null
  // when the renderer has no material. Valid while the renderer lives.
  MaterialInstance* material();
  // Own copies of every material slot (slots without a material are null).
  std::vector<MaterialInstance*> materials();
  // The copy of slot `index` if one was made and is current, else null:
  // what the viewer draws instead of the shared material.
  const MaterialInstance* instanceAt(size_t index) const;

  // Drawn this frame: enabled on an active object (headless has no culling).
  bool isVisible() const { return enabled() && gameObject()->activeInHierarchy(); }

  static void Reflect(Reflector<Renderer>& r) {
    r.CM_FIELD(sharedMaterials)
        .CM_FIELD(shadowCastingMode)
        .CM_FIELD(receiveShadows)
        .property("isVisible", [](const Renderer& x) { return x.isVisible(); });
  }

 private:
  MaterialInstance* instanceFor(size_t index);

  // Own copies by slot; copies are not reflected, so an instantiated clone
  // starts from the shared materials again.
  std::vector<std::unique_ptr<MaterialInstance>> instances_;
};

class MeshFilter : public Component {
  CM_COMPONENT(MeshFilter, Component)
 public:
  const Mesh* mesh = nullptr;

  static void Reflect(Reflector<MeshFilter>& r) { r.CM_FIELD(mesh); }
};

class MeshRenderer : public Renderer {
  CM_COMPONENT(MeshRenderer, Renderer)
};

class SkinnedMeshRenderer : public Renderer {
  CM_COMPONENT(SkinnedMeshRenderer, Renderer)
 public:
  const Mesh* sharedMesh = nullptr;
  Ref<Transform> rootBone;
  bool updateWhenOffscreen = false;

  static void Reflect(Reflector<SkinnedMeshRenderer>& r) {
    r.CM_FIELD(sharedMesh).CM_FIELD(rootBone).CM_FIELD(updateWhenOffscreen);
  }
};

// A polyline through `positions` (world or local space).
class LineRenderer : public Renderer {
  CM_COMPONENT(LineRenderer, Renderer)
 public:
  std::vector<Vector3> positions;
  float startWidth = 1;  // metres
  float endWidth = 1;    // metres
  Color startColor = Color::white();
  Color endColor = Color::white();
  bool useWorldSpace = true;
  bool loop = false;  // joins the last point to the first

  int positionCount() const { return int(positions.size()); }
  void setPositionCount(int count) { positions.resize(size_t(count < 0 ? 0 : count)); }
  // Out-of-range indices log an error and change nothing / read zero.
  void SetPosition(int index, const Vector3& position);
  Vector3 GetPosition(int index) const;

  static void Reflect(Reflector<LineRenderer>& r) {
    r.CM_FIELD(positions)
        .CM_FIELD(startWidth, "metres")
        .CM_FIELD(endWidth, "metres")
        .CM_FIELD(startColor)
        .CM_FIELD(endColor)
        .CM_FIELD(useWorldSpace)
        .CM_FIELD(loop);
  }
};

// A trail behind a moving object. Headless keeps its settings only; the
// viewer records the trail's points itself.
class TrailRenderer : public Renderer {
  CM_COMPONENT(TrailRenderer, Renderer)
 public:
  float time = 5;        // seconds a point of the trail lasts
  float startWidth = 1;  // metres
  float endWidth = 1;    // metres
  bool emitting = true;

  // Asks the viewer to drop the points drawn so far.
  void Clear() { ++clearCount_; }
  int clearCount() const { return clearCount_; }

  static void Reflect(Reflector<TrailRenderer>& r) {
    r.CM_FIELD(time, "seconds")
        .CM_FIELD(startWidth, "metres")
        .CM_FIELD(endWidth, "metres")
        .CM_FIELD(emitting);
  }

 private:
  int clearCount_ = 0;
};

// Registers every rendering type with the reflection registry; the host
// calls it once before loading content.
void RegisterRenderingTypes();

}  // namespace cm
