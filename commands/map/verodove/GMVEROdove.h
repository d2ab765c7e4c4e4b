#pragma once
// The parcel search command: each activation shows the search window without modality and
// keeps the host responsive with a message loop of its own until the user closes the window.
// The window and what it holds (connections, style, zoning rows) live from the first
// activation to Terminate.
#include "commands/map/verodove/FormVEROdove.h"
#include "commands/support/CommandFrame.h"
#include "typelibs/QZVEROdove_TLB.h"

#include <chrono>
#include <functional>

namespace qz {

class TGMVEROdove final : public TGMCommandObject<TGMVEROdove, QZVEROdove_TLB::IGMVEROdove> {
public:
    TGMVEROdove();
    ~TGMVEROdove() override;

    // What one pass of the loop waits before it dispatches the thread's messages (the user's
    // actions arrive meanwhile); by default a sleep. Tests act as the user here.
    static std::function<void(std::chrono::milliseconds)>& Pause();

    TfrmVEROdove* Form() const { return FfrmVEROdove.get(); }

private:
    void ActivateCommand() override;
    void TerminateCommand() override;

    vcl::FormPtr<TfrmVEROdove> FfrmVEROdove;
    // Activations whose loop runs; a Terminate meanwhile leaves the window to the outermost.
    int FAktivierungen = 0;
    bool FBeendet = false;
};

} // namespace qz
