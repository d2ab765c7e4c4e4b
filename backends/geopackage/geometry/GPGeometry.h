#pragma once
// TGPGeometry converts between a stored GeoPackage geometry (with the side columns of its
// row) and a GeoMedia geometry blob, through the geometry stores: reading parses header
// and WKB into the stores and builds the blob; writing reads the blob into the stores and
// writes header and WKB. A geometry field owns one and uses it for every value; stores,
// loaders and writer are made once and reused.
//
// A value is read as it is stored, whatever kind its column declares: its kind, the
// members of a multi-geometry or collection in their order, curves as arcs. Points of a
// point column become oriented points with the row's orientation when the column has
// one; points of a text column become text points with the row's text, rotation and
// format. Raster columns are not supported.
//
// A value is written as its column's declaration asks (GeoPackage keeps a column's
// values of its declared kind): into a MULTI... or GEOMETRYCOLLECTION column a single
// geometry as the multi kind of its own, into a column of one kind a multi-geometry of one
// member as that member, into a COMPOUNDCURVE, CURVEPOLYGON, MULTICURVE or MULTISURFACE
// column a line or area as that kind (StrukturToGP.h); curves as curves where the declared
// kind takes them, else as the lines and areas of their vertices; Z where the column
// demands it, and in a column where Z is optional where the value has a height other
// than 0.
//
// Points, lines and polygons without curves, and their multi kinds, go from the stored bytes
// to the blob in one pass (TGPPlainBlob), which writes what the road through the stores
// writes; every other value takes that road.
//
// A blob carries no M. A value read with M is remembered by its shape (TGPMeasureMemory),
// and a value written into a column that stores M with exactly that shape gets that M
// back: a geometry a client or command carries unchanged into another class or file keeps
// its M. Any other value is written with M 0.
#include "backends/geopackage/geometry/GPLoaderStruktur.h"
#include "backends/geopackage/geometry/GPPlainBlob.h"
#include "backends/geopackage/geometry/StrukturToGP.h"
#include "foundation/blob/GeometrieSpalte.h"
#include "foundation/blob/GeometryBlobWriter.h"
#include "foundation/io/BlobLoaderStruktur.h"
#include "platform/dac/DataSet.h"
#include "platform/ole/values/Variant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qz {

inline constexpr const char* cRasterNichtUnterstuetzt = "Raster not supported!";

// A geometry column's declared type, geometry_type_name, upper-cased without its Z, M
// or ZM: which kinds (GliedArt) its values may be, and how a value is written into it.
namespace GPSpaltenTyp {
std::string Basis(std::string_view TypeName);
// GEOMETRY (also an empty or unknown name), GEOMETRYCOLLECTION, CURVE, SURFACE and the
// curve kinds themselves.
bool NimmtKurven(std::string_view Basis);
// The kind is the declared one or a subtype of it; true for a name this system does not know.
bool NimmtArt(std::string_view Basis, int32_t Art);
// "POINT", "CIRCULARSTRING", ... for a kind.
const char* ArtName(int32_t Art);
// The declared kind as the writer takes it (GliedArt or GPSpaltenArt): Geometry for
// GEOMETRY, an empty name and a name this system does not know.
int32_t Art(std::string_view Basis);
} // namespace GPSpaltenTyp

class TGPGeometry {
public:
    TGPGeometry();
    ~TGPGeometry();
    TGPGeometry(const TGPGeometry&) = delete;
    TGPGeometry& operator=(const TGPGeometry&) = delete;
    TGPGeometry(TGPGeometry&&) noexcept;
    TGPGeometry& operator=(TGPGeometry&&) noexcept;

    // The blob of the field's stored geometry; VT_EMPTY for a null value and for one that
    // gives no blob in this column. An empty value (no vertex) gives the blob of the empty
    // geometry of its kind where a blob holds one: a polyline or polygon without vertices
    // for the line and area kinds, else (points, collections, a value whose bytes name no
    // kind) an empty collection.
    ole::Variant GPFieldToGMVariant(const dac::Field& GeomField);
    // The same for the field's value already viewed (Stored: GeomField.View()).
    ole::Variant GPFieldToGMVariant(const dac::Field& GeomField, const dac::CellView& Stored);
    // The stored bytes of Geometry (a byte array holding a blob); also writes the side
    // columns of OutDataSet's current row. Null or Empty gives no bytes (a NULL value)
    // and clears the side columns.
    std::string GMVariantToGPField(const VARIANT& Geometry, dac::DataSet& OutDataSet);

    // The same on bytes. Row gives the side columns read or written; it may be null.
    // GPZuBlob answers an empty string where no blob results.
    std::string GPZuBlob(std::string_view Stored, const dac::DataSet* Row);
    // GPZuBlob through the stores whatever the value: the road every value took before the
    // one-pass road, which that road must equal.
    std::string GPToBlobThroughStores(std::string_view Stored, const dac::DataSet* Row);
    std::string BlobZuGP(std::string_view Blob, dac::DataSet* Row);

    GeometrieSpalte Spalte;
    // The column's declared type (gpkg_geometry_columns.geometry_type_name); empty takes
    // every kind, as GEOMETRY.
    std::string GeometryTypeName;
    // The column's Z (or M) is optional (z = 2): a value gets it when it has it (M: when
    // it is the shape of a value read with M, TGPMeasureMemory).
    bool ZOptional = false;
    bool MOptional = false;
    // Taken from the server settings like the other back ends' writers, but a GeoPackage
    // geometry refuses rasters (cRasterNichtUnterstuetzt), so there is no image to write a
    // world file beside.
    bool DoWorldFile = false;

    // The value read last: its kind (0 where an empty value's bytes name none), whether its
    // type had Z, and M (which a blob cannot carry), and whether it was empty.
    int32_t GeleseneArt() const { return FGeleseneArt; }
    bool GelesenMitZ() const { return FGelesenMitZ; }
    bool GelesenMitM() const { return FGelesenMitM; }
    bool GelesenLeer() const { return FGelesenLeer; }
    // The kind of the value written last (0 for an empty value).
    int32_t GeschriebeneArt() const;
    // The value read last went from its bytes to the blob in one pass.
    bool ReadInOnePass() const { return FInOnePass; }

private:
    struct Stores;
    // GPZuBlob's blob through the stores, where the converter keeps it: valid until its
    // next conversion.
    std::string_view ThroughStores(std::string_view Stored, const dac::DataSet* Row);
    // Reads the value in one pass into FPlain where it is one of the plain kinds and the
    // column gives its points without side columns; false leaves it to the stores.
    bool InOnePass(std::string_view Stored);
    void BereiteVor();
    void TextPunkte(GeometryBlobWriter& w, const dac::DataSet* Row) const;
    void OrientiertePunkte(GeometryBlobWriter& w, const dac::DataSet* Row) const;
    void SchreibeBlob(GeometryBlobWriter& w, const dac::DataSet* Row) const;
    // The blob of an empty value of the kind Stored names.
    void LeererBlob(GeometryBlobWriter& w, std::string_view Stored);
    // MitM, MitZ: the value's M was given back, and the value it came from had Z.
    void WaehleWriter(bool MitM, bool MitZ);
    void SchreibeSeitenwerte(dac::DataSet& Row) const;
    // The stores hold a value without a vertex: its empty geometry, and the side columns cleared.
    std::string LeerZuGP(dac::DataSet* Row);
    // GeometryTypeName without Z and M (GPSpaltenTyp::Basis), taken again only when it changed.
    const std::string& Basis();

    std::unique_ptr<Stores> FStores;
    std::unique_ptr<TBlobLoaderStruktur> FBlobLoader;
    std::unique_ptr<TGPLoaderStruktur> FGPLoader;
    // What a writer writes; its index in FGPWriter.
    enum class Art : std::size_t { Punkte, Linien, Flaechen };
    std::unique_ptr<TStrukturToGP> FGPWriter[3];
    TStrukturToGP* FWriter = nullptr; // the one of the value written last
    // GeometryTypeName as it was when FBasis was taken from it.
    std::string FTypName;
    std::string FBasis;
    bool FBasisGenommen = false;
    int32_t FGeleseneArt = 0;
    bool FGelesenMitZ = false;
    bool FGelesenMitM = false;
    bool FGelesenLeer = false;
    TGPPlainBlob FPlain;
    bool FInOnePass = false;
    GeometryBlobWriter FLeerBlob; // an empty value's, on the one-pass road
};

} // namespace qz
