/*
 * Polls the outside component's callback state while keeping the host responsive, with the pause
 * length read once from the environment.
 */
#include "commands/orvada/outside/WaitForCallback.h"

#include "commands/support/PumpMessages.h"
#include "platform/ole/objects/ErrorInfo.h"

#include <cerrno>
#include <cstdlib>
#include <thread>

namespace qz {

namespace {

// QZ_ORVADA_POLL_MS, whole milliseconds from 1 to 60000, sets the pause for a host whose
// outside application answers at once (the end-to-end runs); anything else leaves 500 ms.
std::chrono::milliseconds IntervalFromEnvironment() {
    const std::chrono::milliseconds standard{500};
    const char* text = std::getenv("QZ_ORVADA_POLL_MS");
    if (!text || !*text) return standard;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // Leftover characters, a range error or a value outside 1..60000 fall back to 500 ms: "250"
    // gives 250 ms, while "250ms" or "0" give 500.
    if (errno != 0 || *end != '\0' || value < 1 || value > 60000) return standard;
    return std::chrono::milliseconds(value);
}

} // namespace

std::chrono::milliseconds& WaitForCallbackInterval() {
    // Initialised once, on first use; returning a reference lets tests assign a shorter pause.
    static std::chrono::milliseconds interval = IntervalFromEnvironment();
    return interval;
}

LONG WaitForCallback(gmapi::DGMApplication& app, orvadaapi::ICallback& callback,
                     const std::function<HRESULT()>& startDialog) {
    ole::OleCheck(callback.SetState(0));
    ole::OleCheck(startDialog());
    LONG state = orvadaapi::kCallbackOpen;
    while (state == orvadaapi::kCallbackOpen) {
        ole::OleCheck(app.raw_Idle());
        std::this_thread::sleep_for(WaitForCallbackInterval());
        PumpMessages();
        // The state is read only at the end of a pass, so even a dialog that closes at once costs
        // one idle call and one pause.
        ole::OleCheck(callback.GetState(&state));
    }
    return state;
}

} // namespace qz
