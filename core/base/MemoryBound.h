#pragma once
// A statement that needed more memory than the store may take fails naming the class it read
// or wrote, beside the bound and the statement the store named: a client reading several
// classes learns which one is too large for the bound. The store's message knows no class, and
// passes several hands that keep only its text before it reaches the client.
#include "platform/dac/Connection.h"
#include "platform/rtl/Exception.h"

#include <string>
#include <string_view>
#include <utility>

namespace qz {

// Message with the class put before it when it tells of the memory bound.
inline std::string WithClassPastMemoryBound(const std::string& ClassName, const std::string& Message) {
    if (ClassName.empty() || !std::string_view(Message).starts_with(dac::cPastMemoryBound)) return Message;
    return "Klasse " + ClassName + ": " + Message;
}

// Runs Body; a failure that tells of the memory bound without naming a class names ClassName.
template <class F> decltype(auto) NamingClassPastMemoryBound(const std::string& ClassName, F&& Body) {
    try {
        return std::forward<F>(Body)();
    } catch (const std::exception& e) {
        const std::string named = WithClassPastMemoryBound(ClassName, e.what());
        if (named == e.what()) throw;
        throw Exception(named);
    }
}

} // namespace qz
