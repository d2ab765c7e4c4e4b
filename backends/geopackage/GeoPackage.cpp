#include "backends/geopackage/GeoPackage.h"

#include "core/Orvada_Konstanten.h"
#include "core/ServerSettings.h"

namespace qz {

TGeoPackage::TGeoPackage() {
    FName = "QZGDO.GeoPackage";
    FTypeName = "QZGDO.GeoPackage";
    ReadServerSettings();
    ReadOrvadaSettings();
}

void TGeoPackage::OpenDatabase(const std::string&, const VARIANT&, const VARIANT&, const VARIANT&,
                               const VARIANT&) {
    RaiseError(-1, "GeoPackage-Dateien sind noch nicht verfügbar!", ClassName(), true);
}

} // namespace qz
