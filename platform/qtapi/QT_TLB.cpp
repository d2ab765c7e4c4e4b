/*
 * Maps the names and dispatch ids of QT's three methods to the members Init, Finish and WhereFor,
 * in one table built on first use.
 */
#include "platform/qtapi/QT_TLB.h"

namespace qz::qtapi {

const ole::DispatchTable<_cQT>& _cQT::Dispatch() {
    static const ole::DispatchTable<_cQT> table{ole::Method("Init", kQTInit, &_cQT::Init),
                                                ole::Method("Finish", kQTRelease, &_cQT::Finish),
                                                ole::Method("WhereFor", kQTWhereFor, &_cQT::WhereFor)};
    return table;
}

} // namespace qz::qtapi
