// The exports of QZVEROdove: the standard in-process server functions over the library's own
// class factories.
#include "platform/comserver/ComModule.h"
#include "platform/comserver/ServerExports.h"
#include "typelibs/QZVEROdove_TLB.h"

namespace {
const qz::comserver::TypeLibraryRegistrar typeLibrary(QZVEROdove_TLB::TypeLibrary);
}

QZ_SERVER_EXPORTS(qz::comserver::KeepResult)
