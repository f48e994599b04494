// Navigation agents: placement on the mesh, path requests, and movement on
// a Detour crowd.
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

#include "platform/log.h"
#include "platform/navigation/internal.h"

namespace cm {
namespace {

// Corners looked at for steering; enough to see the end when it is close.
constexpr int kSteerCorners = 4;
constexpr int kMeasureCorners = 64;
// Metres: closer than this to the stopping point counts as arrived.
constexpr float kArriveEpsilon = 1e-3f;
// Metres the transform may drift from the last written position before the
// move is taken as someone else's (and the agent is moved there).
constexpr float kOutsideMoveEpsilon = 1e-3f;
// The crowd is given this many times the agents' radius (see EnsureCrowd).
constexpr float kCrowdRadiusScale = 2.0f;
// Refinement passes of the avoiding-velocity search (see EnsureCrowd).
constexpr unsigned char kAvoidanceDepth = 3;

// Highest speed from which the agent still stops within `distance` when its
// velocity falls by acceleration * dt per step (v^2 + a dt v = 2 a d).
float BrakeSpeed(float distance, float accel, float dt) {
  if (accel <= 0) return Mathf::Infinity;
  const float adt = accel * dt;
  return 0.5f * (-adt + std::sqrt(adt * adt + 8.0f * accel * distance));
}

Vector3 Up(float offset) { return Vector3{0, offset, 0}; }

// Reach, in combined radii, within which a neighbour's passing counts as a
// threat (the avoidance keeps a little more than touching distance).
constexpr float kThreatReach = 1.5f;

// True when the agent, moving at its desired velocity, would come within
// reach of one of its neighbours (moving at theirs) inside the avoidance
// time horizon. Only then is the avoiding-velocity search worth its cost: a
// neighbour walking alongside, away or well past leaves the desired
// velocity as the best choice. The test uses the desired velocity, not the
// avoiding one, so an agent keeps avoiding for as long as its own way is
// blocked and does not flip between the two from step to step.
bool OnCollisionCourse(dtCrowd& crowd, const dtCrowdAgent& ag, float horizon) {
  if (dtVlenSqr(ag.dvel) < 1e-8f) return false;  // standing: nothing to choose
  for (int j = 0; j < ag.nneis; ++j) {
    const dtCrowdAgent* nb = crowd.getAgent(ag.neis[j].idx);
    const float reach = kThreatReach * (ag.params.radius + nb->params.radius);
    const float px = nb->npos[0] - ag.npos[0], pz = nb->npos[2] - ag.npos[2];
    const float vx = nb->vel[0] - ag.dvel[0], vz = nb->vel[2] - ag.dvel[2];
    const float vv = vx * vx + vz * vz;
    float t = vv > 1e-8f ? -(px * vx + pz * vz) / vv : 0.0f;
    t = std::clamp(t, 0.0f, horizon);
    const float dx = px + vx * t, dz = pz + vz * t;
    if (dx * dx + dz * dz < reach * reach) return true;
  }
  return false;
}

dtCrowdAgentParams CrowdParams(const NavMeshAgent& a, bool avoid) {
  dtCrowdAgentParams p;
  std::memset(&p, 0, sizeof p);
  p.radius = std::max(0.01f, a.radius);
  p.height = std::max(0.01f, a.height);
  p.maxAcceleration = std::max(0.0f, a.acceleration);
  p.maxSpeed = std::max(0.0f, a.speed);
  p.collisionQueryRange = p.radius * 12.0f;
  p.pathOptimizationRange = p.radius * 30.0f;
  // Avoidance only when a neighbour is in the way (OnCollisionCourse):
  // otherwise the agent follows its desired velocity exactly, so arrival
  // is precise and cheap.
  p.updateFlags = avoid ? DT_CROWD_OBSTACLE_AVOIDANCE : 0;
  return p;
}

}  // namespace

// ---------------------------------------------------------------------------
// Crowd and placement

bool nav::World::EnsureCrowd(int agentsNeeded, const NavigationSettings& st) {
  if (!mesh) return false;
  if (crowd && crowdCapacity >= agentsNeeded) return true;
  int capacity = std::max(64, crowdCapacity);
  while (capacity < agentsNeeded) capacity *= 2;
  // Growing: move every placed agent into the larger crowd.
  struct Moved {
    AgentSlot* slot;
    float pos[3], vel[3];
  };
  std::vector<Moved> moved;
  if (crowd) {
    for (auto& s : agents) {
      if (s->crowdIndex < 0) continue;
      const dtCrowdAgent* ca = crowd->getAgent(s->crowdIndex);
      Moved m{s.get(), {}, {}};
      dtVcopy(m.pos, ca->npos);
      dtVcopy(m.vel, ca->vel);
      moved.push_back(m);
      s->crowdIndex = -1;
    }
  }
  if (!crowd) crowd = dtAllocCrowd();
  // The crowd's neighbour grid has cells of three times the radius it is
  // given. Twice the agents' radius makes a cell half of an agent's
  // neighbour range (CrowdParams: 12 radii), so each agent's neighbour
  // search reads 5 x 5 cells instead of 9 x 9; the neighbours found are the
  // same. The crowd also snaps an added agent to the mesh within twice that
  // radius; agents are added at points already on the mesh (Place), which
  // the wider reach finds just the same.
  if (!crowd || !crowd->init(capacity, kCrowdRadiusScale * std::max(0.5f, st.agentRadius), mesh)) {
    log::Error("Navigation: out of memory for the agent crowd");
    dtFreeCrowd(crowd);
    crowd = nullptr;
    crowdCapacity = 0;
    for (auto& m : moved) Unplace(*m.slot);
    return false;
  }
  crowdCapacity = capacity;
  // An agent with a neighbour searches for an avoiding velocity on rings of
  // candidates around its desired one, each pass on rings half as wide
  // around the best so far. Three passes instead of Detour's five: the last
  // pass's candidates are a quarter as far apart as the first's (instead of
  // a sixteenth), fine enough to pass a neighbour, and the search costs 3/5
  // as much. The rest (weights, time horizon, rings) is Detour's default.
  dtObstacleAvoidanceParams avoidance = *crowd->getObstacleAvoidanceParams(0);
  avoidance.adaptiveDepth = kAvoidanceDepth;
  crowd->setObstacleAvoidanceParams(0, &avoidance);
  crowd->getEditableFilter(0)->setIncludeFlags(0xffff);
  crowd->getEditableFilter(0)->setExcludeFlags(0);
  for (auto& m : moved) {
    dtCrowdAgentParams p = CrowdParams(*m.slot->agent, m.slot->avoid);
    int idx = crowd->addAgent(m.pos, &p);
    if (idx < 0) {
      Unplace(*m.slot);
      continue;
    }
    m.slot->crowdIndex = idx;
    dtVcopy(crowd->getEditableAgent(idx)->vel, m.vel);
  }
  return true;
}

void nav::World::SyncParams(AgentSlot& slot) {
  NavMeshAgent& a = *slot.agent;
  if (slot.crowdIndex < 0 || !crowd) return;
  if (slot.paramSpeed == a.speed && slot.paramAccel == a.acceleration &&
      slot.paramRadius == a.radius && slot.paramHeight == a.height && slot.paramAvoid == slot.avoid)
    return;
  slot.paramSpeed = a.speed;
  slot.paramAccel = a.acceleration;
  slot.paramRadius = a.radius;
  slot.paramHeight = a.height;
  slot.paramAvoid = slot.avoid;
  dtCrowdAgentParams p = CrowdParams(a, slot.avoid);
  crowd->updateAgentParameters(slot.crowdIndex, &p);
}

bool nav::World::Place(AgentSlot& slot, const Vector3& meshPoint, const NavigationSettings& st,
                       bool warn) {
  NavMeshAgent& a = *slot.agent;
  Unplace(slot);
  Vector3 nearest;
  dtPolyRef ref = NearestNear(meshPoint, st, filter, nearest);
  int placed = 0;
  for (auto& s : agents) placed += s->crowdIndex >= 0;
  if (!ref || !EnsureCrowd(placed + 1, st)) {
    if (warn)
      log::Warnf("NavMeshAgent on '{}' is not close enough to a navigation mesh to be placed at {}",
                 a.gameObject()->Path(), ToString(meshPoint, "F2"));
    return false;
  }
  dtCrowdAgentParams p = CrowdParams(a, false);
  float pos[3];
  ToDt(nearest, pos);
  int idx = crowd->addAgent(pos, &p);
  if (idx < 0) {
    log::Errorf("NavMeshAgent on '{}' could not join the crowd", a.gameObject()->Path());
    return false;
  }
  slot.crowdIndex = idx;
  slot.avoid = false;
  slot.paramSpeed = a.speed;
  slot.paramAccel = a.acceleration;
  slot.paramRadius = a.radius;
  slot.paramHeight = a.height;
  slot.paramAvoid = false;
  // The crowd snaps again with its own reach; keep its answer.
  Vector3 at = FromDt(crowd->getAgent(idx)->npos);
  ToDt(at, pos);
  slot.corridor.reset(ref, pos);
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
  if (slot.crowdIndex >= 0 && crowd) crowd->removeAgent(slot.crowdIndex);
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
  // The crowd refers to polygons of the old mesh: start a new one and put
  // every agent back where it stood.
  struct Before {
    bool onMesh, hasPath;
    Vector3 at, velocity;
  };
  std::vector<Before> before;
  for (auto& s : agents) {
    NavMeshAgent& a = *s->agent;
    before.push_back({a.onMesh_, a.hasPath_,
                      a.onMesh_ ? a.nextPosition_ - Up(a.baseOffset)
                                : a.transform()->position() - Up(a.baseOffset),
                      a.velocity_});
    s->crowdIndex = -1;
  }
  dtFreeCrowd(crowd);
  crowd = nullptr;
  crowdCapacity = 0;
  if (mesh) EnsureCrowd(int(agents.size()), st);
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
    ToDt(b.velocity, crowd->getEditableAgent(s.crowdIndex)->vel);
    a.velocity_ = b.velocity;
    if (b.hasPath && !pending) PlanAgentPath(s, st);
  }
}

// ---------------------------------------------------------------------------
// Paths

void nav::World::PlanAgentPath(AgentSlot& slot, const NavigationSettings& st) {
  NavMeshAgent& a = *slot.agent;
  a.pathPending_ = false;
  slot.remainingStale = true;
  dtPolyRef startRef = slot.corridor.getFirstPoly();
  Vector3 start = FromDt(slot.corridor.getPos());
  if (!startRef || !mesh->isValidPolyRef(startRef))
    startRef = NearestNear(start, st, filter, start);
  PlannedPath planned = Plan(startRef, start, a.destination_, st, filter);
  if (planned.polys.empty()) {
    a.hasPath_ = false;
    a.pathStatus_ = NavMeshPathStatus::PathInvalid;
    a.remaining_ = 0;
    return;
  }
  float s[3], e[3];
  ToDt(start, s);
  ToDt(planned.end, e);
  slot.corridor.reset(startRef, s);
  slot.corridor.setCorridor(e, planned.polys.data(), int(planned.polys.size()));
  a.hasPath_ = true;
  a.pathStatus_ = planned.status;
  a.pathEnd_ = planned.end;
}

void nav::World::AnswerRequests(int64_t frame, const NavigationSettings& st) {
  for (size_t i = 0; i < agents.size(); ++i) {
    AgentSlot& s = *agents[i];
    NavMeshAgent& a = *s.agent;
    if (!a.pathPending_ || frame <= a.requestFrame_) continue;
    if (!a.onMesh_ || !mesh) {
      a.pathPending_ = false;
      a.hasPath_ = false;
      a.pathStatus_ = NavMeshPathStatus::PathInvalid;
      continue;
    }
    PlanAgentPath(s, st);
  }
}

std::vector<Vector3> nav::World::Corners(AgentSlot& slot, int maxCorners) {
  std::vector<Vector3> out;
  if (!query || !slot.agent->hasPath_) return out;
  std::vector<float> verts(static_cast<size_t>(maxCorners) * 3);
  std::vector<unsigned char> flags(static_cast<size_t>(maxCorners));
  std::vector<dtPolyRef> polys(static_cast<size_t>(maxCorners));
  int n = slot.corridor.findCorners(verts.data(), flags.data(), polys.data(), maxCorners, query,
                                    &filter);
  for (int i = 0; i < n; ++i) out.push_back(FromDt(&verts[size_t(i) * 3]));
  // The corner list may stop short of the end on a long path.
  if (n == 0 || !(flags[size_t(n - 1)] & DT_STRAIGHTPATH_END)) {
    Vector3 end = FromDt(slot.corridor.getTarget());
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
  Vector3 prev = FromDt(slot.corridor.getPos());
  for (const Vector3& c : Corners(slot, kMeasureCorners)) {
    a.remaining_ += Vector3::Distance(prev, c);
    prev = c;
  }
  return a.remaining_;
}

// ---------------------------------------------------------------------------
// Movement

Vector3 nav::World::Steer(AgentSlot& slot, dtCrowdAgent& ca, float dt) {
  NavMeshAgent& a = *slot.agent;
  if (!a.hasPath_ || a.stopped_ || !(a.speed > 0)) return Vector3::zero();
  float verts[kSteerCorners * 3];
  unsigned char flags[kSteerCorners];
  dtPolyRef polys[kSteerCorners];
  int n = slot.corridor.findCorners(verts, flags, polys, kSteerCorners, query, &filter);
  const Vector3 pos = FromDt(slot.corridor.getPos());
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
  if (!crowd || !(dt > 0)) return;
  for (size_t i = 0; i < agents.size(); ++i) {
    AgentSlot& s = *agents[i];
    NavMeshAgent& a = *s.agent;
    if (!a.onMesh_ || s.crowdIndex < 0) continue;
    if (a.updatePosition && s.wroteLastStep) {
      // A transform moved by other code takes the agent with it. (When
      // updatePosition comes back on, the transform follows the agent.)
      Vector3 tp = a.transform()->position() - Up(a.baseOffset);
      if ((tp - s.lastWritten).sqrMagnitude() > kOutsideMoveEpsilon * kOutsideMoveEpsilon) {
        bool hadPath = a.hasPath_, pending = a.pathPending_;
        if (!Place(s, tp, st, true)) continue;
        a.pathPending_ = pending;
        if (hadPath && !pending) PlanAgentPath(s, st);
      }
    }
    SyncParams(s);
    dtCrowdAgent* ca = crowd->getEditableAgent(s.crowdIndex);
    Vector3 desired = Steer(s, *ca, dt);
    a.desiredVelocity_ = desired;
    float dv[3];
    ToDt(desired, dv);
    crowd->requestMoveVelocity(s.crowdIndex, dv);
  }
  crowd->update(dt, nullptr);
  const float horizon = crowd->getObstacleAvoidanceParams(0)->horizTime;
  for (size_t i = 0; i < agents.size(); ++i) {
    AgentSlot& s = *agents[i];
    NavMeshAgent& a = *s.agent;
    if (!a.onMesh_ || s.crowdIndex < 0) continue;
    const dtCrowdAgent* ca = crowd->getAgent(s.crowdIndex);
    if (ca->state == DT_CROWDAGENT_STATE_INVALID) {
      log::Warnf("NavMeshAgent on '{}' lost the navigation mesh", a.gameObject()->Path());
      Unplace(s);
      continue;
    }
    s.corridor.movePosition(ca->npos, query, &filter);
    s.remainingStale = true;
    s.avoid = OnCollisionCourse(*crowd, *ca, horizon);
    const Vector3 at = FromDt(ca->npos);
    a.velocity_ = FromDt(ca->vel);
    a.nextPosition_ = at + Up(a.baseOffset);
    if (a.updatePosition) {
      a.transform()->setPosition(a.nextPosition_);
      s.lastWritten = at;
    }
    s.wroteLastStep = a.updatePosition;
    if (a.updateRotation) {
      Vector3 flat{a.velocity_.x, 0, a.velocity_.z};
      if (flat.sqrMagnitude() > 1e-6f) {
        Transform* t = a.transform();
        t->setRotation(Quaternion::RotateTowards(t->rotation(), Quaternion::LookRotation(flat),
                                                 a.angularSpeed * dt));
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
    e->events().Publish("nav.destination",
                        {{"path", gameObject()->Path()},
                         {"destination", Json::array({target.x, target.y, target.z})},
                         {"accepted", accepted}});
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
  nav::World& w = slot_->owner->world();
  if (!w.crowd) return;
  nav::ToDt(velocity, w.crowd->getEditableAgent(slot_->crowdIndex)->vel);
}

std::vector<Vector3> NavMeshAgent::pathCorners() const {
  if (!hasPath_ || !slot_) return {};
  std::vector<Vector3> out{nav::FromDt(slot_->corridor.getPos())};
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
  // Keep only the polygon the agent stands on.
  nav::AgentSlot& s = *slot_;
  dtPolyRef first = s.corridor.getFirstPoly();
  float pos[3];
  dtVcopy(pos, s.corridor.getPos());
  s.corridor.reset(first, pos);
  s.remainingStale = true;
}

}  // namespace cm
