#include "platform/ado/AdoError.h"

namespace qz::ado {

void RaiseAdo(HRESULT number, const std::string& message) { throw EAdoError(message, number); }

} // namespace qz::ado
