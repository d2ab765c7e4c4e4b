// Fields and the field collection.
#include "ObjectsFixture.h"
#include "core/fields/GFieldQZ.h"
#include "core/fields/GFieldsQZ.h"
#include "platform/gdo/GdoTypes.h"

#include <gmock/gmock.h>

#include <algorithm>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace qz {
namespace {

namespace GdoType = gdo::GdoType;

// Field builds a field over the fixture's database. The recordset and table definition default to
// null, which gives a field owned by neither.
class FieldFixture : public DatabaseFixture {
protected:
    ole::ComPtr<TGFieldQZ> Field(const std::string& Name, int32_t Type, TRecordSetOwner* RecordSet = nullptr,
                                 TGTableDefQZ* TableDef = nullptr) {
        return ole::MakeComObject<TGFieldQZ>(db.get(), RecordSet, TableDef, BasicAtt(Name, Type));
    }
    // The recordset owner for cases that pass &recordSet.
    TFakeRecordSet recordSet;
};

// ---- The field

struct TypeCase {
    // Case name printed by PrintTo.
    const char* name;
    // GDO type the field is built with.
    int32_t type;
    // Expected AllowZeroLength.
    bool allowZeroLength;
};
void PrintTo(const TypeCase& c, std::ostream* os) {
    *os << c.name;
}

class FieldByType : public FieldFixture, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(FieldByType, AllowsZeroLengthForTextAndMemoOnly) {
    ole::ComPtr<TGFieldQZ> field = Field("F", GetParam().type);
    VARIANT_BOOL allow = VARIANT_FALSE;
    SHORT type = 0;
    ASSERT_EQ(field->get_AllowZeroLength(&allow), S_OK);
    ASSERT_EQ(field->get_Type(&type), S_OK);
    // get_Type answers the constructor's type as a SHORT.
    EXPECT_EQ(allow, GetParam().allowZeroLength ? VARIANT_TRUE : VARIANT_FALSE);
    EXPECT_EQ(type, GetParam().type);
}

// Text and Memo allow zero length; Long, LongBinary and geometry do not.
INSTANTIATE_TEST_SUITE_P(Types, FieldByType,
                         ::testing::Values(TypeCase{"Text", GdoType::Text, true},
                                           TypeCase{"Memo", GdoType::Memo, true},
                                           TypeCase{"Long", GdoType::Long, false},
                                           TypeCase{"LongBinary", GdoType::LongBinary, false},
                                           TypeCase{"Geometry", GdoType::SpatialGeometry, false}),
                         CaseName());

TEST_F(FieldFixture, AnswersItsDescriptionAndTheFixedValues) {
    TFieldBasicAtt att = BasicAtt("Flaeche", GdoType::Double);
    // Not what get_SourceDatabase answers; see the check below.
    att.SourceDatabase = "ignored";
    att.FieldSize = 8;
    att.FieldAttributes = 32;
    att.FieldDefaultValue = "0";
    att.FieldRequired = true;
    ole::ComPtr<TGFieldQZ> field = ole::MakeComObject<TGFieldQZ>(db.get(), nullptr, nullptr, att);

    ole::Bstr sourceDatabase, sourceTable, defaultValue;
    LONG size = 0, fieldSize = 0, attributes = 0, collating = 0, subType = -1;
    VARIANT_BOOL required = VARIANT_FALSE;
    ole::Variant guid;
    field->get_SourceDatabase(sourceDatabase.out());
    field->get_SourceTable(sourceTable.out());
    field->get_DefaultValue(defaultValue.out());
    field->get_Size(&size);
    field->get_FieldSize(&fieldSize);
    field->get_Attributes(&attributes);
    field->get_CollatingOrder(&collating);
    field->get_SubType(&subType);
    field->get_Required(&required);
    field->get_CoordSystemGUID(&guid);

    EXPECT_EQ(sourceDatabase.utf8(), db->Name()); // the database's, not the record's
    EXPECT_EQ(sourceTable.utf8(), "Parzellen");
    EXPECT_EQ(defaultValue.utf8(), "0");
    // Size and FieldSize both answer the attribute FieldSize, 8.
    EXPECT_EQ(size, 8);
    EXPECT_EQ(fieldSize, 8);
    EXPECT_EQ(attributes, 32);
    // CollatingOrder 1033, SubType 0 and a Null CoordSystemGUID are not taken from att; none of
    // them is set there.
    EXPECT_EQ(collating, 1033);
    EXPECT_EQ(subType, 0);
    EXPECT_EQ(required, VARIANT_TRUE);
    EXPECT_EQ(guid.vt, VT_NULL);
}

TEST_F(FieldFixture, ValueAndChunksAreLeftToTheBackEnds) {
    // The three kinds of failure differ. Reading Value names the function and logs an error in the
    // database's Errors. Writing Value uses a shorter message and logs nothing.
    ole::ComPtr<TGFieldQZ> field = Field("F", GdoType::Long);
    ole::Variant value;
    EXPECT_EQ(field->get_Value(&value), E_UNEXPECTED);
    EXPECT_EQ(LastError().description, "Funktion Value nicht implementiert");
    EXPECT_EQ(db->Errors().Count(), 1u); // reported through the database

    // Cleared so the next count sees only what put_Value logs.
    db->Errors().Clear();
    EXPECT_EQ(field->put_Value(ole::Variant::FromI4(1)), E_UNEXPECTED);
    EXPECT_EQ(LastError().description, "Funktion nicht implementiert!");
    EXPECT_EQ(db->Errors().Count(), 0u); // a plain failure

    // Each chunk call fails with its own name in the message.
    EXPECT_EQ(field->raw_GetChunk(0, 10, &value), E_UNEXPECTED);
    EXPECT_EQ(LastError().description, "Funktion GetChunk nicht implementiert");
    EXPECT_EQ(field->raw_AppendChunk(ole::Variant()), E_UNEXPECTED);
    EXPECT_EQ(LastError().description, "Funktion AppendChunk nicht implementiert");

    // These three succeed with no effect the test can see.
    EXPECT_EQ(field->raw_AfterUpdate(), S_OK);
    EXPECT_EQ(field->raw_BeforeEdit(), S_OK);
    EXPECT_EQ(field->raw_ClearCache(), S_OK);
}

TEST_F(FieldFixture, AnIndexFieldIsRequiredAndHasNoValue) {
    // The index field is built from the database and attributes only. Required and Attributes do
    // not come from the attributes given.
    ole::ComPtr<TGFieldQZ> field = ole::MakeComObject<TGFieldIndex>(db.get(), BasicAtt("ID", GdoType::Long));
    VARIANT_BOOL required = VARIANT_FALSE;
    LONG attributes = 0;
    field->get_Required(&required);
    field->get_Attributes(&attributes);
    // Attributes answers 17.
    EXPECT_EQ(required, VARIANT_TRUE);
    EXPECT_EQ(attributes, 17);

    ole::Variant value;
    EXPECT_EQ(field->get_Value(&value), E_UNEXPECTED);
    EXPECT_EQ(LastError().description, "Funktion Value nicht implementiert");
    EXPECT_EQ(field->put_Value(ole::Variant::FromI4(1)), E_UNEXPECTED);
    EXPECT_EQ(LastError().description, "Funktion Value nicht implementiert");
    ole::Bstr source;
    // Errors is not cleared here, so entry 0 is the get_Value failure; its source names the index
    // field class.
    db->Errors().At(0)->get_Source(source.out());
    EXPECT_EQ(source.utf8(), "TGFieldIndex");
}

// A literal conversion, as a back end gives its fields one.
class TLitConv final : public ole::ComObject<TLitConv, gdo::LiteralConversion> {
public:
    // Both conversions fail with E_NOTIMPL. Only whether the object is there matters to
    // GetExtension.
    HRESULT raw_ValueToLiteral(VARIANT, BSTR*) override { return E_NOTIMPL; }
    HRESULT raw_LiteralToValue(BSTR, VARIANT*) override { return E_NOTIMPL; }
};

// Case name.
struct ExtensionCase {
    const char* name;
    // Extension name passed, with its exact case.
    const char* extension;
    // Whether the field gets a TLitConv before the call.
    bool withLiteralConversion;
    // Expected HRESULT.
    HRESULT result;
    // Whether a non-null dispatch comes back.
    bool gives;
};
void PrintTo(const ExtensionCase& c, std::ostream* os) {
    *os << c.name;
}

class FieldExtension : public FieldFixture, public ::testing::WithParamInterface<ExtensionCase> {};

TEST_P(FieldExtension, AnswersItsFourNamesExactly) {
    ole::ComPtr<TGFieldQZ> field = Field("F", GdoType::Long);
    // Must come before GetExtension, which hands out the conversion given here.
    if (GetParam().withLiteralConversion) field->SetLitConv(ole::MakeComObject<TLitConv>());
    ole::ComPtr<IDispatch> value;
    EXPECT_EQ(field->raw_GetExtension(ole::Bstr(GetParam().extension).get(), value.out()), GetParam().result);
    EXPECT_EQ(static_cast<bool>(value), GetParam().gives);
}

// ExtendedPropertySet and Errors are always given. Without a conversion, SQLLiteralConversion
// still succeeds but gives null, while DefaultValueLiteralConversion fails with E_NOTIMPL. Names
// in another case and other names such as Notification fail with E_NOTIMPL.
INSTANTIATE_TEST_SUITE_P(
    Names, FieldExtension,
    ::testing::Values(ExtensionCase{"PropertySet", "ExtendedPropertySet", false, S_OK, true},
                      ExtensionCase{"Errors", "Errors", false, S_OK, true},
                      ExtensionCase{"SqlLiteralWithout", "SQLLiteralConversion", false, S_OK, false},
                      ExtensionCase{"SqlLiteralWith", "SQLLiteralConversion", true, S_OK, true},
                      ExtensionCase{"DefaultLiteralWithout", "DefaultValueLiteralConversion", false,
                                    E_NOTIMPL, false},
                      ExtensionCase{"DefaultLiteralWith", "DefaultValueLiteralConversion", true, S_OK, true},
                      ExtensionCase{"OtherCase", "extendedpropertyset", false, E_NOTIMPL, false},
                      ExtensionCase{"Notification", "Notification", false, E_NOTIMPL, false}),
    CaseName());

// ---- The new-geometry-field rule

// One write to a field: its SubType, or its CoordSystemGUID (as text, or Null).
struct Step {
    // NullGuid writes a Null variant to CoordSystemGUID, clearing any GUID written before.
    enum Kind { SubType, Guid, NullGuid } kind;
    LONG subType = 0;
    std::string guid;
};
// A SubType write of v.
Step SubType(LONG v) {
    return {Step::SubType, v, ""};
}
// A CoordSystemGUID write of the text g.
Step Guid(const std::string& g) {
    return {Step::Guid, 0, g};
}

struct RuleCase {
    const char* name;
    int32_t type;
    bool madeByTableDef; // else a recordset's field; the definition's CreateField creates it once at once
    std::vector<Step> steps;
    std::vector<int> createFieldsAfterStep; // CreateField calls after each step
};
void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name;
}

class NewGeometryField : public FieldFixture, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(NewGeometryField, IsCreatedOnceBothItsTypeAndCoordinateSystemAreKnown) {
    // A fresh definition named "Parzellen" for each case; CreateField on it records "CreateField
    // Parzellen.Geometrie" in db->calls.
    ole::ComPtr<TGTableDefQZ> tableDef = db->AddTableDef("Parzellen");
    ole::ComPtr<gdo::GField> field;
    if (GetParam().madeByTableDef) {
        ASSERT_EQ(tableDef->raw_CreateField(Text("Geometrie"), ole::Variant::FromI4(GetParam().type),
                                            ole::Variant(), field.out()),
                  S_OK);
        ASSERT_THAT(db->calls, ElementsAre("CreateField Parzellen.Geometrie"));
    } else {
        // A recordset's field has no definition and records no call on creation.
        field = Field("Geometrie", GetParam().type, &recordSet);
    }
    // Counts the entries of db->calls that start with "CreateField"; rfind at position 0 tests the
    // prefix.
    const auto createFields = [&] {
        return int(std::count_if(db->calls.begin(), db->calls.end(),
                                 [](const std::string& c) { return c.rfind("CreateField", 0) == 0; }));
    };
    // Snapshot taken so the definition's own CreateField call is not counted.
    const int before = createFields();
    // Each step needs its expected count.
    ASSERT_EQ(GetParam().steps.size(), GetParam().createFieldsAfterStep.size());
    for (std::size_t i = 0; i < GetParam().steps.size(); ++i) {
        const Step& step = GetParam().steps[i];
        // Picks the write for the step's kind.
        const HRESULT hr = step.kind == Step::SubType ? field->put_SubType(step.subType)
                           : step.kind == Step::Guid  ? field->put_CoordSystemGUID(Text(step.guid))
                                                      : field->put_CoordSystemGUID(ole::Variant::Null());
        ASSERT_EQ(hr, S_OK);
        // The count is cumulative since the snapshot, not per step. {0, 1, 1, 1} means one
        // creation at the second step and none after.
        EXPECT_EQ(createFields() - before, GetParam().createFieldsAfterStep[i]) << "after step " << i;
    }
}

// Any GUID text; only whether one is set matters.
const std::string kGuid = "{B4A7C6E8-1D2F-4E3A-9B5C-6D7E8F9A0B1C}";

// TypeThenGuid: SubType 5 alone creates nothing, and the GUID then creates once. Writing SubType 6
// and the GUID again adds nothing. GuidThenType creates when SubType 3 arrives after the GUID.
// NoPositiveType: 0 and -1 never create. GuidClearedAgain: Null clears the GUID, so SubType 5
// finds none. A Text column and a recordset's field never create.
INSTANTIATE_TEST_SUITE_P(
    Orders, NewGeometryField,
    ::testing::Values(
        RuleCase{"TypeThenGuid",
                 GdoType::SpatialGeometry,
                 true,
                 {SubType(5), Guid(kGuid), SubType(6), Guid(kGuid)},
                 {0, 1, 1, 1}},
        RuleCase{"GuidThenType",
                 GdoType::SpatialGeometry,
                 true,
                 {Guid(kGuid), SubType(3), Guid(kGuid)},
                 {0, 1, 1}},
        RuleCase{"NoPositiveType",
                 GdoType::SpatialGeometry,
                 true,
                 {Guid(kGuid), SubType(0), SubType(-1)},
                 {0, 0, 0}},
        RuleCase{"GuidClearedAgain",
                 GdoType::SpatialGeometry,
                 true,
                 {Guid(kGuid), Step{Step::NullGuid, 0, ""}, SubType(5)},
                 {0, 0, 0}},
        RuleCase{"NotAGeometryColumn", GdoType::Text, true, {SubType(5), Guid(kGuid)}, {0, 0}},
        RuleCase{"RecordsetField", GdoType::SpatialGeometry, false, {SubType(5), Guid(kGuid)}, {0, 0}}),
    CaseName());

// ---- The field collection

class FieldsItem : public FieldFixture {
protected:
    // "Name" and "NAME" differ in case only, and "Fläche" has a non-ASCII letter. All four are
    // Text fields appended in this order.
    void SetUp() override {
        for (const char* name : {"Name", "NAME", "Fläche", "GEOM_SDO"})
            fields->Append(Field(name, GdoType::Text));
        // The database maps "GEOMETRIE" to the stored column "GEOM_SDO"; Item finds "Geometrie"
        // through it.
        db->geomFieldNames["GEOMETRIE"] = "GEOM_SDO";
    }
    // The position of the field Item gives ("#1"), or the failure text.
    std::string Item(const VARIANT& index) {
        // Compares the returned pointer with each entry. "not an entry" means Item returned an
        // object that is none of them.
        ole::ComPtr<gdo::GField> item;
        if (FAILED(fields->get_Item(index, item.out()))) return "failure: " + LastError().description;
        for (std::size_t i = 0; i < fields->Count(); ++i)
            if (ole::ComPtr<gdo::GField>(fields->At(i)) == item) return "#" + std::to_string(i);
        return "not an entry";
    }
    // Made with the database only.
    ole::ComPtr<TGFieldsQZ> fields = ole::MakeComObject<TGFieldsQZ>(db.get());
};

TEST_F(FieldsItem, FindsNamesInAnyCaseTheFirstOfTwoThatDifferInCaseOnly) {
    // Matching ignores case, and the first entry wins: "NAME" gives #0, not #1.
    EXPECT_EQ(Item(Text("name")), "#0");
    EXPECT_EQ(Item(Text("NAME")), "#0");
    // Case folding also covers Ä, matching "Fläche".
    EXPECT_EQ(Item(Text("FLÄCHE")), "#2");
    EXPECT_EQ(Item(Text("Geometrie")), "#3"); // through the database's ModGeomFieldName
    EXPECT_EQ(Item(Text("Fehlt")), "failure: Field not found!");
}

TEST_F(FieldsItem, TakesANumberAsPositionWithoutRangeTest) {
    // Position 1 is the second entry. Empty and Null both give position 0.
    EXPECT_EQ(Item(ole::Variant::FromI4(1)), "#1");
    EXPECT_EQ(Item(ole::Variant()), "#0");
    EXPECT_EQ(Item(ole::Variant::Null()), "#0");
    EXPECT_EQ(Item(ole::Variant::FromI4(4)), "failure: List index out of bounds (4)");
    // 4 fails as out of bounds, with the index in the message, but -1 fails as not found; the two
    // failures come by different paths.
    EXPECT_EQ(Item(ole::Variant::FromI4(-1)), "failure: Field not found!");
}

TEST_F(FieldsItem, FieldNotFoundIsReportedThroughTheDatabase) {
    ole::ComPtr<gdo::GField> item;
    ASSERT_EQ(fields->get_Item(Text("Fehlt"), item.out()), E_UNEXPECTED);
    const ole::ErrorText error = LastError();
    // The returned error names "QZGDO.GFieldsQZ", while the entry logged in the database names
    // "TGFieldsQZ".
    EXPECT_EQ(error.source, "QZGDO.GFieldsQZ");
    ASSERT_EQ(db->Errors().Count(), 1u);
    ole::Bstr source;
    db->Errors().At(0)->get_Source(source.out());
    EXPECT_EQ(source.utf8(), "TGFieldsQZ");
}

// Case name.
struct DeleteCase {
    const char* name;
    // Owner kind the collection is made with.
    TGFieldsOwner owner;
    // Name passed to Delete, in the case tested.
    const char* deleted;
    // Calls expected on the database.
    std::vector<std::string> calls;
    // Entries left of the two.
    std::size_t countAfter;
    // Whether Delete fails.
    bool fails;
};
void PrintTo(const DeleteCase& c, std::ostream* os) {
    *os << c.name;
}

class FieldsDelete : public FieldFixture, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(FieldsDelete, DropsAColumnOnlyForATableDefinition) {
    // Two entries, "ID" and "Name", for each owner.
    ole::ComPtr<TGFieldsQZ> fields = ole::MakeComObject<TGFieldsQZ>(db.get(), GetParam().owner);
    fields->Append(Field("ID", GdoType::Long));
    fields->Append(Field("Name", GdoType::Text));
    const HRESULT hr = fields->raw_Delete(ole::Bstr(GetParam().deleted).get());
    EXPECT_EQ(FAILED(hr), GetParam().fails);
    if (GetParam().fails) {
        EXPECT_EQ(LastError().description, "Field not found!");
    }
    EXPECT_EQ(db->calls, GetParam().calls);
    EXPECT_EQ(fields->Count(), GetParam().countAfter);
}

// Of the three owners, only TableDef drops the column. "name" matches case-insensitively and the
// call uses the stored spelling, "DropField Name". RecordSet and Index only remove the entry. A
// missing name fails, makes no call and leaves both entries.
INSTANTIATE_TEST_SUITE_P(
    Owners, FieldsDelete,
    ::testing::Values(DeleteCase{"TableDef", TGFieldsOwner::TableDef, "name", {"DropField Name"}, 1, false},
                      DeleteCase{"RecordSet", TGFieldsOwner::RecordSet, "name", {}, 1, false},
                      DeleteCase{"Index", TGFieldsOwner::Index, "NAME", {}, 1, false},
                      DeleteCase{"Missing", TGFieldsOwner::TableDef, "Fehlt", {}, 2, true}),
    CaseName());

TEST_F(FieldFixture, AppendTakesOnlyTheDataServersFields) {
    // Append takes a field made by this data server.
    ole::ComPtr<TGFieldsQZ> fields = ole::MakeComObject<TGFieldsQZ>(db.get());
    ole::ComPtr<TGFieldQZ> field = Field("A", GdoType::Long);
    ASSERT_EQ(fields->raw_Append(field.get()), S_OK);
    ASSERT_EQ(fields->raw_Append(field.get()), S_OK); // names are not checked
    // A null pointer is refused as an unsupported interface, and the count stays at the two
    // accepted appends.
    EXPECT_EQ(fields->raw_Append(nullptr), E_UNEXPECTED);
    EXPECT_EQ(LastError().description, "Interface not supported");
    EXPECT_EQ(fields->Count(), 2u);
}

} // namespace
} // namespace qz
