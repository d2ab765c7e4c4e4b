#pragma once
// The message pump the commands call while they wait for the outside application: it lets
// the user-interface thread's waiting messages through and never waits for one.
namespace qz {

// Removes and dispatches every message waiting in the thread's queue, those posted while it
// dispatches included, and returns when the queue is empty.
void PumpMessages();

} // namespace qz
