// Navigation agents: placement on the mesh, path requests, and movement in
// the crowd (crowd.cpp).
//
// An agent's states and what moves it between them:
//
//   [not on mesh] --enable / Warp / rebake finds mesh within reach--> [on mesh]
//   [on mesh] --disable / Warp or rebake finds none--> [not on mesh]
//
//   on mesh:
//     idle --SetDestination--> pending --pre-update step of a later frame--> walking
//     walking --remaining <= stoppingDistance--> arrived (path kept; walks back if pushed off)
//     walking/arrived --SetDestination--> pending (keeps walking the old path meanwhile)
//     any --ResetPath / Warp--> idle
//     isStopped halts walking (the agent brakes at its acceleration) without leaving the state.
//
// The crowd is driven by velocity: each step the agent's own corridor gives
// the desired velocity (toward the next corner, with braking), the crowd
// turns it into a velocity that avoids the neighbours within the
// acceleration limit and moves the agent along the mesh surface.
#include <DetourCommon.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/log.h"
#include "platform/navigation/internal.h"

namespace cm {
namespace {

constexpr int kMeasureCorners = 64;
// Metres: closer than this to the stopping point counts as arrived.
constexpr float kArriveEpsilon = 1e-3f;
// Metres the transform may drift from the last written position before the
// move is taken as someone else's (and the agent is moved there).
constexpr float kOutsideMoveEpsilon = 1e-3f;
// Neighbour range, in agent radii. The crowd's neighbour grid has cells as
// wide as the range of an agent of the mesh's radius, so that its
// neighbour search reads 2 x 2 or 3 x 3 cells.
constexpr float kNeighbourRadii = 12.0f;

// Highest speed from which the agent still stops within `distance` when its
// velocity falls by acceleration * dt per step (v^2 + a dt v = 2 a d).
float BrakeSpeed(float distance, float accel, float dt) {
  if (accel <= 0) return Mathf::Infinity;
  const float adt = accel * dt;
  return 0.5f * (-adt + std::sqrt(adt * adt + 8.0f * accel * distance));
}

Vector3 Up(float offset) { return Vector3{0, offset, 0}; }

// Loops over every agent read each one's slot, component and transform.
// (The slot keeps the transform, and the corridor in it a copy of the
// polygon underfoot, so neither the object nor the component's first line
// is read, nor the mesh by most moves.) The slots are side by side (see
// SlotPool); the rest is scattered in memory: each step of such a loop
// fetches what later steps will read, a link of the chain further on each.
void FetchAhead(const std::vector<nav::SlotPool::Ptr>& agents, size_t i) {
  constexpr size_t kSlotAhead = 16, kTargetsAhead = 6;
  // The slot's first five lines hold every field the loops read.
  constexpr int kSlotLines = 5;
  const size_t n = agents.size();
  if (i + kSlotAhead < n) PrefetchLines(agents[i + kSlotAhead].get(), kSlotLines);
  if (i + kTargetsAhead < n) {
    // What a step reads of the agent and of its transform is on their
    // first two lines (see the component pool).
    const nav::AgentSlot& s = *agents[i + kTargetsAhead];
    PrefetchLines(s.agent, 2);
    PrefetchLines(s.transform, 2);
  }
}

// Radians two ways on the ground may differ by and still count as one (a
// straight walk's direction wobbles by float rounding, far below this).
constexpr float kSameWay = 1e-5f;

bool SameWay(const Vector3& a, const Vector3& b) {
  const float dot = a.x * b.x + a.z * b.z;
  const float cross = a.x * b.z - a.z * b.x;
  return dot > 0 && std::fabs(cross) <= kSameWay * dot;
}

// Metres: the corridor drops a first corner closer than this.
constexpr float kCornerReached = 0.01f;
// Metres an agent may be off the line to its first corner for the corners
// to be kept (float rounding of a straight walk stays far below this).
constexpr float kOffLine = 1e-3f;

// Whether the corners found from `cornersFrom` still hold at `pos`: on the
// same polygon, on the straight line from there to the first corner and
// short of it, the string-pulled path is the rest of the same path, so
// walking straight at a corner needs no new search until the agent crosses
// into another polygon, is pushed off the line, or nears the corner.
bool CornersStillHold(const nav::AgentSlot& s, const Vector3& pos) {
  if (!s.cornersValid || s.cornerCount == 0 || s.corridor.first() != s.cornersPoly) return false;
  const float dx = s.corners[0] - s.cornersFrom.x, dz = s.corners[2] - s.cornersFrom.z;
  const float px = pos.x - s.cornersFrom.x, pz = pos.z - s.cornersFrom.z;
  const float len2 = dx * dx + dz * dz;
  if (len2 < kCornerReached * kCornerReached) return false;
  const float t = (px * dx + pz * dz) / len2;
  if (t < 0 || t >= 1) return false;
  const float cross = px * dz - pz * dx;  // |off line| * |d|
  if (cross * cross > kOffLine * kOffLine * len2) return false;
  const float rx = s.corners[0] - pos.x, rz = s.corners[2] - pos.z;
  return rx * rx + rz * rz > kCornerReached * kCornerReached;
}

}  // namespace

// ---------------------------------------------------------------------------
// Crowd and placement

bool nav::World::Place(AgentSlot& slot, const Vector3& meshPoint, const NavigationSettings& st,
                       bool warn) {
  NavMeshAgent& a = *slot.agent;
  Unplace(slot);
  Vector3 at;
  dtPolyRef ref = mesh ? NearestNear(meshPoint, st, filter, at) : 0;
  if (!ref) {
    if (warn)
      log::Warnf("NavMeshAgent on '{}' is not close enough to a navigation mesh to be placed at {}",
                 a.gameObject()->Path(), ToString(meshPoint, "F2"));
    return false;
  }
  crowd.SetCellSize(kNeighbourRadii * std::max(0.5f, st.agentRadius));
  float pos[3];
  ToDt(at, pos);
  slot.corridor.Reset(ref, pos);
  slot.cornersValid = false;
  slot.planValid = false;
  slot.crowdIndex = crowd.Add(&slot, pos);
  if (slot.boundary) slot.boundary->reset();
  a.onMesh_ = true;
  a.nextPosition_ = at + Up(a.baseOffset);
  a.velocity_ = Vector3::zero();
  a.desiredVelocity_ = Vector3::zero();
  slot.remainingStale = true;
  if (a.updatePosition) a.transform()->setPosition(a.nextPosition_);
  slot.lastWritten = at;
  slot.wroteLastStep = a.updatePosition;
  return true;
}

void nav::World::Unplace(AgentSlot& slot) {
  NavMeshAgent& a = *slot.agent;
  if (slot.crowdIndex >= 0) crowd.Remove(slot.crowdIndex);
  slot.crowdIndex = -1;
  a.onMesh_ = false;
  a.pathPending_ = false;
  a.hasPath_ = false;
  a.pathStatus_ = NavMeshPathStatus::PathInvalid;
  a.velocity_ = Vector3::zero();
  a.desiredVelocity_ = Vector3::zero();
  a.remaining_ = 0;
}

void nav::World::PlaceWaiting(const NavigationSettings& st) {
  agentsWaiting = false;
  for (size_t i = 0; i < agents.size(); ++i) {
    AgentSlot& s = *agents[i];
    if (!s.needsPlacement) continue;
    s.needsPlacement = false;
    NavMeshAgent& a = *s.agent;
    Place(s, a.transform()->position() - Up(a.baseOffset), st, true);
  }
}

void nav::World::ResetAgents(const NavigationSettings& st) {
  // The corridors refer to polygons of the old mesh: put every agent back
  // where it stood.
  struct Before {
    bool onMesh, hasPath;
    Vector3 at, velocity;
  };
  // A search under way walks polygons of the old mesh: its request is
  // searched again.
  CancelSearch();
  std::vector<Before> before;
  for (auto& s : agents) {
    NavMeshAgent& a = *s->agent;
    before.push_back({a.onMesh_, a.hasPath_,
                      a.onMesh_ ? a.nextPosition_ - Up(a.baseOffset)
                                : a.transform()->position() - Up(a.baseOffset),
                      a.velocity_});
  }
  crowd.Clear();
  for (size_t i = 0; i < agents.size(); ++i) {
    AgentSlot& s = *agents[i];
    NavMeshAgent& a = *s.agent;
    const Before& b = before[i];
    bool pending = a.pathPending_;
    // Agents that had a place say so when they lose it; those that had none
    // already said so.
    bool warn = b.onMesh || s.needsPlacement;
    s.needsPlacement = false;
    if (!Place(s, b.at, st, warn)) continue;
    a.pathPending_ = pending;
    ToDt(b.velocity, crowd.agent(s.crowdIndex).vel);
    a.velocity_ = b.velocity;
    if (b.hasPath && !pending) PlanAgentPath(s, st);
  }
}

// ---------------------------------------------------------------------------
// Paths

bool nav::World::KeepsPlan(const AgentSlot& slot) const {
  // Asked again for the destination it already has a complete path to, on
  // the same mesh and never moved off it since: the agent walks on along
  // that path (the rest of the path it is on), without a new search.
  // Behaviours that ask for their destination every few steps cost a plan
  // only when the destination moves.
  const NavMeshAgent& a = *slot.agent;
  return slot.planValid && a.hasPath_ && a.pathStatus_ == NavMeshPathStatus::PathComplete &&
         SameBits(slot.plannedFor, a.destination_) && mesh->isValidPolyRef(slot.corridor.first());
}

dtPolyRef nav::World::SearchStart(AgentSlot& slot, const NavigationSettings& st, Vector3& start) {
  dtPolyRef startRef = slot.corridor.first();
  start = FromDt(slot.corridor.pos());
  if (!startRef || !mesh->isValidPolyRef(startRef))
    startRef = NearestNear(start, st, filter, start);
  return startRef;
}

void nav::World::TakePath(AgentSlot& slot, PlannedPath& planned, const Vector3& plannedFor,
                          dtPolyRef startRef, const Vector3& start) {
  NavMeshAgent& a = *slot.agent;
  slot.remainingStale = true;
  if (planned.polys.empty()) {
    a.hasPath_ = false;
    a.pathStatus_ = NavMeshPathStatus::PathInvalid;
    a.remaining_ = 0;
    return;
  }
  float s[3], e[3];
  ToDt(start, s);
  ToDt(planned.end, e);
  slot.corridor.Reset(startRef, s);
  slot.corridor.Reserve(int(planned.polys.size()));
  slot.corridor.SetPath(e, planned.polys.data(), int(planned.polys.size()));
  slot.cornersValid = false;
  a.hasPath_ = true;
  a.pathStatus_ = planned.status;
  a.pathEnd_ = planned.end;
  slot.plannedFor = plannedFor;
  slot.planValid = true;
}

void nav::World::PlanAgentPath(AgentSlot& slot, const NavigationSettings& st) {
  NavMeshAgent& a = *slot.agent;
  a.pathPending_ = false;
  slot.remainingStale = true;
  if (KeepsPlan(slot)) return;
  slot.planValid = false;
  Vector3 start;
  dtPolyRef startRef = SearchStart(slot, st, start);
  PlannedPath planned = Plan(startRef, start, a.destination_, st, filter);
  TakePath(slot, planned, a.destination_, startRef, start);
}

namespace {

// Drops the back-and-forth a joined path can hold (A B A becomes A).
void DropTrackbacks(std::vector<dtPolyRef>& path) {
  for (size_t j = 1; j + 1 < path.size();) {
    if (path[j - 1] == path[j + 1]) {
      path.erase(path.begin() + std::ptrdiff_t(j - 1), path.begin() + std::ptrdiff_t(j + 1));
      j = std::max<size_t>(j, 2) - 1;
    } else {
      ++j;
    }
  }
}

// Polygons a walker can cross while its path is searched: a join longer
// than this is not looked for (the search starts again from where it is).
constexpr int kJoinPolys = 32;

}  // namespace

bool nav::World::StartPathFromAgent(AgentSlot& slot, std::vector<dtPolyRef>& polys,
                                    const PlanEnds& ends) {
  const dtPolyRef cur = slot.corridor.first();
  if (!cur || !mesh->isValidPolyRef(cur)) return false;
  auto at = std::find(polys.begin(), polys.end(), cur);
  if (at != polys.end()) {
    polys.erase(polys.begin(), at);
    return true;
  }
  // The agent walked off the polygons the search started from: join where
  // it stands to them.
  dtPolyRef join[kJoinPolys];
  int n = 0;
  float from[3], to[3];
  dtVcopy(from, slot.corridor.pos());
  ToDt(ends.start, to);
  const dtStatus status =
      query->findPath(cur, polys.front(), from, to, &filter, join, &n, kJoinPolys);
  if (dtStatusFailed(status) || n == 0 || join[n - 1] != polys.front()) return false;
  polys.insert(polys.begin(), join, join + n - 1);
  DropTrackbacks(polys);
  return true;
}

bool nav::World::SearchRequest(AgentSlot& slot, int64_t frame, const NavigationSettings& st,
                               int& steps, Vector3& answeredFor) {
  NavMeshAgent& a = *slot.agent;
  if (search.slot != &slot) {
    answeredFor = a.destination_;
    if (KeepsPlan(slot)) return true;
    slot.planValid = false;
    Vector3 start;
    dtPolyRef startRef = SearchStart(slot, st, start);
    PlanEnds ends;
    if (!FindEnds(startRef, start, a.destination_, st, filter, ends)) {
      PlannedPath none;
      TakePath(slot, none, a.destination_, startRef, start);
      return true;
    }
    float s[3], e[3];
    ToDt(ends.start, s);
    ToDt(ends.endPos, e);
    planQuery->initSlicedFindPath(ends.startRef, ends.endRef, s, e, &filter);
    search = Search{&slot, ends, frame};
    --steps;  // the start (the ends found, the search's nodes cleared) counts as one
  }
  int done = 0;
  dtStatus status = planQuery->updateSlicedFindPath(std::max(steps, 0), &done);
  steps -= done;
  if (dtStatusInProgress(status)) return false;
  pathScratch.resize(kMaxPathPolys);
  int n = 0;
  status = planQuery->finalizeSlicedFindPath(pathScratch.data(), &n, kMaxPathPolys);
  const Search found = search;
  CancelSearch();
  answeredFor = found.ends.target;
  PlannedPath planned = FinishPlan(found.ends, n, status, st);
  if (found.startedFrame == frame) {
    // Searched within this step: the agent is where the search began.
    TakePath(slot, planned, found.ends.target, found.ends.startRef, found.ends.start);
    return true;
  }
  if (!planned.polys.empty() && !StartPathFromAgent(slot, planned.polys, found.ends)) {
    // Moved too far (or was placed anew) while the search ran: search again.
    return false;
  }
  TakePath(slot, planned, found.ends.target, slot.corridor.first(), FromDt(slot.corridor.pos()));
  return true;
}

void nav::World::AnswerRequests(int64_t frame, const NavigationSettings& st) {
  // Requests are answered in the order they were made, the search under
  // way first, within planStepsPerFrame search steps: a frame in which many
  // agents ask for long paths pays for some, and the rest are answered in
  // the frames after (their agents stay pathPending and walk on along the
  // paths they had). Requests made this frame wait for the next (a search
  // under way goes on); those whose agent dropped its path or left the mesh
  // since are gone.
  int steps = planStepsPerFrame;
  size_t keep = 0;
  for (size_t i = 0; i < requests.size(); ++i) {
    AgentSlot& s = *requests[i];
    NavMeshAgent& a = *s.agent;
    const bool searching = search.slot == &s;
    if (!a.pathPending_ || !a.onMesh_ || !mesh) {
      if (searching) CancelSearch();
      s.requested = false;
      if (a.pathPending_) {
        a.pathPending_ = false;
        a.hasPath_ = false;
        a.pathStatus_ = NavMeshPathStatus::PathInvalid;
      }
      continue;
    }
    const bool waits = frame <= a.requestFrame_;  // asked (again) this frame
    if ((waits && !searching) || steps <= 0) {
      requests[keep++] = &s;
      continue;
    }
    Vector3 answeredFor;
    if (!SearchRequest(s, frame, st, steps, answeredFor) || waits ||
        !SameBits(answeredFor, a.destination_)) {
      // Its search goes on next frame; or it was asked again, or for another
      // destination, while its path was searched: it walks the path found
      // meanwhile, and the request stays.
      requests[keep++] = &s;
      continue;
    }
    a.pathPending_ = false;
    s.requested = false;
  }
  requests.resize(keep);
  // The search under way goes first next frame.
  if (search.slot) {
    auto at = std::find(requests.begin(), requests.end(), search.slot);
    if (at != requests.end()) std::rotate(requests.begin(), at, at + 1);
  }
}

std::vector<Vector3> nav::World::Corners(AgentSlot& slot, int maxCorners) {
  std::vector<Vector3> out;
  if (!query || !slot.agent->hasPath_) return out;
  std::vector<float> verts(static_cast<size_t>(maxCorners) * 3);
  std::vector<unsigned char> flags(static_cast<size_t>(maxCorners));
  std::vector<dtPolyRef> polys(static_cast<size_t>(maxCorners));
  int n = slot.corridor.FindCorners(verts.data(), flags.data(), polys.data(), maxCorners, query);
  for (int i = 0; i < n; ++i) out.push_back(FromDt(&verts[size_t(i) * 3]));
  // The corner list may stop short of the end on a long path.
  if (n == 0 || !(flags[size_t(n - 1)] & DT_STRAIGHTPATH_END)) {
    Vector3 end = FromDt(slot.corridor.target());
    if (out.empty() || out.back() != end) out.push_back(end);
  }
  return out;
}

float nav::World::MeasureRemaining(AgentSlot& slot) {
  NavMeshAgent& a = *slot.agent;
  if (!slot.remainingStale) return a.remaining_;
  slot.remainingStale = false;
  a.remaining_ = 0;
  if (!a.hasPath_) return 0;
  Vector3 prev = FromDt(slot.corridor.pos());
  for (const Vector3& c : Corners(slot, kMeasureCorners)) {
    a.remaining_ += Vector3::Distance(prev, c);
    prev = c;
  }
  return a.remaining_;
}

// ---------------------------------------------------------------------------
// Movement

Vector3 nav::World::Steer(AgentSlot& slot, CrowdAgent& ca, float dt) {
  NavMeshAgent& a = *slot.agent;
  if (!a.hasPath_ || a.stopped_ || !(a.speed > 0)) return Vector3::zero();
  const Vector3 pos = FromDt(slot.corridor.pos());
  if (!CornersStillHold(slot, pos)) {
    dtPolyRef polys[kSteerCorners];
    slot.cornerCount =
        slot.corridor.FindCorners(slot.corners, slot.cornerFlags, polys, kSteerCorners, query);
    slot.cornersFrom = pos;
    slot.cornersPoly = slot.corridor.first();
    slot.cornersValid = true;
  }
  const float* verts = slot.corners;
  const unsigned char* flags = slot.cornerFlags;
  const int n = slot.cornerCount;
  float along = 0;
  Vector3 prev = pos;
  for (int i = 0; i < n; ++i) {
    along += Vector3::Distance(prev, FromDt(&verts[i * 3]));
    prev = FromDt(&verts[i * 3]);
  }
  const bool endInView = n == 0 || (flags[n - 1] & DT_STRAIGHTPATH_END);
  const float left = along - std::max(0.0f, a.stoppingDistance);
  const float speedNow = FromDt(ca.vel).magnitude();
  if (n == 0 || (endInView && left <= kArriveEpsilon)) {
    // Arrived. Without braking the stop is immediate; with it the agent is
    // already at a crawl, which is finished off here.
    if (!a.autoBraking || speedNow <= a.acceleration * dt) dtVset(ca.vel, 0, 0, 0);
    return Vector3::zero();
  }
  Vector3 dir = FromDt(verts) - pos;
  dir.y = 0;
  dir = dir.normalized();
  if (dir == Vector3::zero()) return Vector3::zero();
  float v = a.speed;
  if (endInView) {
    if (a.autoBraking) v = std::min(v, BrakeSpeed(left, a.acceleration, dt));
    // Never step past the stopping point.
    v = std::min(v, left / dt);
  }
  Vector3 desired = dir * v;
  if (endInView && !a.autoBraking && v < speedNow - a.acceleration * dt) {
    // Full speed to the end: the last step lands on the stopping point.
    ToDt(desired, ca.vel);
  }
  return desired;
}

void nav::World::MoveAgents(float dt, const NavigationSettings& st) {
  if (!query || !(dt > 0)) return;
  for (size_t i = 0; i < agents.size(); ++i) {
    FetchAhead(agents, i);
    AgentSlot& s = *agents[i];
    NavMeshAgent& a = *s.agent;
    if (!a.onMesh_ || s.crowdIndex < 0) continue;
    if (!s.corridor.KnowsFirstOn(meshVersion) && !mesh->isValidPolyRef(s.corridor.first())) {
      // The polygon under the agent is gone (every rebake places agents
      // again, so this is a safeguard): stand on the nearest one, if any.
      bool hadPath = a.hasPath_, pending = a.pathPending_;
      if (!Place(s, FromDt(s.corridor.pos()), st, false)) {
        log::Warnf("NavMeshAgent on '{}' lost the navigation mesh", a.gameObject()->Path());
        continue;
      }
      a.pathPending_ = pending;
      if (hadPath && !pending) PlanAgentPath(s, st);
    }
    if (a.updatePosition && s.wroteLastStep) {
      // A transform moved by other code takes the agent with it. (When
      // updatePosition comes back on, the transform follows the agent.)
      Vector3 tp = s.transform->position() - Up(a.baseOffset);
      if ((tp - s.lastWritten).sqrMagnitude() > kOutsideMoveEpsilon * kOutsideMoveEpsilon) {
        bool hadPath = a.hasPath_, pending = a.pathPending_;
        if (!Place(s, tp, st, true)) continue;
        a.pathPending_ = pending;
        if (hadPath && !pending) PlanAgentPath(s, st);
      }
    }
    CrowdAgent& ca = crowd.agent(s.crowdIndex);
    ca.radius = std::max(0.01f, a.radius);
    ca.height = std::max(0.01f, a.height);
    ca.range = ca.radius * kNeighbourRadii;
    ca.maxAcceleration = std::max(0.0f, a.acceleration);
    Vector3 desired = Steer(s, ca, dt);
    a.desiredVelocity_ = desired;
    ToDt(desired, ca.dvel);
  }
  crowd.Step(dt, query, &filter);
  for (size_t i = 0; i < agents.size(); ++i) {
    FetchAhead(agents, i);
    AgentSlot& s = *agents[i];
    NavMeshAgent& a = *s.agent;
    if (!a.onMesh_ || s.crowdIndex < 0) continue;
    crowd.Settle(s.crowdIndex, query, &filter, meshVersion);
    const CrowdAgent& ca = crowd.agent(s.crowdIndex);
    // Without a path the corridor is only the polygon underfoot.
    if (!a.hasPath_) {
      s.corridor.Reset(s.corridor.first(), ca.pos);
    }
    s.remainingStale = true;
    const Vector3 at = FromDt(ca.pos);
    a.velocity_ = FromDt(ca.vel);
    a.nextPosition_ = at + Up(a.baseOffset);
    if (a.updatePosition) {
      s.transform->setPosition(a.nextPosition_);
      s.lastWritten = at;
    }
    s.wroteLastStep = a.updatePosition;
    if (a.updateRotation) {
      Vector3 flat{a.velocity_.x, 0, a.velocity_.z};
      Transform* t = s.transform;
      // Already facing its way, with the way turned by no more than float
      // noise and the rotation untouched since: nothing to turn (most steps
      // of a straight walk).
      if (flat.sqrMagnitude() > 1e-6f &&
          !(s.faced && SameWay(flat, s.facedWay) && SameBits(t->rotation(), s.facedRotation))) {
        const Quaternion want = Quaternion::LookRotation(flat);
        t->setRotation(Quaternion::RotateTowards(t->rotation(), want, a.angularSpeed * dt));
        s.facedRotation = t->rotation();
        s.faced = Quaternion::Angle(s.facedRotation, want) == 0.0f;
        s.facedWay = flat;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// NavMeshAgent

NavMeshAgent::~NavMeshAgent() {
  if (slot_) slot_->owner->Unregister(this);
}

void NavMeshAgent::OnEnable() {
  // Placement waits for the next refresh (a navigation step or a query), so
  // that a scene's sources have all been created by then.
  if (NavigationSystem* nav = NavigationSystem::Current())
    nav->Register(this);
  else
    ++nav::agentsLeftOut;
}

void NavMeshAgent::OnDisable() {
  if (slot_) slot_->owner->Unregister(this);
}

bool NavMeshAgent::isOnNavMesh() const {
  if (slot_) slot_->owner->Refresh();
  return onMesh_;
}

bool NavMeshAgent::SetDestination(const Vector3& target) {
  NavigationSystem* nav = slot_ ? slot_->owner : nullptr;
  if (nav) nav->Refresh();
  const bool accepted = nav && slot_ && isActiveAndEnabled() && onMesh_ && nav::Finite(target);
  if (Engine* e = nav ? &nav->engine() : Engine::Current()) {
    e->events().PublishWith("nav.destination", [&] {
      return Json{{"path", gameObject()->Path()},
                  {"destination", Json::array({target.x, target.y, target.z})},
                  {"accepted", accepted}};
    });
  }
  if (!accepted) {
    if (!nav::Finite(target) && onMesh_)
      log::Errorf("SetDestination on '{}': the destination {} is not a finite point",
                  gameObject()->Path(), ToString(target));
    else
      log::Error(
          "\"SetDestination\" can only be called on an active agent that has been placed on a "
          "NavMesh.");
    return false;
  }
  destination_ = target;
  hasDestination_ = true;
  pathPending_ = true;
  requestFrame_ = nav->engine().time().frameCount;
  if (!slot_->requested) {
    slot_->requested = true;
    nav->world().requests.push_back(slot_);
  }
  return true;
}

Vector3 NavMeshAgent::destination() const {
  return hasDestination_ ? destination_ : transform()->position();
}

float NavMeshAgent::remainingDistance() const {
  if (pathPending_) return Mathf::Infinity;
  if (!hasPath_ || !slot_) return 0;
  return slot_->owner->world().MeasureRemaining(*slot_);
}

void NavMeshAgent::setVelocity(const Vector3& velocity) {
  if (!nav::Finite(velocity)) return;
  velocity_ = velocity;
  if (!slot_ || slot_->crowdIndex < 0) return;
  nav::ToDt(velocity, slot_->owner->world().crowd.agent(slot_->crowdIndex).vel);
}

std::vector<Vector3> NavMeshAgent::pathCorners() const {
  if (!hasPath_ || !slot_) return {};
  std::vector<Vector3> out{nav::FromDt(slot_->corridor.pos())};
  for (const Vector3& c : slot_->owner->world().Corners(*slot_, kMeasureCorners)) out.push_back(c);
  return out;
}

bool NavMeshAgent::Warp(const Vector3& position) {
  if (!slot_ || !isActiveAndEnabled() || !nav::Finite(position)) return false;
  NavigationSystem& nav = *slot_->owner;
  nav.Refresh();
  nav::World& w = nav.world();
  ResetPath();
  return w.Place(*slot_, position - Up(baseOffset), nav.settings(), true);
}

void NavMeshAgent::ResetPath() {
  pathPending_ = false;
  hasPath_ = false;
  pathStatus_ = NavMeshPathStatus::PathInvalid;
  remaining_ = 0;
  if (!slot_) return;
  // A search for the request it drops goes with it.
  nav::World& w = slot_->owner->world();
  if (w.search.slot == slot_) w.CancelSearch();
  // Keep only the polygon the agent stands on.
  nav::AgentSlot& s = *slot_;
  dtPolyRef first = s.corridor.first();
  float pos[3];
  dtVcopy(pos, s.corridor.pos());
  s.corridor.Reset(first, pos);
  s.cornersValid = false;
  s.planValid = false;
  s.remainingStale = true;
}

}  // namespace cm
