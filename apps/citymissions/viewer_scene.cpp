/*
 * Draws the engine's scene as flat-shaded coloured triangles with a single shader program. Draw
 * clears the window, has collect turn renderers and bare colliders into one list of items with
 * world matrices and colours, then shows that same list under the same light through each camera
 * that has no Minimap. Meshes are uploaded when first met and stay cached until the destructor; a
 * unit cube stands in where there is no usable mesh. Init has to succeed, with a GL context
 * current, before Draw is called.
 */
#include "viewer_scene.h"

#include "viewer_combat.h"

#include <algorithm>
#include <cmath>

#include "packages/minimap/minimap.h"
#include "platform/assets.h"
#include "platform/engine.h"
#include "platform/gameobject.h"
#include "platform/physics.h"
#include "platform/rendering.h"

namespace cm::viewer {
namespace {

const char* kVertexShader = R"(#version 330 core
uniform mat4 uMvp;
uniform mat4 uModel;
layout(location = 0) in vec3 aPosition;
out vec3 vWorld;
void main() {
  vWorld = (uModel * vec4(aPosition, 1.0)).xyz;
  gl_Position = uMvp * vec4(aPosition, 1.0);
}
)";

// Flat shading without normals in the data: the face normal comes from the
// screen-space change of the world position, turned towards the eye.
const char* kFragmentShader = R"(#version 330 core
uniform vec4 uColor;
uniform vec3 uEye;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
in vec3 vWorld;
out vec4 outColor;
void main() {
  vec3 n = normalize(cross(dFdx(vWorld), dFdy(vWorld)));
  if (dot(n, uEye - vWorld) < 0.0) n = -n;
  float diffuse = max(dot(n, -uLightDir), 0.0);
  vec3 lit = uColor.rgb * (vec3(0.38) + uLightColor * diffuse * 0.7);
  outColor = vec4(lit, uColor.a);
}
)";

const Color kColliderGrey{0.55f, 0.56f, 0.6f, 1};
const Color kNoMaterial{0.75f, 0.75f, 0.75f, 1};

// Applied right to left to the unit cube: scaled to size, moved to the centre, then placed by the
// object. With size (2, 4, 2) and centre (0, 1, 0) the cube's top at y 0.5 goes to 2, then to 3 in
// local space.
Matrix4x4 BoxMatrix(const Transform& t, const Vector3& centre, const Vector3& size) {
  return t.localToWorldMatrix() * Matrix4x4::Translate(centre) * Matrix4x4::Scale(size);
}

// The colour a renderer shows: its own material copy when it made one,
// else its first shared material's "_Color".
Color MaterialColor(const Renderer& r) {
  // An own copy without a "_Color" entry does not end the search: the shared material is still
  // asked, and the light grey comes last.
  if (const MaterialInstance* own = r.instanceAt(0)) {
    auto it = own->colors().find("_Color");
    if (it != own->colors().end()) return it->second;
  }
  if (const Material* m = r.sharedMaterial()) {
    auto it = m->colors.find("_Color");
    if (it != m->colors.end()) return it->second;
  }
  return kNoMaterial;
}

bool HasVisibleRenderer(const GameObject& o) {
  for (Renderer* r : o.GetComponentsInChildren<Renderer>())
    if (r->isVisible()) return true;
  return false;
}

// The box that stands for a collider, in the collider object's local space.
bool ColliderBox(const Collider& c, Vector3& centre, Vector3& size) {
  centre = c.center;
  if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
    size = box->size;
  } else if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
    float d = sphere->radius * 2;
    size = {d, d, d};
  } else if (auto* capsule = dynamic_cast<const CapsuleCollider*>(&c)) {
    float d = capsule->radius * 2;
    // The height counts the round ends, so it is never less than the diameter. Radius 0.5 and
    // height 2 along axis 1 give (1, 2, 1); height 0.4 gives a cube of side 1.
    float h = std::max(capsule->height.get(), d);
    size = {d, d, d};
    // Any other direction would index outside the vector; the box then stays a cube.
    if (capsule->direction >= 0 && capsule->direction <= 2) size[capsule->direction] = h;
  } else if (auto* mesh = dynamic_cast<const MeshCollider*>(&c)) {
    if (!mesh->sharedMesh) return false;
    centre = centre + mesh->sharedMesh->boundsCenter;
    size = mesh->sharedMesh->boundsSize;
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Maps view depth n to -1 and f to +1 after the division by w, with +z ahead of the eye. For n = 1
// and f = 3 the depth row is 2z - 3: z = 1 gives -1 / 1 = -1, and z = 3 gives 3 / 3 = 1. The angle
// is the vertical one, in degrees; f must differ from n.
Matrix4x4 PerspectiveLeftHanded(float fov, float aspect, float n, float f) {
  const float t = 1.0f / std::tan(fov * Mathf::Deg2Rad * 0.5f);
  Matrix4x4 m = Matrix4x4::zero();
  m(0, 0) = t / aspect;
  m(1, 1) = t;
  m(2, 2) = (f + n) / (f - n);
  m(2, 3) = -2 * f * n / (f - n);
  m(3, 2) = 1;  // w = z: depth grows into the screen
  return m;
}

// Here w stays 1, so size does not change with depth. For n = 1 and f = 3 the depth row is z - 2,
// again -1 to +1; with halfHeight 5 and aspect 2, x = 10 lands on the right edge.
Matrix4x4 OrthographicLeftHanded(float halfHeight, float aspect, float n, float f) {
  Matrix4x4 m = Matrix4x4::identity();
  m(0, 0) = 1.0f / (halfHeight * aspect);
  m(1, 1) = 1.0f / halfHeight;
  m(2, 2) = 2.0f / (f - n);
  m(2, 3) = -(f + n) / (f - n);
  return m;
}

// Needs the GL context still current. Zero names are skipped, which covers the empty entries
// meshFor keeps for broken meshes.
SceneRenderer::~SceneRenderer() {
  auto drop = [](GpuMesh& g) {
    if (g.vao) gl::DeleteVertexArrays(1, &g.vao);
    if (g.vbo) gl::DeleteBuffers(1, &g.vbo);
    if (g.ebo) gl::DeleteBuffers(1, &g.ebo);
  };
  drop(cube_);
  for (auto& [mesh, g] : meshes_) drop(g);
  if (program_) gl::DeleteProgram(program_);
}

bool SceneRenderer::Init(std::string* why) {
  program_ = gl::BuildProgram(kVertexShader, kFragmentShader, why);
  if (!program_) return false;
  mvpLoc_ = gl::GetUniformLocation(program_, "uMvp");
  modelLoc_ = gl::GetUniformLocation(program_, "uModel");
  colorLoc_ = gl::GetUniformLocation(program_, "uColor");
  eyeLoc_ = gl::GetUniformLocation(program_, "uEye");
  lightDirLoc_ = gl::GetUniformLocation(program_, "uLightDir");
  lightColorLoc_ = gl::GetUniformLocation(program_, "uLightColor");
  std::vector<Vector3> corners;
  // The bits of the corner number choose the signs: 4 for x, 2 for y, 1 for z, so corner 5 is
  // (0.5, -0.5, 0.5). The face list below depends on this numbering.
  for (int i = 0; i < 8; ++i)
    corners.push_back({i & 4 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 1 ? 0.5f : -0.5f});
  const std::vector<unsigned> faces = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                       2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
  cube_ = upload(corners, faces);
  return true;
}

SceneRenderer::GpuMesh SceneRenderer::upload(const std::vector<Vector3>& vertices,
                                             const std::vector<unsigned>& indices) {
  GpuMesh g;
  std::vector<float> flat;
  flat.reserve(vertices.size() * 3);
  for (const Vector3& v : vertices) flat.insert(flat.end(), {v.x, v.y, v.z});
  gl::GenVertexArrays(1, &g.vao);
  gl::GenBuffers(1, &g.vbo);
  gl::GenBuffers(1, &g.ebo);
  gl::BindVertexArray(g.vao);
  gl::BindBuffer(GL_ARRAY_BUFFER, g.vbo);
  gl::BufferData(GL_ARRAY_BUFFER, GLsizeiptr(flat.size() * sizeof(float)), flat.data(),
                 GL_STATIC_DRAW);
  // The vertex array records this binding, so it must be bound first, and drawing later needs
  // nothing but the vertex array.
  gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
  gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(unsigned)),
                 indices.data(), GL_STATIC_DRAW);
  gl::EnableVertexAttribArray(0);
  gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
  gl::BindVertexArray(0);
  g.count = GLsizei(indices.size());
  return g;
}

// Items keep the address of the returned entry while later meshes are still being added, so
// meshes_ must be a container whose entries stay in place as it grows.
const SceneRenderer::GpuMesh& SceneRenderer::meshFor(const Mesh& mesh) {
  auto it = meshes_.find(&mesh);
  if (it != meshes_.end()) return it->second;
  std::vector<unsigned> indices;
  bool valid = !mesh.vertices.empty() && !mesh.indices.empty() && mesh.indices.size() % 3 == 0;
  for (int i : mesh.indices) {
    // The negative test comes first because the cast would turn -1 into a huge number. One bad
    // index rejects the whole mesh, as the GPU would otherwise read past the vertices.
    if (i < 0 || size_t(i) >= mesh.vertices.size()) valid = false;
    indices.push_back(unsigned(i));
  }
  // Meshes are assets: they live as long as the content, so caching by
  // address is safe for the whole run. A broken one is drawn as its bounds.
  GpuMesh g = valid ? upload(mesh.vertices, indices) : GpuMesh{};
  // A broken mesh is stored too, with a count of 0, so it is checked once and collect then picks
  // the cube for it.
  return meshes_.emplace(&mesh, g).first->second;
}

void SceneRenderer::collect(Engine& engine) {
  items_.clear();
  auto addRenderer = [&](Renderer& r, const Mesh* mesh) {
    if (!r.isVisible()) return;
    const Transform& t = *r.transform();
    Item item;
    item.color = MaterialColor(r);
    item.layer = r.gameObject()->layer();
    item.centre = t.position();
    const GpuMesh* own = mesh ? &meshFor(*mesh) : nullptr;
    if (own && own->count > 0) {
      item.mesh = own;
      item.model = t.localToWorldMatrix();
    } else {
      item.mesh = &cube_;
      item.model = mesh ? BoxMatrix(t, mesh->boundsCenter, mesh->boundsSize)
                        : BoxMatrix(t, Vector3::zero(), Vector3::one());
    }
    // Multiplied on the left, so the pose acts in world space after the object's own placement.
    item.model = CombatPose(r, Time::time()) * item.model;
    items_.push_back(item);
  };
  for (MeshRenderer* r : engine.FindObjectsOfType<MeshRenderer>()) {
    MeshFilter* filter = r->gameObject()->GetComponent<MeshFilter>();
    addRenderer(*r, filter ? filter->mesh : nullptr);
  }
  for (SkinnedMeshRenderer* r : engine.FindObjectsOfType<SkinnedMeshRenderer>())
    addRenderer(*r, r->sharedMesh);

  for (Collider* c : engine.FindObjectsOfType<Collider>()) {
    if (!c->enabled() || c->isTrigger) continue;
    if (HasVisibleRenderer(*c->gameObject())) continue;
    Vector3 centre;
    Vector3 size;
    if (!ColliderBox(*c, centre, size)) continue;
    Item item;
    item.color = kColliderGrey;
    item.layer = c->gameObject()->layer();
    item.mesh = &cube_;
    item.model = BoxMatrix(*c->transform(), centre, size);
    item.centre = item.model.GetPosition();
    items_.push_back(item);
  }

  // The light used when no enabled directional light exists. Otherwise the first one found
  // replaces it and the rest are ignored; a negative intensity counts as 0.
  lightDirection_ = Vector3{0.3f, -1, 0.5f}.normalized();
  lightColor_ = Color::white();
  for (Light* l : engine.FindObjectsOfType<Light>()) {
    if (!l->enabled() || l->type != LightType::Directional) continue;
    lightDirection_ = l->transform()->forward();
    lightColor_ = l->color * std::max(l->intensity, 0.0f);
    break;
  }
}

void SceneRenderer::Draw(Engine& engine, int width, int height) {
  // glClear obeys the scissor rectangle, so it is switched off for the clear to reach the whole
  // window.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (width <= 0 || height <= 0) return;
  collect(engine);
  for (Camera* camera : Camera::allCameras()) {
    if (camera->gameObject()->GetComponent<Minimap>()) continue;
    drawFrom(*camera, width, height);
  }
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glViewport(0, 0, width, height);
}

void SceneRenderer::drawFrom(const Camera& camera, int width, int height) {
  const ViewportRect& r = camera.rect;
  const int x = int(std::lround(std::clamp(r.x, 0.0f, 1.0f) * float(width)));
  const int y = int(std::lround(std::clamp(r.y, 0.0f, 1.0f) * float(height)));
  const int w = int(std::lround(std::clamp(r.width, 0.0f, 1.0f) * float(width)));
  const int h = int(std::lround(std::clamp(r.height, 0.0f, 1.0f) * float(height)));
  // Also keeps the aspect ratio below from dividing by zero.
  if (w <= 0 || h <= 0) return;
  glViewport(x, y, w, h);
  glScissor(x, y, w, h);
  // The viewport does not limit glClear, but the scissor does: without it one camera's clear would
  // wipe the parts of the window drawn by others.
  glEnable(GL_SCISSOR_TEST);
  switch (camera.clearFlags) {
    case CameraClearFlags::Skybox:
    // No sky is drawn; a skybox camera gets its background colour.
    case CameraClearFlags::SolidColor: {
      const Color& c = camera.backgroundColor;
      glClearColor(c.r, c.g, c.b, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    }
    // The colours already there stay, so this camera's picture goes over that of the cameras
    // before it.
    case CameraClearFlags::Depth:
      glClear(GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClearFlags::Nothing:
      break;
  }

  const Transform& t = *camera.transform();
  const Vector3 eye = t.position();
  // Built with scale one, so a scaled camera object does not stretch the picture.
  const Matrix4x4 view = Matrix4x4::TRS(eye, t.rotation(), Vector3::one()).inverse();
  const float aspect = float(w) / float(h);
  // A near plane of 0 would flatten all perspective depths to one value, and equal planes would
  // divide by zero. Near 0 and far 0 become 0.0001 and 0.0011.
  const float n = std::max(camera.nearClipPlane, 1e-4f);
  const float f = std::max(camera.farClipPlane, n + 1e-3f);
  const Matrix4x4 projection = camera.orthographic
                                   ? OrthographicLeftHanded(camera.orthographicSize, aspect, n, f)
                                   : PerspectiveLeftHanded(camera.fieldOfView, aspect, n, f);
  const Matrix4x4 viewProjection = projection * view;

  gl::UseProgram(program_);
  gl::Uniform3f(eyeLoc_, eye.x, eye.y, eye.z);
  gl::Uniform3f(lightDirLoc_, lightDirection_.x, lightDirection_.y, lightDirection_.z);
  gl::Uniform3f(lightColorLoc_, lightColor_.r, lightColor_.g, lightColor_.b);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);  // winding is not checked: both sides of a face are drawn

  std::vector<const Item*> opaque;
  std::vector<const Item*> clear;
  for (const Item& item : items_) {
    if (!camera.DrawsLayer(item.layer) || item.color.a <= 0) continue;
    (item.color.a < 1 ? clear : opaque).push_back(&item);
  }
  // See-through items last, farthest first, without writing depth.
  std::sort(clear.begin(), clear.end(), [&](const Item* a, const Item* b) {
    // Squared distances sort the same as distances and need no root. The order goes by one point
    // per item, not per triangle.
    return (a->centre - eye).sqrMagnitude() > (b->centre - eye).sqrMagnitude();
  });
  auto draw = [&](const Item& item) {
    const Matrix4x4 mvp = viewProjection * item.model;
    gl::UniformMatrix4fv(mvpLoc_, 1, GL_FALSE, mvp.m);
    gl::UniformMatrix4fv(modelLoc_, 1, GL_FALSE, item.model.m);
    gl::Uniform4f(colorLoc_, item.color.r, item.color.g, item.color.b, item.color.a);
    gl::BindVertexArray(item.mesh->vao);
    glDrawElements(GL_TRIANGLES, item.mesh->count, GL_UNSIGNED_INT, nullptr);
  };
  // The previous camera's see-through pass left blending on.
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  for (const Item* item : opaque) draw(*item);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that the window stays opaque: 0.5 over 1 gives 0.5 + 0.5 = 1,
  // where the colour factors would give 0.25 + 0.5 = 0.75.
  gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  for (const Item* item : clear) draw(*item);
  // The depth mask also governs glClear, so leaving it off would keep the next camera or frame
  // from clearing its depth.
  glDepthMask(GL_TRUE);
  gl::BindVertexArray(0);
}

}  // namespace cm::viewer
