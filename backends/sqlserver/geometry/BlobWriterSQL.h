#pragma once
// TBlobWriterSQL writes a GeoMedia geometry blob into a SQL Server geometry column and
// the side columns of the same dataset row: area, length, bounding box, orientation,
// text, rotation, text format, the raster blob and the raster file name. A raster value
// also writes its image's world file and, when asked, a shortcut into the export folder.
//
// The stores, the blob reader and the writer live as long as this object; the stores are
// cleared for every value, and the writer is replaced only when the geometry type asks
// for another kind.
//
// Image files named inside a value decide where the world file and the shortcut go, so
// those are written only for an image that exists as a regular file under an absolute
// path without "." or ".." steps: the world file beside it, the shortcut into the
// Export_Ostrel/Plaene folder below it when that folder exists. Any other name is
// stored in the raster file column and nothing is written on disk.
#include "backends/sqlserver/geometry/SQLWriterStruktur.h"
#include "foundation/blob/GeometrieSpalte.h"
#include "foundation/io/BlobLoaderStruktur.h"
#include "platform/dac/Field.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qz {

inline constexpr const char* kTextCollectionNichtUnterstuetzt =
    "Collection of TextPointGeometry is not supported!";

class TBlobWriterSQL {
public:
    TBlobWriterSQL();
    ~TBlobWriterSQL();
    TBlobWriterSQL(const TBlobWriterSQL&) = delete;
    TBlobWriterSQL& operator=(const TBlobWriterSQL&) = delete;
    TBlobWriterSQL(TBlobWriterSQL&&) noexcept;
    TBlobWriterSQL& operator=(TBlobWriterSQL&&) noexcept;

    // Writes Geometry (a byte array holding a blob, or Null/Empty) into GeomField and
    // the named side columns of GeomField's dataset row.
    void Write(dac::Field& GeomField, const VARIANT& Geometry);

    // The writer of the last value (nullptr before the first).
    const TStrukturToSQL* Writer() const { return FWriter.get(); }

    GeometrieSpalte Spalte;
    bool DoWorldFile = false;
    bool DoExportOstrel = false;
    std::string ChangeImagePath_S, ChangeImagePath_D;

private:
    struct Stores;
    void Leere(dac::Field& GeomField);
    void BereiteStoresVor();
    void WaehleWriter();
    void SchreibeSeitenwerte(dac::DataSet& ds, const std::string& blob);
    void SchreibeRasterDatei(dac::DataSet& ds);

    std::unique_ptr<Stores> FStores;
    std::unique_ptr<TBlobLoaderStruktur> FLoader;
    std::unique_ptr<TStrukturToSQL> FWriter;
    int32_t FWriterTyp = 0;
};

} // namespace qz
