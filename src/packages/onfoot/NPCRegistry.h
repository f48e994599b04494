#pragma once
// The enemy registry (on the object named "NPC Manager"): the list of the
// scene's enemies and the search for the nearest hostile one.
//
// The search stands on one uniform grid of `cellSize` metres per faction
// (coarser when a faction is spread so thin that the grid would outgrow
// its members), laid out once per frame (again after a member joins) from
// the members' positions, and only when a search of another faction first
// needs it: a search looks only at the cells of hostile factions within
// its range (and within the cells those factions occupy) instead of at
// every enemy. Two members are hostile when their factions differ
// (hooks.factionOf, installed by the game); dead, disabled and inactive
// members are skipped.
//
// The registry also carries the player's orders to the members that follow
// him (MoveFollowers): each is sent to the point, running, and the first one
// sent answers with its line for being sent somewhere. Which members follow,
// how one is sent and what it says are the game's (hooks).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/engine.h"

namespace cm {

class NPCRegistry : public Component {
  CM_COMPONENT(NPCRegistry, Component)
 public:
  struct GameHooks {
    std::function<int(const Component& member)> factionOf;
    // The member follows the player, so the player's orders reach it.
    std::function<bool(const Component& member)> followsPlayer;
    // Sends the member to `position` (running when `run`).
    std::function<void(Component& member, const Vector3& position, bool run)> goToPosition;
    // Turns the member towards `position` for at most `turnSeconds`.
    std::function<void(Component& member, const Vector3& position, float turnSeconds)> turnTowards;
    // The member says its line for being sent somewhere.
    std::function<void(Component& member)> sayMoveLine;
    // Marks the member as moved on by a move trigger.
    std::function<void(Component& member)> markFollowed;
  };
  static inline GameHooks hooks;

  // --- scene data
  float cellSize = 32;        // metres
  Ref<Transform> player;      // the on-foot player, a target for hostile factions
  int32_t playerFaction = 1;  // the player's side

  // --- run-time state
  std::vector<Ref<Component>> Npcs;  // the enemies' own components, in joining order
  int64_t searches = 0;              // searches so far
  int64_t candidatesVisited = 0;     // members looked at by all searches
  int64_t gridsLaidOut = 0;   // faction grids laid out so far (once a frame for each searched)
  int64_t followersSent = 0;  // followers sent somewhere by orders so far

  void Add(Component* member);
  // The nearest member of a hostile faction within `range` of `position`,
  // other than `self`, or the player (when active and of another faction)
  // if he is nearer; null when there is none. `member` receives the
  // member's component (null for the player).
  Transform* FindClosestTarget(GameObject* self, Component* selfMember, const Vector3& position,
                               float range, int faction, Component** member = nullptr);
  // The active members that follow the player, in joining order.
  std::vector<Component*> Followers();
  // Sends every follower to `position`, running; the first one sent says
  // its line. Returns how many were sent.
  int32_t MoveFollowers(const Vector3& position);

  static void Reflect(Reflector<NPCRegistry>& r) {
    r.CM_FIELD(cellSize, "metres")
        .CM_FIELD(player)
        .CM_FIELD(playerFaction)
        .property("count", [](const NPCRegistry& g) { return int32_t(g.Npcs.size()); })
        .property("followersSent", [](const NPCRegistry& g) { return g.followersSent; });
  }

 private:
  // The frame's live members and their factions (grids still to lay out).
  void Rebuild();
  // Lays out grid g from its members' positions now.
  void LayOut(size_t g);
  // One faction's members on a dense grid of cells, column by column (x
  // outer, z inner), so that the cells of one column within a search's
  // range hold their members side by side.
  struct FactionGrid {
    int faction = 0;
    bool laidOut = false;           // this frame, from the members' positions
    float cell = 32;                // metres (cellSize, more when spread thin)
    int minX = 0, minZ = 0;         // the grid's first cell
    int width = 0, height = 0;      // cells along x and z
    std::vector<uint32_t> start;    // first member of each cell; one past the last
    std::vector<uint32_t> members;  // indices into live_, by cell, list order within
    int CellX(float x) const { return CellOf(x); }
    int CellZ(float z) const { return CellOf(z); }
    int CellOf(float v) const {
      return int(std::clamp(std::floor(double(v) / double(cell)), -1e9, 1e9));
    }
  };
  std::vector<FactionGrid> grids_;    // in the order factions first appear in the list
  size_t usedGrids_ = 0;              // grids_ beyond this keep only their memory
  std::vector<Ref<Component>> live_;  // members resolved at the last rebuild
  std::vector<Vector3> positions_;    // by live member, for those of laid-out grids
  std::vector<uint32_t> memberGrid_;  // each live member's grid
  std::vector<uint32_t> gridLive_;    // scratch of LayOut: the grid's members placed
  std::vector<uint32_t> memberCell_;  // and their cells
  std::vector<uint32_t> fill_;        // scratch of LayOut
  int64_t builtFrame_ = -1;
};

}  // namespace cm
