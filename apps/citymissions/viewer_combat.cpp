#include "viewer_combat.h"

#include <cmath>

#include "combat/AI.h"
#include "platform/animation.h"
#include "platform/rendering.h"

namespace cm::viewer {
namespace {

// A rotation of `degrees` about `axis` through `pivot`, in world space.
Matrix4x4 About(const Vector3& pivot, const Vector3& axis, float degrees) {
  return Matrix4x4::Translate(pivot) * Matrix4x4::Rotate(Quaternion::AngleAxis(degrees, axis)) *
         Matrix4x4::Translate(Vector3{} - pivot);
}

}  // namespace

Matrix4x4 CombatPose(const Renderer& renderer, float now) {
  const GameObject* part = renderer.gameObject();
  AI* ai = part->GetComponentInParent<AI>(true);
  if (!ai) return Matrix4x4::identity();
  const Transform& root = *ai->transform();
  const Vector3 right = root.right();
  Matrix4x4 pose = Matrix4x4::identity();
  std::string state;
  if (auto* animator = ai->GetComponent<Animator>()) state = animator->currentStateName();
  const std::string& name = part->name();
  // Walking and running: the legs swing about the hips, opposite each other.
  if ((state == "Walk" || state == "Run") && (name == "LegL" || name == "LegR")) {
    const float rate = state == "Run" ? 9.0f : 5.0f;
    const float reach = state == "Run" ? 40.0f : 25.0f;
    float swing = std::sin(now * rate) * reach * (name == "LegL" ? 1.0f : -1.0f);
    Vector3 hip = root.position() + root.up() * 0.8f;
    pose = About(hip, right, swing);
  }
  // Aiming: the gun comes up to the eyes.
  if (state == "Attack" && name == "Gun") pose = Matrix4x4::Translate(root.up() * 0.3f) * pose;
  // Dead: the whole body falls backwards over half a second.
  if (auto* health = ai->GetComponent<CharacterDamage>(); health && health->dead) {
    float k = Mathf::Clamp01((now - health->deathTime) / 0.5f);
    pose = About(root.position(), right, -85.0f * k) * pose;
  }
  return pose;
}

}  // namespace cm::viewer
