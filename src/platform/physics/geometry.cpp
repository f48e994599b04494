// Collider geometry: world-unit shapes from collider fields, Bullet shapes,
// and the exact ray / sweep / overlap tests of the query layer.
#include <algorithm>
#include <cmath>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "platform/physics/internal.h"

namespace cm::detail {
namespace {

// Turns collider fields into world-unit Geometry, builds the matching Bullet shape from it, and
// answers ray, sphere-sweep and sphere-overlap queries against one collider. ComputeGeometry
// checks the fields and bakes in the scale; CreateShape and the query tests then read that result
// from the collider's record, so it has to be filled first. The queries place it with the pose of
// the record's Bullet object, not the live transform. Boxes, spheres and capsules use closed-form
// helpers, where a swept sphere becomes a ray against a grown shape, while meshes go to Bullet.
// Chain separately snapshots local poses up a hierarchy so that a later walk can detect changes.
constexpr float kPi = 3.14159265358979f;
// Bullet's boxes need some thickness; a flat box collider keeps its exact
// zero extent in queries and this much in the simulation.
constexpr btScalar kMinSimHalfExtent = 1e-4f;
constexpr btScalar kConvexMargin = 0.01f;  // m; Bullet's 0.04 would swell hulls visibly
// Values below this count as zero before they are divided by: direction components in the slab
// test, the squared axis length and the quadratic's leading term in the capsule test.
constexpr btScalar kParallel = 1e-12f;

btScalar MaxAbs3(const Vector3& v) {
  return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
}

// Squared distance from p to segment ab, and the closest point.
btScalar DistSqPointSegment(const btVector3& p, const btVector3& a, const btVector3& b,
                            btVector3* closest) {
  btVector3 ab = b - a;
  btScalar len2 = ab.length2();
  // The clamp keeps the closest point between a and b. A segment of zero length would divide by
  // zero, so it takes s = 0 and acts as the point a; a capsule without a straight part relies on
  // this.
  btScalar s = len2 > 0 ? btClamped((p - a).dot(ab) / len2, btScalar(0), btScalar(1)) : btScalar(0);
  btVector3 q = a + ab * s;
  if (closest) *closest = q;
  return (p - q).length2();
}

void CapsuleEnds(const Geometry& g, const btTransform& pose, btVector3& a, btVector3& b) {
  // A column of the rotation matrix is the world direction of that local axis, already of unit
  // length. The ends are the cap centres, not the tips, and they coincide when halfHeight is 0.
  btVector3 axis = pose.getBasis().getColumn(g.axis);
  a = pose.getOrigin() - axis * g.halfHeight;
  b = pose.getOrigin() + axis * g.halfHeight;
}

// --- ray primitives (o outside; d unit) ---------------------------------------

bool RayAabbLocal(const btVector3& h, const btVector3& o, const btVector3& d, btScalar maxT,
                  btScalar& t, btVector3& normal) {
  // The comparison is strict, so a start exactly on a face counts as outside and can hit at
  // distance 0. A flat box has a zero half extent, which no coordinate can be below, so no start
  // is ever inside it.
  if (std::fabs(o.x()) < h.x() && std::fabs(o.y()) < h.y() && std::fabs(o.z()) < h.z())
    return false;
  // Slab test: the ray is inside the box from its latest entry into a slab to its earliest exit
  // from one. With h = (1, 1, 1), o = (-3, 0, 0) and d = (1, 0, 0), the x slab gives 2 and 4 while
  // y and z are parallel, so t = 2 with normal (-1, 0, 0).
  btScalar tNear = -BT_LARGE_FLOAT, tFar = BT_LARGE_FLOAT;
  int axis = -1;
  btScalar sign = 0;
  for (int i = 0; i < 3; ++i) {
    // A ray parallel to a slab never crosses its faces: it either misses the box outright or
    // leaves the interval as it is. Skipping the axis also avoids dividing by almost zero.
    if (std::fabs(d[i]) < kParallel) {
      if (o[i] < -h[i] || o[i] > h[i]) return false;
      continue;
    }
    btScalar t1 = (-h[i] - o[i]) / d[i];
    btScalar t2 = (h[i] - o[i]) / d[i];
    if (t1 > t2) std::swap(t1, t2);
    // The axis entered last is the face that is hit, and its normal points against the ray. On a
    // tie, as at an edge, the strict comparison keeps the lower axis.
    if (t1 > tNear) {
      tNear = t1;
      axis = i;
      sign = d[i] > 0 ? -1 : 1;
    }
    tFar = std::min(tFar, t2);
  }
  // A negative tNear means the ray's line entered the box behind the start. The axis check covers
  // a direction too small on all three axes, where no face was ever chosen. The outputs are
  // written after this line, so a miss leaves them untouched.
  if (axis < 0 || tNear > tFar || tNear < 0 || tNear > maxT) return false;
  t = tNear;
  normal.setValue(0, 0, 0);
  normal[axis] = sign;
  return true;
}

bool RaySphere(const btVector3& c, btScalar r, const btVector3& o, const btVector3& d,
               btScalar maxT, btScalar& t) {
  // Solves t² + 2bt + cc = 0, which relies on d being a unit vector. For a sphere of radius 1
  // centred 5 ahead, b = -5, cc = 24 and disc = 1, so t = 5 - 1 = 4.
  btVector3 m = o - c;
  btScalar cc = m.length2() - r * r;
  if (cc < 0) return false;  // starts inside
  btScalar b = m.dot(d);
  if (b > 0) return false;  // pointing away
  btScalar disc = b * b - cc;
  if (disc < 0) return false;
  // The smaller root is the entry point. Rounding can push it just below zero when the start lies
  // on the surface, hence the clamp.
  t = std::max(btScalar(0), -b - std::sqrt(disc));
  return t <= maxT;
}

bool RayCapsule(const btVector3& a, const btVector3& b, btScalar r, const btVector3& o,
                const btVector3& d, btScalar maxT, btScalar& t, btVector3& normal) {
  // With the start outside the whole capsule, it is outside both cap spheres and the side as well,
  // so the smallest entry distance found below is the entry into the capsule.
  if (DistSqPointSegment(o, a, b, nullptr) < r * r) return false;
  btScalar best = BT_LARGE_FLOAT;
  btVector3 bestNormal(0, 1, 0);
  btVector3 ab = b - a;
  btScalar len2 = ab.length2();
  // The side is an infinite cylinder around ab, with its quadratic multiplied by len2 to avoid
  // normalising the axis. For a = (0, -1, 0), b = (0, 1, 0), r = 0.5, o = (3, 0, 0) and d = (-1,
  // 0, 0): qa = 4, qb = -12, qc = 35, disc = 4 and tc = (12 - 2) / 4 = 2.5. A segment too short
  // for this is left to the cap spheres.
  if (len2 > kParallel) {
    btVector3 ao = o - a;
    btScalar abd = ab.dot(d), abao = ab.dot(ao);
    btScalar qa = len2 - abd * abd;
    btScalar qb = len2 * ao.dot(d) - abao * abd;
    btScalar qc = len2 * ao.length2() - abao * abao - r * r * len2;
    // qa tends to zero as the ray becomes parallel to the axis. Such a ray, starting outside, can
    // enter through a cap but not through the side.
    if (std::fabs(qa) > kParallel) {
      btScalar disc = qb * qb - qa * qc;
      if (disc >= 0) {
        btScalar tc = (-qb - std::sqrt(disc)) / qa;
        // s is the hit's position along ab multiplied by len2, so 0 is at a and len2 is at b. Hits
        // beyond either end belong to the infinite cylinder but not to the capsule, and the caps
        // decide those.
        btScalar s = abao + tc * abd;
        if (tc >= 0 && s >= 0 && s <= len2) {
          best = tc;
          btVector3 p = o + d * tc;
          bestNormal = (p - (a + ab * (s / len2))) / r;
        }
      }
    }
  }
  for (const btVector3* cap : {&a, &b}) {
    btScalar tc;
    if (RaySphere(*cap, r, o, d, maxT, tc) && tc < best) {
      best = tc;
      bestNormal = (o + d * tc - *cap) / r;
    }
  }
  // A miss leaves best at BT_LARGE_FLOAT and is turned away by this same comparison, so maxT must
  // be smaller than that constant.
  if (best > maxT) return false;
  t = best;
  normal = bestNormal.safeNormalize();
  return true;
}

// A sphere of radius r swept against a box of half extents h (local frame):
// the ray against the box grown by r, which is three slabs grown along one
// axis each plus a capsule on each of the twelve edges.
bool RayRoundedBoxLocal(const btVector3& h, btScalar r, const btVector3& o, const btVector3& d,
                        btScalar maxT, btScalar& t) {
  btScalar best = BT_LARGE_FLOAT;
  btVector3 n;
  for (int i = 0; i < 3; ++i) {
    // With h = (1, 1, 1) and r = 0.5 the three boxes have half extents (1.5, 1, 1), (1, 1.5, 1)
    // and (1, 1, 1.5). Growing all axes at once would give square corners, which a sphere reaches
    // later than the box would say.
    btVector3 grown = h;
    grown[i] += r;
    btScalar tc;
    if (RayAabbLocal(grown, o, d, maxT, tc, n)) best = std::min(best, tc);
  }
  for (int axis = 0; axis < 3; ++axis) {
    // u and v are the two axes across the edge, and their signs pick one of the four edges
    // parallel to axis. The capsules' caps round off the box corners, so those need no test of
    // their own.
    int u = (axis + 1) % 3, v = (axis + 2) % 3;
    for (int su = -1; su <= 1; su += 2) {
      for (int sv = -1; sv <= 1; sv += 2) {
        btVector3 a, b;
        a[u] = b[u] = h[u] * su;
        a[v] = b[v] = h[v] * sv;
        a[axis] = -h[axis];
        b[axis] = h[axis];
        btScalar tc;
        // The normal in n is dropped: SphereSweepVsCollider derives it from the closest point on
        // the real box.
        if (RayCapsule(a, b, r, o, d, maxT, tc, n)) best = std::min(best, tc);
      }
    }
  }
  if (best > maxT) return false;
  t = best;
  return true;
}

// Keeps the nearest front-facing triangle hit. Triangles seen from behind are filtered out, so the
// winding order set up by CreateShape decides which side of a mesh a ray can hit.
struct MeshRayCallback : btTriangleRaycastCallback {
  MeshRayCallback(const btVector3& from, const btVector3& to)
      : btTriangleRaycastCallback(from, to, kF_FilterBackfaces) {}
  // Bullet takes the returned value as its new m_hitFraction and reports later triangles only if
  // they are nearer. The last normal stored is therefore that of the closest hit, and
  // RayVsCollider reads the distance from m_hitFraction.
  btScalar reportHit(const btVector3& hitNormalLocal, btScalar hitFraction, int, int) override {
    normal = hitNormalLocal;
    hit = true;
    return hitFraction;
  }
  btVector3 normal{0, 1, 0};
  bool hit = false;
};

struct AnyPenetration : btCollisionWorld::ContactResultCallback {
  bool hit = false;
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    // Bullet may also report points that are still apart, within its contact margins; those have a
    // positive distance and do not count as overlap.
    if (cp.getDistance() <= 0) hit = true;
    return 0;
  }
};

}  // namespace

bool Finite(const Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool Finite(const Quaternion& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// ---------------------------------------------------------------------------
// Chains

void Chain::Capture(const Transform* t, const Transform* stopAt) {
  // Links run from t upwards and exclude stopAt; a null stopAt records everything up to the root.
  // If stopAt is not an ancestor of t, the walk also ends at the root, and Matches will then
  // always fail because it ends at null rather than at stop.
  links.clear();
  stop = stopAt;
  captured = true;
  for (; t && t != stopAt; t = t->parent())
    links.push_back({t, t->localPosition(), t->localRotation(), t->localScale()});
}

bool Chain::Matches(const Transform* t) const {
  if (!captured) return false;
  for (const Link& l : links) {
    // Comparing the pointers catches reparenting anywhere along the chain. It also protects the
    // reads below: links hold no null, so a chain that has become shorter fails here before t is
    // dereferenced.
    if (t != l.t) return false;
    Vector3 p = t->localPosition();
    Quaternion r = t->localRotation();
    Vector3 s = t->localScale();
    // Bit equality: a NaN written once is one change, not a change per step.
    if (std::memcmp(&p, &l.p, sizeof p) != 0 || std::memcmp(&r, &l.r, sizeof r) != 0 ||
        std::memcmp(&s, &l.s, sizeof s) != 0)
      return false;
    t = t->parent();
  }
  // All links matched, but the chain may have grown: a parent newly added above the last link
  // shows up as t differing from stop.
  return t == stop;
}

// ---------------------------------------------------------------------------
// Geometry from fields

GeometryStatus ComputeGeometry(const Collider& c, const ShapeDesc& desc, const Vector3& s,
                               Geometry& g, std::string& problem) {
  // Resetting everything keeps values of an earlier shape kind from surviving. On a Warning or
  // Error the geometry may be only partly filled in.
  g = Geometry{};
  g.scale = s;
  g.offset = c.center;
  if (!Finite(s)) return problem = "its transform has a non-finite scale", GeometryStatus::Error;
  if (!Finite(c.center)) return problem = "its center is not finite", GeometryStatus::Error;
  // Mirroring does not change the size of a box, sphere or capsule, so those use absolute scales.
  // Real mesh vertices keep the signed scale further down, because a mirrored mesh is a different
  // shape.
  Vector3 a{std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
  switch (desc.kind) {
    case ShapeKind::Box: {
      if (!Finite(desc.size)) return problem = "its size is not finite", GeometryStatus::Error;
      g.kind = GeomKind::Box;
      // Negative sizes are taken as positive. A size of (2, -1, 0) at scale (1, 3, 1) gives half
      // extents (1, 1.5, 0): still Ok, since a box is refused only when all three are zero, but
      // with volume 0.
      g.halfExtents = btVector3(std::fabs(desc.size.x) * a.x, std::fabs(desc.size.y) * a.y,
                                std::fabs(desc.size.z) * a.z) *
                      0.5f;
      if (g.halfExtents.x() == 0 && g.halfExtents.y() == 0 && g.halfExtents.z() == 0)
        return problem = "it has zero size", GeometryStatus::Warning;
      g.volume = 8 * g.halfExtents.x() * g.halfExtents.y() * g.halfExtents.z();
      return GeometryStatus::Ok;
    }
    case ShapeKind::Sphere: {
      if (!std::isfinite(desc.radius))
        return problem = "its radius is not finite", GeometryStatus::Error;
      g.kind = GeomKind::Sphere;
      // A sphere stays round under uneven scale by following the largest axis: radius 0.5 at scale
      // (1, 2, -3) becomes 1.5.
      g.radius = std::fabs(desc.radius) * MaxAbs3(a);
      if (g.radius == 0) return problem = "it has a zero radius", GeometryStatus::Warning;
      g.volume = 4.0f / 3.0f * kPi * g.radius * g.radius * g.radius;
      return GeometryStatus::Ok;
    }
    case ShapeKind::Capsule: {
      if (desc.direction < 0 || desc.direction > 2)
        return problem =
                   "its direction must be 0, 1 or 2 (was " + std::to_string(desc.direction) + ")",
               GeometryStatus::Error;
      if (!std::isfinite(desc.radius) || !std::isfinite(desc.height))
        return problem = "its radius or height is not finite", GeometryStatus::Error;
      g.kind = GeomKind::Capsule;
      g.axis = desc.direction;
      // The radius follows the larger scale of the two axes across the capsule, and the height
      // follows the scale along it.
      float side = 0;
      for (int i = 0; i < 3; ++i)
        if (i != g.axis) side = std::max(side, a[i]);
      g.radius = std::fabs(desc.radius) * side;
      // The height runs from tip to tip, so the radius comes off each half. Radius 0.5 and height
      // 2 on the y axis at scale (1, 3, 1) give 3 - 0.5 = 2.5. A height shorter than the diameter
      // clamps to 0, leaving a sphere.
      g.halfHeight = std::max(0.0f, std::fabs(desc.height) * a[g.axis] * 0.5f - g.radius);
      if (g.radius == 0) return problem = "it has a zero radius", GeometryStatus::Warning;
      // A cylinder between the cap centres plus two half spheres.
      g.volume = kPi * g.radius * g.radius * (2 * g.halfHeight + 4.0f / 3.0f * g.radius);
      return GeometryStatus::Ok;
    }
    case ShapeKind::Mesh: {
      const Mesh* m = desc.mesh;
      g.mesh = m;
      if (!m) return problem = "it has no mesh", GeometryStatus::Warning;
      if (m->vertices.empty()) {
        // The bounds box stands for a mesh that ships no vertices.
        if (!Finite(m->boundsCenter) || !Finite(m->boundsSize))
          return problem = "its mesh '" + m->name + "' has non-finite bounds",
                 GeometryStatus::Error;
        g.kind = GeomKind::Box;
        // The bounds centre joins the offset in unscaled local units, because ShapeWorldPose
        // applies the scale through TransformPoint. Scaling it here would apply the scale twice.
        g.offset = c.center + m->boundsCenter;
        g.halfExtents =
            btVector3(std::fabs(m->boundsSize.x) * a.x, std::fabs(m->boundsSize.y) * a.y,
                      std::fabs(m->boundsSize.z) * a.z) *
            0.5f;
        if (g.halfExtents.x() == 0 && g.halfExtents.y() == 0 && g.halfExtents.z() == 0)
          return problem = "its mesh '" + m->name + "' has zero bounds", GeometryStatus::Warning;
        g.volume = 8 * g.halfExtents.x() * g.halfExtents.y() * g.halfExtents.z();
        return GeometryStatus::Ok;
      }
      for (const Vector3& v : m->vertices)
        if (!Finite(v))
          return problem = "its mesh '" + m->name + "' has non-finite vertices",
                 GeometryStatus::Error;
      // A convex hull is built from the points alone, so a convex mesh may have missing or broken
      // indices. A triangle mesh hands its indices to Bullet, so each one must be within the
      // vertex array.
      if (!desc.convex) {
        if (m->indices.empty() || m->indices.size() % 3 != 0)
          return problem = "its mesh '" + m->name + "' has no whole triangles",
                 GeometryStatus::Error;
        for (int i : m->indices)
          if (i < 0 || size_t(i) >= m->vertices.size())
            return problem = "its mesh '" + m->name + "' has an index out of range",
                   GeometryStatus::Error;
      }
      g.kind = desc.convex ? GeomKind::ConvexHull : GeomKind::TriangleMesh;
      Vector3 mn = Vector3::positiveInfinity(), mx = Vector3::negativeInfinity();
      for (const Vector3& v : m->vertices) {
        Vector3 sv = Vector3::Scale(v, s);
        mn = Vector3::Min(mn, sv);
        mx = Vector3::Max(mx, sv);
      }
      // The volume is that of the scaled bounding box, an estimate rather than the mesh's true
      // volume. A flat mesh of 2 by 0 by 3 gets volume 0 and is still Ok.
      Vector3 ext = mx - mn;
      g.volume = ext.x * ext.y * ext.z;
      if (ext.x == 0 && ext.y == 0 && ext.z == 0)
        return problem = "its mesh '" + m->name + "' has zero size", GeometryStatus::Warning;
      return GeometryStatus::Ok;
    }
  }
  return problem = "unknown shape", GeometryStatus::Error;
}

btTransform ShapeWorldPose(const Collider& c, const Geometry& g) {
  return ShapeWorldPose(*c.transform(), g);
}

btTransform ShapeWorldPose(const Transform& t, const Geometry& g) {
  // The pose carries no scale, since the geometry's sizes already include it, and CreateShape and
  // ShapeAabb scale the mesh vertices themselves. The offset is the exception and gets its scale
  // from TransformPoint.
  return btTransform(ToBt(t.rotation()), ToBt(t.TransformPoint(g.offset)));
}

std::unique_ptr<btCollisionShape> CreateShape(ColliderRec& r) {
  const Geometry& g = r.geom;
  // The mesh data points into the two arrays, so it goes before they are cleared. A triangle mesh
  // shape built earlier for this record reads the same arrays and must not be used after this
  // call.
  r.meshData.reset();
  r.meshVertices.clear();
  r.meshIndices.clear();
  switch (g.kind) {
    case GeomKind::Box: {
      btVector3 h = g.halfExtents;
      // Works on a copy, so g.halfExtents stays exact for the queries: half extents (1, 0, 1) are
      // simulated as (1, 0.0001, 1).
      h.setMax(btVector3(kMinSimHalfExtent, kMinSimHalfExtent, kMinSimHalfExtent));
      return std::make_unique<btBoxShape>(h);
    }
    case GeomKind::Sphere:
      return std::make_unique<btSphereShape>(g.radius);
    case GeomKind::Capsule:
      // Bullet's capsule height is the distance between the cap centres, which is twice halfHeight
      // and leaves out the caps.
      if (g.axis == 0) return std::make_unique<btCapsuleShapeX>(g.radius, 2 * g.halfHeight);
      if (g.axis == 2) return std::make_unique<btCapsuleShapeZ>(g.radius, 2 * g.halfHeight);
      return std::make_unique<btCapsuleShape>(g.radius, 2 * g.halfHeight);
    case GeomKind::TriangleMesh:
    case GeomKind::ConvexHull: {
      for (const Vector3& v : g.mesh->vertices) {
        Vector3 sv = Vector3::Scale(v, g.scale);
        r.meshVertices.insert(r.meshVertices.end(), {sv.x, sv.y, sv.z});
      }
      if (g.kind == GeomKind::ConvexHull) {
        auto hull = std::make_unique<btConvexHullShape>(
            r.meshVertices.data(), int(g.mesh->vertices.size()), int(3 * sizeof(btScalar)));
        hull->optimizeConvexHull();
        hull->setMargin(kConvexMargin);
        // The hull shape has copied its points, so the array is no longer needed.
        r.meshVertices.clear();
        return hull;
      }
      // A copy, because the swap below may reorder it and the mesh can be shared with other
      // colliders. Two mirrored axes cancel out: scale (-1, 1, -1) has a positive product and
      // needs no swap.
      r.meshIndices = g.mesh->indices;
      // A mirroring scale turns the faces inside out: keep them facing out.
      if (g.scale.x * g.scale.y * g.scale.z < 0)
        for (size_t i = 0; i + 2 < r.meshIndices.size(); i += 3)
          std::swap(r.meshIndices[i + 1], r.meshIndices[i + 2]);
      // Bullet stores pointers here, not copies. meshVertices and meshIndices must stay alive and
      // must not be resized while the shape exists, which is why they live in the record.
      r.meshData = std::make_unique<btTriangleIndexVertexArray>(
          int(r.meshIndices.size() / 3), r.meshIndices.data(), int(3 * sizeof(int)),
          int(g.mesh->vertices.size()), r.meshVertices.data(), int(3 * sizeof(btScalar)));
      return std::make_unique<btBvhTriangleMeshShape>(r.meshData.get(), true);
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Bounds and closest points

void ShapeAabb(const Geometry& g, const btTransform& pose, btVector3& mn, btVector3& mx) {
  const btMatrix3x3& b = pose.getBasis();
  btVector3 ext(0, 0, 0);
  switch (g.kind) {
    case GeomKind::Box:
      // The absolute rotation matrix times the half extents gives the reach along each world axis.
      // A box with halves (1, 1, 1) turned 45 degrees about y reaches about 1.414 along x and z.
      ext = b.absolute() * g.halfExtents;
      break;
    case GeomKind::Sphere:
      ext.setValue(g.radius, g.radius, g.radius);
      break;
    case GeomKind::Capsule: {
      btVector3 axis = b.getColumn(g.axis);
      ext =
          btVector3(std::fabs(axis.x()), std::fabs(axis.y()), std::fabs(axis.z())) * g.halfHeight +
          btVector3(g.radius, g.radius, g.radius);
      break;
    }
    case GeomKind::TriangleMesh:
    case GeomKind::ConvexHull: {
      // Starting inverted lets the first vertex set both corners. The cost grows with the vertex
      // count, as each vertex is scaled and transformed anew on each call.
      mn.setValue(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
      mx = -mn;
      for (const Vector3& v : g.mesh->vertices) {
        btVector3 w = pose * ToBt(Vector3::Scale(v, g.scale));
        mn.setMin(w);
        mx.setMax(w);
      }
      return;
    }
  }
  mn = pose.getOrigin() - ext;
  mx = pose.getOrigin() + ext;
}

btVector3 ClosestPointOnShape(const Geometry& g, const btTransform& pose, const btVector3& p) {
  switch (g.kind) {
    case GeomKind::Box: {
      btVector3 l = pose.invXform(p);
      const btVector3& h = g.halfExtents;
      // Clamping in the box's own frame gives the nearest point; a point already inside is its own
      // closest point.
      btVector3 q(btClamped(l.x(), -h.x(), h.x()), btClamped(l.y(), -h.y(), h.y()),
                  btClamped(l.z(), -h.z(), h.z()));
      return pose * q;
    }
    case GeomKind::Sphere: {
      btVector3 d = p - pose.getOrigin();
      btScalar len = d.length();
      // Returning points inside as they are also keeps a point at the exact centre from dividing
      // by zero.
      return len <= g.radius ? p : pose.getOrigin() + d * (g.radius / len);
    }
    case GeomKind::Capsule: {
      btVector3 a, b, q;
      CapsuleEnds(g, pose, a, b);
      btScalar d2 = DistSqPointSegment(p, a, b, &q);
      if (d2 <= g.radius * g.radius) return p;
      return q + (p - q) * (g.radius / std::sqrt(d2));
    }
    case GeomKind::TriangleMesh:
    case GeomKind::ConvexHull: {
      // For meshes the answer is the closest point of the world bounding box, which need not lie
      // on the mesh itself.
      btVector3 mn, mx;
      ShapeAabb(g, pose, mn, mx);
      btVector3 q = p;
      q.setMax(mn);
      q.setMin(mx);
      return q;
    }
  }
  return p;
}

// ---------------------------------------------------------------------------
// Query tests against one collider

bool RayVsCollider(const ColliderRec& r, const btVector3& o, const btVector3& d, btScalar maxT,
                   RayHitInfo& out) {
  const btTransform& pose = r.object->getWorldTransform();
  const Geometry& g = r.geom;
  switch (g.kind) {
    case GeomKind::Box: {
      btVector3 n;
      btScalar t;
      // The transposed basis is the inverse rotation. It keeps d at unit length, so the local t is
      // also the world distance.
      if (!RayAabbLocal(g.halfExtents, pose.invXform(o), pose.getBasis().transpose() * d, maxT, t,
                        n))
        return false;
      out.t = t;
      out.point = o + d * t;
      out.normal = pose.getBasis() * n;
      return true;
    }
    case GeomKind::Sphere: {
      btScalar t;
      if (!RaySphere(pose.getOrigin(), g.radius, o, d, maxT, t)) return false;
      out.t = t;
      out.point = o + d * t;
      out.normal = (out.point - pose.getOrigin()).safeNormalize();
      return true;
    }
    case GeomKind::Capsule: {
      btVector3 a, b;
      CapsuleEnds(g, pose, a, b);
      btScalar t;
      if (!RayCapsule(a, b, g.radius, o, d, maxT, t, out.normal)) return false;
      out.t = t;
      out.point = o + d * t;
      return true;
    }
    case GeomKind::TriangleMesh: {
      // The ray becomes a segment with an end point, so maxT must be finite. Bullet answers with a
      // fraction of that segment: 0.25 with maxT = 8 is a distance of 2.
      btVector3 from = pose.invXform(o), to = pose.invXform(o + d * maxT);
      MeshRayCallback cb(from, to);
      static_cast<btBvhTriangleMeshShape*>(r.shape.get())->performRaycast(&cb, from, to);
      if (!cb.hit) return false;
      out.t = cb.m_hitFraction * maxT;
      out.point = o + d * out.t;
      out.normal = (pose.getBasis() * cb.normal).safeNormalize();
      return true;
    }
    case GeomKind::ConvexHull: {
      // The cast moves a point, so the rotations do not matter and stay identity.
      btTransform from(btQuaternion::getIdentity(), o),
          to(btQuaternion::getIdentity(), o + d * maxT);
      btCollisionWorld::ClosestRayResultCallback cb(from.getOrigin(), to.getOrigin());
      btCollisionWorld::rayTestSingle(from, to, r.object.get(), r.shape.get(), pose, cb);
      if (!cb.hasHit()) return false;
      out.t = cb.m_closestHitFraction * maxT;
      out.point = cb.m_hitPointWorld;
      out.normal = cb.m_hitNormalWorld.safeNormalize();
      return true;
    }
  }
  return false;
}

bool SphereOverlapsCollider(const ColliderRec& r, const btVector3& c, btScalar radius) {
  const btTransform& pose = r.object->getWorldTransform();
  const Geometry& g = r.geom;
  switch (g.kind) {
    case GeomKind::Box:
      // A centre inside the box is its own closest point, giving distance 0 and an overlap. Exact
      // touching counts too, here and for spheres and capsules.
      return (ClosestPointOnShape(g, pose, c) - c).length2() <= radius * radius;
    case GeomKind::Sphere: {
      btScalar sum = g.radius + radius;
      return (c - pose.getOrigin()).length2() <= sum * sum;
    }
    case GeomKind::Capsule: {
      btVector3 a, b;
      CapsuleEnds(g, pose, a, b);
      btScalar sum = g.radius + radius;
      return DistSqPointSegment(c, a, b, nullptr) <= sum * sum;
    }
    case GeomKind::TriangleMesh:
    case GeomKind::ConvexHull: {
      // Bullet gets a sphere with some size even for radius 0. The probe lives on the stack and is
      // never added to the world; contactPairTest compares just these two objects.
      btSphereShape sphere(std::max(radius, btScalar(1e-4)));
      btCollisionObject probe;
      probe.setCollisionShape(&sphere);
      probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), c));
      AnyPenetration cb;
      r.scene->world->contactPairTest(&probe, r.object.get(), cb);
      return cb.hit;
    }
  }
  return false;
}

bool SphereSweepVsCollider(const ColliderRec& r, const btVector3& o, btScalar radius,
                           const btVector3& d, btScalar maxT, RayHitInfo& out) {
  const btTransform& pose = r.object->getWorldTransform();
  const Geometry& g = r.geom;
  switch (g.kind) {
    case GeomKind::Box: {
      btVector3 lo = pose.invXform(o), ld = pose.getBasis().transpose() * d;
      btScalar t;
      // The rounded box test yields the sphere's centre at first touch. The contact is then the
      // box point nearest that centre, and the normal runs from there to the centre.
      if (!RayRoundedBoxLocal(g.halfExtents, radius, lo, ld, maxT, t)) return false;
      btVector3 centre = o + d * t;
      out.t = t;
      out.point = ClosestPointOnShape(g, pose, centre);
      out.normal = (centre - out.point).safeNormalize();
      return true;
    }
    case GeomKind::Sphere: {
      btScalar t;
      // Growing the target by the swept radius turns the sweep into a ray. Target radius 1, swept
      // radius 0.5 and a start 5 from the centre, heading at it, give t = 3.5; the contact point
      // is put back on the real surface, 1 from the centre.
      if (!RaySphere(pose.getOrigin(), g.radius + radius, o, d, maxT, t)) return false;
      btVector3 centre = o + d * t;
      out.t = t;
      out.normal = (centre - pose.getOrigin()).safeNormalize();
      out.point = pose.getOrigin() + out.normal * g.radius;
      return true;
    }
    case GeomKind::Capsule: {
      btVector3 a, b, q;
      CapsuleEnds(g, pose, a, b);
      btScalar t;
      btVector3 n;
      if (!RayCapsule(a, b, g.radius + radius, o, d, maxT, t, n)) return false;
      btVector3 centre = o + d * t;
      // The grown capsule's hit is the swept centre, so the contact is found again from the
      // nearest point q on the axis, one real radius out along the normal.
      DistSqPointSegment(centre, a, b, &q);
      out.t = t;
      out.normal = (centre - q).safeNormalize();
      out.point = q + out.normal * g.radius;
      return true;
    }
    case GeomKind::TriangleMesh:
    case GeomKind::ConvexHull: {
      // The same minimum radius as in SphereOverlapsCollider. Here too the hit fraction is
      // multiplied by maxT to get a distance, so maxT must be finite.
      btSphereShape sphere(std::max(radius, btScalar(1e-4)));
      btTransform from(btQuaternion::getIdentity(), o),
          to(btQuaternion::getIdentity(), o + d * maxT);
      btCollisionWorld::ClosestConvexResultCallback cb(from.getOrigin(), to.getOrigin());
      btCollisionWorld::objectQuerySingle(&sphere, from, to, r.object.get(), r.shape.get(), pose,
                                          cb, 0);
      if (!cb.hasHit()) return false;
      out.t = cb.m_closestHitFraction * maxT;
      out.point = cb.m_hitPointWorld;
      out.normal = cb.m_hitNormalWorld.safeNormalize();
      return true;
    }
  }
  return false;
}

}  // namespace cm::detail
