#pragma once
// The converter a SQL Server geometry field keeps: it turns the field's value, or a raster
// image file, into a GeoMedia geometry blob as a byte-array Variant. It owns one output
// array that only grows, in steps of 8192 bytes, and is reused for every value; each call
// hands back a copy of just the bytes that call produced.
#include "backends/sqlserver/geometry/SQLtoBlob.h"
#include "platform/dac/Field.h"
#include "platform/ole/values/Variant.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qz {

class TSQLGeometryToGMVariant {
public:
    static constexpr int32_t kSchritt = 8192;

    TSQLGeometryToGMVariant();
    ~TSQLGeometryToGMVariant();
    TSQLGeometryToGMVariant(const TSQLGeometryToGMVariant&) = delete;
    TSQLGeometryToGMVariant& operator=(const TSQLGeometryToGMVariant&) = delete;

    // Side values for the next value read (an oriented or text point); set before each.
    void SetOrientation(double degrees) { FSqlToBlob.SetOrientation(degrees); }
    void SetText(std::string text) { FSqlToBlob.SetText(std::move(text)); }
    void SetRotation(double value) { FSqlToBlob.SetRotation(value); }
    void SetText_Format(int32_t value) { FSqlToBlob.SetText_Format(value); }
    // Of the last value read.
    int32_t GeomType() const { return FSqlToBlob.GeomType(); }

    // The blob of the field's value; Null for a null or empty value and for a value that
    // produces nothing. Raises ESQLGeometry for a value that cannot be read.
    ole::Variant FieldToVariant(const dac::Field& geomField, bool doOPoint, bool doTPoint);
    ole::Variant RasterFileToVariant(std::string_view rasterFileName, double xMin, double yMin, double xMax,
                                     double yMax);

private:
    template <class Laden> ole::Variant Erzeuge(Laden&& laden);

    SAFEARRAY* FGeomBuffer = nullptr;
    TSQLtoBlob FSqlToBlob;
    int32_t FMaxLength = 0;
};

} // namespace qz
