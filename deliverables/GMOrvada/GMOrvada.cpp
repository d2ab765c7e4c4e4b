// The exports of GMOrvada: the standard in-process server functions over the library's own
// class factories.
#include "platform/comserver/ComModule.h"
#include "platform/comserver/ServerExports.h"
#include "typelibs/GMOrvada_TLB.h"

namespace {
const qz::comserver::TypeLibraryRegistrar typeLibrary(GMOrvada_TLB::TypeLibrary);
}

QZ_SERVER_EXPORTS(qz::comserver::KeepResult)
