#include "backends/oracle/geometry/OracleWriterStruktur.h"

namespace qz {

TOracleWriterStruktur::TOracleWriterStruktur() {
    // The SRID is looked up at the first write.
    FSRID = -1;
    FWriteHoles = true;
    FGeomFieldName = "SDOGEOMETRY";
    FKeyFieldName = "GDO_GID";
}

} // namespace qz
