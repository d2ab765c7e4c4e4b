#pragma once
// The application object's message loop over the only user-interface thread's queue. What
// is queued was posted inside the process (nothing arrives from a window system), so a pass
// over an empty queue has nothing to wait for and returns at once.
#include "platform/vcl/Controls.h"

#include <deque>
#include <functional>
#include <string>

namespace qz::vcl {

struct TMessage {
    HWND Handle = 0;              // the window it is for (0: the thread)
    std::string Name;             // what it is, for whoever reads the queue
    std::function<void()> Action; // what dispatching it does
};

class TApplication {
public:
    static TApplication& Instance();

    // Appends a message to the thread's queue.
    void PostMessage(TMessage message);
    std::size_t PendingMessages() const { return queue_.size(); }

    // Removes the oldest message and dispatches it; false when the queue was empty. An
    // exception of its dispatch goes to the default exception display, as an exception no
    // handler caught does.
    bool ProcessMessage();
    // One message when there is one; on an empty queue it returns at once (the desktop loop
    // would wait, but here nothing could arrive while the only thread waits).
    void HandleMessage();
    // Every waiting message, including those posted while they are dispatched.
    void ProcessMessages();
    // Drops what is queued (between tests and runs).
    void Reset() { queue_.clear(); }

private:
    TApplication() = default;
    std::deque<TMessage> queue_;
};

// The process's application object (the desktop library's global `Application`).
inline TApplication& Application() {
    return TApplication::Instance();
}

} // namespace qz::vcl
