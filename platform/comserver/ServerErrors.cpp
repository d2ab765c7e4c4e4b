#include "platform/comserver/ServerErrors.h"

namespace qz::comserver {

HRESULT ReportError(HRESULT hr, std::string_view, std::string_view) { return hr; }

} // namespace qz::comserver
