#pragma once
// Reading SDO_GEOMETRY values (layout in SDOGeometryFormat.h) as GeoMedia geometry blobs.
//
// TSpatialToBlob turns one value into one blob appended to a growing byte array. The kind
// (the TT digits of SDO_GTYPE) decides what is read:
//   1, 5  points: each an OrientedPointGeometry (orientation (1, 0, 0) unless an orientation
//         element (0, 6000) before it or an Oracle orientation element (k, 1, 0) after it
//         gives one), or a TextPointGeometry after a text element (0, 6001); a point cluster
//         (1, 1, n) gives n points. Kind 1 without point elements is the point of SDO_POINT.
//   2, 6  lines: a line string a PolylineGeometry, an arc string an ArcGeometry per arc
//         (several arcs a CompositePolylineGeometry of them), a compound line string a
//         CompositePolylineGeometry of its pieces.
//   3, 7  areas: an exterior ring of straight segments a PolygonGeometry, a rectangle its
//         five-vertex ring, a compound ring a CompositePolygonGeometry; an exterior with the
//         interior rings after it a BoundaryGeometry; the system's raster element a
//         RasterGeometry. An arc ring or circle gives nothing, and a polygon whose exterior
//         gives nothing is left out with its holes.
//   Kinds 5, 6 and 7 are a GeometryCollection of their members; kinds 1, 2 and 3 are their
//   one member alone, or a GeometryCollection when the value holds more than one.
//   Elements of another kind than the value's are passed over; any other kind gives nothing.
//
// A vertex has D ordinates (the D digit): X, Y, and Z at the first position from 3 on that
// does not hold the measure (the L digit); the measure is not read. Without such a position
// Z is 0.0; a NULL Z ordinate is read as -1e40.
//
// Values come from outside: every array is checked before it is read (gtype digits, element
// triples complete and integral, offsets within the ordinates and not falling, vertex counts
// that fill their elements, member counts of compound elements, text and file name lengths
// within their element, X and Y present and finite). A value that fails raises ESDOGeometry
// and appends nothing.
#include "backends/oracle/geometry/BlobIndex.h"
#include "backends/oracle/geometry/SDOGeometryFormat.h"
#include "foundation/blob/BlobPuffer.h"
#include "foundation/blob/GeometryBlobWriter.h"
#include "platform/dac/Connection.h"
#include "platform/dac/DataSet.h"
#include "platform/dac/Query.h"
#include "platform/dac/values/DbValue.h"
#include "platform/ole/values/SafeArray.h"
#include "platform/ole/values/Variant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

class TSpatialToBlob {
public:
    TSpatialToBlob() = default;
    virtual ~TSpatialToBlob() = default;
    TSpatialToBlob(const TSpatialToBlob&) = delete;
    TSpatialToBlob& operator=(const TSpatialToBlob&) = delete;

    // The output array (bytes, lower bound 0), locked by the caller and not owned.
    SAFEARRAY* GeomBuffer() const { return FGeomBuffer; }
    void SetGeomBuffer(SAFEARRAY* Buffer) {
        FGeomBuffer = Buffer;
        FPuffer.Zuordnen(Buffer);
    }
    // Minimum growth of the output array in bytes. A grown array grows by at least its own
    // size as well, so filling a whole layer copies each byte a bounded number of times.
    int32_t IncreaseSize() const { return FIncreaseSize; }
    void SetIncreaseSize(int32_t Value) { FIncreaseSize = Value; }

    // Appends the blob of the SDO_GEOMETRY in field GeomFieldName of DataSet's current row
    // at Offset, which then holds the end of what was written; MaxLength receives the
    // array's size. A NULL value appends nothing.
    virtual void LoadGeometry(dac::DataSet& DataSet, const std::string& GeomFieldName, int32_t& Offset,
                              int32_t& MaxLength);
    void LoadField(const dac::Field& GeomField, int32_t& Offset, int32_t& MaxLength);
    // The same for one object (nullptr for NULL).
    void LoadObject(const dac::ObjectValue* Geometry, int32_t& Offset, int32_t& MaxLength);
    // The blob of one object, without an output array: empty when the value gives nothing,
    // valid until the next value is read.
    std::string_view ReadObject(const dac::ObjectValue& Geometry);

private:
    SAFEARRAY* FGeomBuffer = nullptr;
    BlobPuffer FPuffer;
    int32_t FIncreaseSize = 0;
    // The blob and the elements of the value being read; both keep their storage from
    // value to value.
    GeometryBlobWriter FBlob;
    std::vector<SDOTripel> FTripel;
    // Where the attributes stood in the value before: a layer's values share one layout.
    dac::ObjectAttribute FGType{SDOName::GType};
    dac::ObjectAttribute FPoint{SDOName::Point};
    dac::ObjectAttribute FElemInfo{SDOName::ElemInfo};
    dac::ObjectAttribute FOrdinates{SDOName::Ordinates};
    dac::ObjectAttribute FPunkt[3] = {dac::ObjectAttribute{SDOName::X}, dac::ObjectAttribute{SDOName::Y},
                                      dac::ObjectAttribute{SDOName::Z}};
};

// The blob cache of one geometry column: FillCache converts the column of every selected
// row into one growing buffer once, and each row's blob is then served by key. A value
// that cannot be read gives its key an empty blob (read as Null) and the fill goes on.
class TSpatialLoaderBlob {
public:
    TSpatialLoaderBlob();
    virtual ~TSpatialLoaderBlob();
    TSpatialLoaderBlob(const TSpatialLoaderBlob&) = delete;
    TSpatialLoaderBlob& operator=(const TSpatialLoaderBlob&) = delete;

    dac::Connection* Session() const { return FSession; }
    void SetSession(dac::Connection* Value) { FSession = Value; }
    const std::string& KeyFieldName() const { return FKeyFieldName; }
    void SetKeyFieldName(const std::string& Value) { FKeyFieldName = Value; }
    const std::string& GeomFieldName() const { return FGeomFieldName; }
    void SetGeomFieldName(const std::string& Value) { FGeomFieldName = Value; }
    const std::string& FeatureName() const { return FFeatureName; }
    void SetFeatureName(const std::string& Value) { FFeatureName = Value; }
    const std::string& SQLWhere() const { return FSQLWhere; }
    void SetSQLWhere(const std::string& Value) { FSQLWhere = Value; }
    SAFEARRAY* GeomBuffer() const { return FGeomBuffer; }

    // Position and length of the cached blob of Gid in GeomBuffer.
    virtual bool LookupItem(int64_t Gid, int32_t& Offset, int32_t& Len);
    // LookupItem, else the row of Gid read alone: true when it was cached or the single
    // read appended bytes.
    virtual bool GetItem(int64_t Gid, int32_t& Offset, int32_t& Len);

    void FillCache();
    // A copy of the blob of Gid (bounds 0 .. Len - 1), or Null.
    ole::Variant GetItemAsVariant(int64_t Gid);
    // Drops the key; its bytes stay in the buffer.
    void DeleteItem(int64_t Gid);
    void ClearCache();

private:
    void NeuerPuffer(int32_t Groesse);
    // Reads the current row of FQuery into the buffer at FOffset and, with an index, adds it.
    void LeseZeile(bool Einfuegen);

    dac::Connection* FSession = nullptr;
    std::unique_ptr<TBlobIndex> FIndex;
    SAFEARRAY* FGeomBuffer = nullptr;
    TSpatialToBlob FSpatialToBlob;
    int32_t FOffset = 0;
    int32_t FMaxLength = 0;
    std::unique_ptr<dac::Query> FQuery;
    std::string FKeyFieldName;
    std::string FGeomFieldName;
    std::string FFeatureName;
    std::string FSQLWhere;
    int64_t FGid = 0;
};

// The blob of one row's geometry, without caching.
class TSpatialFieldToVariant {
public:
    static constexpr int32_t kSchritt = 8192;

    TSpatialFieldToVariant();
    ~TSpatialFieldToVariant();
    TSpatialFieldToVariant(const TSpatialFieldToVariant&) = delete;
    TSpatialFieldToVariant& operator=(const TSpatialFieldToVariant&) = delete;

    // The blob of the SDO_GEOMETRY in field GeomFieldName of DataSet's current row; Null for
    // a NULL value, one that gives nothing, and one that cannot be read.
    ole::Variant FieldToVariant(dac::DataSet& DataSet, const std::string& GeomFieldName);

private:
    SAFEARRAY* FGeomBuffer = nullptr;
    TSpatialToBlob FSpatialToBlob;
    int32_t FMaxLength = 0;
};

} // namespace qz
