// Connections open their database through the registry and the data server's OpenDatabase;
// the metadata service reads the data server's metadata through GDO.
#include <gtest/gtest.h>

#include "platform/ole/objects/DispatchCall.h"
#include "platform/ole/values/SafeArray.h"
#include "tests/host/HostFixture.h"

namespace qz::host {
namespace {

using ole::ComPtr;
using ole::Variant;

// Connects with the status open, read-write access and a connect string, then checks three things:
// the database handed back answers as a GDatabase, the fake store registered under "kataster"
// received the connect string unchanged, and Status reads "1", the open status given.
TEST_F(HostTest, ConnectionOpensThroughTheRegistryWithItsConnectString) {
    auto c = Connect("Kataster", "QZGDO.SQLServer", "kataster", gmapi::kConnectionOpen,
                     gmapi::kConnectionReadWrite, "srv@user@geheim@db@dbo@0,001@");
    ComPtr<IDispatch> db;
    // get_Database fills an out pointer; ASSERT ends the test on failure, so the cast below never
    // runs on an empty pointer.
    ASSERT_EQ(c->get_Database(db.out()), S_OK);
    ASSERT_TRUE(db.As<gdo::GDatabase>());
    // FakeStoreAt finds the fake data server by its database name; lastConnect holds the last
    // connect string it was handed.
    EXPECT_EQ(test::FakeStoreAt("kataster")->lastConnect, "srv@user@geheim@db@dbo@0,001@");
    EXPECT_EQ(VariantText(ole::GetProperty(c.get(), "Status")), "1");
    // The description is the name when none is given.
    EXPECT_EQ(VariantText(ole::GetProperty(c.get(), "Description")), "Kataster");
}

// A data server that fails to open and a type with no registry entry both make Connect throw, and
// neither leaves an entry in the document's connections, as the count of zero shows.
TEST_F(HostTest, ConnectionWhoseDataServerFailsStaysClosedAndSaysWhy) {
    EXPECT_THROW(Connect("Kaputt", "QZGDO.SQLServer", "kataster?open=fail"), Exception);
    EXPECT_THROW(Connect("Fremd", "Nicht.Registriert", "x"), Exception);
    EXPECT_EQ(doc->Connections().Items().size(), 0u);

    // A closed connection opens later; the error of a failing open names the connection,
    // not the connect string.
    auto c = Connect("Spaeter", "QZGDO.SQLServer", "kataster?reopen=fail", gmapi::kConnectionClosed,
                     gmapi::kConnectionReadWrite, "srv@user@geheim@db@dbo@@");
    // Created closed, the connection opens only on raw_Connect; with "?reopen=fail" the first open
    // succeeds and only a later one fails, so connect, disconnect, connect gives S_OK, S_OK,
    // E_FAIL.
    EXPECT_EQ(c->raw_Connect(), S_OK);
    EXPECT_EQ(c->raw_Disconnect(), S_OK);
    EXPECT_EQ(c->raw_Connect(), E_FAIL);
    ole::ErrorText error;
    // TakeErrorText fetches the error info the failed call left; its description must carry the
    // connection's name and must not carry "geheim", the third field of the connect string.
    ASSERT_TRUE(ole::TakeErrorText(error));
    EXPECT_NE(error.description.find("Spaeter"), std::string::npos);
    EXPECT_EQ(error.description.find("geheim"), std::string::npos);
    // The failed reconnect leaves the status closed.
    EXPECT_EQ(c->Status(), gmapi::kConnectionClosed);
    // The journal keeps one line per call in call order; a failing call's line appends " failed: "
    // and its error text, whose tail is the data server's own message about the database string.
    EXPECT_EQ(Journal(), (std::vector<std::string>{
                             "connection Spaeter: connect (32)", "connection Spaeter: disconnect (33)",
                             "connection Spaeter: connect (32) failed: connection Spaeter does not open: "
                             "Verbindung zu kataster?reopen=fail fehlgeschlagen"}));
}

// Item takes a 1-based position or a name, so position 2 is the second connection added; position
// 0 lies outside the range and surfaces through IDispatch as EOleException.
TEST_F(HostTest, ConnectionsAreFoundByPositionFromOneAndByName) {
    Connect("A", "QZGDO.SQLServer", "kataster");
    Connect("B", "Access.GDatabase", "parcel", 2);
    Variant connections = ole::GetProperty(doc, "Connections");
    EXPECT_EQ(VariantText(ole::GetProperty(connections.pdispVal, "Count")), "2");
    Variant second = ole::GetProperty(connections.pdispVal, "Item", {Variant::FromI4(2)});
    EXPECT_EQ(VariantText(ole::GetProperty(second.pdispVal, "ConnectionName")), "B");
    EXPECT_EQ(VariantText(ole::GetProperty(second.pdispVal, "Status")), "2"); // kept as given
    Variant byName = ole::GetProperty(connections.pdispVal, "Item", {Variant::FromString("A")});
    EXPECT_EQ(VariantText(ole::GetProperty(byName.pdispVal, "Type")), "QZGDO.SQLServer");
    EXPECT_THROW(ole::GetProperty(connections.pdispVal, "Item", {Variant::FromI4(0)}), EOleException);
}

// Copies a one-dimensional SAFEARRAY of BSTRs into UTF-8 strings from its lower to its upper
// bound; the defaults 0 and -1 make the loop run zero times if the bound calls fail.
std::vector<std::string> Texts(const VARIANT& v) {
    std::vector<std::string> r;
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(v.parray, 1, &lo);
    SafeArrayGetUBound(v.parray, 1, &hi);
    for (LONG i = lo; i <= hi; ++i) {
        BSTR b = nullptr;
        SafeArrayGetElement(v.parray, &i, &b);
        r.push_back(ole::Utf8FromBstr(b));
        // SafeArrayGetElement hands back a copy of the BSTR, so each copy is freed once converted.
        SysFreeString(b);
    }
    return r;
}

// Creates the metadata service and two property objects from the application, points the service
// at the connection, then reads tables, one table's metadata, its fields and each field's
// metadata.
TEST_F(HostTest, MetadataServiceAnswersFromTheDataServersMetadata) {
    auto c = Connect("Kataster", "QZGDO.SQLServer", "kataster");
    Variant service =
        ole::CallMethod(app.get(), "CreateService", {Variant::FromString("GMService.MetadataService")});
    Variant table =
        ole::CallMethod(app.get(), "CreateService", {Variant::FromString("GMService.TableProperty")});
    Variant field =
        ole::CallMethod(app.get(), "CreateService", {Variant::FromString("GMService.FieldProperty")});
    ole::PutProperty(service.pdispVal, "Connection",
                     Variant::FromDispatch(static_cast<gmapi::DGMConnection*>(c.get())));

    // GetTables writes its results back, so both arguments are by-reference variants pointing at
    // the locals kind and names, which must outlive the call.
    LONG kind = 0;
    Variant kindArg;
    kindArg.vt = VT_I4 | VT_BYREF;
    kindArg.plVal = &kind;
    Variant names;
    Variant namesArg;
    namesArg.vt = VT_VARIANT | VT_BYREF;
    namesArg.pvarVal = &names;
    ole::DispatchInvoke(service.pdispVal, "GetTables", DISPATCH_METHOD,
                        std::vector<VARIANT>{kindArg, namesArg});
    // The expected list fixes the order of the table names as well as their set.
    EXPECT_EQ(Texts(names),
              (std::vector<std::string>{"PARZELLE", "ADRESSE", "GRENZE", "BELIEBIG", "LISTE", "GEISTER"}));

    // TableName selects the table that GetTableMetadata describes into the table property object
    // it is given.
    ole::PutProperty(service.pdispVal, "TableName", Variant::FromString("PARZELLE"));
    ole::CallMethod(service.pdispVal, "GetTableMetadata", {table});
    EXPECT_EQ(VariantText(ole::GetProperty(table.pdispVal, "GeometryType")), "2");
    EXPECT_EQ(VariantText(ole::GetProperty(table.pdispVal, "PrimaryGeometryFieldName")), "GEOMETRY");
    EXPECT_EQ(VariantText(ole::GetProperty(table.pdispVal, "Description")), "Parzellen");

    Variant fieldNames;
    Variant fieldsArg;
    fieldsArg.vt = VT_VARIANT | VT_BYREF;
    fieldsArg.pvarVal = &fieldNames;
    // GetFields reuses kindArg, so kind is written again; the fields are those of PARZELLE, the
    // table last set, including its geometry field.
    ole::DispatchInvoke(service.pdispVal, "GetFields", DISPATCH_METHOD,
                        std::vector<VARIANT>{kindArg, fieldsArg});
    EXPECT_EQ(Texts(fieldNames), (std::vector<std::string>{"ID", "KG", "INTERN", "GEOMETRY"}));

    // Field types are compared as the text of their numeric codes; INTERN is the one field not
    // displayable and ID the only key.
    struct Expect {
        const char* name;
        const char* type;
        bool displayable, key;
    } expected[] = {{"ID", "4", true, true},
                    {"KG", "10", true, false},
                    {"INTERN", "10", false, false},
                    {"GEOMETRY", "32", true, false}};
    for (const Expect& e : expected) {
        // The one field object is reused: setting Name chooses which field GetFieldMetadata fills
        // in next.
        ole::PutProperty(field.pdispVal, "Name", Variant::FromString(e.name));
        ole::CallMethod(service.pdispVal, "GetFieldMetadata", {field});
        EXPECT_EQ(VariantText(ole::GetProperty(field.pdispVal, "FieldType")), e.type) << e.name;
        // The flags arrive as VARIANT_BOOL, so any value other than VARIANT_FALSE counts as true.
        EXPECT_EQ(ole::GetProperty(field.pdispVal, "Displayable").boolVal != VARIANT_FALSE, e.displayable)
            << e.name;
        EXPECT_EQ(ole::GetProperty(field.pdispVal, "Key").boolVal != VARIANT_FALSE, e.key) << e.name;
    }

    // A table name the store does not know makes GetTableMetadata fail, which CallMethod raises as
    // EOleException.
    ole::PutProperty(service.pdispVal, "TableName", Variant::FromString("FEHLT"));
    EXPECT_THROW(ole::CallMethod(service.pdispVal, "GetTableMetadata", {table}), EOleException);
}

} // namespace
} // namespace qz::host
