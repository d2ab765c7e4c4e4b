#pragma once
// The command "OVGM_ViewVerwaltung": hands every connected data-server connection of the
// document to the outside application's view management, waits until the user closes it
// and reconnects the connections whose views it reports as changed, so that the host reads
// their metadata again. Failures are shown in an information box; Activate returns success.
#include "commands/support/CommandFrame.h"
#include "platform/orvadaapi/OV_Callback_TLB.h"
#include "platform/orvadaapi/Orvada_TLB.h"
#include "typelibs/GMOrvada_TLB.h"

#include <string>
#include <vector>

namespace qz {

class TOVGM_ViewVerwaltung final
    : public TGMCommandObject<TOVGM_ViewVerwaltung, GMOrvada_TLB::IOVGM_ViewVerwaltung> {
public:
    TOVGM_ViewVerwaltung() : TGMCommandObject("GMOrvada.OVGM_ViewVerwaltung") {}

private:
    void InitializeSettings() override;
    bool CanEnableNow() override;
    void ActivateCommand() override;
    void TerminateCommand() override;

    void ManageViews();
    void AddConnections();
    std::vector<std::string> ChangedViews();
    void Reconnect(const std::vector<std::string>& names);

    ole::ComPtr<orvadaapi::IOV_ViewVerwaltung> FViewVerwaltung;
    ole::ComPtr<orvadaapi::ICallback> FCallback;
};

} // namespace qz
