#pragma once
// What the tests over the test back end stand on: the metadata tables held in memory (no
// temporary metadata database), the default settings back after each test (they are the
// process's, and the next test must not see this one's), and the back end opened on a test file.
#include "core/settings/ServerSettings.h"
#include "platform/ole/values/Variant.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

namespace qz::test {

class TestDatabaseFixture : public ::testing::Test {
protected:
    void SetUp() override { ServerSettings().DoDummyCS = false; }
    void TearDown() override { ServerSettings() = TServerSettings{}; }

    // Both schema names "main", as SQLite names its one schema.
    static ole::ComPtr<TTestDatabase> OpenStore(const TestFile& file, bool readOnly = false) {
        ole::ComPtr<TTestDatabase> db = ole::MakeComObject<TTestDatabase>();
        db->SetSchemas("main", "main");
        db->OpenDatabase(file.Path(), ole::Variant(), ole::Variant::FromBool(readOnly), ole::Variant(),
                         ole::Variant());
        return db;
    }
};

} // namespace qz::test
