// The form test commands' exports and their type library.
#include "platform/comserver/ComModule.h"
#include "platform/comserver/ServerExports.h"
#include "tests/e2e/forms/FormCommands_TLB.h"

namespace {
const qz::comserver::TypeLibraryRegistrar typeLibrary(qz::e2e::kFormsTypeLibrary);
}

QZ_SERVER_EXPORTS(qz::comserver::KeepResult)
