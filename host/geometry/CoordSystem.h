#pragma once
// CoCoordSystem: the host's coordinate-system object. It reads .CSF files (CsfFile.h),
// projection files (".prj", WKT in the ANSI code page, read through PROJ) and projection
// text handed over as it is (ICoordSystemText).
#include "host/geometry/CoordSystemColumns.h"
#include "platform/gmapi/ICoordSystem.h"
#include "platform/ole/objects/ComObject.h"

#include <string>
#include <string_view>

namespace qz::host {

class TCoordSystem final : public qz::ole::ComObject<TCoordSystem, gmapi::ICoordSystem,
                                                     gmapi::ICoordSystemText, ISupportErrorInfo> {
public:
    HRESULT LoadFromFile(BSTR fileName) override;
    HRESULT GetStoredValues(VARIANT* values) override;
    HRESULT LoadFromText(BSTR text) override;
    // The host's own way to a system: EPSG `code` from PROJ's database; raises qz::Exception.
    void LoadFromEpsg(int code);

private:
    CoordSystemValues values_;
};

// The values of a coordinate-system file, chosen by its extension; raises qz::Exception.
CoordSystemValues LoadCoordSystemFile(const std::string& path);

// The values of projection text, bounded as a projection file is; raises qz::Exception.
CoordSystemValues LoadCoordSystemText(std::string_view text);

// A projection file is one line of WKT; anything this long is no projection file.
inline constexpr std::size_t kPrjMaxBytes = 1024 * 1024;

} // namespace qz::host
