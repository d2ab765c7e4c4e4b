#pragma once
// TSDOLoaderBlob reads the rows of a relational _SDOGEOM table as GeoMedia blobs, one per
// SDO_GID, cached in one growing buffer and served by GID, with an optional window filter.
//
// The rows, ordered by SDO_GID, SDO_ESEQ, SDO_SEQ, hold elements: a point one row (its
// orientation an angle in radians), a line or ring its vertices eight pairs to a row (each
// further row repeating the last vertex of the row before), an arc its ends, normal and
// radius; a header row (collection, boundary, composite) is followed by its members, each
// naming the header's SDO_ESEQ as its parent in the low 16 bits of GDO_ATTRIBUTES, whose
// high 16 bits give the element's kind (without them SDO_ETYPE tells point, line or ring).
// Z reads 0.0.
//
// A feature whose rows do not form that layout (a header without members, a boundary
// without its exterior or its holes header, a member whose parent is no header before it,
// more than one geometry, nesting deeper than a blob may, a NULL SDO_ESEQ) reads as Null,
// and the rows of the next SDO_GID are never taken for it. A GID gets one index entry; one
// beyond 32 bits gets none.
//
// The window filter (SpatialOp above 0) lets a geometry in by its vertices: 1 when none
// lies outside the window, 5 when its bounding box overlaps the window, 3 when a vertex
// lies inside or on the border, or else its box overlaps the window and it meets the window
// exactly: a window corner not outside an area of it, or an edge of the window snapping to
// or crossing it. Any other SpatialOp lets every geometry in.
#include "backends/oracle/geometry/BlobIndex.h"
#include "backends/oracle/geometry/SDOZeilen.h"
#include "foundation/blob/BlobPuffer.h"
#include "foundation/blob/GeometryBlobWriter.h"
#include "platform/dac/Connection.h"
#include "platform/dac/Query.h"
#include "platform/ole/values/SafeArray.h"
#include "platform/ole/values/Variant.h"
#include "platform/rtl/Exception.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qz {

class EFehler : public Exception {
public:
    using Exception::Exception;
};

inline constexpr const char* kFehlerhafteTabellenstruktur = "Fehlerhafte Tabellenstruktur!";

class TSDOLoaderBlob {
public:
    TSDOLoaderBlob();
    virtual ~TSDOLoaderBlob();
    TSDOLoaderBlob(const TSDOLoaderBlob&) = delete;
    TSDOLoaderBlob& operator=(const TSDOLoaderBlob&) = delete;

    dac::Connection* Session() const { return FSession; }
    void SetSession(dac::Connection* Value) { FSession = Value; }
    const std::string& Layer() const { return FLayer; }
    void SetLayer(const std::string& Value) { FLayer = Value; }
    const std::string& SQLWhere() const { return FSQLWhere; }
    void SetSQLWhere(const std::string& Value) { FSQLWhere = Value; }
    int32_t SpatialOp() const { return FSpatialOp; }
    void SetSpatialOp(int32_t Value) { FSpatialOp = Value; }
    int64_t Gid() const { return FGid; }
    SAFEARRAY* Geometry() const { return FGeometry; }

    void SetSpatialFilter(double RMin, double HMin, double RMax, double HMax);

    // Every feature of Layer selected by SQLWhere, read by one ordered query on Session.
    virtual void FillCache();
    // The same from rows given in order; raises EFehler for columns that are not the table's.
    void FillCache(TSDOZeilen& Zeilen);
    // Position and length of the blob of Gid in Geometry; on a miss the feature is read
    // alone (with a Session). True when a blob of length above 0 is there.
    bool GetItem(int64_t Gid, int32_t& Offset, int32_t& Len);
    ole::Variant GetItemAsVariant(int64_t Gid);
    // The GIDs of index entries Anfang..Ende (1-based, in GID order), joined by ",".
    std::string GetGids(int32_t Anfang, int32_t Ende) const;
    int32_t CountGids() const { return FIndex ? FIndex->Anzahl() : 0; }
    virtual void DeleteItem(int64_t Gid);
    // A new empty index and no buffer.
    virtual void ResetCache();

protected:
    virtual void OpenQuery();
    virtual void CloseQuery();

private:
    class Leser;
    // Reads every feature of Zeilen into the buffer and the index.
    void Lies(TSDOZeilen& Zeilen);
    // The table's name: Layer + "_SDOGEOM", quoted.
    std::string Tabelle() const;

    int32_t FIncreaseSize = 0;
    std::string FSQLWhere;
    int32_t FSpatialOp = -1;
    double FFilterRMin = 0.0, FFilterRMax = 0.0, FFilterHMin = 0.0, FFilterHMax = 0.0;
    dac::Connection* FSession = nullptr;
    std::unique_ptr<dac::Query> FQuery;
    std::unique_ptr<dac::Query> FEinzel; // the prepared single-feature query
    int64_t FGid = 0;
    std::string FLayer;
    std::unique_ptr<TBlobIndex> FIndex;
    SAFEARRAY* FGeometry = nullptr;
    BlobPuffer FPuffer;
    int32_t FOffset = 0;
    int32_t FMaxLength = 0;
};

} // namespace qz
