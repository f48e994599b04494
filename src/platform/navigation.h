#pragma once
// Navigation: walkable geometry baked into a tiled navigation mesh, queries on
// that mesh, and agents that walk it and steer around each other.
//
// Where it sits in the frame (see engine.h):
//   PreUpdate      navigation pre-update step: the mesh is brought up to date
//                  with the enabled sources, newly enabled agents are placed,
//                  and path requests made in earlier frames are answered.
//   PreLateUpdate  navigation post-script step: agents move. Each agent's
//                  desired velocity comes from its path; the crowd adds
//                  avoidance and the acceleration limit; positions and
//                  rotations are written to the transforms before LateUpdate.
//
// The mesh is a cache of the scene's NavMeshSource components: it is rebaked
// lazily, at the first navigation step or mesh query after the set of
// sources changed (a source enabled, disabled, created or destroyed, its
// object switched on or off). Only the tiles under the changed sources are
// rebuilt. Sources are static: moving one or editing its fields takes an
// explicit Bake().
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets.h"
#include "platform/engine.h"
#include "platform/gameobject.h"

namespace cm {

namespace nav {
struct World;
struct AgentSlot;
}  // namespace nav

// Bake and agent-size settings of the scene's navigation mesh. The mesh is
// built for one agent size: agents with another radius still walk it, they
// only use their own radius to keep apart from each other.
struct NavigationSettings {
  float agentRadius = 0.5f;     // metres; walkable area keeps this far from walls and edges
  float agentHeight = 2.0f;     // metres; clearance needed under overhangs
  float agentMaxClimb = 0.4f;   // metres; steps up to this height are walked over
  float agentMaxSlope = 45.0f;  // degrees; steeper surfaces are not walkable [0, 90)
  float cellSize = 0.3f;        // metres; horizontal voxel size of the bake
  float cellHeight = 0.2f;      // metres; vertical voxel size of the bake
  int tileSize = 128;           // voxels along a tile side; a tile is tileSize * cellSize metres
  int bakeThreads = 0;          // worker threads for a bake; 0 picks the machine's count, at most 8
};

// Area mask that accepts every area. Areas are bits: area 0 ("Walkable") is
// bit 0, the only area sources produce today.
inline constexpr int AllAreas = -1;

struct NavMeshHit {
  Vector3 position;                  // the point found on the mesh (or where a ray stopped)
  Vector3 normal;                    // wall normal for a ray that hit a boundary
  float distance = Mathf::Infinity;  // metres from the query point
  int mask = 0;                      // area bit of the polygon at `position`
  bool hit = false;
};

enum class NavMeshPathStatus { PathComplete, PathPartial, PathInvalid };

struct NavMeshPath {
  std::vector<Vector3> corners;  // start, turning points, end
  NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
};

CM_ENUM(NavMeshSourceShape, int32_t, Box = 0, Mesh)

// Walkable geometry on a static scene object. The shape is placed by the
// object's world matrix. A walkable box contributes its top as floor; a
// source with walkable = false is an obstacle: it blocks the space it fills
// and its own surfaces are never walkable.
class NavMeshSource : public Component {
  CM_COMPONENT(NavMeshSource, Component)
 public:
  NavMeshSourceShape shape = NavMeshSourceShape::Box;
  Vector3 size = Vector3::one();  // box size in local space (metres before scale)
  Vector3 center;                 // box centre in local space
  const Mesh* mesh = nullptr;  // Mesh shape: triangles in local space; no vertices = its bounds box
  bool walkable = true;        // false: carves the shape out of the walkable area

  static void Reflect(Reflector<NavMeshSource>& r) {
    r.CM_FIELD(shape)
        .CM_FIELD(size, "metres, local")
        .CM_FIELD(center, "metres, local")
        .CM_FIELD(mesh)
        .CM_FIELD(walkable);
  }
};

// An agent that walks the navigation mesh.
//
// Run-time state follows SetDestination: the request is answered at the
// navigation pre-update step of the next frame (pathPending until then), the
// agent walks in the post-script step of that frame and later ones, and it
// stops within stoppingDistance of the end of its path, which stays set
// (hasPath) until ResetPath, Warp or a new destination replaces it.
class NavMeshAgent : public Component {
  CM_COMPONENT(NavMeshAgent, Component)
 public:
  // --- authored ---------------------------------------------------------------
  float speed = 3.5f;             // metres per second along the path
  float angularSpeed = 120.0f;    // degrees per second the transform turns toward the velocity
  float acceleration = 8.0f;      // metres per second squared, most the velocity changes
  float stoppingDistance = 0.0f;  // metres; the agent stops this close to the end of its path
  float radius = 0.5f;            // metres; how far other agents are kept away
  float height = 2.0f;            // metres
  float baseOffset = 0.0f;        // metres from the mesh surface up to the transform's origin
  bool autoBraking = true;        // slow down to stop at the end; false: full speed, then stop dead
  bool updatePosition = true;     // write the simulated position to the transform
  bool updateRotation = true;     // turn the transform toward the velocity

  static void Reflect(Reflector<NavMeshAgent>& r) {
    r.CM_FIELD(speed, "m/s")
        .CM_FIELD(angularSpeed, "deg/s")
        .CM_FIELD(acceleration, "m/s^2")
        .CM_FIELD(stoppingDistance, "metres")
        .CM_FIELD(autoBraking)
        .CM_FIELD(radius, "metres")
        .CM_FIELD(height, "metres")
        .CM_FIELD(baseOffset, "metres")
        .CM_FIELD(updatePosition)
        .CM_FIELD(updateRotation)
        .property("isOnNavMesh", [](const NavMeshAgent& a) { return a.isOnNavMesh(); })
        .property("pathPending", [](const NavMeshAgent& a) { return a.pathPending(); })
        .property("hasPath", [](const NavMeshAgent& a) { return a.hasPath(); })
        .property("isStopped", [](const NavMeshAgent& a) { return a.isStopped(); })
        .property("destination", [](const NavMeshAgent& a) { return a.destination(); })
        .property(
            "remainingDistance", [](const NavMeshAgent& a) { return a.remainingDistance(); },
            "metres; infinity while the path is pending")
        .property(
            "velocity", [](const NavMeshAgent& a) { return a.velocity(); }, "m/s")
        .property(
            "desiredVelocity", [](const NavMeshAgent& a) { return a.desiredVelocity(); }, "m/s")
        .property("nextPosition", [](const NavMeshAgent& a) { return a.nextPosition(); })
        .CM_METHOD(ResetPath);
  }

  // --- run time ---------------------------------------------------------------
  // Placed on the mesh. Placement happens when the agent is enabled (or the
  // mesh is rebaked): it snaps to the nearest mesh point within a small
  // distance; with none, the agent is not on the mesh and a warning is logged.
  bool isOnNavMesh() const;
  // Asks for a path to `target`. Refused (false, an error logged) when the
  // agent is not enabled and on the mesh. A target off the mesh or out of
  // reach gives a partial path to the nearest reachable point. Leaves
  // isStopped as it is.
  bool SetDestination(const Vector3& target);
  // The point last given to SetDestination (the position while none was).
  Vector3 destination() const;
  bool pathPending() const { return pathPending_; }
  bool hasPath() const { return hasPath_; }
  NavMeshPathStatus pathStatus() const { return pathStatus_; }
  // End of the current path: the destination or the nearest reachable point.
  Vector3 pathEndPosition() const { return pathEnd_; }
  // True halts movement along the current path and keeps it; false resumes.
  bool isStopped() const { return stopped_; }
  void setIsStopped(bool stopped) { stopped_ = stopped; }
  // Metres along the path to its end; infinity while a path is pending, 0
  // without a path.
  float remainingDistance() const;
  Vector3 velocity() const { return velocity_; }
  // Overrides the current velocity; steering goes on from there next step.
  void setVelocity(const Vector3& velocity);
  // Velocity the path asks for, before avoidance and the acceleration limit.
  Vector3 desiredVelocity() const { return desiredVelocity_; }
  // Simulated position on the mesh (the transform follows it when
  // updatePosition is set).
  Vector3 nextPosition() const { return nextPosition_; }
  // The path from the agent's position to its end: position, turning
  // points, end. Empty without a path.
  std::vector<Vector3> pathCorners() const;
  // Moves the agent to the nearest mesh point within reach of `position`,
  // dropping its path. False (and off the mesh) when there is none.
  bool Warp(const Vector3& position);
  // Drops the path; the agent slows to a stop and asks for no new path until
  // SetDestination.
  void ResetPath();

  void OnEnable() override;
  void OnDisable() override;
  ~NavMeshAgent() override;

 private:
  friend class NavigationSystem;
  friend struct nav::World;

  // Run-time state, written by the navigation system.
  // What every navigation step reads and writes, right after the authored
  // fields: with them, the component's first two cache lines (see the
  // component pool), all that a step reads of it.
  bool onMesh_ = false;
  bool pathPending_ = false;
  bool hasPath_ = false;
  bool stopped_ = false;
  bool hasDestination_ = false;
  Vector3 desiredVelocity_;
  Vector3 velocity_;
  Vector3 nextPosition_;
  float remaining_ = 0;  // metres, refreshed each navigation step
  NavMeshPathStatus pathStatus_ = NavMeshPathStatus::PathInvalid;
  nav::AgentSlot* slot_ = nullptr;  // while registered with the navigation system
  int64_t requestFrame_ = 0;        // frame of the pending request; answered in a later frame
  Vector3 destination_;
  Vector3 pathEnd_;
};

// The navigation kind: owns the mesh, answers queries and moves the agents.
// The host adds it with engine.AddModule(std::make_unique<NavigationSystem>(engine)).
class NavigationSystem : public EngineModule {
 public:
  explicit NavigationSystem(Engine& engine);
  ~NavigationSystem() override;
  NavigationSystem(const NavigationSystem&) = delete;
  NavigationSystem& operator=(const NavigationSystem&) = delete;

  // The navigation module of the current engine, or null.
  static NavigationSystem* Current();

  const NavigationSettings& settings() const { return settings_; }
  // New settings take effect at the next bake (done lazily, as for sources).
  void SetSettings(const NavigationSettings& settings);
  // Reads the content's "navigation" section ({"agentRadius": 0.5, ...}).
  // Each bad member is a problem naming it; good members still apply.
  void ApplySettings(const Json& section, std::vector<std::string>& problems);

  // Search steps (polygons taken from a search's open list) that agents'
  // path requests get in one frame, all requests together: a request whose
  // search does not finish goes on in the next frame, and its agent stays
  // pathPending meanwhile. A path of a few dozen metres takes a few dozen
  // steps, one across a city of 1 km² a few thousand. Values below 1 count
  // as 1.
  int pathStepsPerFrame() const;
  void setPathStepsPerFrame(int steps);

  // Rebuilds the whole mesh from the enabled sources now (re-reading their
  // shapes and transforms). False when nothing walkable came out.
  bool Bake();
  // A mesh with at least one walkable polygon (brought up to date first).
  bool hasMesh() const;
  // Nearest mesh point within maxDistance of `source` on an area of the mask.
  bool SamplePosition(const Vector3& source, NavMeshHit& hit, float maxDistance,
                      int areaMask = AllAreas);
  // Path between two points as the agents would walk it; false when the
  // source is not near the mesh.
  bool CalculatePath(const Vector3& source, const Vector3& target, int areaMask, NavMeshPath& path);
  // Walks a straight line on the mesh from `source` toward `target`; true
  // when a boundary stops it before the target (hit tells where).
  bool Raycast(const Vector3& source, const Vector3& target, NavMeshHit& hit,
               int areaMask = AllAreas);

  // Tiles kept between bakes. Every tile is remembered by a hash of what it
  // is built from (settings, place, the geometry over it), so a bake with
  // the same inputs in this process reuses the tile instead of building it.
  // A scene can also bring its tiles as a file in the content
  // (navmesh/NAME.navtiles, written by `citymissions bake-navmesh`): the
  // host reads it into the cache when the scene loads. Tiles whose inputs
  // changed since the file was written are simply not found and are built.
  //
  // Writes the current mesh's tiles to `file`; false (with `error`) when it
  // cannot be written. A mesh with no tiles writes an empty file.
  bool SaveTileCache(const std::filesystem::path& file, std::string* error = nullptr) const;
  // Reads a file written by SaveTileCache into the cache. A damaged or
  // foreign file is a warning naming it and adds nothing; returns the
  // number of tiles added.
  static int LoadTileCache(const std::filesystem::path& file);
  // LoadTileCache once per version of the file while the cache keeps what
  // it read: a scene loaded again finds its tiles cached already. A file
  // that does not exist is no tiles, silently.
  static void LoadTileCacheOnce(const std::filesystem::path& file);
  // Forgets every cached tile (the file is untouched).
  static void ClearTileCache();

  // What the last bake did, for tests and benchmarks.
  struct BakeStats {
    int sources = 0;       // sources in the mesh
    int tiles = 0;         // tiles in the mesh
    int polygons = 0;      // walkable polygons in the mesh
    int tilesBuilt = 0;    // tiles rebuilt by the last bake (reused ones included)
    int tilesReused = 0;   // of those, tiles taken from the tile cache
    int tilesFailed = 0;   // tiles of the last bake that could not be built (logged)
    int bakes = 0;         // bakes so far (full and partial)
    bool partial = false;  // the last bake rebuilt only the changed tiles
  };
  const BakeStats& bakeStats() const;

  void PreUpdate() override;
  void PreLateUpdate() override;

  // --- used by NavMeshAgent -----------------------------------------------------
  void Register(NavMeshAgent* agent);
  void Unregister(NavMeshAgent* agent);
  // Brings the mesh up to date with the sources and places waiting agents.
  void Refresh();
  Engine& engine() const { return engine_; }
  nav::World& world() const { return *world_; }

 private:
  Engine& engine_;
  NavigationSettings settings_;
  std::unique_ptr<nav::World> world_;
};

// Registers NavMeshSource and NavMeshAgent with the type registry.
void RegisterNavigationTypes();

}  // namespace cm
