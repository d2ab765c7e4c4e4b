#include "backends/sqlserver/geometry/SQLGeometryToGMVariant.h"

#include <new>

namespace qz {

TSQLGeometryToGMVariant::TSQLGeometryToGMVariant() {
    sqlToBlob_.SetIncreaseSize(kSchritt);
    geomBuffer_ = SafeArrayCreateVector(VT_UI1, 0, kSchritt);
    if (!geomBuffer_) throw std::bad_alloc();
    maxLength_ = kSchritt;
}

TSQLGeometryToGMVariant::~TSQLGeometryToGMVariant() {
    SafeArrayDestroy(geomBuffer_);
}

template <class Laden> ole::Variant TSQLGeometryToGMVariant::Erzeuge(Laden&& laden) {
    SafeArrayLock(geomBuffer_);
    sqlToBlob_.SetGeomBuffer(geomBuffer_);
    struct Freigabe {
        TSQLGeometryToGMVariant& k;
        ~Freigabe() {
            k.sqlToBlob_.SetGeomBuffer(nullptr);
            k.sqlToBlob_.ResetSideValues();
            SafeArrayUnlock(k.geomBuffer_);
        }
    } freigabe{*this};
    int32_t outOffset = 0;
    laden(outOffset);
    if (outOffset <= 0) return ole::Variant::Null();
    return ole::Variant::FromBytes(geomBuffer_->pvData, static_cast<std::size_t>(outOffset));
}

ole::Variant TSQLGeometryToGMVariant::FieldToVariant(const dac::Field& geomField, bool doOPoint,
                                                     bool doTPoint) {
    sqlToBlob_.SetDo_OPoint(doOPoint);
    sqlToBlob_.SetDo_TPoint(doTPoint);
    return Erzeuge([&](int32_t& outOffset) {
        if (geomField.IsNull()) return;
        // Read in place: a copy of every value would be the larger part of the work.
        const std::string_view bytes = geomField.BytesView();
        if (bytes.empty()) return;
        sqlToBlob_.LoadPGeomBuffer(bytes.data(), 0, static_cast<uint32_t>(bytes.size()), outOffset,
                                   maxLength_);
    });
}

ole::Variant TSQLGeometryToGMVariant::RasterFileToVariant(std::string_view rasterFileName, double xMin,
                                                          double yMin, double xMax, double yMax) {
    return Erzeuge([&](int32_t& outOffset) {
        sqlToBlob_.LoadRasterFile(rasterFileName, xMin, yMin, xMax, yMax, outOffset, maxLength_);
    });
}

} // namespace qz
