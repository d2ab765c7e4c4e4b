/*
 * Gives the blob sink its size, start offset and growth. Every append goes through Platz, which
 * grows the locked array when needed and moves the offset past the bytes it hands out.
 */
#include "backends/sqlserver/geometry/BlobPuffer.h"

#include "backends/sqlserver/geometry/SQLGeometryFormat.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace qz {

int32_t BlobPuffer::Groesse() const {
    return array_ ? static_cast<int32_t>(array_->rgsabound[0].cElements) : 0;
}

void BlobPuffer::Beginne(int32_t offset) {
    // Without an array any offset is accepted, because nothing will be written.
    if (array_ && (offset < 0 || offset > Groesse())) throw ESQLGeometry(kFalscheAnzahl);
    offset_ = offset;
}

uint8_t* BlobPuffer::Platz(std::size_t n) {
    // This is computed in 64 bits so that offset plus n cannot wrap before the int32 limit is
    // checked.
    const auto noetig = static_cast<uint64_t>(offset_) + n;
    if (noetig > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        throw ESQLGeometry(kFalscheAnzahl);
    const auto groesse = static_cast<uint64_t>(Groesse());
    if (groesse < noetig) {
        // The new size is the old size plus the step, or exactly what is needed when that is more,
        // capped at the int32 maximum. A negative step counts as 0. For example, size 8192, step
        // 8192, offset 8190 and n 16 need 8206 bytes, so the array becomes 16384.
        const uint64_t neu = std::min<uint64_t>(
            std::max<uint64_t>(groesse + static_cast<uint64_t>(std::max(wachstum_, 0)), noetig),
            std::numeric_limits<int32_t>::max());
        const SAFEARRAYBOUND grenze{static_cast<ULONG>(neu), 0};
        // SafeArrayRedim refuses a locked array. The array is locked again even when the resize
        // fails, so the caller's lock count still matches.
        SafeArrayUnlock(array_);
        const HRESULT hr = SafeArrayRedim(array_, &grenze);
        SafeArrayLock(array_);
        if (FAILED(hr)) throw ESQLGeometry(kFalscheAnzahl);
    }
    // pvData is read only after the resize, because the resize can move the data.
    uint8_t* ziel = static_cast<uint8_t*>(array_->pvData) + offset_;
    offset_ = static_cast<int32_t>(noetig);
    return ziel;
}

void BlobPuffer::Bytes(const void* data, std::size_t n) {
    if (array_ && n > 0) std::memcpy(Platz(n), data, n);
}

} // namespace qz
