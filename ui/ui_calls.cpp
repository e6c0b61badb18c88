/*
 * Hands calls from worker threads to the user-interface thread through one process-wide queue
 * guarded by a single mutex. RunOnUiThread queues a shared QueuedCall, posts kUiCallMessage and
 * waits on the condition variable. RunUiCalls pops each call, marks it Running, runs it without
 * the lock, then sets Done or Dropped and wakes the waiters. The shared pointer keeps a call's
 * state alive for its waiter after it has left the deque. The window handle doubles as the open
 * flag.
 */
#include "ui/ui_calls.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "ui/main_window_state.h"

namespace vonu {
namespace {

// Waiting goes to Running, then to Done or Dropped; CloseUiCalls can also drop a Waiting call,
// while a cancelled Waiting call is erased by its own caller.
enum class CallState { Waiting, Running, Done, Dropped };

struct QueuedCall {
    UiCall call;
    CallState state = CallState::Waiting;
};

struct CallQueue {
    std::mutex lock;
    std::condition_variable changed;
    HWND window = nullptr;  // null: closed
    std::deque<std::shared_ptr<QueuedCall>> calls;
};

CallQueue& Queue() {
    static CallQueue q;
    return q;
}

}  // namespace

bool RunOnUiThread(const UiCall& call, const std::atomic<bool>& cancel) {
    CallQueue& q = Queue();
    auto queued = std::make_shared<QueuedCall>();
    queued->call = call;
    std::unique_lock guard(q.lock);
    if (!q.window) return false;
    q.calls.push_back(queued);
    // The lock is still held here, so the handler cannot take the call before the post is known to
    // have worked; on failure the call is removed and nothing ever runs it.
    if (!PostMessageW(q.window, kUiCallMessage, 0, 0)) {
        q.calls.pop_back();
        return false;
    }
    for (;;) {
        if (queued->state == CallState::Done) return true;
        if (queued->state == CallState::Dropped) return false;
        // Only a call not yet taken can be cancelled; once Running it is out of the deque and will
        // finish, so the caller waits for it.
        if (queued->state == CallState::Waiting && cancel.load()) {
            std::erase(q.calls, queued);
            return false;
        }
        // Setting the cancel flag wakes nobody, so the timed wait makes sure a cancel is noticed
        // within about 100 ms.
        q.changed.wait_for(guard, std::chrono::milliseconds(100));
    }
}

void OpenUiCalls(HWND mainWindow) {
    std::lock_guard guard(Queue().lock);
    Queue().window = mainWindow;
}

void RunUiCalls(MainWindow& w) {
    CallQueue& q = Queue();
    for (;;) {
        std::shared_ptr<QueuedCall> next;
        {
            std::lock_guard guard(q.lock);
            if (q.calls.empty()) return;
            next = q.calls.front();
            q.calls.pop_front();
            next->state = CallState::Running;
        }
        // Once the exit has begun (the model may be stopped and saved already), nothing may
        // start or add a download any more.
        const bool closing = w.exiting || w.shutDown;
        // The call runs without the lock, so other threads can queue and waiters can check in the
        // meantime.
        if (!closing) next->call(&w);
        {
            std::lock_guard guard(q.lock);
            next->state = closing ? CallState::Dropped : CallState::Done;
        }
        q.changed.notify_all();
    }
}

void CloseUiCalls() {
    CallQueue& q = Queue();
    {
        std::lock_guard guard(q.lock);
        q.window = nullptr;
        // Marking each call Dropped before the notify lets every waiter return false instead of
        // waiting on a window that is gone.
        for (const auto& c : q.calls) c->state = CallState::Dropped;
        q.calls.clear();
    }
    q.changed.notify_all();
}

}  // namespace vonu
