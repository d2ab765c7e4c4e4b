/*
 * Looks up parameters by index or by name, and rebuilds the list from a scan of names. Names are
 * compared with SameText. Each const overload forwards to its non-const twin, so every lookup rule
 * lives in one place.
 */
#include "platform/dac/Param.h"

#include "platform/dac/sqltext/SqlText.h"
#include "platform/rtl/Exception.h"

namespace qz::dac {

Param& ParamList::Items(std::size_t index) {
    if (index >= items_.size()) throw Exception("List index out of bounds (" + std::to_string(index) + ")");
    return items_[index];
}

const Param& ParamList::Items(std::size_t index) const {
    return const_cast<ParamList*>(this)->Items(index);
}

Param* ParamList::FindParam(std::string_view name) {
    for (auto& p : items_)
        if (SameText(p.Name(), name)) return &p;
    return nullptr;
}

const Param* ParamList::FindParam(std::string_view name) const {
    return const_cast<ParamList*>(this)->FindParam(name);
}

Param& ParamList::ParamByName(std::string_view name) {
    if (Param* p = FindParam(name)) return *p;
    throw Exception("Parameter '" + std::string(name) + "' not found");
}

const Param& ParamList::ParamByName(std::string_view name) const {
    return const_cast<ParamList*>(this)->ParamByName(name);
}

Param& ParamList::CreateParam(std::string name, FieldKind kind, ParamDirection direction) {
    items_.emplace_back(std::move(name), kind, direction);
    return items_.back();
}

void ParamList::Rebuild(const std::vector<std::string>& names) {
    std::vector<Param> next;
    next.reserve(names.size());
    for (auto& n : names) {
        // items_ stays intact until the move below, so each name finds its old parameter. Example:
        // old [a, b] and names [b, c] keep b with its type and value, add c as untyped Input with
        // a null value, and drop a.
        if (Param* old = FindParam(n))
            next.push_back(*old);
        else
            next.emplace_back(n);
    }
    items_ = std::move(next);
}

} // namespace qz::dac
