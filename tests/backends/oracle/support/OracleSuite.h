#pragma once
// What every suite over the Oracle stand-in stands on: a registry of its own, the data server's
// and the temporal settings at their defaults before and after each test (they are the
// process's, and the next test must not see this one's), and no temporary metadata database.
// A suite lets its data server and its store go before calling TearDown, so that neither
// outlives the registry it was made under.
#include "core/settings/ServerSettings.h"
#include "core/temporal/Orvada_Konstanten.h"
#include "platform/ole/values/Variant.h"
#include "tests/platform/registry/RegistryTestSupport.h"

#include <string>

namespace qz::test {

class OracleSuite : public registry::test::TempRegistry {
protected:
    void SetUp() override {
        TempRegistry::SetUp();
        ResetOrvadaSettings();
        ServerSettings().DoDummyCS = false;
    }
    void TearDown() override {
        ServerSettings() = TServerSettings{};
        ResetOrvadaSettings();
        TempRegistry::TearDown();
    }

    // The connection argument of OpenDatabase for `user` on `host`: "user/password@host".
    static ole::Variant Login(const std::string& user, const std::string& password, const std::string& host) {
        return ole::Variant::FromString(user + "/" + password + "@" + host);
    }
};

} // namespace qz::test
