#pragma once
// A host with an open document in a fresh registry, the fake data server registered in this
// process, and helpers to open connections on its fixtures.
#include "host/application/Application.h"
#include "host/application/HostClasses.h"
#include "tests/platform/registry/RegistryTestSupport.h"
#include "tests/support/fakegdo/FakeDatabase.h"
#include "tests/support/fakegdo/FakeStore.h"

#include <string>
#include <vector>

namespace qz::host {

class HostTest : public registry::test::TempRegistry {
protected:
    void SetUp() override {
        TempRegistry::SetUp();
        RegisterHostClasses();
        test::RegisterFakeDataServersInProcess();
        test::ResetFakeStores();
        app = ole::MakeComObject<TGMApplication>();
        doc = &app->OpenDocument();
    }

    ole::ComPtr<TGMConnection> Connect(const std::string& name, const std::string& type,
                                       const std::string& location, LONG status = gmapi::kConnectionOpen,
                                       LONG mode = gmapi::kConnectionReadWrite,
                                       const std::string& connectInfo = {}) {
        return doc->AddConnection({name, type, location, connectInfo, mode, {}}, status);
    }

    const std::vector<std::string>& Journal() const { return app->Journal()->Lines(); }
    std::string LastLine() const { return Journal().empty() ? std::string() : Journal().back(); }

    ole::ComPtr<TGMApplication> app;
    TGMDocument* doc = nullptr;
};

} // namespace qz::host
