#pragma once
// Routines that wait: C++20 coroutines owned by a component. The first pass runs at
// once when the routine is called; each `co_await` hands control back to the world,
// which resumes the routine after the wait (game time). A routine ends with its owner.
//
//   Routine RenderTextForShop() { for (;;) { Refresh(); co_await WaitForSeconds{0.1f}; } }
//   StartCoroutine(RenderTextForShop());
#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

class Routine {
public:
    struct promise_type {
        enum class Wait { None, Seconds, Frame, Until };
        Wait wait = Wait::None;
        float seconds = 0;
        std::function<bool()> until;

        Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle Release() { return std::exchange(h_, {}); }

private:
    Handle h_;
};

/// Waits this many seconds of game time (resumes in the first frame that has passed it).
struct WaitForSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = Routine::promise_type::Wait::Seconds;
        h.promise().seconds = seconds;
    }
    void await_resume() const noexcept {}
};

/// Waits until the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = Routine::promise_type::Wait::Frame; }
    void await_resume() const noexcept {}
};

/// Waits, checking once per frame, until the condition holds.
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const { return condition(); }
    void await_suspend(Routine::Handle h) const {
        h.promise().wait = Routine::promise_type::Wait::Until;
        h.promise().until = condition;
    }
    void await_resume() const noexcept {}
};
