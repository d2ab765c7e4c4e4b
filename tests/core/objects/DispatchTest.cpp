// Every member of every companion object is reachable late-bound, by name, through the
// IDispatch the object hands out, and a late-bound call runs the object's own member.
#include "ObjectsFixture.h"
#include "core/base/ExtendedPropertySetQZ.h"
#include "core/database/NativeSpatialQueryQZ.h"
#include "core/fields/GFieldQZ.h"
#include "core/fields/GIndexQZ.h"
#include "core/recordsets/GRecordSetsQZ.h"
#include "core/recordsets/NotificationQZ.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/ole/objects/DispatchCall.h"

#include <functional>

namespace qz {
namespace {

// Everything a case picks its object from.
struct Objects {
    // Members are built in declaration order, so db must come first: tableDef and field use it,
    // and field and notification also take recordSet's address.
    ole::ComPtr<TRecordingDatabase> db = ole::MakeComObject<TRecordingDatabase>();
    // recordSet is held by value. The ComPtrs declared after it are released before it is
    // destroyed.
    TFakeRecordSet recordSet;
    ole::ComPtr<TGTableDefQZ> tableDef = db->AddTableDef("Parzellen");
    ole::ComPtr<TGFieldQZ> field = ole::MakeComObject<TGFieldQZ>(
        db.get(), &recordSet, nullptr, BasicAtt("Geometrie", gdo::GdoType::SpatialGeometry));
    ole::ComPtr<TNotificationQZ> notification = ole::MakeComObject<TNotificationQZ>(&recordSet);
};

struct DispatchCase {
    const char* name;
    // Each case builds its object from a fresh Objects, so no case affects another.
    std::function<ole::ComPtr<IUnknown>(Objects&)> object;
    std::vector<const char*> members;
};
void PrintTo(const DispatchCase& c, std::ostream* os) {
    *os << c.name;
}

// Queries IUnknown from any interface, so every case's lambda returns the same type.
template <class I> ole::ComPtr<IUnknown> Unknown(const ole::ComPtr<I>& p) {
    ole::ComPtr<IUnknown> unknown;
    unknown.QueryFrom(p.get());
    return unknown;
}

class ReachableByName : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(ReachableByName, EveryMemberThroughTheObjectsIDispatch) {
    Objects objects;
    // The IDispatch is queried from the object itself, so the lookup reaches the dispatch that
    // object hands out.
    ole::ComPtr<IDispatch> dispatch = GetParam().object(objects).As<IDispatch>();
    ASSERT_TRUE(dispatch);
    for (const char* member : GetParam().members) {
        const std::u16string wide = ole::Utf8ToUtf16(member);
        LPOLESTR names[] = {const_cast<LPOLESTR>(wide.c_str())};
        DISPID id = DISPID_UNKNOWN;
        // Names are looked up one at a time with locale 0, and the failing member's name is
        // printed with the failure.
        EXPECT_EQ(dispatch->GetIDsOfNames(GUID_NULL, names, 1, 0, &id), S_OK) << member;
    }
}

// The shared member list for collections that support Delete. GRecordsets and GErrors list their
// own members instead.
const std::vector<const char*> kCollection = {"Count", "_NewEnum", "Append", "Delete", "Item"};

INSTANTIATE_TEST_SUITE_P(
    Objects, ReachableByName,
    ::testing::Values(
        DispatchCase{"GRecordSetsQZ",
                     [](Objects& o) { return Unknown(o.db->GRecordsets()); },
                     {"Count", "_NewEnum", "Item", "Append"}},
        DispatchCase{"GTableDefsQZ", [](Objects& o) { return Unknown(o.db->GTableDefs()); }, kCollection},
        DispatchCase{"GErrorsQZ",
                     [](Objects& o) { return Unknown(o.db->GErrors()); },
                     {"Count", "_NewEnum", "Append", "Clear"}},
        DispatchCase{"GErrorQZ",
                     [](Objects&) { return Unknown(ole::MakeComObject<TGErrorQZ>(-1, "x", -1, "", "T")); },
                     {"Description", "HelpContext", "HelpFile", "Number", "Source"}},
        DispatchCase{"GTableDefQZ",
                     [](Objects& o) { return Unknown(o.tableDef); },
                     {"DateCreated", "GFields", "GIndexes", "LastUpdated", "Name", "RecordCount", "Updatable",
                      "CreateField", "CreateIndex", "GetExtension"}},
        DispatchCase{"GFieldsQZ", [](Objects& o) { return Unknown(o.tableDef->Fields()); }, kCollection},
        DispatchCase{"GFieldQZ",
                     [](Objects& o) { return Unknown(o.field); },
                     {"AllowZeroLength", "Attributes",  "CollatingOrder", "DataUpdatable",
                      "DefaultValue",    "Name",        "Required",       "Size",
                      "SourceDatabase",  "SourceField", "SourceTable",    "Type",
                      "Value",           "AppendChunk", "FieldSize",      "GetChunk",
                      "CoordSystemGUID", "SubType",     "GetExtension",   "AfterUpdate",
                      "BeforeEdit",      "ClearCache"}},
        DispatchCase{"GIndexesQZ", [](Objects& o) { return Unknown(o.tableDef->Indexes()); }, kCollection},
        DispatchCase{"GIndexQZ",
                     [](Objects& o) {
                         return Unknown(ole::MakeComObject<TGIndexPrimKey>(o.db.get(), BasicAtt("ID", 4)));
                     },
                     {"GFields", "IgnoreNulls", "Name", "Primary", "Required", "Unique", "CreateField"}},
        DispatchCase{
            "ExtendedPropertySetQZ",
            [](Objects& o) {
                ole::ComPtr<IDispatch> set;
                // The extended property set is obtained through the field's GetExtension, not
                // constructed directly.
                o.field->raw_GetExtension(ole::Bstr("ExtendedPropertySet").get(), set.out());
                return Unknown(set);
            },
            {"GetPropertyValue", "SetPropertyValue", "Count", "Item", "Add", "Remove", "_NewEnum", "Append"}},
        DispatchCase{"NotificationQZ",
                     [](Objects& o) { return Unknown(o.notification); },
                     {"Advise", "Unadvise", "MembershipStatus", "BeginBatch", "EndBatch", "RowsChanged",
                      "FieldsChanged", "Status", "Refresh"}},
        DispatchCase{"NativeSpatialQueryQZ",
                     [](Objects& o) {
                         ole::ComPtr<IDispatch> nsq;
                         o.db->raw_GetExtension(ole::Bstr("NativeSpatialQuery").get(), nsq.out());
                         return Unknown(nsq);
                     },
                     {"OpenRecordset"}}),
    CaseName());

// Count is 2 because Objects already added Parzellen. Item finds "STRASSEN" regardless of case.
// Reading Value throws, and its error text becomes GErrors' only entry, which the late-bound Clear
// then removes.
TEST(LateBound, CallsRunTheObjectsOwnMembers) {
    Objects o;
    o.db->AddTableDef("Strassen");
    IDispatch* tableDefs = o.db->GTableDefs().get();
    EXPECT_EQ(Describe(ole::GetProperty(tableDefs, "Count")), "I4:2");
    const ole::Variant found = ole::GetProperty(tableDefs, "Item", {Text("STRASSEN")});
    ASSERT_EQ(found.vt, VT_DISPATCH);
    EXPECT_EQ(Describe(ole::GetProperty(found.pdispVal, "Name")), "BSTR:Strassen");
    EXPECT_EQ(Describe(ole::GetProperty(found.pdispVal, "DateCreated")), "DATE:36526.000000");

    IDispatch* field = ole::ComPtr<IDispatch>(o.field).get();
    ole::PutProperty(field, "SubType", ole::Variant::FromI4(5));
    // The late-bound put reaches the field's own SubType.
    EXPECT_EQ(o.field->SubType(), 5);
    // The failed read leaves the error that GErrors is checked for below.
    EXPECT_THROW(ole::GetProperty(field, "Value"), EOleException);

    IDispatch* errors = o.db->GErrors().get(); // through GErrors: Item
    EXPECT_EQ(Describe(ole::GetProperty(errors, "Count")), "I4:1");
    const ole::Variant error = ole::GetProperty(errors, "Item", {ole::Variant::FromI4(0)});
    ASSERT_EQ(error.vt, VT_DISPATCH);
    EXPECT_EQ(Describe(ole::GetProperty(error.pdispVal, "Description")),
              "BSTR:Funktion Value nicht implementiert");
    // Clear is invoked late-bound through the IGErrorsQZ interface of the database's own Errors.
    ole::CallMethod(ole::ComPtr<QZGDO_TLB::IGErrorsQZ>(&o.db->Errors()).get(), "Clear");
    EXPECT_EQ(o.db->Errors().Count(), 0u);

    // The property set is built directly over the field, so SetPropertyValue("SRID") must change
    // that same field's SRID.
    ole::ComPtr<TEPSGFieldQZ> set = ole::MakeComObject<TEPSGFieldQZ>(o.field.get());
    ole::CallMethod(ole::ComPtr<IDispatch>(set).get(), "SetPropertyValue",
                    {Text("SRID"), ole::Variant::FromI4(31256)});
    EXPECT_EQ(o.field->SRID(), 31256);
}

} // namespace
} // namespace qz
