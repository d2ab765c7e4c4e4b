/*
 * Gives GDO collections the Count and _NewEnum dispatch entries, which derived collection tables
 * reuse as their base.
 */
#include "platform/gdo/GCollection.h"

namespace qz::gdo {

const ole::DispatchTable<_IGCollection>& _IGCollection::Dispatch() {
    static const ole::DispatchTable<_IGCollection> table{
        ole::PropGet("Count", kGdoBase + 0, &_IGCollection::get_Count),
        ole::PropGet("_NewEnum", DISPID_NEWENUM, &_IGCollection::get__NewEnum)};
    return table;
}

} // namespace qz::gdo
