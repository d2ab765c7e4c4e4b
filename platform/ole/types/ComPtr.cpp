/*
 * Compares COM identity through each pointer's IUnknown. Two nulls are equal, but one null is not.
 */
#include "platform/ole/types/ComPtr.h"

namespace qz::ole {

bool SameObject(IUnknown* a, IUnknown* b) {
    if (!a || !b) return a == b;
    ComPtr<IUnknown> ia = ComPtr<IUnknown>(a).As<IUnknown>();
    ComPtr<IUnknown> ib = ComPtr<IUnknown>(b).As<IUnknown>();
    return ia && ia == ib;
}

} // namespace qz::ole
