#pragma once
// TQTComponent: a stand-in for the outside tile component QT. The relational Oracle server
// initialises it with its store's MSGIS row and asks it for the WHERE text of a query
// window. The real component works on the store's tile index; the stand-in answers the
// overlap of the window with each feature's bounding rectangle, held in the four MER
// columns the row names, which selects a superset of the features the window touches, as
// the tile condition does.
#include "platform/ole/objects/ComObject.h"
#include "platform/qtapi/QT_TLB.h"

#include <array>
#include <string>

namespace qz::host {

class TQTComponent final : public ole::ComObject<TQTComponent, qtapi::_cQT, ISupportErrorInfo> {
public:
    // Keeps the row; fails when one of the five column names is empty.
    HRESULT Init(LONG SINDEXML, LONG SINDEXTX, LONG SINDEXTY, LONG SINDEXDT, BSTR SINDEXFN, BSTR SMERLLXFN,
                 BSTR SMERLLYFN, BSTR SMERURXFN, BSTR SMERURYFN) override;
    HRESULT Finish() override;
    // "URX >= RMin AND LLX <= RMax AND URY >= HMin AND LLY <= HMax" on the MER columns,
    // numbers with "." and round-trip precise; fails before Init, for a value that is no
    // finite number, and when the row gave the tile grid no tiles across or up (SINDEXTX or
    // SINDEXTY not above 0): such an index cannot number the tiles of any window.
    HRESULT WhereFor(double RMin, double HMin, double RMax, double HMax, BSTR* Where) override;

private:
    bool initialised_ = false;
    bool hasTiles_ = false;
    // Lower-left x, lower-left y, upper-right x, upper-right y.
    std::array<std::string, 4> mer_;
};

} // namespace qz::host
