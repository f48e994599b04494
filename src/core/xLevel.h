#pragma once
// The task chain of one level for the task-chain level controller: each
// child of the level object is a slot, classified by its name into a task
// kind; one final slot, always `none`, marks the end of the chain.
#include <cstdint>
#include <vector>

#include "platform/gameobject.h"

namespace cm {

// Task kinds, tried in this (value) order against a child's name.
CM_ENUM(Task1, int32_t, none = 0, ParachuteLanding = 1, ShootingTask = 2, DrivingTask = 3,
        RescueTask = 4, RocketTask = 5)

struct xLevel {
  CM_RECORD(xLevel)

  std::vector<Task1> m_Tasks;  // one per child of the level object, plus the end marker
  std::vector<Ref<GameObject>>
      m_TaskObjects;           // the level object's children in order; last slot empty
  int32_t currentTaskNo = -1;  // current slot; -1 before the first task

  // A slot that holds no task and is not the end marker: a character or
  // other scenery placed in the level, skipped by the chain.
  bool isACharacter() const {
    return !m_Tasks.empty() && currentTaskNo >= 0 && currentTaskNo + 1 < int32_t(m_Tasks.size()) &&
           m_Tasks[size_t(currentTaskNo)] == Task1::none;
  }
  // The chain stands on the end marker.
  bool areAllTasksComplete() const {
    return !m_Tasks.empty() && currentTaskNo + 1 == int32_t(m_Tasks.size()) &&
           m_Tasks[size_t(currentTaskNo)] == Task1::none;
  }
  // Back to "before the first task".
  void InitializeLevel() { currentTaskNo = -1; }

  static void Reflect(Reflector<xLevel>& r) {
    r.CM_FIELD(m_Tasks).CM_FIELD(m_TaskObjects).CM_FIELD(currentTaskNo);
  }
};

}  // namespace cm
