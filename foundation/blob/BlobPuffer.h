#pragma once
// The output of the blob builder: a byte SAFEARRAY (lower bound 0) that the caller has
// locked, to which finished blobs are appended. When an append needs more room the array
// is unlocked, grown by the growth step (or by exactly what is needed, when that is more)
// and locked again. Without an array every append does nothing, so a parse without a
// buffer only looks at the value. An offset outside the array, or an array that would
// grow past the int32 range, raises EGeometryBlob.
#include "platform/ole/types/OleTypes.h"
#include "platform/ole/values/SafeArray.h"

#include <cstddef>
#include <cstdint>

namespace qz {

class BlobPuffer {
public:
    // `array` is not owned; nullptr switches the output off.
    void Zuordnen(SAFEARRAY* array) { FArray = array; }
    bool HatArray() const { return FArray != nullptr; }
    void SetzeWachstum(int32_t schritt) { FWachstum = schritt; }
    int32_t Wachstum() const { return FWachstum; }

    // Appends start at `offset` (0 <= offset <= the array's size).
    void Beginne(int32_t offset);
    int32_t Offset() const { return FOffset; }
    // The array's current size in bytes (0 without an array).
    int32_t Groesse() const;

    void Bytes(const void* data, std::size_t n);

private:
    uint8_t* Platz(std::size_t n);

    SAFEARRAY* FArray = nullptr;
    int32_t FWachstum = 0;
    int32_t FOffset = 0;
};

} // namespace qz
