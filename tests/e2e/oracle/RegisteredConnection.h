#pragma once
// The host's connection to a stand-in server through the data server a GDO registry entry
// ("QZ Oracle Object", ...) names, opened for writing, as a user's document opens it.
#include "host/Connection.h"
#include "platform/ole/ComObject.h"
#include "platform/registry/Registry.h"

#include <stdexcept>
#include <string>

namespace qz::test {

inline ole::ComPtr<host::TGMConnection>
OpenRegisteredConnection(const std::string& entry, const std::string& name, const std::string& connectInfo) {
    registry::TRegistry reg(registry::HKey::LocalMachine);
    // Each item of an entry is a sub-key whose default value holds the text.
    if (!reg.OpenKey("\\SOFTWARE\\GDO\\" + entry + "\\1.0\\DatabaseClass", false))
        throw std::runtime_error("no registry entry " + entry);
    host::ConnectionSettings settings;
    settings.name = name;
    settings.type = reg.ReadString("");
    settings.location = name;
    settings.connectInfo = connectInfo;
    auto connection = ole::MakeComObject<host::TGMConnection>(nullptr, settings);
    connection->Open(1);
    return connection;
}

} // namespace qz::test
