/*
 * Maps GetState and SetState to dispatch ids 1 and 2 in a table built once on first use and shared
 * by all callers.
 */
#include "platform/orvadaapi/OV_Callback_TLB.h"

namespace qz::orvadaapi {

const ole::DispatchTable<ICallback>& ICallback::Dispatch() {
    static const ole::DispatchTable<ICallback> table{ole::Method("GetState", 1, &ICallback::GetState),
                                                     ole::Method("SetState", 2, &ICallback::SetState)};
    return table;
}

} // namespace qz::orvadaapi
