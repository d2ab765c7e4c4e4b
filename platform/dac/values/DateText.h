#pragma once
// Dates as stores keep them in text ("2024-09-19", "2024-09-19T10:15:00.000Z", "10:15:00")
// and as the OLE date (days since 1899-12-30) that fields and VARIANTs carry.
#include "platform/dac/values/FieldKind.h"

#include <string>
#include <string_view>

namespace qz::dac {

// Accepts "YYYY-MM-DD", optionally followed by "T" or " ", "HH:MM[:SS[.fff]]" and an optional
// zone: "Z", or an offset "+hh", "+hh:mm", "+hhmm" (or "-"), as GDAL writes and reads them; or a
// time alone "HH:MM[:SS[.fff]]" (an optional "Z", no offset). A time with an offset is the
// instant it names, in UTC: "2021-03-04T05:06:07+02:00" reads as 03:06:07. A leap second
// (":60") ends in the next day. False on anything else, and for an instant before year 0 or
// after 9999-12-31.
bool ParseDateText(std::string_view text, double& oleDate);
// Date: "YYYY-MM-DD"; Time: "HH:MM:SS" (".fff" when there are milliseconds);
// DateTime: "YYYY-MM-DDTHH:MM:SS.fffZ" (the GeoPackage form).
std::string FormatDateText(double oleDate, FieldKind kind);

} // namespace qz::dac
