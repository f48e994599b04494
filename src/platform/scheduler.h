#pragma once
// The scheduler of timed sequences and delayed calls.
//
// Routines live in a slot table; a parked routine sits in exactly one wait
// structure: a per-phase ready list (frames, fixed step, end of frame,
// conditions) or a timer wheel per clock (game seconds, real seconds).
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
  // A routine's slot is split in two: what every resume reads (32 bytes, so
  // a pass over many routines walks a compact array) and the rest.
  struct Slot;
  struct SlotInfo;
  struct Timed {
    double wake;
    uint64_t seq;
    Coroutine routine;
  };
  // The timed waits of one clock. Wake times fall into buckets of 1/256 s
  // on a ring that reaches 32 s ahead; later ones wait in a heap and move
  // onto the ring as their time comes near. A frame reads only the buckets
  // its time has reached: a sleeping routine costs nothing per frame, and
  // a wake costs the same whether 1,000 or 100,000 routines sleep.
  class TimerWheel {
   public:
    void Add(const Timed& e);
    // Appends every entry with wake <= limit to `out`, in (wake, seq) order.
    void TakeDue(double limit, std::vector<Timed>& out);

   private:
    int64_t BucketOf(double wake) const;
    std::vector<std::vector<Timed>> ring_;   // made at the first wait
    int64_t cursor_ = 0;                     // earliest bucket that may hold entries
    std::vector<Timed> far_;                 // binary heap by (wake, seq)
    std::vector<std::vector<Timed>> spare_;  // memory of emptied buckets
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

  Slot* get(Coroutine c);
  const Slot* get(Coroutine c) const;
  void resume(Coroutine c);
  void finish(uint32_t index);
  void destroyState(uint32_t index);
  // Resumes the routines of `waiting` still waiting for `kind`, using `now`
  // as the list of this pass.
  void resumeWaiting(std::vector<Coroutine>& waiting, std::vector<Coroutine>& now, WaitKind kind);
  // Resumes the due entries of a clock's timed waits.
  void resumeTimed(TimerWheel& wheel, double now, WaitKind kind);
  // Fetches the slots and coroutine frames of list[i + ahead] early: the
  // routines of a pass are spread over memory.
  void prefetch(const Coroutine* list, size_t i, size_t n) const;
  void PrefetchOwner(uint32_t index) const;  // the owning component's first lines
  void detachFromOwner(uint32_t index);
  // Runs one due call (a repeating one is back in the heap first).
  void fire(const InvokeEntry& e);

  Engine& engine_;
  std::vector<Slot> slots_;
  std::vector<SlotInfo> info_;  // parallel to slots_
  std::vector<uint32_t> free_;
  size_t live_ = 0;
  uint32_t current_ = UINT32_MAX;  // index of the routine being resumed
  uint64_t seq_ = 0;

  std::vector<Coroutine> nextFrame_, thisFrame_;
  std::vector<Coroutine> fixed_, fixedNow_;
  std::vector<Coroutine> endOfFrame_, endOfFrameNow_;
  std::vector<Coroutine> conditions_, conditionsNow_;
  TimerWheel scaled_, real_;
  std::vector<Timed> due_;            // the timed pass being resumed
  std::vector<InvokeEntry> invokes_;  // binary heap
  bool firstUpdatePassed_ = false;    // RunEarlyInvokes has run
  std::vector<DestroyEntry> destroys_;
  // Owner id -> its routines, so that stopping all of them does not scan.
  std::unordered_map<uint64_t, std::vector<uint32_t>> owners_;
};

}  // namespace cm
