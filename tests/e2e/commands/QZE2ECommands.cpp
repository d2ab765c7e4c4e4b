// The test command library's exports and its type library.
#include "platform/comserver/ComModule.h"
#include "platform/comserver/ServerExports.h"
#include "tests/e2e/commands/TestCommands_TLB.h"

namespace {
const qz::comserver::TypeLibraryRegistrar typeLibrary(qz::e2e::kCommandsTypeLibrary);
}

QZ_SERVER_EXPORTS(qz::comserver::KeepResult)
