#pragma once
// TGPGeometry converts between a stored GeoPackage geometry (with the side columns of its
// row) and a GeoMedia geometry blob, through the geometry stores: reading parses header
// and WKB into the stores and builds the blob; writing reads the blob into the stores and
// writes header and WKB. A geometry field owns one and uses it for every value; stores,
// loaders and writer are made once and reused.
//
// Points of a point column become oriented points with the row's orientation when the
// column has one; points of a text column become text points with the row's text,
// rotation and format. Raster columns are not supported.
#include "backends/geopackage/geometry/GPLoaderStruktur.h"
#include "backends/geopackage/geometry/StrukturToGP.h"
#include "foundation/blob/GeometrieSpalte.h"
#include "foundation/blob/GeometryBlobWriter.h"
#include "foundation/io/BlobLoaderStruktur.h"
#include "platform/dac/DataSet.h"
#include "platform/ole/Variant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qz {

inline constexpr const char* cRasterNichtUnterstuetzt = "Raster not supported!";
inline constexpr const char* cGPGemischteGeometrie =
    "Punkte, Linien und Flächen in einer Geometrie werden in GeoPackage nicht unterstützt!";

class TGPGeometry {
public:
    TGPGeometry();
    ~TGPGeometry();
    TGPGeometry(const TGPGeometry&) = delete;
    TGPGeometry& operator=(const TGPGeometry&) = delete;
    TGPGeometry(TGPGeometry&&) noexcept;
    TGPGeometry& operator=(TGPGeometry&&) noexcept;

    // The blob of the field's stored geometry; VT_EMPTY for a null or empty value and
    // for one that gives no blob in this column.
    ole::Variant GPFieldToGMVariant(const dac::Field& GeomField);
    // The stored bytes of Geometry (a byte array holding a blob); also writes the side
    // columns of OutDataSet's current row. Null or Empty gives no bytes (a NULL value)
    // and clears the side columns.
    std::string GMVariantToGPField(const VARIANT& Geometry, dac::DataSet& OutDataSet);

    // The same on bytes. Row gives the side columns read or written; it may be null.
    // GPZuBlob answers an empty string where no blob results.
    std::string GPZuBlob(std::string_view Stored, const dac::DataSet* Row);
    std::string BlobZuGP(std::string_view Blob, dac::DataSet* Row);

    GeometrieSpalte Spalte;
    // The column's declared type (gpkg_geometry_columns); MULTI... makes single
    // geometries be written as multi-geometries of one member.
    std::string GeometryTypeName;
    bool DoWorldFile = false;

private:
    struct Stores;
    void BereiteVor();
    void TextPunkte(GeometryBlobWriter& w, const dac::DataSet* Row) const;
    void OrientiertePunkte(GeometryBlobWriter& w, const dac::DataSet* Row) const;
    void SchreibeBlob(GeometryBlobWriter& w, const dac::DataSet* Row) const;
    void WaehleWriter();
    void SchreibeSeitenwerte(dac::DataSet& Row) const;

    std::unique_ptr<Stores> FStores;
    std::unique_ptr<TBlobLoaderStruktur> FBlobLoader;
    std::unique_ptr<TGPLoaderStruktur> FGPLoader;
    // What a writer writes; its index in FGPWriter.
    enum class Art : std::size_t { Punkte, Linien, Flaechen };
    std::unique_ptr<TStrukturToGP> FGPWriter[3];
    TStrukturToGP* FWriter = nullptr; // the one of the value written last
};

} // namespace qz
