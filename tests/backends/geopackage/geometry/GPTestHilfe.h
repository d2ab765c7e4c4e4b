#pragma once
// Shared by the GeoPackage geometry tests: a converter set up for a column, blobs as
// bytes, and a row with the side columns.
#include "backends/geopackage/geometry/GPGeometry.h"
#include "foundation/blob/GeometryBlob.h"
#include "foundation/blob/GeometryBlobReader.h"
#include "foundation/blob/GeometryBlobWriter.h"
#include "platform/dac/MemoryTable.h"
#include "tests/support/Hex.h"
#include "tests/support/Seitenspalten.h"

#include <string>

namespace qz::test {

// A row with the geometry and every side column the converter reads or writes.
struct GPZeile {
    GPZeile() {
        auto& d = tabelle.FieldDefs();
        d.Add("geom", dac::FieldKind::Blob);
        for (const char* n : {"orient", "rot", "xmin", "ymin", "xmax", "ymax"})
            d.Add(n, dac::FieldKind::Float);
        d.Add("txt", dac::FieldKind::Memo);
        d.Add("fmt", dac::FieldKind::Integer);
        tabelle.CreateDataSet();
        tabelle.Append();
    }
    dac::Field& F(const char* n) { return tabelle.FieldByName(n); }
    dac::MemoryTable tabelle;
};

inline void SetzeSpalten(TGPGeometry& g) {
    BenenneSeitenspalten(g.Spalte);
}

} // namespace qz::test
