#pragma once
// The output of the blob builder: little-endian fields appended to a byte SAFEARRAY
// (lower bound 0) that the caller has locked. When an append needs more room the array is
// unlocked, grown by the growth step (or by exactly what is needed, when that is more)
// and locked again. Without an array every append and patch does nothing, so a parse
// without a buffer only looks at the value.
#include "platform/ole/OleTypes.h"
#include "platform/ole/SafeArray.h"

#include <cstddef>
#include <cstdint>

namespace qz {

class BlobPuffer {
public:
    // `array` is not owned; nullptr switches the output off.
    void Zuordnen(SAFEARRAY* array) { array_ = array; }
    bool HatArray() const { return array_ != nullptr; }
    void SetzeWachstum(int32_t schritt) { wachstum_ = schritt; }
    int32_t Wachstum() const { return wachstum_; }

    // Appends start at `offset` (0 <= offset <= the array's size).
    void Beginne(int32_t offset);
    int32_t Offset() const { return offset_; }
    // The array's current size in bytes (0 without an array).
    int32_t Groesse() const;

    void Int32(int32_t value);
    void Double(double value);
    void Byte(uint8_t value);
    void Guid(const GUID& guid);
    void Bytes(const void* data, std::size_t n);

    // Overwrites the int32 at an earlier offset (a count or size known only afterwards).
    void SetzeInt32(int32_t offset, int32_t value);
    // Drops everything written from `offset` on.
    void Kuerze(int32_t offset);

private:
    uint8_t* Platz(std::size_t n);

    SAFEARRAY* array_ = nullptr;
    int32_t wachstum_ = 0;
    int32_t offset_ = 0;
};

} // namespace qz
