#include "platform/scheduler.h"

#include <algorithm>
#include <exception>
#include <unordered_map>

#include "platform/engine.h"
#include "platform/log.h"

namespace cm {

// ---------------------------------------------------------------------------
// Coroutine frame pool: size classes of 64 bytes up to 2 KiB, larger frames
// from the global heap. The game runs on one thread, so no locking.

namespace {

// Heap order of delayed calls: earliest due first, then request order.
bool InvokeLater(double dueA, uint64_t seqA, double dueB, uint64_t seqB) {
  return dueA != dueB ? dueA > dueB : seqA > seqB;
}

constexpr std::size_t kClass = 64;
constexpr std::size_t kClasses = 32;

struct FramePool {
  std::vector<void*> free[kClasses];
  ~FramePool() {
    for (auto& list : free)
      for (void* p : list) ::operator delete(p);
  }
};

FramePool& Pool() {
  static FramePool pool;
  return pool;
}
}  // namespace

namespace detail {

void* AllocateRoutineFrame(std::size_t size) {
  std::size_t cls = (size + kClass - 1) / kClass;
  if (cls >= kClasses) return ::operator new(size);
  auto& list = Pool().free[cls];
  if (!list.empty()) {
    void* p = list.back();
    list.pop_back();
    return p;
  }
  return ::operator new(cls* kClass);
}

void FreeRoutineFrame(void* p, std::size_t size) {
  std::size_t cls = (size + kClass - 1) / kClass;
  if (cls >= kClasses) {
    ::operator delete(p);
    return;
  }
  Pool().free[cls].push_back(p);
}

bool ParkCurrent(std::coroutine_handle<> h, WaitKind kind, double amount,
                 const std::function<bool()>* condition, bool conditionValue, Coroutine child) {
  Engine* e = Engine::Current();
  if (!e) return false;
  return e->scheduler().Park(h, kind, amount, condition, conditionValue, child);
}

void OnRoutineException() {
  try {
    throw;
  } catch (const std::exception& ex) {
    log::Errorf("{} (in a timed sequence)", ex.what());
  } catch (...) {
    log::Error("unknown error (in a timed sequence)");
  }
}

}  // namespace detail

bool Coroutine::running() const {
  Engine* e = Engine::Current();
  return e && e->scheduler().Running(*this);
}

// ---------------------------------------------------------------------------

struct Scheduler::State {
  std::coroutine_handle<> handle;
  uint32_t generation = 1;
  bool live = false;
  bool running = false;
  bool cancelled = false;
  ObjectId owner;
  std::string name;
  std::string function;  // the function that made the routine
  WaitKind wait = WaitKind::None;
  uint64_t park = 0;  // identifies the current wait; stale queue entries differ
  int64_t wakeFrame = 0;
  const std::function<bool()>* condition = nullptr;
  bool conditionValue = true;
  Coroutine child;   // routine this one waits for
  Coroutine waiter;  // routine waiting for this one
};

namespace {
// Wake times are sums of many frame times; a wait of 0.5 s at 60 Hz must
// end on frame 30, not 31 because 30 * (1/60) lands a hair below 0.5.
constexpr double kTimeEpsilon = 1e-6;

struct Later {
  template <typename E>
  bool operator()(const E& a, const E& b) const {
    return a.wake != b.wake ? a.wake > b.wake : a.seq > b.seq;
  }
};
}  // namespace

Scheduler::Scheduler(Engine& engine) : engine_(engine) {
  nextFrame_.reserve(256);
  thisFrame_.reserve(256);
}

Scheduler::~Scheduler() {
  for (uint32_t i = 0; i < states_.size(); ++i) {
    if (states_[i]->live && states_[i]->handle) states_[i]->handle.destroy();
    delete states_[i];
  }
}

Scheduler::State* Scheduler::get(Coroutine c) const {
  if (!c.valid() || c.index >= states_.size()) return nullptr;
  State* s = states_[c.index];
  return s->live && s->generation == c.generation ? s : nullptr;
}

bool Scheduler::Running(Coroutine c) const {
  State* s = get(c);
  return s && !s->cancelled;
}

Coroutine Scheduler::Start(Component* owner, Routine routine, std::string name) {
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = uint32_t(states_.size());
    states_.push_back(new State);
  }
  State& s = *states_[index];
  const char* function = routine.functionName();
  s.function = function ? function : "";
  s.handle = routine.release();
  s.live = true;
  s.running = false;
  s.cancelled = false;
  s.owner = owner->id();
  s.name = std::move(name);
  s.wait = WaitKind::None;
  s.child = {};
  s.waiter = {};
  ++live_;
  owners_[s.owner.value()].push_back(index);
  Coroutine c{index, s.generation};
  resume(c);  // runs up to the first wait, inside this call
  return c;
}

void Scheduler::resume(Coroutine c) {
  State* s = get(c);
  if (!s || s->cancelled || s->running) return;
  uint32_t previous = current_;
  current_ = c.index;
  s->running = true;
  s->wait = WaitKind::None;
  s->handle.resume();
  s = states_[c.index];
  s->running = false;
  current_ = previous;
  if (s->handle.done()) {
    finish(c.index);
  } else if (s->cancelled) {
    destroyState(c.index);
  }
}

void Scheduler::finish(uint32_t index) {
  Coroutine waiter = states_[index]->waiter;
  Coroutine self{index, states_[index]->generation};
  destroyState(index);
  // A parent waiting for this routine goes on in the same pass.
  if (State* p = get(waiter); p && p->wait == WaitKind::Child && p->child == self) resume(waiter);
}

void Scheduler::detachFromOwner(State& s, uint32_t index) {
  auto& owners = owners_;
  auto it = owners.find(s.owner.value());
  if (it == owners.end()) return;
  auto& v = it->second;
  auto pos = std::find(v.begin(), v.end(), index);
  if (pos != v.end()) {
    *pos = v.back();
    v.pop_back();
  }
  if (v.empty()) owners.erase(it);
}

void Scheduler::destroyState(uint32_t index) {
  State& s = *states_[index];
  if (!s.live) return;
  detachFromOwner(s, index);
  if (s.handle) s.handle.destroy();
  s.handle = {};
  s.live = false;
  s.condition = nullptr;
  s.name.clear();
  ++s.generation;
  if (s.generation == 0) s.generation = 1;
  --live_;
  free_.push_back(index);
}

void Scheduler::Stop(Coroutine c) {
  State* s = get(c);
  if (!s) return;
  s->cancelled = true;
  if (!s->running) destroyState(c.index);
}

bool Scheduler::RunningNamed(const Component* owner, std::string_view name) const {
  auto it = owners_.find(owner->id().value());
  if (it == owners_.end()) return false;
  for (uint32_t i : it->second) {
    const State& s = *states_[i];
    if (s.live && s.owner == owner->id() && (s.name == name || s.function == name)) return true;
  }
  return false;
}

void Scheduler::StopByName(Component* owner, std::string_view name) {
  auto& owners = owners_;
  auto it = owners.find(owner->id().value());
  if (it == owners.end()) return;
  std::vector<uint32_t> list = it->second;
  for (uint32_t i : list) {
    State& s = *states_[i];
    if (s.live && s.name == name) Stop(Coroutine{i, s.generation});
  }
}

void Scheduler::StopAll(Component* owner) {
  auto& owners = owners_;
  auto it = owners.find(owner->id().value());
  if (it == owners.end()) return;
  std::vector<uint32_t> list = it->second;
  for (uint32_t i : list) {
    State& s = *states_[i];
    if (s.live) Stop(Coroutine{i, s.generation});
  }
}

bool Scheduler::Park(std::coroutine_handle<>, WaitKind kind, double amount,
                     const std::function<bool()>* condition, bool conditionValue, Coroutine child) {
  if (current_ == UINT32_MAX) {
    log::Error("A wait was awaited outside a timed sequence started with StartCoroutine");
    return false;
  }
  State& s = *states_[current_];
  Coroutine self{current_, s.generation};
  const TimeState& t = engine_.time();
  s.park = ++seq_;
  s.wakeFrame = t.frameCount + 1;
  switch (kind) {
    case WaitKind::None:
    case WaitKind::Frames:
      s.wait = WaitKind::Frames;
      s.wakeFrame = t.frameCount + std::max<int64_t>(1, int64_t(amount));
      nextFrame_.push_back(self);
      break;
    case WaitKind::Seconds:
      if (amount <= 0) {  // resumes the next frame, never in this one
        s.wait = WaitKind::Frames;
        nextFrame_.push_back(self);
        break;
      }
      s.wait = WaitKind::Seconds;
      scaled_.push_back(Timed{t.time + amount, s.park, self});
      std::push_heap(scaled_.begin(), scaled_.end(), Later{});
      break;
    case WaitKind::RealSeconds:
      s.wait = WaitKind::RealSeconds;
      real_.push_back(Timed{t.realtimeSinceStartup + std::max(0.0, amount), s.park, self});
      std::push_heap(real_.begin(), real_.end(), Later{});
      break;
    case WaitKind::FixedStep:
      s.wait = WaitKind::FixedStep;
      fixed_.push_back(self);
      break;
    case WaitKind::EndOfFrame:
      s.wait = WaitKind::EndOfFrame;
      s.wakeFrame = t.frameCount;
      endOfFrame_.push_back(self);
      break;
    case WaitKind::Condition:
      s.wait = WaitKind::Condition;
      s.condition = condition;
      s.conditionValue = conditionValue;
      conditions_.push_back(self);
      break;
    case WaitKind::Child: {
      State* c = get(child);
      if (!c || c->cancelled) return false;  // already over: go on at once
      s.wait = WaitKind::Child;
      s.child = child;
      c->waiter = self;
      break;
    }
  }
  return true;
}

void Scheduler::drainList(std::vector<Coroutine>& list) {
  for (Coroutine c : list) resume(c);
  list.clear();
}

void Scheduler::resumeWaiting(std::vector<Coroutine>& waiting, std::vector<Coroutine>& now,
                              WaitKind kind) {
  // Routines that start waiting while these resume wait for the next pass.
  now.swap(waiting);
  for (Coroutine c : now)
    if (State* s = get(c); s && s->wait == kind) resume(c);
  now.clear();
}

void Scheduler::ResumeFixedStep() { resumeWaiting(fixed_, fixedNow_, WaitKind::FixedStep); }

void Scheduler::ResumeAfterUpdate() {
  const TimeState& t = engine_.time();
  const int64_t frame = t.frameCount;

  thisFrame_.swap(nextFrame_);
  for (Coroutine c : thisFrame_) {
    State* s = get(c);
    if (!s || s->wait != WaitKind::Frames) continue;
    if (s->wakeFrame <= frame)
      resume(c);
    else
      nextFrame_.push_back(c);
  }
  thisFrame_.clear();

  auto drainHeap = [&](std::vector<Timed>& heap, double now, WaitKind kind) {
    std::vector<Timed> early;
    while (!heap.empty() && heap.front().wake <= now + kTimeEpsilon) {
      std::pop_heap(heap.begin(), heap.end(), Later{});
      Timed e = heap.back();
      heap.pop_back();
      State* s = get(e.routine);
      if (!s || s->wait != kind || s->park != e.seq) continue;
      if (s->wakeFrame > frame)
        early.push_back(e);  // parked during this very frame
      else
        resume(e.routine);
    }
    for (const Timed& e : early) {
      heap.push_back(e);
      std::push_heap(heap.begin(), heap.end(), Later{});
    }
  };
  drainHeap(scaled_, t.time, WaitKind::Seconds);
  drainHeap(real_, t.realtimeSinceStartup, WaitKind::RealSeconds);

  conditionsNow_.swap(conditions_);
  for (Coroutine c : conditionsNow_) {
    State* s = get(c);
    if (!s || s->wait != WaitKind::Condition) continue;
    bool met = false;
    if (s->wakeFrame <= frame) {
      try {
        met = (*s->condition)() == s->conditionValue;
      } catch (const std::exception& e) {
        log::Errorf("{} (in the condition of a timed sequence)", e.what());
      }
    }
    if (met)
      resume(c);
    else
      conditions_.push_back(c);
  }
  conditionsNow_.clear();
}

void Scheduler::ResumeEndOfFrame() {
  resumeWaiting(endOfFrame_, endOfFrameNow_, WaitKind::EndOfFrame);
}

// ---------------------------------------------------------------------------
// Delayed calls and destroys

void Scheduler::ScheduleInvoke(Component* owner, const MethodInfo* method, float delay,
                               float rate) {
  const TimeState& t = engine_.time();
  const bool early = !firstUpdatePassed_ && !(delay > 0);
  InvokeEntry e{t.time + std::max(0.0f, delay), ++seq_, owner->id(), method, rate, false, early};
  invokes_.push_back(e);
  std::push_heap(invokes_.begin(), invokes_.end(), [](const InvokeEntry& a, const InvokeEntry& b) {
    return InvokeLater(a.due, a.seq, b.due, b.seq);
  });
}

void Scheduler::CancelInvoke(Component* owner, std::string_view name) {
  for (InvokeEntry& e : invokes_)
    if (e.owner == owner->id() && (name.empty() || e.method->name == name)) e.cancelled = true;
}

bool Scheduler::IsInvoking(const Component* owner, std::string_view name) const {
  for (const InvokeEntry& e : invokes_)
    if (!e.cancelled && e.owner == owner->id() && (name.empty() || e.method->name == name))
      return true;
  return false;
}

void Scheduler::RunDueInvokes() {
  const TimeState& t = engine_.time();
  if (t.timeScale == 0) return;  // delayed calls stand still while time is stopped
  auto later = [](const InvokeEntry& a, const InvokeEntry& b) {
    return InvokeLater(a.due, a.seq, b.due, b.seq);
  };
  while (!invokes_.empty() && invokes_.front().due <= t.time + kTimeEpsilon) {
    std::pop_heap(invokes_.begin(), invokes_.end(), later);
    InvokeEntry e = invokes_.back();
    invokes_.pop_back();
    fire(e);
  }
}

void Scheduler::RunEarlyInvokes() {
  firstUpdatePassed_ = true;
  if (engine_.time().timeScale == 0) return;  // they wait in the heap like any other call
  std::vector<uint64_t> early;
  for (const InvokeEntry& e : invokes_)
    if (e.early && !e.cancelled) early.push_back(e.seq);
  std::sort(early.begin(), early.end());
  // Each call is looked up again just before it runs, so one that an earlier
  // call cancelled stays cancelled (and IsInvoking sees the waiting ones).
  for (uint64_t seq : early) {
    for (InvokeEntry& e : invokes_) {
      if (e.seq != seq) continue;
      if (e.cancelled) break;
      InvokeEntry call = e;
      e.cancelled = true;  // leaves the heap with the next RunDueInvokes
      fire(call);          // may grow the heap: `e` is not used after this
      break;
    }
  }
}

void Scheduler::fire(const InvokeEntry& e) {
  const TimeState& t = engine_.time();
  auto later = [](const InvokeEntry& a, const InvokeEntry& b) {
    return InvokeLater(a.due, a.seq, b.due, b.seq);
  };
  if (e.cancelled) return;
  auto* owner = static_cast<Component*>(engine_.Resolve(e.owner));
  if (!owner) return;  // dropped with its component
  if (e.rate > 0) {
    // Back in the heap before the call, so that CancelInvoke inside the
    // method cancels it; at most one call per frame: no catch-up burst.
    InvokeEntry next = e;
    next.due = std::max(e.due + e.rate, t.time + 2 * kTimeEpsilon);
    next.seq = ++seq_;
    next.early = false;
    invokes_.push_back(next);
    std::push_heap(invokes_.begin(), invokes_.end(), later);
  }
  engine_.events().Publish("invoke", {{"path", owner->gameObject()->Path()},
                                      {"component", owner->GetType().name},
                                      {"method", e.method->name}});
  try {
    if (e.method->isRoutine) {
      owner->StartCoroutine(e.method->start(owner, {}));
    } else {
      e.method->call(owner, {});
    }
  } catch (const std::exception& ex) {
    engine_.ReportException(owner, e.method->name.c_str(), ex);
  }
}

void Scheduler::ScheduleDestroy(ObjectId target, float delay) {
  destroys_.push_back(DestroyEntry{engine_.time().time + delay, ++seq_, target});
  std::push_heap(destroys_.begin(), destroys_.end(),
                 [](const DestroyEntry& a, const DestroyEntry& b) {
                   return a.due != b.due ? a.due > b.due : a.seq > b.seq;
                 });
}

void Scheduler::CollectDueDestroys(std::vector<ObjectId>& out) {
  auto later = [](const DestroyEntry& a, const DestroyEntry& b) {
    return a.due != b.due ? a.due > b.due : a.seq > b.seq;
  };
  const double now = engine_.time().time;
  while (!destroys_.empty() && destroys_.front().due <= now + kTimeEpsilon) {
    std::pop_heap(destroys_.begin(), destroys_.end(), later);
    out.push_back(destroys_.back().target);
    destroys_.pop_back();
  }
}

}  // namespace cm
