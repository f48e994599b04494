#pragma once
// The 3D scene, kept simple: every active object with a visible mesh
// renderer is drawn as its mesh (or, for a mesh that only has bounds, as the
// box of those bounds), in its material's main colour; an object that has a
// collider but nothing visible on it or below it is drawn as the box of its
// collider in grey (triggers are left out: they are invisible zones). Faces
// are flat shaded by one directional light plus constant ambient light.
//
// Every enabled camera draws in depth order into its viewport, clearing as
// its clear flags say, with the engine's left-handed axes (+z forward,
// +y up). The minimap's top-down camera is left out: its picture belongs in
// the minimap widget, not over the whole window.
#include <map>
#include <string>
#include <vector>

#include "platform/math.h"
#include "viewer_gl.h"

namespace cm {
class Engine;
class Camera;
struct Mesh;
}  // namespace cm

namespace cm::viewer {

// Projection of a left-handed camera space (+z into the screen) to GL clip
// space; `aspect` is width over height.
Matrix4x4 PerspectiveLeftHanded(float fieldOfViewDegrees, float aspect, float nearPlane,
                                float farPlane);
Matrix4x4 OrthographicLeftHanded(float halfHeight, float aspect, float nearPlane, float farPlane);

class SceneRenderer {
 public:
  SceneRenderer() = default;
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Builds the shader and the unit cube; needs the GL context current.
  bool Init(std::string* why);
  // Draws every camera's view into the current framebuffer of that size.
  void Draw(Engine& engine, int width, int height);

 private:
  struct GpuMesh {
    GLuint vao = 0;
    GLuint vbo = 0;
    GLuint ebo = 0;
    GLsizei count = 0;
  };
  struct Item {
    Matrix4x4 model;
    Color color;
    const GpuMesh* mesh = nullptr;
    int layer = 0;
    Vector3 centre;  // world position, for sorting see-through items
  };

  GpuMesh upload(const std::vector<Vector3>& vertices, const std::vector<unsigned>& indices);
  const GpuMesh& meshFor(const Mesh& mesh);
  void collect(Engine& engine);
  void drawFrom(const Camera& camera, int width, int height);

  GLuint program_ = 0;
  GLint mvpLoc_ = -1;
  GLint modelLoc_ = -1;
  GLint colorLoc_ = -1;
  GLint eyeLoc_ = -1;
  GLint lightDirLoc_ = -1;
  GLint lightColorLoc_ = -1;
  GpuMesh cube_;
  std::map<const Mesh*, GpuMesh> meshes_;
  std::vector<Item> items_;
  Vector3 lightDirection_{0.3f, -1, 0.5f};  // the way the light travels
  Color lightColor_ = Color::white();
};

}  // namespace cm::viewer
