#pragma once
// The scheduler of timed sequences and delayed calls.
//
// Routines live in a slot table; a parked routine sits in exactly one wait
// structure: a per-phase ready list (frames, fixed step, end of frame,
// conditions) or a heap ordered by wake time (game seconds, real seconds).
// Delayed calls by name and delayed destroys share the game-time heap
// discipline in their own heaps. Everything is keyed by (time, sequence) so
// the order of equal wake times is the order of requests: runs are
// deterministic.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/object.h"
#include "platform/routine.h"

namespace cm {

class Engine;
struct MethodInfo;

class Scheduler {
 public:
  explicit Scheduler(Engine& engine);
  ~Scheduler();

  Coroutine Start(Component* owner, Routine routine, std::string name);
  void StopByName(Component* owner, std::string_view name);
  void Stop(Coroutine routine);
  void StopAll(Component* owner);
  bool Running(Coroutine routine) const;
  // Whether a routine of `owner` is running that was started by that name
  // or made by the function of that name (for the runner's checks).
  bool RunningNamed(const Component* owner, std::string_view name) const;
  size_t runningCount() const { return live_; }

  void ScheduleInvoke(Component* owner, const MethodInfo* method, float delay, float rate);
  void CancelInvoke(Component* owner, std::string_view name);  // empty name: all
  bool IsInvoking(const Component* owner, std::string_view name) const;
  void ScheduleDestroy(ObjectId target, float delay);

  // Loop phases (called by the engine).
  void ResumeFixedStep();
  void ResumeAfterUpdate();  // frames, game/real seconds, conditions
  void RunDueInvokes();
  // Zero-delay calls requested before the run's first update phase: they
  // run at the start of that phase, before any Update (the engine calls
  // this once, in the first frame).
  void RunEarlyInvokes();
  void ResumeEndOfFrame();
  // Delayed destroys whose time has come.
  void CollectDueDestroys(std::vector<ObjectId>& out);

  // Called from the awaiter of the routine being resumed.
  bool Park(std::coroutine_handle<> h, WaitKind kind, double amount,
            const std::function<bool()>* condition, bool conditionValue, Coroutine child);

 private:
  struct State;
  struct Timed {
    double wake;
    uint64_t seq;
    Coroutine routine;
  };
  struct InvokeEntry {
    double due;
    uint64_t seq;
    ObjectId owner;
    const MethodInfo* method;
    float rate;
    bool cancelled;
    bool early;  // zero delay, requested before the first update phase
  };
  struct DestroyEntry {
    double due;
    uint64_t seq;
    ObjectId target;
  };

  State* get(Coroutine c) const;
  void resume(Coroutine c);
  void finish(uint32_t index);
  void destroyState(uint32_t index);
  void drainList(std::vector<Coroutine>& list);
  // Resumes the routines of `waiting` still waiting for `kind`, using `now`
  // as the list of this pass.
  void resumeWaiting(std::vector<Coroutine>& waiting, std::vector<Coroutine>& now, WaitKind kind);
  void detachFromOwner(State& s, uint32_t index);
  // Runs one due call (a repeating one is back in the heap first).
  void fire(const InvokeEntry& e);

  Engine& engine_;
  std::vector<State*> states_;
  std::vector<uint32_t> free_;
  size_t live_ = 0;
  uint32_t current_ = UINT32_MAX;  // index of the routine being resumed
  uint64_t seq_ = 0;

  std::vector<Coroutine> nextFrame_, thisFrame_;
  std::vector<Coroutine> fixed_, fixedNow_;
  std::vector<Coroutine> endOfFrame_, endOfFrameNow_;
  std::vector<Coroutine> conditions_, conditionsNow_;
  std::vector<Timed> scaled_, real_;  // binary heaps
  std::vector<InvokeEntry> invokes_;  // binary heap
  bool firstUpdatePassed_ = false;    // RunEarlyInvokes has run
  std::vector<DestroyEntry> destroys_;
  // Owner id -> its routines, so that stopping all of them does not scan.
  std::unordered_map<uint64_t, std::vector<uint32_t>> owners_;
};

}  // namespace cm
