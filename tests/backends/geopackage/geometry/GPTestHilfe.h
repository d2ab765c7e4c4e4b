#pragma once
// Shared by the GeoPackage geometry tests: a converter set up for a column, blobs as
// bytes, and a row with the side columns.
#include "backends/geopackage/geometry/GPGeometry.h"
#include "foundation/blob/GeometryBlob.h"
#include "foundation/blob/GeometryBlobReader.h"
#include "foundation/blob/GeometryBlobWriter.h"
#include "platform/dac/MemoryTable.h"
#include "tests/support/Hex.h"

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
    g.GDO_Orientation = "orient";
    g.GDO_Rotation = "rot";
    g.GDO_Text = "txt";
    g.GDO_Text_Format = "fmt";
    g.GEOM_XMin = "xmin";
    g.GEOM_YMin = "ymin";
    g.GEOM_XMax = "xmax";
    g.GEOM_YMax = "ymax";
}

} // namespace qz::test
