/*
 * Drives TSQLtoBlob with one reused output SAFEARRAY. The constructor creates the array at 8192
 * bytes and uses that as the growth step. Each conversion locks the array, attaches it, runs the
 * load, copies out the bytes written and detaches it again. The cleanup runs even when reading
 * throws, so the array is never left locked or attached.
 */
#include "backends/sqlserver/geometry/SQLGeometryToGMVariant.h"

#include <new>

namespace qz {

TSQLGeometryToGMVariant::TSQLGeometryToGMVariant() {
    FSqlToBlob.SetIncreaseSize(kSchritt);
    FGeomBuffer = SafeArrayCreateVector(VT_UI1, 0, kSchritt);
    // SafeArrayCreateVector returns null when it cannot allocate.
    if (!FGeomBuffer) throw std::bad_alloc();
    FMaxLength = kSchritt;
}

TSQLGeometryToGMVariant::~TSQLGeometryToGMVariant() {
    SafeArrayDestroy(FGeomBuffer);
}

template <class Laden> ole::Variant TSQLGeometryToGMVariant::Erzeuge(Laden&& laden) {
    SafeArrayLock(FGeomBuffer);
    FSqlToBlob.SetGeomBuffer(FGeomBuffer);
    // The destructor runs on return and on exception alike. It also resets the side values, so an
    // orientation or text set for one value does not carry over to the next.
    struct Freigabe {
        TSQLGeometryToGMVariant& k;
        ~Freigabe() {
            k.FSqlToBlob.SetGeomBuffer(nullptr);
            k.FSqlToBlob.ResetSideValues();
            SafeArrayUnlock(k.FGeomBuffer);
        }
    } freigabe{*this};
    int32_t outOffset = 0;
    laden(outOffset);
    // outOffset is the number of bytes written, so 0 means nothing was produced.
    if (outOffset <= 0) return ole::Variant::Null();
    // Only the bytes this call wrote are copied; the rest of the reused array may hold bytes from
    // earlier, longer values.
    return ole::Variant::FromBytes(FGeomBuffer->pvData, static_cast<std::size_t>(outOffset));
}

ole::Variant TSQLGeometryToGMVariant::FieldToVariant(const dac::Field& geomField, bool doOPoint,
                                                     bool doTPoint) {
    FSqlToBlob.SetDo_OPoint(doOPoint);
    FSqlToBlob.SetDo_TPoint(doTPoint);
    return Erzeuge([&](int32_t& outOffset) {
        if (geomField.IsNull()) return;
        // Read in place: a copy of every value would be the larger part of the work.
        const std::string_view bytes = geomField.BytesView();
        // A zero-length value gives Null, the same as a null field.
        if (bytes.empty()) return;
        FSqlToBlob.LoadPGeomBuffer(bytes.data(), 0, static_cast<uint32_t>(bytes.size()), outOffset,
                                   FMaxLength);
    });
}

ole::Variant TSQLGeometryToGMVariant::RasterFileToVariant(std::string_view rasterFileName, double xMin,
                                                          double yMin, double xMax, double yMax) {
    return Erzeuge([&](int32_t& outOffset) {
        FSqlToBlob.LoadRasterFile(rasterFileName, xMin, yMin, xMax, yMax, outOffset, FMaxLength);
    });
}

} // namespace qz
