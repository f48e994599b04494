#pragma once
// Timed sequences: C++20 coroutines owned by a component.
//
//   cm::Routine Door::OpenSlowly() {
//     animator->SetBool("open", true);
//     co_await cm::WaitForSeconds(1.5f);   // game time; stands still at time scale 0
//     collider->enabled = false;
//     co_await cm::WaitFrames(1);
//   }
//   ...
//   StartCoroutine(OpenSlowly());          // runs up to the first wait, now
//
// Waits: one or N frames (resume after the Update phase of a later frame),
// seconds of game time (counted from the end of the current frame), seconds
// of real (unscaled) time, the next fixed step, the end of the frame, a
// condition (checked once per frame after Update), another routine's end.
// The scheduler keeps a ready list per phase and a heap per clock ordered by
// wake time, so a sleeping routine costs nothing per frame; coroutine frames
// come from a pool, and a wait allocates nothing.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <string>

namespace cm {

class Component;

// Identifies a running routine (the value returned by StartCoroutine); it can
// be awaited by another routine and passed to StopCoroutine.
struct Coroutine {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0: none (the routine could not start)
  bool valid() const { return generation != 0; }
  // True while the routine is still running (not finished or stopped).
  bool running() const;
  friend bool operator==(Coroutine a, Coroutine b) {
    return a.index == b.index && a.generation == b.generation;
  }
};

enum class WaitKind : uint8_t {
  None,
  Frames,       // resume after Update, `frames` frames later
  Seconds,      // game time
  RealSeconds,  // unscaled time
  FixedStep,
  EndOfFrame,
  Condition,
  Child,
};

namespace detail {
void* AllocateRoutineFrame(std::size_t size);
void FreeRoutineFrame(void* p, std::size_t size);
// Parks the routine currently being resumed on a wait. Returns false when
// the wait is already satisfied and the routine should simply continue.
bool ParkCurrent(std::coroutine_handle<> h, WaitKind kind, double amount,
                 const std::function<bool()>* condition, bool conditionValue, Coroutine child);
void OnRoutineException();
}  // namespace detail

class [[nodiscard]] Routine {
 public:
  struct promise_type {
    // Only the defaulted form matches (no routine takes a NameTag): the
    // compiler names the coroutine function the promise is made in.
    struct NameTag {};
    explicit promise_type(NameTag = {}, const char* fn = __builtin_FUNCTION()) : function(fn) {}
    const char* function;  // the timed sequence's function name, for the runner's checks

    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() { detail::OnRoutineException(); }
    static void* operator new(std::size_t size) { return detail::AllocateRoutineFrame(size); }
    static void operator delete(void* p, std::size_t size) { detail::FreeRoutineFrame(p, size); }
  };

  Routine() = default;
  Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      reset();
      handle_ = o.handle_;
      o.handle_ = {};
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { reset(); }

  bool valid() const { return bool(handle_); }
  // Hands the frame over to the scheduler.
  // The name of the function that made this routine ("OpenSlowly").
  const char* functionName() const { return handle_ ? handle_.promise().function : nullptr; }

  std::coroutine_handle<promise_type> release() {
    auto h = handle_;
    handle_ = {};
    return h;
  }

 private:
  explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
  void reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  std::coroutine_handle<promise_type> handle_;
};

// The awaitable returned by the wait helpers below.
struct Wait {
  WaitKind kind = WaitKind::None;
  double amount = 0;  // frames or seconds
  std::function<bool()> condition;
  bool conditionValue = true;  // WaitUntil: resume when condition()==true
  Coroutine child;

  bool await_ready() const noexcept { return false; }
  bool await_suspend(std::coroutine_handle<> h) {
    return detail::ParkCurrent(h, kind, amount, condition ? &condition : nullptr, conditionValue,
                               child);
  }
  void await_resume() const noexcept {}
};

namespace detail {
inline Wait MakeWait(WaitKind kind, double amount) {
  Wait w;
  w.kind = kind;
  w.amount = amount;
  return w;
}
}  // namespace detail

inline Wait WaitFrames(int frames = 1) {
  return detail::MakeWait(WaitKind::Frames, double(frames < 1 ? 1 : frames));
}
inline Wait WaitForSeconds(float seconds) { return detail::MakeWait(WaitKind::Seconds, seconds); }
inline Wait WaitForSecondsRealtime(float seconds) {
  return detail::MakeWait(WaitKind::RealSeconds, seconds);
}
inline Wait WaitForFixedUpdate() { return detail::MakeWait(WaitKind::FixedStep, 0); }
inline Wait WaitForEndOfFrame() { return detail::MakeWait(WaitKind::EndOfFrame, 0); }
inline Wait WaitUntil(std::function<bool()> condition) {
  Wait w = detail::MakeWait(WaitKind::Condition, 0);
  w.condition = std::move(condition);
  w.conditionValue = true;
  return w;
}
inline Wait WaitWhile(std::function<bool()> condition) {
  Wait w = detail::MakeWait(WaitKind::Condition, 0);
  w.condition = std::move(condition);
  w.conditionValue = false;
  return w;
}
// Waits for another routine to finish (`co_await StartCoroutine(Child())`).
inline Wait WaitFor(Coroutine child) {
  Wait w = detail::MakeWait(WaitKind::Child, 0);
  w.child = child;
  return w;
}
inline Wait operator co_await(Coroutine child) { return WaitFor(child); }

}  // namespace cm
