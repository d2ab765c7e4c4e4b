// The list of open database objects: a database joins it when it has connected, once, and
// leaves it when it goes; the list never keeps one alive.
#include "core/metadata/Globals.h"
#include "platform/ole/values/Variant.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestDatabaseFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qz::test {
namespace {

using ole::ComPtr;
using ole::Variant;

class DatabaseListTest : public TestDatabaseFixture {
protected:
    static bool Listed(TGDatabaseQZ* db) {
        const std::vector<TGDatabaseQZ*> list = DatabaseList();
        return std::find(list.begin(), list.end(), db) != list.end();
    }
};

TEST_F(DatabaseListTest, ConnectedDatabasesAreListedInOrderUntilTheyGo) {
    const int32_t made = DatabaseCount();
    const std::size_t before = DatabaseList().size();
    TestFile file;
    ComPtr<TTestDatabase> a = ole::MakeComObject<TTestDatabase>();
    ComPtr<TTestDatabase> b = ole::MakeComObject<TTestDatabase>();
    EXPECT_EQ(DatabaseCount(), made + 2);
    EXPECT_FALSE(Listed(a.get())) << "a database joins once it has connected";

    b->SetSchemas("main", "main");
    b->OpenDatabase(file.Path(), Variant(), Variant(), Variant(), Variant());
    a->SetSchemas("main", "main");
    a->OpenDatabase(file.Path(), Variant(), Variant(), Variant(), Variant());
    // Connecting again does not list it twice.
    AddToDatabaseList(a.get());
    std::vector<TGDatabaseQZ*> list = DatabaseList();
    ASSERT_EQ(list.size(), before + 2);
    EXPECT_EQ(list[before], b.get());
    EXPECT_EQ(list[before + 1], a.get());

    TGDatabaseQZ* gone = b.get();
    b.Reset();
    EXPECT_FALSE(Listed(gone));
    EXPECT_TRUE(Listed(a.get()));
    TGDatabaseQZ* last = a.get();
    a.Reset();
    EXPECT_FALSE(Listed(last));
    EXPECT_EQ(DatabaseList().size(), before);
}

} // namespace
} // namespace qz::test
