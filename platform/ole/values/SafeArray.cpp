#include "platform/ole/values/SafeArray.h"

#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/BstrMemory.h"
#include "platform/ole/values/Variant.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace {

// The VARTYPE is kept in a header before the descriptor, as FADF_HAVEVARTYPE promises.
// Where the cells are: apart (an allocation of their own), beside (after the descriptor, in
// its allocation) or mapped (pages of their own, `mapped` bytes).
enum class Cells : unsigned char { Apart, Beside, Mapped };
struct Header {
    VARTYPE vt;
    Cells cells;
    std::size_t mapped;
};
constexpr std::size_t kHeaderSize = 16; // keeps the descriptor 16-byte aligned
static_assert(sizeof(Header) <= kHeaderSize);
// Arrays of up to this many bytes of cells (a geometry blob, a bookmark, a row of values) are
// made in one allocation with their descriptor; larger ones keep their cells apart, so that
// growing them can move the cells alone.
constexpr std::size_t kCellsBesideMax = 64 * 1024;
// From this size on (the rows of a table as Variants), the cells get pages of their own in
// huge pages where the kernel gives them: filling them then faults once per 2 MiB instead of
// 512 times, and growing them remaps the pages instead of copying the cells.
constexpr std::size_t kCellsMappedMin = 4 * 1024 * 1024;
constexpr std::size_t kHugePage = 2 * 1024 * 1024;

// The pages of the largest array destroyed lately, up to this size, are kept for the next large
// one: fresh pages cost a fault and the kernel's clearing each time, which for the rows of a
// table came to more than filling them.
constexpr std::size_t kKeptPagesMax = 256 * 1024 * 1024;

// Whole huge pages for `bytes`; 0 when no size can hold them.
std::size_t MappedSize(std::size_t bytes) {
    if (bytes > std::numeric_limits<std::size_t>::max() - kHugePage) return 0;
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

// Kept pages: all zero, as the cells and what lies beyond them are when an array is destroyed.
struct KeptPages {
    std::mutex lock;
    void* pages = nullptr;
    std::size_t size = 0;
};

// Never destroyed: arrays may still be destroyed while the process's statics go.
KeptPages& Kept() {
    static KeptPages* kept = new KeptPages;
    return *kept;
}

// Zeroed pages for at least `size` bytes, the kept ones when there are (then possibly more:
// `size` becomes what was given), else fresh ones; nullptr when there are none.
void* MapCells(std::size_t& size) {
    if (size == 0) return nullptr;
    void* pages = nullptr;
    std::size_t pagesSize = 0;
    {
        KeptPages& kept = Kept();
        std::lock_guard<std::mutex> hold(kept.lock);
        pages = std::exchange(kept.pages, nullptr);
        pagesSize = std::exchange(kept.size, 0);
    }
    if (pages && pagesSize < size) {
        // Pages added by remapping are fresh, and so zero.
        void* grown = ::mremap(pages, pagesSize, size, MREMAP_MAYMOVE);
        if (grown == MAP_FAILED)
            ::munmap(pages, pagesSize);
        else
            pagesSize = size;
        pages = grown == MAP_FAILED ? nullptr : grown;
    }
    if (pages) {
        size = pagesSize;
        return pages;
    }
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    ::madvise(p, size, MADV_HUGEPAGE); // advice only: without it, ordinary pages
    return p;
}

// The pages of an array destroyed: kept when they are zero and the largest at hand, else
// unmapped. Kept pages are given to the kernel to take back when it runs short (a page it
// takes reads as zero again), so they hold memory only while nothing else needs it.
void UnmapCells(void* pages, std::size_t size, bool zero) {
    if (zero && size <= kKeptPagesMax) {
        ::madvise(pages, size, MADV_FREE);
        KeptPages& kept = Kept();
        std::lock_guard<std::mutex> hold(kept.lock);
        if (size > kept.size) {
            std::swap(pages, kept.pages);
            std::swap(size, kept.size);
        }
    }
    if (pages) ::munmap(pages, size);
}

Header* HeaderOf(SAFEARRAY* psa) {
    return reinterpret_cast<Header*>(reinterpret_cast<unsigned char*>(psa) - kHeaderSize);
}

ULONG ElementSize(VARTYPE vt) {
    switch (vt) {
    case VT_I1:
    case VT_UI1: return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR: return 4;
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_I8:
    case VT_UI8: return 8;
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH: return sizeof(void*);
    case VT_VARIANT: return sizeof(VARIANT);
    case VT_DECIMAL: return sizeof(DECIMAL);
    default: return 0;
    }
}

USHORT FeaturesFor(VARTYPE vt) {
    switch (vt) {
    case VT_BSTR: return FADF_BSTR | FADF_HAVEVARTYPE;
    case VT_UNKNOWN: return FADF_UNKNOWN | FADF_HAVEVARTYPE;
    case VT_DISPATCH: return FADF_DISPATCH | FADF_HAVEVARTYPE;
    case VT_VARIANT: return FADF_VARIANT | FADF_HAVEVARTYPE;
    default: return FADF_HAVEVARTYPE;
    }
}

// Total element count, or false on overflow of the addressable size.
bool CellCount(const SAFEARRAY* psa, std::size_t& cells) {
    cells = 1;
    for (USHORT d = 0; d < psa->cDims; ++d) {
        const std::size_t n = psa->rgsabound[d].cElements;
        if (n != 0 && cells > std::numeric_limits<std::size_t>::max() / n) return false;
        cells *= n;
    }
    if (psa->cbElements && cells > std::numeric_limits<std::size_t>::max() / psa->cbElements) return false;
    return true;
}

constexpr USHORT kOwningCells = FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH | FADF_VARIANT;

// A Variant that owns nothing to free: empty, null or a number.
bool OwnsNothing(VARTYPE vt) {
    switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_BOOL:
    case VT_ERROR:
    case VT_DECIMAL: return true;
    default: return false;
    }
}

// Frees what the cells own; plain numbers and bytes own nothing, so a large byte buffer
// is not walked cell by cell. Clear: the cells are left zero (else as they were).
void FreeCells(SAFEARRAY* psa, std::size_t first, std::size_t count, bool clear) {
    auto* base = static_cast<unsigned char*>(psa->pvData) + first * psa->cbElements;
    if (!(psa->fFeatures & kOwningCells)) {
        if (clear) std::memset(base, 0, count * psa->cbElements);
        return;
    }
    // Texts made one after another (a column of names) are freed by the block they share.
    qz::ole::detail::BstrFreeRun texts;
    if (psa->fFeatures & FADF_VARIANT) {
        // The rows of a table come back as arrays of millions of Variants, most of them
        // numbers; each is cleared while it is at hand.
        for (std::size_t i = 0; i < count; ++i) {
            auto* cell = reinterpret_cast<VARIANT*>(base + i * psa->cbElements);
            if (cell->vt == VT_BSTR)
                texts.Free(cell->bstrVal);
            else if (!OwnsNothing(cell->vt))
                VariantClear(cell);
            if (clear) std::memset(static_cast<void*>(cell), 0, sizeof(VARIANT));
        }
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        void* cell = base + i * psa->cbElements;
        if (psa->fFeatures & FADF_BSTR) {
            BSTR b;
            std::memcpy(&b, cell, sizeof b);
            texts.Free(b);
        } else if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
            IUnknown* p;
            std::memcpy(&p, cell, sizeof p);
            if (p) p->Release();
        } else if (psa->fFeatures & FADF_VARIANT) {
            VariantClear(static_cast<VARIANT*>(cell));
        }
    }
    if (clear) std::memset(base, 0, count * psa->cbElements);
}

// Frees what the cells own and leaves them empty.
void ReleaseCells(SAFEARRAY* psa, std::size_t first, std::size_t count) {
    FreeCells(psa, first, count, true);
}

// Gives back the memory of the cells. Zero: mapped cells are all zero, and their pages may
// be kept for the next array.
void FreeCellMemory(SAFEARRAY* psa, bool zero) {
    const Header* header = HeaderOf(psa);
    if (header->cells == Cells::Apart)
        std::free(psa->pvData);
    else if (header->cells == Cells::Mapped && psa->pvData)
        UnmapCells(psa->pvData, header->mapped, zero);
}

HRESULT CopyCell(const SAFEARRAY* psa, void* dst, const void* src) {
    if (psa->fFeatures & FADF_BSTR) {
        BSTR s;
        std::memcpy(&s, src, sizeof s);
        BSTR d = s ? SysAllocStringByteLen(reinterpret_cast<const char*>(s), SysStringByteLen(s)) : nullptr;
        if (s && !d) return E_OUTOFMEMORY;
        BSTR old;
        std::memcpy(&old, dst, sizeof old);
        SysFreeString(old);
        std::memcpy(dst, &d, sizeof d);
        return S_OK;
    }
    if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
        IUnknown *s, *old;
        std::memcpy(&s, src, sizeof s);
        std::memcpy(&old, dst, sizeof old);
        if (s) s->AddRef();
        if (old) old->Release();
        std::memcpy(dst, &s, sizeof s);
        return S_OK;
    }
    if (psa->fFeatures & FADF_VARIANT)
        return VariantCopy(static_cast<VARIANT*>(dst), static_cast<const VARIANT*>(src));
    std::memmove(dst, src, psa->cbElements);
    return S_OK;
}

} // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND* rgsabound) {
    const ULONG cb = ElementSize(vt);
    if (cb == 0 || cDims == 0 || cDims > 0xFFFF || !rgsabound) return nullptr;
    const std::size_t descriptor = sizeof(SAFEARRAY) + (cDims - 1) * sizeof(SAFEARRAYBOUND);
    std::size_t cells = 1;
    for (UINT d = 0; d < cDims; ++d) {
        const std::size_t n = rgsabound[d].cElements;
        if (n != 0 && cells > std::numeric_limits<std::size_t>::max() / n) return nullptr;
        cells *= n;
    }
    if (cells > std::numeric_limits<std::size_t>::max() / cb) return nullptr;
    const std::size_t bytes = (cells ? cells : 1) * cb;
    // Small arrays are one block: header, descriptor and cells (16-byte aligned).
    const Cells where = bytes <= kCellsBesideMax   ? Cells::Beside
                        : bytes >= kCellsMappedMin ? Cells::Mapped
                                                   : Cells::Apart;
    const std::size_t at = (kHeaderSize + descriptor + 15) & ~std::size_t(15);
    // malloc and clearing the parts rather than calloc: glibc's calloc never takes its
    // per-thread cache, and an array per value read (a geometry blob) is made and freed in a
    // tight loop. (Cleared whole, the pair would be made calloc again by the compiler.)
    auto* raw = static_cast<unsigned char*>(
        std::malloc(where == Cells::Beside ? at + bytes : kHeaderSize + descriptor));
    if (!raw) return nullptr;
    std::memset(raw, 0, kHeaderSize + descriptor);
    if (where == Cells::Beside) std::memset(raw + at, 0, bytes);
    auto* psa = reinterpret_cast<SAFEARRAY*>(raw + kHeaderSize);
    Header* header = reinterpret_cast<Header*>(raw);
    header->vt = vt;
    header->cells = where;
    psa->cDims = static_cast<USHORT>(cDims);
    psa->fFeatures = FeaturesFor(vt);
    psa->cbElements = cb;
    for (UINT d = 0; d < cDims; ++d) psa->rgsabound[cDims - 1 - d] = rgsabound[d]; // stored rightmost first
    switch (where) {
    case Cells::Beside: psa->pvData = raw + at; break;
    case Cells::Mapped:
        header->mapped = MappedSize(bytes);
        psa->pvData = MapCells(header->mapped);
        break;
    case Cells::Apart: psa->pvData = std::calloc(cells ? cells : 1, cb); break;
    }
    if (!psa->pvData) {
        std::free(raw);
        return nullptr;
    }
    return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
    const SAFEARRAYBOUND b{cElements, lLbound};
    return SafeArrayCreate(vt, 1, &b);
}

HRESULT SafeArrayDestroyData(SAFEARRAY* psa) {
    if (!psa) return E_INVALIDARG;
    if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
    std::size_t cells;
    if (psa->pvData && CellCount(psa, cells)) ReleaseCells(psa, 0, cells);
    return S_OK;
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
    if (!psa) return S_OK;
    if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
    std::size_t cells;
    // Cells walked anyway to free what they own are cleared on the way when their pages can
    // be kept for the next large array; other memory is freed as it is.
    const bool keep = HeaderOf(psa)->cells == Cells::Mapped && (psa->fFeatures & kOwningCells);
    if (psa->pvData && CellCount(psa, cells)) FreeCells(psa, 0, cells, keep);
    FreeCellMemory(psa, keep);
    std::free(HeaderOf(psa));
    return S_OK;
}

HRESULT SafeArrayRedim(SAFEARRAY* psa, const SAFEARRAYBOUND* psaboundNew) {
    if (!psa || !psaboundNew) return E_INVALIDARG;
    if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
    std::size_t oldCells;
    if (!CellCount(psa, oldCells)) return E_INVALIDARG;
    const SAFEARRAYBOUND old = psa->rgsabound[0];
    psa->rgsabound[0] = *psaboundNew;
    std::size_t newCells;
    if (!CellCount(psa, newCells)) {
        psa->rgsabound[0] = old;
        return E_OUTOFMEMORY;
    }
    const std::size_t newBytes = (newCells ? newCells : 1) * psa->cbElements;
    Header* header = HeaderOf(psa);
    if (header->cells != Cells::Mapped && newCells > oldCells && newBytes >= kCellsMappedMin) {
        // Grown large (rows read without knowing how many): the cells move to pages of their
        // own once, and grow by remapping from then on.
        std::size_t size = MappedSize(newBytes);
        if (void* mapped = MapCells(size)) {
            std::memcpy(mapped, psa->pvData, oldCells * psa->cbElements);
            FreeCellMemory(psa, false);
            header->cells = Cells::Mapped;
            header->mapped = size;
            psa->pvData = mapped;
            return S_OK;
        }
    }
    void* grown = nullptr;
    switch (header->cells) {
    case Cells::Beside:
        // Cells made beside the descriptor move into an allocation of their own.
        grown = std::malloc(newBytes);
        if (grown) {
            if (newCells < oldCells) ReleaseCells(psa, newCells, oldCells - newCells);
            std::memcpy(grown, psa->pvData, std::min(oldCells, newCells) * psa->cbElements);
            header->cells = Cells::Apart;
        }
        break;
    case Cells::Mapped: {
        // Pages added are zero, and so is what lies beyond the cells in the last page: cells
        // given up are cleared.
        const std::size_t size = MappedSize(newBytes);
        if (size == 0) break;
        if (newCells < oldCells) ReleaseCells(psa, newCells, oldCells - newCells);
        if (size == header->mapped) {
            grown = psa->pvData;
        } else {
            void* moved = ::mremap(psa->pvData, header->mapped, size, MREMAP_MAYMOVE);
            if (moved != MAP_FAILED) {
                grown = moved;
                header->mapped = size;
            }
        }
        if (grown) {
            psa->pvData = grown;
            return S_OK;
        }
        break;
    }
    case Cells::Apart:
        if (newCells < oldCells) ReleaseCells(psa, newCells, oldCells - newCells);
        grown = std::realloc(psa->pvData, newBytes);
        break;
    }
    if (!grown) {
        psa->rgsabound[0] = old;
        return E_OUTOFMEMORY;
    }
    psa->pvData = grown;
    if (newCells > oldCells)
        std::memset(static_cast<unsigned char*>(grown) + oldCells * psa->cbElements, 0,
                    (newCells - oldCells) * psa->cbElements);
    return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* psa) {
    if (!psa) return E_INVALIDARG;
    if (psa->cLocks == std::numeric_limits<ULONG>::max()) return E_UNEXPECTED;
    ++psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa) {
    if (!psa) return E_INVALIDARG;
    if (psa->cLocks == 0) return E_UNEXPECTED;
    --psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
    if (!psa || !ppvData) return E_INVALIDARG;
    const HRESULT hr = SafeArrayLock(psa);
    *ppvData = SUCCEEDED(hr) ? psa->pvData : nullptr;
    return hr;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) {
    return SafeArrayUnlock(psa);
}

UINT SafeArrayGetDim(SAFEARRAY* psa) {
    return psa ? psa->cDims : 0;
}

UINT SafeArrayGetElemsize(SAFEARRAY* psa) {
    return psa ? psa->cbElements : 0;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
    if (!psa || !plLbound) return E_INVALIDARG;
    if (nDim == 0 || nDim > psa->cDims) return DISP_E_BADINDEX;
    *plLbound = psa->rgsabound[psa->cDims - nDim].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
    if (!psa || !plUbound) return E_INVALIDARG;
    if (nDim == 0 || nDim > psa->cDims) return DISP_E_BADINDEX;
    const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - nDim];
    *plUbound = static_cast<LONG>(int64_t(b.lLbound) + int64_t(b.cElements) - 1);
    return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt) {
    if (!psa || !pvt) return E_INVALIDARG;
    *pvt = HeaderOf(psa)->vt;
    return S_OK;
}

HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, const LONG* rgIndices, void** ppvData) {
    if (!psa || !rgIndices || !ppvData) return E_INVALIDARG;
    std::size_t offset = 0, stride = 1;
    for (USHORT d = 0; d < psa->cDims; ++d) {
        const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - 1 - d]; // leftmost first, varying fastest
        const int64_t rel = int64_t(rgIndices[d]) - b.lLbound;
        if (rel < 0 || rel >= int64_t(b.cElements)) return DISP_E_BADINDEX;
        offset += std::size_t(rel) * stride;
        stride *= b.cElements;
    }
    *ppvData = static_cast<unsigned char*>(psa->pvData) + offset * psa->cbElements;
    return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* psa, const LONG* rgIndices, void* pv) {
    if (!pv) return E_INVALIDARG;
    void* cell;
    HRESULT hr = SafeArrayPtrOfIndex(psa, rgIndices, &cell);
    if (FAILED(hr)) return hr;
    // The destination is uninitialised memory: start it empty before the typed copy.
    if (psa->fFeatures & FADF_VARIANT)
        VariantInit(static_cast<VARIANT*>(pv));
    else
        std::memset(pv, 0, psa->cbElements);
    return CopyCell(psa, pv, cell);
}

HRESULT SafeArrayPutElement(SAFEARRAY* psa, const LONG* rgIndices, void* pv) {
    if (!pv && !(psa && (psa->fFeatures & (FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH)))) return E_INVALIDARG;
    void* cell;
    HRESULT hr = SafeArrayPtrOfIndex(psa, rgIndices, &cell);
    if (FAILED(hr)) return hr;
    if (psa->fFeatures & (FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH)) {
        // These take the pointer itself, not its address.
        void* value = pv;
        return CopyCell(psa, cell, &value);
    }
    return CopyCell(psa, cell, pv);
}

HRESULT SafeArrayCopyData(SAFEARRAY* psaSource, SAFEARRAY* psaTarget) {
    if (!psaSource || !psaTarget || psaSource->cDims != psaTarget->cDims ||
        psaSource->cbElements != psaTarget->cbElements)
        return E_INVALIDARG;
    std::size_t cells, target;
    if (!CellCount(psaSource, cells) || !CellCount(psaTarget, target) || cells != target) return E_INVALIDARG;
    for (std::size_t i = 0; i < cells; ++i) {
        HRESULT hr =
            CopyCell(psaSource, static_cast<unsigned char*>(psaTarget->pvData) + i * psaTarget->cbElements,
                     static_cast<unsigned char*>(psaSource->pvData) + i * psaSource->cbElements);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut) {
    if (!ppsaOut) return E_INVALIDARG;
    *ppsaOut = nullptr;
    if (!psa) return S_OK;
    SAFEARRAYBOUND bounds[64];
    if (psa->cDims > 64) return E_INVALIDARG;
    for (USHORT d = 0; d < psa->cDims; ++d) bounds[d] = psa->rgsabound[psa->cDims - 1 - d];
    SAFEARRAY* out = SafeArrayCreate(HeaderOf(psa)->vt, psa->cDims, bounds);
    if (!out) return E_OUTOFMEMORY;
    HRESULT hr = SafeArrayCopyData(psa, out);
    if (FAILED(hr)) {
        SafeArrayDestroy(out);
        return hr;
    }
    *ppsaOut = out;
    return S_OK;
}
