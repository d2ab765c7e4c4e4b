/*
 * Gives the single OpenRecordset method the id kGdoBase + 0, so scripts can run the spatial query
 * late-bound.
 */
#include "platform/gdo/NativeSpatialQuery.h"

namespace qz::gdo {

const ole::DispatchTable<NativeSpatialQuery>& NativeSpatialQuery::Dispatch() {
    static const ole::DispatchTable<NativeSpatialQuery> table{
        ole::Method("OpenRecordset", kGdoBase + 0, &NativeSpatialQuery::raw_OpenRecordset)};
    return table;
}

} // namespace qz::gdo
