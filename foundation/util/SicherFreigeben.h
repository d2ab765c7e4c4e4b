#pragma once
// Freeing an owned object so that a failure while it is torn down does not escape.
#include "platform/rtl/Exception.h"

#include <memory>

namespace qz {

// Takes the object out of `holder` (which is empty before the object goes) and destroys
// it. An qz::Exception thrown by its destructor (one declared noexcept(false)) is
// swallowed; anything else passes on.
template <class T, class D> void SicherFreigeben(std::unique_ptr<T, D>& holder) {
    D deleter = holder.get_deleter();
    T* object = holder.release();
    if (!object) return;
    try {
        deleter(object);
    } catch (const Exception&) {
    }
}

} // namespace qz
