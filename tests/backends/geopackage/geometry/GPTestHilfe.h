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
    g.Spalte.GDO_Orientation = "orient";
    g.Spalte.GDO_Rotation = "rot";
    g.Spalte.GDO_Text = "txt";
    g.Spalte.GDO_Text_Format = "fmt";
    g.Spalte.GEOM_XMin = "xmin";
    g.Spalte.GEOM_YMin = "ymin";
    g.Spalte.GEOM_XMax = "xmax";
    g.Spalte.GEOM_YMax = "ymax";
}

} // namespace qz::test
