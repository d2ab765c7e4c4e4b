// The extended property sets of the database, a table definition, a recordset and a field:
// which names each answers, which it takes, which it refuses.
#include "ObjectsFixture.h"
#include "core/base/ExtendedPropertySetQZ.h"
#include "core/fields/GFieldQZ.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/ole/objects/DispatchCall.h"

namespace qz {
namespace {

// The set of a GDO object, reached late-bound through its GetExtension (one call for every
// owner kind).
ole::ComPtr<gdo::ExtendedPropertySet> SetOf(IDispatch* object) {
    // If the call does not give a dispatch pointer, or the object lacks ExtendedPropertySet, the
    // returned pointer stays empty; callers check that with ASSERT_TRUE.
    const ole::Variant result = ole::CallMethod(object, "GetExtension", {Text("ExtendedPropertySet")});
    ole::ComPtr<gdo::ExtendedPropertySet> set;
    if (result.vt == VT_DISPATCH) set.QueryFrom(result.pdispVal);
    return set;
}

// Turns a read into one comparable string. On success it is Describe's "TYPE:value" form such as
// "BOOL:-1", "I4:0", "BSTR:", "EMPTY" or "NULL". On failure it is "failure: " plus the last error
// text.
std::string Read(gdo::ExtendedPropertySet* set, const char* name) {
    ole::Variant value;
    if (FAILED(set->raw_GetPropertyValue(ole::Bstr(name).get(), &value)))
        return "failure: " + LastError().description;
    return Describe(value);
}

// The status of a write, or the failure text.
std::string Write(gdo::ExtendedPropertySet* set, const char* name, const VARIANT& value) {
    // Seeded with 99 so a successful call that leaves the status unset would show as "99". The
    // cases expect "0" for a value taken and "-1" for a name refused.
    LONG status = 99;
    if (FAILED(set->raw_SetPropertyValue(ole::Bstr(name).get(), value, &status)))
        return "failure: " + LastError().description;
    return std::to_string(status);
}

// One property: how it reads first, a value written, the status, and how it reads then.
struct PropertyCase {
    // Test name shown by CaseName and PrintTo.
    const char* name;
    // Property name passed to the set, with the exact case that is tested.
    const char* property;
    // Expected Read text before the write.
    std::string before;
    ole::Variant written;
    // Expected Write text: "0", "-1" or a failure text.
    std::string status;
    // Expected Read text after the write; a refused or failed write leaves it equal to before.
    std::string after;
};
// Only the case name is printed, so failure messages name the case instead of dumping the struct's
// bytes.
void PrintTo(const PropertyCase& c, std::ostream* os) {
    *os << c.name;
}

// BindToken answers this failure on reading, both before and after its refused write.
const std::string kTransactionEditFailure = "failure: Dieser Dataserver unterstütz TransactionEdit nicht!";

// ---- Database

class DatabaseProperties : public DatabaseFixture, public ::testing::WithParamInterface<PropertyCase> {};

// A modification log table is set first. Without one, DisableModificationLogging reads true
// whatever is written.
TEST_P(DatabaseProperties, ReadWriteOrRefuse) {
    db->SetModLogT("GModifications");
    // The set is reached through the database's IGDatabaseQZ pointer, so the late-bound
    // GetExtension path is tested.
    ole::ComPtr<gdo::ExtendedPropertySet> set = SetOf(ole::ComPtr<IGDatabaseQZ>(db).get());
    ASSERT_TRUE(set);
    EXPECT_EQ(Read(set.get(), GetParam().property), GetParam().before);
    EXPECT_EQ(Write(set.get(), GetParam().property, GetParam().written), GetParam().status);
    EXPECT_EQ(Read(set.get(), GetParam().property), GetParam().after);
}

// "0" means taken and "-1" refused. SessionID, ConnectPropertyIsDynamic and gdbIndexIntersect are
// refused and keep their values. TransactionEdit takes the text "True" and the number 1 as true
// (-1). A name in other case, like "transactionedit", is unknown: it reads EMPTY and is refused. A
// text that cannot become a bool fails the whole call instead of returning a status, and the value
// stays false.
INSTANTIATE_TEST_SUITE_P(
    Names, DatabaseProperties,
    ::testing::Values(
        PropertyCase{"DisableModLog", "DisableModificationLogging", "BOOL:0", ole::Variant::FromBool(true),
                     "0", "BOOL:-1"},
        PropertyCase{"SessionID", "SessionID", "I4:0", ole::Variant::FromI4(7), "-1", "I4:0"},
        PropertyCase{"ConnectIsDynamic", "ConnectPropertyIsDynamic", "BOOL:0", ole::Variant::FromBool(true),
                     "-1", "BOOL:0"},
        PropertyCase{"IndexIntersect", "gdbIndexIntersect", "BOOL:-1", ole::Variant::FromBool(false), "-1",
                     "BOOL:-1"},
        PropertyCase{"DefaultCS", "DefaultCoordinateSystem", "BSTR:", Text("{CS-GUID}"), "0",
                     "BSTR:{CS-GUID}"},
        PropertyCase{"TransactionEdit", "TransactionEdit", "BOOL:0", Text("True"), "0", "BOOL:-1"},
        PropertyCase{"TransactionEditNumber", "TransactionEdit", "BOOL:0", ole::Variant::FromI4(1), "0",
                     "BOOL:-1"},
        PropertyCase{"Uncommited", "Uncommited", "BOOL:0", ole::Variant::FromBool(true), "0", "BOOL:-1"},
        PropertyCase{"BindToken", "BindToken", kTransactionEditFailure, Text("x"), "-1",
                     kTransactionEditFailure},
        PropertyCase{"NamesAreCaseSensitive", "transactionedit", "EMPTY", ole::Variant::FromBool(true), "-1",
                     "EMPTY"},
        PropertyCase{"UnknownName", "Unbekannt", "EMPTY", ole::Variant::FromI4(1), "-1", "EMPTY"},
        PropertyCase{"UnconvertibleValue", "TransactionEdit", "BOOL:0", Text("vielleicht"),
                     "failure: Ungültige Variant-Typumwandlung", "BOOL:0"}),
    CaseName());

// The statuses are not checked here; only the database's own accessors show the three writes
// arrived.
TEST_F(DatabaseFixture, DatabaseWritesReachTheDatabase) {
    ole::ComPtr<gdo::ExtendedPropertySet> set = SetOf(ole::ComPtr<IGDatabaseQZ>(db).get());
    Write(set.get(), "TransactionEdit", ole::Variant::FromBool(true));
    Write(set.get(), "Uncommited", ole::Variant::FromBool(true));
    Write(set.get(), "DefaultCoordinateSystem", Text("{A}"));
    EXPECT_TRUE(db->TransactionEdit());
    EXPECT_TRUE(db->PropUncommited());
    EXPECT_EQ(db->DefaultCSS(), "{A}");
    // SessionID is set on the database after the set exists, and the next read shows 12. The set
    // does not keep its own copy.
    db->SetSessionID(12);
    EXPECT_EQ(Read(set.get(), "SessionID"), "I4:12");
}

// No SetModLogT call here, so there is no modification log table.
TEST_F(DatabaseFixture, LoggingReadsSwitchedOffWithoutAModificationLogTable) {
    ole::ComPtr<gdo::ExtendedPropertySet> set = SetOf(ole::ComPtr<IGDatabaseQZ>(db).get());
    EXPECT_EQ(Read(set.get(), "DisableModificationLogging"), "BOOL:-1");
    EXPECT_EQ(Write(set.get(), "DisableModificationLogging", ole::Variant::FromBool(false)), "0");
    // The write of false reports "0" (taken), yet the read still gives true.
    EXPECT_EQ(Read(set.get(), "DisableModificationLogging"), "BOOL:-1");
}

// ---- Table definition and recordset

TEST_F(DatabaseFixture, TableDefinitionAnswersConnectAndSourceTableNameAndTakesNothing) {
    // The connect string comes back verbatim from the table definition's set.
    db->SetConnect("server@user@@db@dbo@0,001@2");
    ole::ComPtr<TGTableDefQZ> tableDef = db->AddTableDef("Parzellen");
    ole::ComPtr<gdo::ExtendedPropertySet> set = SetOf(ole::ComPtr<QZGDO_TLB::IGTableDefQZ>(tableDef).get());
    EXPECT_EQ(Read(set.get(), "Connect"), "BSTR:server@user@@db@dbo@0,001@2");
    // SourceTableName answers the definition's name. "Name" is not one of its properties and reads
    // EMPTY.
    EXPECT_EQ(Read(set.get(), "SourceTableName"), "BSTR:Parzellen");
    EXPECT_EQ(Read(set.get(), "Name"), "EMPTY");
    // Every write is refused with "-1", known names included.
    for (const char* name : {"Connect", "SourceTableName", "Name"})
        EXPECT_EQ(Write(set.get(), name, Text("x")), "-1") << name;
}

// The expected values "Parzellen", 3 and "Geometrie" are those the fake recordset answers.
TEST(RecordSetProperties, AnswerTheSourceTableAndGeometryAndFailOnceClosed) {
    TFakeRecordSet recordSet;
    // The recordset's set is made directly over the fake recordset, without GetExtension.
    ole::ComPtr<TEPSGRecordSetQZ> set = ole::MakeComObject<TEPSGRecordSetQZ>(&recordSet);
    EXPECT_EQ(Read(set.get(), "Name"), "BSTR:Parzellen");
    EXPECT_EQ(Read(set.get(), "GeometryType"), "I4:3");
    EXPECT_EQ(Read(set.get(), "PrimaryGeometryFieldName"), "BSTR:Geometrie");
    EXPECT_EQ(Write(set.get(), "GeometryType", ole::Variant::FromI4(1)), "-1");

    // Once closed, each of the three known names fails with the closed message.
    recordSet.closed = true;
    for (const char* name : {"Name", "GeometryType", "PrimaryGeometryFieldName"})
        EXPECT_EQ(Read(set.get(), name), "failure: RecordSet geschlossen!") << name;
    // An unknown name still reads EMPTY while closed, so the closed check is met only for
    // recognised names.
    EXPECT_EQ(Read(set.get(), "SourceTable"), "EMPTY");
}

// ---- Field

class FieldProperties : public DatabaseFixture, public ::testing::WithParamInterface<PropertyCase> {
protected:
    // Gives each field a recordset owner; Cache is kept on it.
    TFakeRecordSet recordSet;
};

TEST_P(FieldProperties, ReadWriteOrRefuse) {
    // The field is named "Geometrie" with geometry type, so AliasedName reads "BSTR:Geometrie".
    ole::ComPtr<TGFieldQZ> field = ole::MakeComObject<TGFieldQZ>(
        db.get(), &recordSet, nullptr, BasicAtt("Geometrie", gdo::GdoType::SpatialGeometry));
    ole::ComPtr<gdo::ExtendedPropertySet> set = SetOf(ole::ComPtr<QZGDO_TLB::IGFieldQZ>(field).get());
    ASSERT_TRUE(set);
    EXPECT_EQ(Read(set.get(), GetParam().property), GetParam().before);
    EXPECT_EQ(Write(set.get(), GetParam().property, GetParam().written), GetParam().status);
    EXPECT_EQ(Read(set.get(), GetParam().property), GetParam().after);
}

// Cache takes the text "5" as I4 5. CSGUID and GCoordSystemGUID read NULL and are refused. "Single
// Pass", with its space, takes the double 2.5 and reads back I4 2. PrimKeyList takes the number 17
// and reads the text "17". WRITEZ and WRITEM are upper case; "WriteZ" in mixed case is unknown and
// reads EMPTY. SRID fails on "EPSG:31256" because the text is not a number, and it keeps -1.
INSTANTIATE_TEST_SUITE_P(
    Names, FieldProperties,
    ::testing::Values(
        PropertyCase{"Cache", "Cache", "I4:0", Text("5"), "0", "I4:5"},
        PropertyCase{"CSGUID", "CSGUID", "NULL", Text("{G}"), "-1", "NULL"},
        PropertyCase{"GCoordSystemGUID", "GCoordSystemGUID", "NULL", Text("{G}"), "-1", "NULL"},
        PropertyCase{"CanCache", "CanCache", "BOOL:0", ole::Variant::FromBool(true), "0", "BOOL:-1"},
        PropertyCase{"SinglePass", "Single Pass", "I4:-1", ole::Variant::FromR8(2.5), "0", "I4:2"},
        PropertyCase{"AliasedName", "AliasedName", "BSTR:Geometrie", Text("x"), "-1", "BSTR:Geometrie"},
        PropertyCase{"SQLWhere", "SQLWhere", "BSTR:", Text("ID > 5"), "0", "BSTR:ID > 5"},
        PropertyCase{"PrimKeyList", "PrimKeyList", "BSTR:", ole::Variant::FromI4(17), "0", "BSTR:17"},
        PropertyCase{"SRID", "SRID", "I4:-1", ole::Variant::FromI4(31256), "0", "I4:31256"},
        PropertyCase{"WriteZ", "WRITEZ", "BOOL:0", ole::Variant::FromBool(true), "0", "BOOL:-1"},
        PropertyCase{"WriteM", "WRITEM", "BOOL:0", ole::Variant::FromBool(true), "0", "BOOL:-1"},
        PropertyCase{"Locatable", "Locatable", "BOOL:-1", ole::Variant::FromBool(false), "-1", "BOOL:-1"},
        PropertyCase{"WriteZLowerCase", "WriteZ", "EMPTY", ole::Variant::FromBool(true), "-1", "EMPTY"},
        PropertyCase{"SridNotANumber", "SRID", "I4:-1", Text("EPSG:31256"),
                     "failure: Ungültige Variant-Typumwandlung", "I4:-1"}),
    CaseName());

TEST_F(DatabaseFixture, WritingOnePropertyLeavesItsNeighbour) {
    TFakeRecordSet recordSet;
    ole::ComPtr<TGFieldQZ> field = ole::MakeComObject<TGFieldQZ>(
        db.get(), &recordSet, nullptr, BasicAtt("G", gdo::GdoType::SpatialGeometry));
    // TEPSGFieldQZ is built directly over the field, so the write can be checked on the field's
    // own flags.
    ole::ComPtr<TEPSGFieldQZ> set = ole::MakeComObject<TEPSGFieldQZ>(field.get());
    Write(set.get(), "WRITEM", ole::Variant::FromBool(true));
    EXPECT_TRUE(field->WriteM());
    EXPECT_FALSE(field->WriteZ());
}

// Both fields share one fake recordset, so Cache is written through A and read through B.
TEST_F(DatabaseFixture, CacheIsTheRecordsetsSharedByAllItsFields) {
    TFakeRecordSet recordSet;
    ole::ComPtr<TGFieldQZ> a = ole::MakeComObject<TGFieldQZ>(db.get(), &recordSet, nullptr, BasicAtt("A", 4));
    ole::ComPtr<TGFieldQZ> b = ole::MakeComObject<TGFieldQZ>(db.get(), &recordSet, nullptr, BasicAtt("B", 4));
    ole::ComPtr<gdo::ExtendedPropertySet> setA = SetOf(ole::ComPtr<QZGDO_TLB::IGFieldQZ>(a).get());
    ole::ComPtr<gdo::ExtendedPropertySet> setB = SetOf(ole::ComPtr<QZGDO_TLB::IGFieldQZ>(b).get());
    // The write lands on the recordset itself, not on field A.
    EXPECT_EQ(Write(setA.get(), "Cache", ole::Variant::FromI4(3)), "0");
    EXPECT_EQ(recordSet.Cache(), 3);
    EXPECT_EQ(Read(setB.get(), "Cache"), "I4:3");

    // A table definition's field has no recordset: it reads 0 and keeps nothing.
    ole::ComPtr<TGTableDefQZ> tableDef = db->AddTableDef("Parzellen");
    // Arguments are database, recordset, table definition and attributes; this field has only the
    // definition.
    ole::ComPtr<TGFieldQZ> c =
        ole::MakeComObject<TGFieldQZ>(db.get(), nullptr, tableDef.get(), BasicAtt("C", 4));
    ole::ComPtr<gdo::ExtendedPropertySet> setC = SetOf(ole::ComPtr<QZGDO_TLB::IGFieldQZ>(c).get());
    // The write still reports "0" (taken).
    EXPECT_EQ(Write(setC.get(), "Cache", ole::Variant::FromI4(9)), "0");
    EXPECT_EQ(Read(setC.get(), "Cache"), "I4:0");
    EXPECT_EQ(recordSet.Cache(), 3);
}

// ---- The items a client adds

class TItem final : public ole::ComObject<TItem, gdo::GMProperty> {
public:
    // A minimal property item: a fixed name and the value I4 1, and put_Value accepts anything. It
    // is only used to check what the set stores.
    HRESULT get_Name(BSTR* value) override {
        *value = ole::BstrFromUtf8("Eigenschaft");
        return S_OK;
    }
    HRESULT get_Value(VARIANT* value) override {
        *value = ole::Variant::FromI4(1).Detach();
        return S_OK;
    }
    HRESULT put_Value(VARIANT) override { return S_OK; }
};

// A set made alone reads EMPTY and refuses every name, as the first checks show.
TEST(PropertySetItems, ANewSetIsEmptyAndKeepsWhatIsAdded) {
    ole::ComPtr<TExtendedPropertySetQZ> set = ole::MakeComObject<TExtendedPropertySetQZ>();
    LONG count = -1;
    set->get_Count(&count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Read(set.get(), "Irgendwas"), "EMPTY");
    EXPECT_EQ(Write(set.get(), "Irgendwas", ole::Variant::FromI4(1)), "-1");

    ole::ComPtr<TItem> item = ole::MakeComObject<TItem>();
    // Add takes a GMProperty.
    ASSERT_EQ(set->raw_Add(item.get()), S_OK);
    ole::ComPtr<TExtendedPropertySetQZ> notAnItem = ole::MakeComObject<TExtendedPropertySetQZ>();
    // Append takes any IDispatch, including a property set that is not a property item, and counts
    // it.
    ASSERT_EQ(set->raw_Append(ole::ComPtr<IDispatch>(notAnItem).get()), S_OK);
    set->get_Count(&count);
    EXPECT_EQ(count, 2);
    // Seeded with 5 to see the answer. Remove by position 0 reports 0 and the count stays 2, so
    // nothing is removed.
    LONG removed = 5;
    ASSERT_EQ(set->raw_Remove(ole::Variant::FromI4(0), &removed), S_OK);
    EXPECT_EQ(removed, 0);
    set->get_Count(&count);
    EXPECT_EQ(count, 2);

    ole::ComPtr<gdo::GMProperty> got;
    ASSERT_EQ(set->get_Item(ole::Variant::FromI4(0), got.out()), S_OK);
    EXPECT_EQ(got, ole::ComPtr<gdo::GMProperty>(item));
    // Position -1 succeeds with a null item. Position 2 is past the two entries and fails.
    ASSERT_EQ(set->get_Item(ole::Variant::FromI4(-1), got.out()), S_OK);
    EXPECT_FALSE(got);
    EXPECT_EQ(set->get_Item(ole::Variant::FromI4(1), got.out()), E_UNEXPECTED); // no property item
    EXPECT_EQ(set->get_Item(ole::Variant::FromI4(2), got.out()), E_UNEXPECTED);
}

// The set answers IGMProperties as the same COM object, which SameObject checks through IUnknown
// identity.
TEST(PropertySetItems, TheSetIsAlsoTheHostsPropertiesInterface) {
    ole::ComPtr<TExtendedPropertySetQZ> set = ole::MakeComObject<TExtendedPropertySetQZ>();
    ole::ComPtr<gdo::IGMProperties> properties = set.As<gdo::IGMProperties>();
    ASSERT_TRUE(properties);
    EXPECT_TRUE(ole::SameObject(properties.get(), set->GetUnknown()));
    LONG status = 0;
    // Through that interface an unknown name with an empty value is refused with -1.
    ASSERT_EQ(properties->raw_SetPropertyValue(ole::Bstr("x").get(), ole::Variant(), &status), S_OK);
    EXPECT_EQ(status, -1);
    // Count is also reachable late-bound through IDispatch.
    EXPECT_EQ(Describe(ole::GetProperty(properties.get(), "Count")), "I4:0");
}

} // namespace
} // namespace qz
