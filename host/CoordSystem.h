#pragma once
// CoCoordSystem: the host's coordinate-system object. It reads .CSF files (CsfFile.h) and
// projection files (".prj", WKT in the ANSI code page, read through PROJ).
#include "host/CoordSystemColumns.h"
#include "platform/gmapi/ICoordSystem.h"
#include "platform/ole/ComObject.h"

#include <string>

namespace qz::host {

class TCoordSystem final : public qz::ole::ComObject<TCoordSystem, gmapi::ICoordSystem, ISupportErrorInfo> {
public:
    HRESULT LoadFromFile(BSTR fileName) override;
    HRESULT GetStoredValues(VARIANT* values) override;
    // The host's own way to a system: EPSG `code` from PROJ's database; raises qz::Exception.
    void LoadFromEpsg(int code);

private:
    CoordSystemValues values_;
};

// The values of a coordinate-system file, chosen by its extension; raises qz::Exception.
CoordSystemValues LoadCoordSystemFile(const std::string& path);

// A projection file is one line of WKT; anything this long is no projection file.
inline constexpr std::size_t kPrjMaxBytes = 1024 * 1024;

} // namespace qz::host
