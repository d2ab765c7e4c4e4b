#pragma once
// Failures of the server part, reported as COM reports them: a result and error info.
#include <string_view>

#include "platform/ole/types/OleTypes.h"

namespace qz::comserver {

// Sets the thread's error info (description, source) and returns `hr`.
HRESULT ReportError(HRESULT hr, std::string_view description, std::string_view source);

} // namespace qz::comserver
