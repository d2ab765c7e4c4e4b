// Any bytes as a SQL Server geometry value: the reader either builds a blob or raises
// ESQLGeometry, never reads outside the value, and what it builds is a blob that the blob
// reader accepts. The type probe (no output) agrees with the full read.
#include "backends/sqlserver/geometry/SQLGeometryFormat.h"
#include "backends/sqlserver/geometry/SQLtoBlob.h"
#include "foundation/blob/GeometryBlobReader.h"
#include "platform/ole/values/SafeArray.h"
#include "platform/ole/values/Variant.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using qz::ESQLGeometry;
using qz::TSQLtoBlob;

struct Ergebnis {
    bool gelesen = false;
    std::string blob;
    int32_t geomType = 0;
    int32_t srid = 0;
};

Ergebnis Lies(const std::vector<uint8_t>& wert, bool mitPuffer) {
    Ergebnis e;
    SAFEARRAY* array = mitPuffer ? SafeArrayCreateVector(VT_UI1, 0, 16) : nullptr;
    if (array) SafeArrayLock(array);
    TSQLtoBlob leser;
    leser.SetGeomBuffer(array);
    leser.SetIncreaseSize(64);
    int32_t offset = 0;
    int32_t groesse = 0;
    try {
        leser.LoadPGeomBuffer(wert.data(), 0, static_cast<uint32_t>(wert.size()), offset, groesse);
        e.gelesen = true;
        if (array) e.blob.assign(static_cast<const char*>(array->pvData), static_cast<std::size_t>(offset));
    } catch (const ESQLGeometry&) {
    }
    e.geomType = leser.GeomType();
    e.srid = leser.SRID();
    if (array) {
        SafeArrayUnlock(array);
        SafeArrayDestroy(array);
    }
    return e;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A block of exactly the value's size, so that a read past its end is caught.
    const std::vector<uint8_t> wert(data, data + size);
    const Ergebnis voll = Lies(wert, true);
    const Ergebnis probe = Lies(wert, false);
    if (voll.gelesen != probe.gelesen || voll.geomType != probe.geomType || voll.srid != probe.srid)
        std::abort();
    if (!voll.blob.empty()) {
        try {
            qz::DecodeGeometryBlob(voll.blob);
        } catch (const qz::EGeometryBlob&) {
            std::abort();
        }
    }
    return 0;
}
