#include "platform/scheduler.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <unordered_map>

#include "platform/engine.h"
#include "platform/log.h"

namespace cm {

// ---------------------------------------------------------------------------
// Coroutine frame pool: size classes of 64 bytes up to 2 KiB, larger frames
// from the global heap. New frames are cut one after another from large
// blocks, so routines started together lie together in memory and a pass
// over them reads memory in order. The game runs on one thread, so no
// locking.

namespace {

// Heap order of delayed calls: earliest due first, then request order.
bool InvokeLater(double dueA, uint64_t seqA, double dueB, uint64_t seqB) {
  return dueA != dueB ? dueA > dueB : seqA > seqB;
}

constexpr std::size_t kClass = 64;
constexpr std::size_t kClasses = 32;
constexpr std::size_t kBlock = 256 * 1024;

struct FramePool {
  std::vector<void*> free[kClasses];
  std::vector<char*> blocks;
  char* next = nullptr;  // unused rest of the newest block
  std::size_t left = 0;
  void* Cut(std::size_t bytes) {
    if (left < bytes) {
      next = static_cast<char*>(::operator new(kBlock, std::align_val_t(kClass)));
      blocks.push_back(next);
      left = kBlock;
    }
    void* p = next;
    next += bytes;
    left -= bytes;
    return p;
  }
};

// Never destroyed: an engine that outlives the other statics still frees
// its routines' frames into it (the blocks stay reachable until exit).
FramePool& Pool() {
  static FramePool* pool = new FramePool;
  return *pool;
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
  return Pool().Cut(cls * kClass);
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

struct Scheduler::Slot {
  std::coroutine_handle<> handle;
  uint64_t park = 0;  // identifies the current wait; stale queue entries differ
  int64_t wakeFrame = 0;
  uint32_t generation = 1;
  WaitKind wait = WaitKind::None;
  bool live = false;
  bool running = false;
  bool cancelled = false;
};

struct Scheduler::SlotInfo {
  ObjectId owner;
  uint32_t ownerPos = 0;  // position in owners_[owner]
  bool conditionValue = true;
  std::string name;
  std::string function;  // the function that made the routine
  const std::function<bool()>* condition = nullptr;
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

constexpr double kBucketsPerSecond = 256;
constexpr int64_t kRing = 8192;  // 32 s of buckets
// Beyond this a wake time is "never" for the ring (far heap only).
constexpr double kLastBucketTime = 1e12;
}  // namespace

// ---------------------------------------------------------------------------
// Timer wheel

int64_t Scheduler::TimerWheel::BucketOf(double wake) const {
  if (!(wake < kLastBucketTime)) return INT64_MAX;  // also NaN
  return std::max(cursor_, int64_t(std::floor(wake * kBucketsPerSecond)));
}

void Scheduler::TimerWheel::Add(const Timed& e) {
  if (ring_.empty()) ring_.resize(size_t(kRing));
  const int64_t b = BucketOf(e.wake);
  if (b - cursor_ >= kRing) {
    far_.push_back(e);
    std::push_heap(far_.begin(), far_.end(), Later{});
  } else {
    std::vector<Timed>& bucket = ring_[size_t(b % kRing)];
    if (bucket.capacity() == 0 && !spare_.empty()) {
      bucket.swap(spare_.back());
      spare_.pop_back();
    }
    bucket.push_back(e);
  }
}

void Scheduler::TimerWheel::TakeDue(double limit, std::vector<Timed>& out) {
  if (ring_.empty()) return;
  const int64_t last = limit < kLastBucketTime
                           ? std::max(cursor_, int64_t(std::floor(limit * kBucketsPerSecond)))
                           : cursor_ + kRing - 1;
  // Buckets are in time order and each is sorted on its own: the whole
  // batch comes out in (wake, seq) order. Far waits due now (after a jump
  // in time longer than the ring) come after every bucket.
  const auto earlier = [](const Timed& a, const Timed& b) { return Later{}(b, a); };
  const int64_t buckets = std::min(last - cursor_ + 1, kRing);
  for (int64_t k = 0; k < buckets; ++k) {
    std::vector<Timed>& bucket = ring_[size_t((cursor_ + k) % kRing)];
    const size_t from = out.size();
    size_t keep = 0;
    for (const Timed& e : bucket) {
      if (e.wake <= limit)
        out.push_back(e);
      else
        bucket[keep++] = e;
    }
    bucket.resize(keep);
    // An emptied bucket's memory goes to the next bucket that fills, not
    // to this one a lap later.
    if (keep == 0 && bucket.capacity() > 0) {
      spare_.emplace_back();
      spare_.back().swap(bucket);
    }
    std::sort(out.begin() + std::ptrdiff_t(from), out.end(), earlier);
  }
  while (!far_.empty() && far_.front().wake <= limit) {
    std::pop_heap(far_.begin(), far_.end(), Later{});
    out.push_back(far_.back());
    far_.pop_back();
  }
  cursor_ = last;
  // Far waits now within the ring's reach move onto it.
  while (!far_.empty() && BucketOf(far_.front().wake) - cursor_ < kRing) {
    std::pop_heap(far_.begin(), far_.end(), Later{});
    Timed e = far_.back();
    far_.pop_back();
    Add(e);
  }
}

// ---------------------------------------------------------------------------

Scheduler::Scheduler(Engine& engine) : engine_(engine) {
  nextFrame_.reserve(256);
  thisFrame_.reserve(256);
}

Scheduler::~Scheduler() {
  for (Slot& s : slots_)
    if (s.live && s.handle) s.handle.destroy();
}

Scheduler::Slot* Scheduler::get(Coroutine c) {
  if (!c.valid() || c.index >= slots_.size()) return nullptr;
  Slot& s = slots_[c.index];
  return s.live && s.generation == c.generation ? &s : nullptr;
}

const Scheduler::Slot* Scheduler::get(Coroutine c) const {
  return const_cast<Scheduler*>(this)->get(c);
}

bool Scheduler::Running(Coroutine c) const {
  const Slot* s = get(c);
  return s && !s->cancelled;
}

Coroutine Scheduler::Start(Component* owner, Routine routine, std::string name) {
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = uint32_t(slots_.size());
    slots_.emplace_back();
    info_.emplace_back();
  }
  Slot& s = slots_[index];
  SlotInfo& info = info_[index];
  const char* function = routine.functionName();
  info.function = function ? function : "";
  s.handle = routine.release();
  s.live = true;
  s.running = false;
  s.cancelled = false;
  s.wait = WaitKind::None;
  info.owner = owner->id();
  info.name = std::move(name);
  info.child = {};
  info.waiter = {};
  ++live_;
  auto& mine = owners_[info.owner.value()];
  info.ownerPos = uint32_t(mine.size());
  mine.push_back(index);
  Coroutine c{index, s.generation};
  resume(c);  // runs up to the first wait, inside this call
  return c;
}

void Scheduler::resume(Coroutine c) {
  Slot* s = get(c);
  if (!s || s->cancelled || s->running) return;
  uint32_t previous = current_;
  current_ = c.index;
  s->running = true;
  s->wait = WaitKind::None;
  s->handle.resume();
  s = &slots_[c.index];  // the routine may have started others: the table may have moved
  s->running = false;
  current_ = previous;
  if (s->handle.done()) {
    finish(c.index);
  } else if (s->cancelled) {
    destroyState(c.index);
  }
}

void Scheduler::finish(uint32_t index) {
  Coroutine waiter = info_[index].waiter;
  Coroutine self{index, slots_[index].generation};
  destroyState(index);
  // A parent waiting for this routine goes on in the same pass.
  if (Slot* p = get(waiter); p && p->wait == WaitKind::Child && info_[waiter.index].child == self)
    resume(waiter);
}

void Scheduler::detachFromOwner(uint32_t index) {
  SlotInfo& info = info_[index];
  auto it = owners_.find(info.owner.value());
  if (it == owners_.end()) return;
  auto& v = it->second;
  const uint32_t pos = info.ownerPos;
  if (pos < v.size() && v[pos] == index) {
    v[pos] = v.back();
    info_[v[pos]].ownerPos = pos;
    v.pop_back();
  }
  if (v.empty()) owners_.erase(it);
}

void Scheduler::destroyState(uint32_t index) {
  if (!slots_[index].live) return;
  detachFromOwner(index);
  if (slots_[index].handle) slots_[index].handle.destroy();
  Slot& s = slots_[index];  // again: destructors in the frame may have started routines
  s.handle = {};
  s.live = false;
  ++s.generation;
  if (s.generation == 0) s.generation = 1;
  info_[index].condition = nullptr;
  info_[index].name.clear();
  --live_;
  free_.push_back(index);
}

void Scheduler::Stop(Coroutine c) {
  Slot* s = get(c);
  if (!s) return;
  s->cancelled = true;
  if (!s->running) destroyState(c.index);
}

bool Scheduler::RunningNamed(const Component* owner, std::string_view name) const {
  auto it = owners_.find(owner->id().value());
  if (it == owners_.end()) return false;
  for (uint32_t i : it->second) {
    const SlotInfo& info = info_[i];
    if (slots_[i].live && info.owner == owner->id() && (info.name == name || info.function == name))
      return true;
  }
  return false;
}

void Scheduler::StopByName(Component* owner, std::string_view name) {
  auto it = owners_.find(owner->id().value());
  if (it == owners_.end()) return;
  std::vector<uint32_t> list = it->second;
  for (uint32_t i : list)
    if (slots_[i].live && info_[i].name == name) Stop(Coroutine{i, slots_[i].generation});
}

void Scheduler::StopAll(Component* owner) {
  auto it = owners_.find(owner->id().value());
  if (it == owners_.end()) return;
  std::vector<uint32_t> list = it->second;
  for (uint32_t i : list)
    if (slots_[i].live) Stop(Coroutine{i, slots_[i].generation});
}

bool Scheduler::Park(std::coroutine_handle<>, WaitKind kind, double amount,
                     const std::function<bool()>* condition, bool conditionValue, Coroutine child) {
  if (current_ == UINT32_MAX) {
    log::Error("A wait was awaited outside a timed sequence started with StartCoroutine");
    return false;
  }
  Slot& s = slots_[current_];
  SlotInfo& info = info_[current_];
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
      scaled_.Add(Timed{t.time + amount, s.park, self});
      break;
    case WaitKind::RealSeconds:
      s.wait = WaitKind::RealSeconds;
      real_.Add(Timed{t.realtimeSinceStartup + std::max(0.0, amount), s.park, self});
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
      info.condition = condition;
      info.conditionValue = conditionValue;
      conditions_.push_back(self);
      break;
    case WaitKind::Child: {
      Slot* c = get(child);
      if (!c || c->cancelled) return false;  // already over: go on at once
      s.wait = WaitKind::Child;
      info.child = child;
      info_[child.index].waiter = self;
      break;
    }
  }
  return true;
}

void Scheduler::prefetch(const Coroutine* list, size_t i, size_t n) const {
  // The slot well ahead, the frame of a nearer one (whose slot came
  // earlier), and the first lines of the component that owns a nearer one
  // still: what a resumed routine reads first.
  constexpr size_t kSlotAhead = 16, kFrameAhead = 8, kOwnerAhead = 4;
  if (i + kSlotAhead < n && list[i + kSlotAhead].index < slots_.size()) {
    __builtin_prefetch(&slots_[list[i + kSlotAhead].index]);
    __builtin_prefetch(&info_[list[i + kSlotAhead].index]);
  }
  if (i + kFrameAhead < n && list[i + kFrameAhead].index < slots_.size()) {
    const Slot& s = slots_[list[i + kFrameAhead].index];
    if (s.handle) __builtin_prefetch(s.handle.address());
  }
  if (i + kOwnerAhead < n && list[i + kOwnerAhead].index < slots_.size())
    PrefetchOwner(list[i + kOwnerAhead].index);
}

void Scheduler::PrefetchOwner(uint32_t index) const {
  if (const Object* owner = engine_.Resolve(info_[index].owner)) {
    __builtin_prefetch(owner);
    __builtin_prefetch(reinterpret_cast<const char*>(owner) + 64);
  }
}

void Scheduler::resumeWaiting(std::vector<Coroutine>& waiting, std::vector<Coroutine>& now,
                              WaitKind kind) {
  // Routines that start waiting while these resume wait for the next pass.
  now.swap(waiting);
  for (Coroutine c : now)
    if (Slot* s = get(c); s && s->wait == kind) resume(c);
  now.clear();
}

void Scheduler::ResumeFixedStep() { resumeWaiting(fixed_, fixedNow_, WaitKind::FixedStep); }

void Scheduler::resumeTimed(TimerWheel& wheel, double now, WaitKind kind) {
  const int64_t frame = engine_.time().frameCount;
  std::vector<Timed> due;
  due.swap(due_);  // keeps its capacity from the last pass
  due.clear();
  wheel.TakeDue(now + kTimeEpsilon, due);
  size_t early = 0;  // parked during this very frame: kept at the front, back on the wheel after
  for (size_t i = 0; i < due.size(); ++i) {
    constexpr size_t kAhead = 8;
    if (i + 2 * kAhead < due.size() && due[i + 2 * kAhead].routine.index < slots_.size()) {
      __builtin_prefetch(&slots_[due[i + 2 * kAhead].routine.index]);
      __builtin_prefetch(&info_[due[i + 2 * kAhead].routine.index]);
    }
    if (i + kAhead < due.size() && due[i + kAhead].routine.index < slots_.size())
      if (const Slot& n = slots_[due[i + kAhead].routine.index]; n.handle) {
        __builtin_prefetch(n.handle.address());
        __builtin_prefetch(static_cast<const char*>(n.handle.address()) + 64);
      }
    if (i + kAhead / 2 < due.size() && due[i + kAhead / 2].routine.index < slots_.size())
      PrefetchOwner(due[i + kAhead / 2].routine.index);
    const Timed e = due[i];
    Slot* s = get(e.routine);
    if (!s || s->wait != kind || s->park != e.seq) continue;
    if (s->wakeFrame > frame)
      due[early++] = e;
    else
      resume(e.routine);
  }
  for (size_t i = 0; i < early; ++i) wheel.Add(due[i]);
  due.clear();
  if (due.capacity() >= due_.capacity()) due_.swap(due);
}

void Scheduler::ResumeAfterUpdate() {
  const TimeState& t = engine_.time();
  const int64_t frame = t.frameCount;

  thisFrame_.swap(nextFrame_);
  const size_t n = thisFrame_.size();
  for (size_t i = 0; i < n; ++i) {
    prefetch(thisFrame_.data(), i, n);
    const Coroutine c = thisFrame_[i];
    Slot* s = get(c);
    if (!s || s->wait != WaitKind::Frames) continue;
    if (s->wakeFrame <= frame)
      resume(c);
    else
      nextFrame_.push_back(c);
  }
  thisFrame_.clear();

  resumeTimed(scaled_, t.time, WaitKind::Seconds);
  resumeTimed(real_, t.realtimeSinceStartup, WaitKind::RealSeconds);

  conditionsNow_.swap(conditions_);
  for (Coroutine c : conditionsNow_) {
    Slot* s = get(c);
    if (!s || s->wait != WaitKind::Condition) continue;
    bool met = false;
    if (s->wakeFrame <= frame) {
      const SlotInfo& info = info_[c.index];
      const bool wanted = info.conditionValue;
      const std::function<bool()>* condition = info.condition;
      try {
        met = (*condition)() == wanted;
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
  engine_.events().PublishWith("invoke", [&] {
    return Json{{"path", owner->gameObject()->Path()},
                {"component", owner->GetType().name},
                {"method", e.method->name}};
  });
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
