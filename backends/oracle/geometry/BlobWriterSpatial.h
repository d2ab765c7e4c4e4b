#pragma once
// TBlobWriterSpatial writes a GeoMedia geometry blob into an SDO_GEOMETRY column and the side
// columns of the same row (area, length, text, rotation, bounding box, raster file name),
// through the geometry stores and the structure writer of the column's geometry type.
// TBlobWriterSpatialCache writes the value with the structure writer's own UPDATE for the
// row's key instead of into the row's geometry field.
//
// The stores, the blob reader and the structure writer live as long as this object; the
// stores are cleared for every value, and the writer is replaced only when the geometry
// type asks for another kind. A value that the structure writer refuses leaves the row as
// it was.
//
// A raster's world file is written only for an image that exists as a regular file under
// an absolute path without "." or ".." steps (see IstErlaubteBilddatei).
#include "backends/oracle/geometry/SpatialWriterStruktur.h"
#include "foundation/io/BlobLoaderStruktur.h"
#include "platform/dac/DataSet.h"
#include "platform/dac/Field.h"
#include "platform/ole/types/OleTypes.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qz {

class TBlobWriterSpatial {
public:
    TBlobWriterSpatial();
    virtual ~TBlobWriterSpatial();
    TBlobWriterSpatial(const TBlobWriterSpatial&) = delete;
    TBlobWriterSpatial& operator=(const TBlobWriterSpatial&) = delete;
    TBlobWriterSpatial(TBlobWriterSpatial&&) noexcept;
    TBlobWriterSpatial& operator=(TBlobWriterSpatial&&) noexcept;

    // A new structure writer of the kind GeomType asks for, set up with this object's
    // names and options. Side-column names that DataSet (when given) has no field of are
    // cleared first.
    virtual void CreateWriter(dac::DataSet* DataSet);
    // Writes GeometryBlob (a byte array holding a blob) into GeomField (an SDO_GEOMETRY
    // field; may be null when only the side columns are wanted) and the side columns of
    // DataSet's current row (when given).
    virtual void Write(dac::Field* GeomField, dac::DataSet* DataSet, const VARIANT& GeometryBlob);
    // Does nothing.
    virtual void Delete(int32_t Key);
    // Clears the named side columns of DataSet's current row.
    void ClearGeom(dac::DataSet& DataSet);

    // The structure writer of the last value (nullptr before the first).
    const TSpatialWriterStruktur* Writer() const { return FWriter.get(); }

    dac::Connection* Session = nullptr;
    std::string TableName;
    std::string KeyFieldName;
    std::string GeomFieldName;
    int32_t SRID = -1;
    bool WriteZ = false;
    bool WriteM = false;
    // GDO geometry type: 1 line, 2 area, 3 any, 4 image, 5 text, 10 point.
    int32_t GeomType = 0;
    std::string GEOM_Area, GEOM_Length, GEOM_Rotation, GEOM_Text, GEOM_XMin, GEOM_YMin, GEOM_XMax, GEOM_YMax,
        GEOM_Raster_File;
    bool DoWorldFile = false;

protected:
    // Stores ready and the blob read into them; the structure writer of the right kind
    // attached.
    void LiesBlob(const VARIANT& GeometryBlob, dac::DataSet* DataSet);
    // The side columns of the value just written.
    void SchreibeSeitenwerte(dac::DataSet& DataSet);
    // The writer of GeomType: an own-UPDATE writer or one that fills an object.
    std::unique_ptr<TSpatialWriterStruktur> NeuerWriter(bool MitUpdate) const;
    void RichteWriterEin(bool MitUpdate, dac::DataSet* DataSet);

    struct Stores;
    std::unique_ptr<Stores> FStores;
    std::unique_ptr<TBlobLoaderStruktur> FLoader;
    std::unique_ptr<TSpatialWriterStruktur> FWriter;
    int32_t FWriterTyp = 0;
};

class TBlobWriterSpatialCache : public TBlobWriterSpatial {
public:
    // The own-UPDATE writer of GeomType; side-column names are kept as given.
    void CreateWriter(dac::DataSet* DataSet) override;
    // The value by the writer's own UPDATE for the key in field KeyFieldName of DataSet's
    // current row (GeomField is not used), then the side columns of that row while it is
    // being edited. A key beyond 32 bits is refused.
    void Write(dac::Field* GeomField, dac::DataSet* DataSet, const VARIANT& GeometryBlob) override;
    void Delete(int32_t Key) override;
};

} // namespace qz
