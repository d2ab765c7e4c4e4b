/*
 * Records a failure's description and source as the thread's COM error info, then hands back the
 * given result unchanged.
 */
#include "platform/comserver/ServerErrors.h"

#include "platform/ole/objects/ErrorInfo.h"

namespace qz::comserver {

// The result passes through untouched, so a caller can write `return ReportError(E_FAIL, ...)` and
// set the error info in the same step.
HRESULT ReportError(HRESULT hr, std::string_view description, std::string_view source) {
    ole::SetErrorText(description, source);
    return hr;
}

} // namespace qz::comserver
