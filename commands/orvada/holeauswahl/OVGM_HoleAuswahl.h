#pragma once
// The get-selection command: fetches the values of a field of the temporal product for the
// objects chosen in its own application and turns them into a GeoMedia selection (rows of
// the active data window, or the map window's select set) or into attribute-filter queries
// filed under "Queries".
#include "commands/orvada/holeauswahl/HAFormHaupt.h"
#include "commands/support/CommandFrame.h"
#include "platform/orvadaapi/Orvada_TLB.h"
#include "typelibs/GMOrvada_TLB.h"

namespace qz {

class TOVGM_HoleAuswahl final : public TGMCommandObject<TOVGM_HoleAuswahl, GMOrvada_TLB::IOVGM_HoleAuswahl> {
public:
    TOVGM_HoleAuswahl() : TGMCommandObject("GMOrvada.OVGM_HoleAuswahl") {}
    ~TOVGM_HoleAuswahl() override { TerminateCommand(); }

private:
    void InitializeSettings() override;
    void ActivateCommand() override;
    void TerminateCommand() override;

    void SelectInDataWindow(TfrmHAHaupt& form);
    void SelectInMapWindow(TfrmHAHaupt& form);
    void BuildQueries(TfrmHAHaupt& form);
    // The values of a field of a table of the temporal product, empty items left out.
    std::vector<std::string> Values(const std::string& table, const std::string& field);

    ole::ComPtr<orvadaapi::IOV_HoleAuswahl> FOV_HoleAuswahl;
};

} // namespace qz
