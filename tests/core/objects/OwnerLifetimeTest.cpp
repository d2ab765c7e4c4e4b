// Children that a client still holds after their owner is gone fail with an error instead of
// reaching into freed memory (the tests run under AddressSanitizer in CI); companion classes
// created alone by ProgID refuse.
#include "ObjectsFixture.h"
#include "core/base/EnumQZ.h"
#include "core/base/ExtendedPropertySetQZ.h"
#include "core/database/NativeSpatialQueryQZ.h"
#include "core/fields/GFieldQZ.h"
#include "core/fields/GFieldsQZ.h"
#include "core/fields/GIndexQZ.h"
#include "core/recordsets/GRecordSetsQZ.h"
#include "core/recordsets/NotificationQZ.h"
#include "platform/gdo/GdoTypes.h"

#include <memory>

namespace qz {
namespace {

// The description that every call needing a released owner must report.
const std::string kOwnerGone = "Das übergeordnete Objekt ist bereits freigegeben!";

// What a client kept of a database it then released.
class AfterTheDatabase : public ::testing::Test {
protected:
    // Every child is taken while the database is alive. The local db is the only reference to it,
    // so once SetUp returns only the members below remain.
    void SetUp() override {
        ole::ComPtr<TRecordingDatabase> db = ole::MakeComObject<TRecordingDatabase>();
        // "Parzellen" gets an ID field and its key index when it is first used; "Strassen" is
        // never used here and stays unprepared.
        db->primaryKeyOnPrepare = true;
        ole::ComPtr<TGTableDefQZ> prepared = db->AddTableDef("Parzellen");
        unpreparedTableDef = db->AddTableDef("Strassen");
        // Reaching Fields and Indexes prepares "Parzellen" now, while the database can still do
        // it.
        fields = prepared->Fields();
        indexes = prepared->Indexes();
        ole::ComPtr<gdo::GField> created;
        // The geometry field is created while the database lives, and kept for the setter test
        // below.
        ASSERT_EQ(prepared->raw_CreateField(Text("Geometrie"),
                                            ole::Variant::FromI4(gdo::GdoType::SpatialGeometry),
                                            ole::Variant(), created.out()),
                  S_OK);
        newGeometryField = created;
        ole::ComPtr<IDispatch> extension;
        // Both extensions are queried to their typed interfaces; the extension pointer is reused
        // for the second call.
        ASSERT_EQ(db->raw_GetExtension(ole::Bstr("ExtendedPropertySet").get(), extension.out()), S_OK);
        databaseSet.QueryFrom(extension.get());
        ASSERT_EQ(db->raw_GetExtension(ole::Bstr("NativeSpatialQuery").get(), extension.out()), S_OK);
        nativeSpatialQuery.QueryFrom(extension.get());
        ole::ComPtr<IUnknown> e;
        // The enumerator is taken while both definitions are in the collection.
        ASSERT_EQ(db->GTableDefs()->get__NewEnum(e.out()), S_OK);
        tableDefsEnum = e.As<IEnumVARIANT>();
        errors = ole::ComPtr<gdo::GErrors>(db->GErrors());
        // db, the client's only reference to the database, goes here.
    }

    // Every owner-gone failure is E_UNEXPECTED with the shared description.
    static void ExpectOwnerGone(HRESULT hr) {
        EXPECT_EQ(hr, E_UNEXPECTED);
        EXPECT_EQ(LastError().description, kOwnerGone);
    }

    ole::ComPtr<TGTableDefQZ> unpreparedTableDef;
    ole::ComPtr<TGFieldsQZ> fields;
    ole::ComPtr<TGIndexesQZ> indexes;
    ole::ComPtr<gdo::GField> newGeometryField;
    ole::ComPtr<gdo::ExtendedPropertySet> databaseSet;
    ole::ComPtr<gdo::NativeSpatialQuery> nativeSpatialQuery;
    ole::ComPtr<IEnumVARIANT> tableDefsEnum;
    ole::ComPtr<gdo::GErrors> errors;
};

// The name is held by the definition itself and still answers. Preparing, counting records and
// creating fields or indexes all need the database, so each of them fails.
TEST_F(AfterTheDatabase, ATableDefinitionKeepsItsNameAndFailsWhereItNeedsTheDatabase) {
    ole::Bstr name;
    ASSERT_EQ(unpreparedTableDef->get_Name(name.out()), S_OK);
    EXPECT_EQ(name.utf8(), "Strassen");
    ole::ComPtr<gdo::GFields> f;
    ExpectOwnerGone(unpreparedTableDef->get_GFields(f.out())); // it would be prepared now
    LONG count = 0;
    ExpectOwnerGone(unpreparedTableDef->get_RecordCount(&count));
    ole::ComPtr<gdo::GField> field;
    ExpectOwnerGone(
        unpreparedTableDef->raw_CreateField(Text("X"), ole::Variant::FromI4(4), ole::Variant(), field.out()));
    ole::ComPtr<gdo::GIndex> index;
    ExpectOwnerGone(unpreparedTableDef->raw_CreateIndex(ole::Variant(), index.out()));
}

TEST_F(AfterTheDatabase, FieldsAnswerByPositionButNotByName) {
    ole::ComPtr<gdo::GField> item;
    // The prepared "ID" field is still reachable by position. A lookup by name, a delete and
    // reading a value all need the database and fail.
    ASSERT_EQ(fields->get_Item(ole::Variant::FromI4(0), item.out()), S_OK);
    ole::Bstr name;
    item->get_Name(name.out());
    EXPECT_EQ(name.utf8(), "ID");
    ole::ComPtr<gdo::GField> byName;
    ExpectOwnerGone(fields->get_Item(Text("ID"), byName.out()));
    ExpectOwnerGone(fields->raw_Delete(ole::Bstr("ID").get()));
    ole::Variant value;
    ExpectOwnerGone(item->get_Value(&value)); // the error routine is the database's
    ole::ComPtr<IDispatch> extension;
    // Asking a field for "Errors" answers E_FAIL rather than the owner-gone error.
    EXPECT_EQ(ole::ComPtr<QZGDO_TLB::IGFieldQZ>(fields->At(0))
                  ->raw_GetExtension(ole::Bstr("Errors").get(), extension.out()),
              E_FAIL);
}

TEST_F(AfterTheDatabase, ANewGeometryFieldCannotBeCreatedAnyMore) {
    // The subtype is only stored on the field and succeeds; the coordinate system needs the
    // database and fails.
    EXPECT_EQ(newGeometryField->put_SubType(5), S_OK);
    ExpectOwnerGone(newGeometryField->put_CoordSystemGUID(Text("{G}")));
}

TEST_F(AfterTheDatabase, IndexesFailWhereTheyReport) {
    ole::ComPtr<gdo::GIndex> index;
    // Position lookup works as for fields; a name lookup, a delete and the index's own CreateField
    // fail.
    ASSERT_EQ(indexes->get_Item(ole::Variant::FromI4(0), index.out()), S_OK);
    ole::ComPtr<gdo::GIndex> byName;
    ExpectOwnerGone(indexes->get_Item(Text("Fehlt"), byName.out()));
    ExpectOwnerGone(indexes->raw_Delete(ole::Bstr("x").get()));
    ole::ComPtr<gdo::GField> field;
    ExpectOwnerGone(index->raw_CreateField(Text("X"), ole::Variant(), ole::Variant(), field.out()));
}

TEST_F(AfterTheDatabase, TheDatabasesPropertySetAndSpatialQueryFail) {
    ole::Variant value;
    // Known property names need the database and fail. An unknown name is answered with S_OK and
    // VT_EMPTY, since it needs no owner.
    ExpectOwnerGone(databaseSet->raw_GetPropertyValue(ole::Bstr("SessionID").get(), &value));
    LONG status = 0;
    ExpectOwnerGone(
        databaseSet->raw_SetPropertyValue(ole::Bstr("TransactionEdit").get(), ole::Variant(), &status));
    ASSERT_EQ(databaseSet->raw_GetPropertyValue(ole::Bstr("Unbekannt").get(), &value),
              S_OK); // no owner needed
    EXPECT_EQ(value.vt, VT_EMPTY);

    ole::ComPtr<gdo::GRecordset> recordset;
    const ole::Variant none;
    // The spatial query fails as soon as it is called, whatever its arguments.
    ExpectOwnerGone(nativeSpatialQuery->raw_OpenRecordset(ole::Bstr("T").get(), none, none, none, none,
                                                          ole::Bstr("").get(), none, none, none, none, none,
                                                          none, recordset.out()));
}

TEST_F(AfterTheDatabase, AnEnumeratorStillWalksTheDefinitionsAndTheErrorsStayReadable) {
    // Next fills both VARIANTs, and Attach hands each to an ole::Variant that will clear it. The
    // second is "Strassen" because it was appended second.
    VARIANT two[2];
    ULONG fetched = 0;
    ASSERT_EQ(tableDefsEnum->Next(2, two, &fetched), S_OK);
    ole::Variant second = ole::Variant::Attach(two[1]);
    ole::Variant first = ole::Variant::Attach(two[0]);
    ole::ComPtr<gdo::GTableDef> tableDef;
    ASSERT_EQ(tableDef.QueryFrom(second.pdispVal), S_OK);
    ole::Bstr name;
    tableDef->get_Name(name.out());
    EXPECT_EQ(name.utf8(), "Strassen");

    // SetUp recorded no errors, so the collection still answers with a count of 0.
    LONG count = -1;
    ASSERT_EQ(errors->get_Count(&count), S_OK);
    EXPECT_EQ(count, 0);
}

// The companions hold the raw recordset. reset destroys TFakeRecordSet, whose destructor calls
// EndLifetime, and from then on all three report owner gone. The field's property set is fetched
// before the reset.
TEST(AfterTheOwner, ARecordsetsCompanionsFailOnceTheRecordsetIsGone) {
    ole::ComPtr<TRecordingDatabase> db = ole::MakeComObject<TRecordingDatabase>();
    auto recordSet = std::make_unique<TFakeRecordSet>();
    ole::ComPtr<TGFieldQZ> field =
        ole::MakeComObject<TGFieldQZ>(db.get(), recordSet.get(), nullptr, BasicAtt("A", gdo::GdoType::Long));
    ole::ComPtr<TNotificationQZ> notification = ole::MakeComObject<TNotificationQZ>(recordSet.get());
    ole::ComPtr<TEPSGRecordSetQZ> set = ole::MakeComObject<TEPSGRecordSetQZ>(recordSet.get());
    ole::ComPtr<IDispatch> fieldSet;
    ASSERT_EQ(field->raw_GetExtension(ole::Bstr("ExtendedPropertySet").get(), fieldSet.out()), S_OK);
    recordSet.reset();

    EXPECT_EQ(notification->raw_Refresh(), E_UNEXPECTED);
    EXPECT_EQ(LastError().description, kOwnerGone);
    ole::Variant value;
    EXPECT_EQ(set->raw_GetPropertyValue(ole::Bstr("Name").get(), &value), E_UNEXPECTED);
    EXPECT_EQ(LastError().description, kOwnerGone);
    EXPECT_EQ(fieldSet.As<gdo::ExtendedPropertySet>()->raw_GetPropertyValue(ole::Bstr("Cache").get(), &value),
              E_UNEXPECTED);
    EXPECT_EQ(LastError().description, kOwnerGone);
}

// Only the typed property set is still held; the extension pointer and the field itself are
// released first.
TEST(AfterTheOwner, AFieldsPropertySetFailsOnceTheFieldIsGone) {
    ole::ComPtr<TRecordingDatabase> db = ole::MakeComObject<TRecordingDatabase>();
    ole::ComPtr<TGFieldQZ> field =
        ole::MakeComObject<TGFieldQZ>(db.get(), nullptr, nullptr, BasicAtt("A", gdo::GdoType::Long));
    ole::ComPtr<IDispatch> extension;
    ASSERT_EQ(field->raw_GetExtension(ole::Bstr("ExtendedPropertySet").get(), extension.out()), S_OK);
    ole::ComPtr<gdo::ExtendedPropertySet> set = extension.As<gdo::ExtendedPropertySet>();
    extension.Reset();
    field.Reset();
    ole::Variant value;
    EXPECT_EQ(set->raw_GetPropertyValue(ole::Bstr("AliasedName").get(), &value), E_UNEXPECTED);
    EXPECT_EQ(LastError().description, kOwnerGone);
}

// ---- Created alone

struct AloneCase {
    // Label, the class's CreateAlone entry point, and the ProgID expected as the error source.
    const char* name;
    HRESULT (*create)(REFIID, void**);
    const char* progId;
};
void PrintTo(const AloneCase& c, std::ostream* os) {
    *os << c.name;
}

class CreatedAlone : public ::testing::TestWithParam<AloneCase> {};

TEST_P(CreatedAlone, RefusesWithAnError) {
    // object starts out non-null (it points at itself), so the null check proves that create
    // cleared it.
    void* object = &object;
    EXPECT_EQ(GetParam().create(IID_IDispatch, &object), E_UNEXPECTED);
    EXPECT_EQ(object, nullptr);
    const ole::ErrorText error = LastError();
    EXPECT_EQ(error.description, "Dieses Objekt wird nur vom Dataserver erzeugt!");
    // The error's source is the ProgID; all four property-set classes share
    // "QZGDO.ExtendedPropertySetQZ".
    EXPECT_EQ(error.source, GetParam().progId);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, CreatedAlone,
    ::testing::Values(
        AloneCase{"TEnumQZ", &TEnumQZ::CreateAlone, "QZGDO.EnumQZ"},
        AloneCase{"TGFieldsQZ", &TGFieldsQZ::CreateAlone, "QZGDO.GFieldsQZ"},
        AloneCase{"TGRecordSetsQZ", &TGRecordSetsQZ::CreateAlone, "QZGDO.GRecordSetsQZ"},
        AloneCase{"TNotificationQZ", &TNotificationQZ::CreateAlone, "QZGDO.NotificationQZ"},
        AloneCase{"TEPSGDatabase", &TEPSGDatabase::CreateAlone, "QZGDO.ExtendedPropertySetQZ"},
        AloneCase{"TEPSGTableDefQZ", &TEPSGTableDefQZ::CreateAlone, "QZGDO.ExtendedPropertySetQZ"},
        AloneCase{"TEPSGRecordSetQZ", &TEPSGRecordSetQZ::CreateAlone, "QZGDO.ExtendedPropertySetQZ"},
        AloneCase{"TEPSGFieldQZ", &TEPSGFieldQZ::CreateAlone, "QZGDO.ExtendedPropertySetQZ"},
        AloneCase{"TGFieldQZ", &TGFieldQZ::CreateAlone, "QZGDO.GFieldQZ"},
        AloneCase{"TGIndexesQZ", &TGIndexesQZ::CreateAlone, "QZGDO.GIndexesQZ"},
        AloneCase{"TGIndexQZ", &TGIndexQZ::CreateAlone, "QZGDO.GIndexQZ"},
        AloneCase{"TGTableDefQZ", &TGTableDefQZ::CreateAlone, "QZGDO.GTableDefQZ"},
        AloneCase{"TNativeSpatialQueryQZ", &TNativeSpatialQueryQZ::CreateAlone, "QZGDO.NativeSpatialQueryQZ"},
        AloneCase{"TGTableDefsQZ", &TGTableDefsQZ::CreateAlone, "QZGDO.GTableDefsQZ"}),
    CaseName());

} // namespace
} // namespace qz
