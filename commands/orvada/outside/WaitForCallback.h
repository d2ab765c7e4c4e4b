#pragma once
// The wait on the outside temporal application: the callback is reset, the component's
// dialog started, and then, pass after pass, the host gets its idle call (dispatch id 30),
// the thread sleeps, waiting messages are dispatched and the callback is asked until it
// reports the dialog closed. A failing idle call (the host stops waiting), start call or
// state query ends the wait with that error.
#include "platform/gmapi/Application.h"
#include "platform/orvadaapi/OV_Callback_TLB.h"

#include <chrono>
#include <functional>

namespace qz {

// The pause of one pass: 500 ms, or QZ_ORVADA_POLL_MS milliseconds; tests shorten it.
std::chrono::milliseconds& WaitForCallbackInterval();

// Returns the state that ended the wait (not 0).
LONG WaitForCallback(gmapi::DGMApplication& app, orvadaapi::ICallback& callback,
                     const std::function<HRESULT()>& startDialog);

} // namespace qz
