// Timed sequences: C++20 coroutines owned by a component.
//
//   Sequence blink() { for (;;) { co_await seconds(1); eyes->setActive(false); ... } }
//   startSequence(blink());
//
// A sequence starts suspended; startSequence hands it to the engine, which runs it at once up
// to its first wait (as a game developer expects from "start a sequence": the steps before the
// first wait happen now) and then resumes it in the sequences step of later frames when its
// wait is over. The engine owns the coroutine frame: it is destroyed when the sequence ends,
// when its component stops its sequences, is destroyed, or its object is deactivated. A
// sequence that deactivates its own object runs on to its next wait and ends there.
#pragma once

#include <coroutine>
#include <exception>
#include <utility>

#include "platform/time.hpp"

namespace spa {

enum class WaitKind { None, GameTime, RealTime, NextFrame };

struct WaitRequest {
    WaitKind kind = WaitKind::None;
    Ticks amount = 0;
};

class Sequence {
public:
    struct promise_type {
        WaitRequest wait;
        Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        // Game code raises no errors; a stray exception ends just this sequence.
        void unhandled_exception() noexcept { failed = true; }
        bool failed = false;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : handle_(h) {}
    Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~Sequence() { reset(); }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;

    Handle release() { return std::exchange(handle_, {}); }
    bool valid() const { return static_cast<bool>(handle_); }

private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// The awaitable returned by seconds(), realSeconds() and nextFrame(). It records what the
// sequence waits for in its promise; the engine decides when to resume.
struct WaitAwaiter {
    WaitRequest request;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept { h.promise().wait = request; }
    void await_resume() const noexcept {}
};

// Waits this many seconds of game time (scaled; never ends while the time scale is 0).
inline WaitAwaiter seconds(double s) { return {{WaitKind::GameTime, secondsToTicks(s)}}; }
// Waits this many seconds of real time (unaffected by the time scale).
inline WaitAwaiter realSeconds(double s) { return {{WaitKind::RealTime, secondsToTicks(s)}}; }
// Waits until the sequences step of the next frame.
inline WaitAwaiter nextFrame() { return {{WaitKind::NextFrame, 0}}; }

}  // namespace spa
