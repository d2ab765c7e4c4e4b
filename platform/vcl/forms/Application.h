#pragma once
// The application object's message loop over the only user-interface thread's queue. What
// is queued was posted inside the process; the user's input comes from the input source a
// host installs (a script standing in for the window system), which the loop asks whenever
// its own queue is empty. A pass that finds neither has nothing to wait for and returns at once.
#include "platform/vcl/forms/Controls.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace qz::vcl {

struct TMessage {
    HWND Handle = 0;              // the window it is for (0: the thread)
    std::string Name;             // what it is, for whoever reads the queue
    std::function<void()> Action; // what dispatching it does
};

// The user's next input as a message, or nullopt when the user has nothing to do right now.
using UserInputSource = std::function<std::optional<TMessage>()>;

class TApplication {
public:
    static TApplication& Instance();

    // Where the user's input comes from, as a window system delivers a click to whichever
    // loop pumps messages: a loop that finds its queue empty takes one input from the source
    // and dispatches it. An empty source (the default) gives none.
    void SetUserInput(UserInputSource source) { input_ = std::move(source); }

    // Appends a message to the thread's queue.
    void PostMessage(TMessage message);
    std::size_t PendingMessages() const { return queue_.size(); }

    // Removes the oldest message and dispatches it, or, on an empty queue, the user's next
    // input; false when there was neither. An exception of its dispatch goes to the default
    // exception display, as an exception no handler caught does.
    bool ProcessMessage();
    // One message or input when there is one; else it returns at once (the desktop loop
    // would wait, but here nothing could arrive while the only thread waits).
    void HandleMessage();
    // Every waiting message, including those posted while they are dispatched, and then
    // every input the source gives, until it gives none.
    void ProcessMessages();
    // Drops what is queued and the input source (between tests and runs).
    void Reset() {
        queue_.clear();
        input_ = {};
    }

private:
    TApplication() = default;
    std::deque<TMessage> queue_;
    UserInputSource input_;
};

// The process's application object (the desktop library's global `Application`).
inline TApplication& Application() {
    return TApplication::Instance();
}

} // namespace qz::vcl
