/*
 * Gives ICoordSystem's late-bound names their dispatch ids: LoadFromFile takes 1 and
 * GetStoredValues takes 2.
 */
#include "platform/gmapi/ICoordSystem.h"

namespace qz::gmapi {

const qz::ole::DispatchTable<ICoordSystem>& ICoordSystem::Dispatch() {
    static const qz::ole::DispatchTable<ICoordSystem> table{
        qz::ole::Method("LoadFromFile", 1, &ICoordSystem::LoadFromFile),
        qz::ole::Method("GetStoredValues", 2, &ICoordSystem::GetStoredValues)};
    return table;
}

} // namespace qz::gmapi
