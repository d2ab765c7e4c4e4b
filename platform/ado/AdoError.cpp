/*
 * Raises ADO failures as EAdoError, with ItemNotFound's message naming the missing item.
 */
#include "platform/ado/AdoError.h"

namespace qz::ado {

void RaiseAdo(HRESULT number, const std::string& message) {
    throw EAdoError(message, number);
}

void RaiseNotFound(std::string_view what) {
    RaiseAdo(errc::ItemNotFound, "Item cannot be found in the collection: " + std::string(what));
}

} // namespace qz::ado
