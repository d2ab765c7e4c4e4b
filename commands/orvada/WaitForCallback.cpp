/*
 * Starts a dialog of the outside component and waits for its callback to leave the open state,
 * keeping the host responsive while it waits. Each round idles the application, sleeps for the
 * shared interval, pumps messages and only then reads the state, so the dialog's answer is seen at
 * most one interval late. Any failing call throws and ends the wait.
 */
#include "commands/orvada/WaitForCallback.h"

#include "commands/support/PumpMessages.h"
#include "platform/ole/ErrorInfo.h"

#include <thread>

namespace qz {

// A function-local static, so there is one process-wide interval that callers can change through
// the returned reference; it starts at 500 ms.
std::chrono::milliseconds& WaitForCallbackInterval() {
    static std::chrono::milliseconds interval{500};
    return interval;
}

LONG WaitForCallback(gmapi::DGMApplication& app, orvadaapi::ICallback& callback,
                     const std::function<HRESULT()>& startDialog) {
    ole::OleCheck(callback.SetState(0));
    ole::OleCheck(startDialog());
    // Set locally to open so the loop polls at least once, whatever the callback held before.
    LONG state = orvadaapi::kCallbackOpen;
    while (state == orvadaapi::kCallbackOpen) {
        ole::OleCheck(app.raw_Idle());
        std::this_thread::sleep_for(WaitForCallbackInterval());
        PumpMessages();
        ole::OleCheck(callback.GetState(&state));
    }
    return state;
}

} // namespace qz
