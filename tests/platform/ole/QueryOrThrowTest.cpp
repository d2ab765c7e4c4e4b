// The query a caller makes for an interface it cannot do without: the interface of the same
// object when it has one, the caller's own message (and why, as the code) when it has none.
#include "platform/ole/QueryOrThrow.h"
#include "tests/platform/ole/TestShapes.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace qz::ole {
namespace {

using test::ILabel;
using test::IShape;
using test::IShapeEx;
using test::TShape;

struct INoSuchInterface : IUnknown {
    QZ_INTERFACE(INoSuchInterface, IUnknown, "{6A1F0C52-3B64-4E1C-9E0A-3F1E2B7C9DFF}");
};

struct QueryCase {
    const char* name;
    bool nullObject;
    bool askForMissing;
    const char* message;  // the caller's; empty: none given
    HRESULT expectedCode; // S_OK: the interface is handed out
    const char* expectedText;
};

std::ostream& operator<<(std::ostream& os, const QueryCase& c) {
    return os << c.name;
}

class QueryOrThrowTable : public ::testing::TestWithParam<QueryCase> {};

TEST_P(QueryOrThrowTable, HandsOutTheInterfaceOrThrowsTheCallersMessage) {
    const QueryCase& c = GetParam();
    const ComPtr<TShape> shape = MakeComObject<TShape>();
    IShape* object = c.nullObject ? nullptr : static_cast<IShapeEx*>(shape.get());
    try {
        if (c.askForMissing) {
            QueryOrThrow<INoSuchInterface>(object, c.message);
            FAIL() << "nothing thrown";
        }
        const ComPtr<ILabel> label = QueryOrThrow<ILabel>(object, c.message);
        ASSERT_EQ(c.expectedCode, S_OK) << "nothing thrown";
        ASSERT_TRUE(label);
        // The same object: its identity is the one the caller handed over.
        EXPECT_EQ(QueryOrThrow<IUnknown>(label, "").get(), QueryOrThrow<IUnknown>(object, "").get());
    } catch (const EOleException& e) {
        EXPECT_NE(c.expectedCode, S_OK) << e.what();
        EXPECT_EQ(std::string(e.what()), c.expectedText);
        EXPECT_EQ(e.ErrorCode(), c.expectedCode);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Objects, QueryOrThrowTable,
    ::testing::Values(
        QueryCase{"NullObject", true, false, "Kein passendes Objekt", E_POINTER, "Kein passendes Objekt"},
        QueryCase{"ObjectWithoutTheInterface", false, true, "Kein passendes Objekt", E_NOINTERFACE,
                  "Kein passendes Objekt"},
        QueryCase{"ObjectWithTheInterface", false, false, "Kein passendes Objekt", S_OK, ""},
        QueryCase{"NullObjectNoMessage", true, false, "", E_POINTER, "OLE-Fehler 80004003"},
        QueryCase{"WithoutTheInterfaceNoMessage", false, true, "", E_NOINTERFACE, "OLE-Fehler 80004002"},
        QueryCase{"WithTheInterfaceNoMessage", false, false, "", S_OK, ""}),
    [](const ::testing::TestParamInfo<QueryCase>& p) { return std::string(p.param.name); });

} // namespace
} // namespace qz::ole
