/*
 * Appends bytes into a byte SAFEARRAY that the caller has locked, and grows the array in place
 * whenever an append needs more room.
 */
#include "foundation/blob/BlobPuffer.h"

#include "foundation/blob/GeometryBlob.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace qz {

int32_t BlobPuffer::Groesse() const {
    return FArray ? static_cast<int32_t>(FArray->rgsabound[0].cElements) : 0;
}

void BlobPuffer::Beginne(int32_t offset) {
    if (FArray && (offset < 0 || offset > Groesse())) throw EGeometryBlob(kBlobUngueltigeAnzahl);
    FOffset = offset;
}

uint8_t* BlobPuffer::Platz(std::size_t n) {
    // The sum is taken in 64 bits, so a large n cannot wrap before the int32 check.
    const auto noetig = static_cast<uint64_t>(FOffset) + n;
    if (noetig > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        throw EGeometryBlob(kBlobUngueltigeAnzahl);
    const auto groesse = static_cast<uint64_t>(Groesse());
    if (groesse < noetig) {
        // Example: with size 100, offset 90, n 20 and step 64, the new size is max(164, 110) =
        // 164. A negative step counts as 0.
        const uint64_t neu = std::min<uint64_t>(
            std::max<uint64_t>(groesse + static_cast<uint64_t>(std::max(FWachstum, 0)), noetig),
            std::numeric_limits<int32_t>::max());
        const SAFEARRAYBOUND grenze{static_cast<ULONG>(neu), 0};
        // SafeArrayRedim fails on a locked array. The lock is taken again before hr is checked, so
        // the caller's lock still holds when the resize fails.
        SafeArrayUnlock(FArray);
        const HRESULT hr = SafeArrayRedim(FArray, &grenze);
        SafeArrayLock(FArray);
        if (FAILED(hr)) throw EGeometryBlob(kBlobUngueltigeAnzahl);
    }
    // pvData is read after any resize, because the resize may move the data.
    uint8_t* ziel = static_cast<uint8_t*>(FArray->pvData) + FOffset;
    FOffset = static_cast<int32_t>(noetig);
    return ziel;
}

void BlobPuffer::Bytes(const void* data, std::size_t n) {
    if (FArray && n > 0) std::memcpy(Platz(n), data, n);
}

} // namespace qz
