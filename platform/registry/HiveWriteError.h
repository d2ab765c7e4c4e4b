#pragma once
#include "platform/registry/Registry.h"

namespace qz::registry {

// A hive that could not be written; TRegistry reports it in the registry class's own words.
class EHiveWriteError : public ERegistryException {
public:
    using ERegistryException::ERegistryException;
};

} // namespace qz::registry
