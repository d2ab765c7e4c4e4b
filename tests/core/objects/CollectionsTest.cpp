// The database's GRecordsets and GTableDefs collections and the enumerator every collection
// hands out.
#include "ObjectsFixture.h"
#include "core/base/EnumQZ.h"
#include "core/database/GErrorsQZ.h"
#include "core/recordsets/GRecordSetsQZ.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace qz {
namespace {

// An Item call: the index, and what it gives (a name, "" for none) or its failure text.
struct ItemCase {
    // The case's label; PrintTo writes only this, so a failing case is reported by its label.
    const char* name;
    // The index handed to get_Item: a text name, a number of some variant type, or Empty or Null.
    ole::Variant index;
    // The name the returned item must carry; empty with no failure means the call succeeds but
    // yields no item.
    std::string found;
    std::string failure;      // empty: the call succeeds
    bool byReference = false; // the index passed as a reference to a Variant
};
// Googletest calls PrintTo to print a parameter, so reports show the label instead of the struct's
// raw bytes.
void PrintTo(const ItemCase& c, std::ostream* os) {
    *os << c.name;
}

// The case's index as the caller passes it.
VARIANT IndexOf(const ItemCase& c, ole::Variant& held) {
    // held belongs to the caller, so the index value and anything pointing into it stay alive
    // until the collection call has returned.
    held = c.index;
    if (!c.byReference) return held;
    // A by-reference index is a VT_BYREF | VT_VARIANT whose pvarVal points at held, so the
    // collection has to follow one level of indirection to reach the real index.
    VARIANT reference;
    reference.vt = VT_BYREF | VT_VARIANT;
    reference.pvarVal = &held;
    return reference;
}

// ---- GRecordsets

class RecordsetsItem : public DatabaseFixture, public ::testing::WithParamInterface<ItemCase> {};

// The two recordsets are appended in order, so position 0 is Parzellen and position 1 is Strassen.
// Names are matched exactly as written. Some misses answer S_OK with no item, and others fail.
TEST_P(RecordsetsItem, FindsByExactNameOrPosition) {
    ole::ComPtr<gdo::GRecordsets> recordsets = db->GRecordsets();
    // Append is reached through the IGRecordSetsQZ interface obtained with As.
    for (const char* name : {"Parzellen", "Strassen"})
        ASSERT_EQ(recordsets.As<QZGDO_TLB::IGRecordSetsQZ>()->raw_Append(MakeClientRecordset(name).get()),
                  S_OK);

    ole::Variant held;
    ole::ComPtr<gdo::GRecordset> item;
    // IndexOf fills held, and held must outlive this call because a by-reference index points into
    // it.
    const HRESULT hr = recordsets->get_Item(IndexOf(GetParam(), held), item.out());
    // A failing case must return E_UNEXPECTED and leave its text as the last error's description.
    if (!GetParam().failure.empty()) {
        EXPECT_EQ(hr, E_UNEXPECTED);
        EXPECT_EQ(LastError().description, GetParam().failure);
        return;
    }
    ASSERT_EQ(hr, S_OK);
    // A miss that is not an error succeeds and leaves item null, as with "strassen" or -1.
    if (GetParam().found.empty()) {
        EXPECT_FALSE(item);
    } else {
        ole::Bstr name;
        ASSERT_TRUE(item);
        item->get_Name(name.out());
        EXPECT_EQ(name.utf8(), GetParam().found);
    }
}

// With two entries, positions 0 and 1 are valid. FromR8(0.6) yields Strassen, so 0.6 is rounded to
// 1. Empty and Null both select entry 0. -1 gives no item and no error, while -2 and 2 fail and
// quote the index in the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordsetsItem,
    ::testing::Values(
        ItemCase{"ExactName", Text("Strassen"), "Strassen", ""},
        ItemCase{"NameByReference", Text("Strassen"), "Strassen", "", true},
        ItemCase{"NameInOtherCaseIsNone", Text("strassen"), "", ""},
        ItemCase{"UnknownNameIsNone", Text("Fehlt"), "", ""},
        ItemCase{"Position", ole::Variant::FromI4(1), "Strassen", ""},
        ItemCase{"FloatingPositionRounds", ole::Variant::FromR8(0.6), "Strassen", ""},
        ItemCase{"EmptyIsFirst", ole::Variant(), "Parzellen", ""},
        ItemCase{"NullIsFirst", ole::Variant::Null(), "Parzellen", ""},
        ItemCase{"MinusOneIsNone", ole::Variant::FromI4(-1), "", ""},
        ItemCase{"OtherNegativeIsOutside", ole::Variant::FromI4(-2), "", "List index out of bounds (-2)"},
        ItemCase{"PositionPastEnd", ole::Variant::FromI4(2), "", "List index out of bounds (2)"}),
    CaseName());

// Appending null succeeds and adds nothing. Appending a COM object that is no recordset fails with
// "Interface not supported", and the count stays 0.
TEST_F(DatabaseFixture, RecordsetsAppendIgnoresNothingAndRefusesWhatIsNoRecordset) {
    // The cast relies on GRecordsets handing out a TGRecordSetsQZ, which exposes Count and
    // raw_Append directly.
    auto* recordsets = static_cast<TGRecordSetsQZ*>(db->GRecordsets().get());
    EXPECT_EQ(recordsets->raw_Append(nullptr), S_OK);
    EXPECT_EQ(recordsets->Count(), 0u);

    ole::ComPtr<TGErrorQZ> notARecordset = ole::MakeComObject<TGErrorQZ>(1, "x", 0, "", "");
    EXPECT_EQ(recordsets->raw_Append(notARecordset.get()), E_UNEXPECTED);
    EXPECT_EQ(LastError().description, "Interface not supported");
    EXPECT_EQ(recordsets->Count(), 0u);
}

// 40000 is above 32767, the largest signed 16-bit value, so a count wrapped to 16 bits would read
// as 40000 - 65536 = -25536.
TEST_F(DatabaseFixture, CountsAreNotCutTo16Bits) {
    auto* recordsets = static_cast<TGRecordSetsQZ*>(db->GRecordsets().get());
    ole::ComPtr<gdo::GRecordset> rs = MakeClientRecordset("R");
    // The same recordset is appended 40000 times: duplicates are accepted and each one is counted.
    for (int i = 0; i < 40000; ++i) ASSERT_EQ(recordsets->raw_Append(rs.get()), S_OK);
    LONG count = 0;
    ASSERT_EQ(recordsets->get_Count(&count), S_OK);
    EXPECT_EQ(count, 40000);
}

// ---- GTableDefs

class TableDefsItem : public DatabaseFixture, public ::testing::WithParamInterface<ItemCase> {};

// Unlike GRecordsets, names match in any case, and a failure also reports TGTableDefsQZ::kProgID
// as the error source.
TEST_P(TableDefsItem, FindsByNameInAnyCaseOrPosition) {
    db->AddTableDef("Parzellen");
    db->AddTableDef("Straßen_Ä");
    ole::Variant held;
    ole::ComPtr<gdo::GTableDef> item;
    const HRESULT hr = db->GTableDefs()->get_Item(IndexOf(GetParam(), held), item.out());
    if (!GetParam().failure.empty()) {
        EXPECT_EQ(hr, E_UNEXPECTED);
        const ole::ErrorText error = LastError();
        EXPECT_EQ(error.description, GetParam().failure);
        EXPECT_EQ(error.source, TGTableDefsQZ::kProgID);
        return;
    }
    // Every succeeding table-def case names an item, so item is used without a null check.
    ASSERT_EQ(hr, S_OK);
    ole::Bstr name;
    item->get_Name(name.out());
    EXPECT_EQ(name.utf8(), GetParam().found);
}

// "straßen_ä" finds "Straßen_Ä", but "STRASSEN_Ä" does not, so ß is not widened to SS. A Boolean
// false and an I2 index count as positions. -1 here fails with "TableDef not found!", whereas
// GRecordsets returns no item for it.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableDefsItem,
    ::testing::Values(ItemCase{"SameCase", Text("Parzellen"), "Parzellen", ""},
                      ItemCase{"LowerCase", Text("parzellen"), "Parzellen", ""},
                      ItemCase{"LocaleUpperCase", Text("straßen_ä"), "Straßen_Ä", ""},
                      ItemCase{"SharpSIsNoDoubleS", Text("STRASSEN_Ä"), "", "TableDef not found!"},
                      ItemCase{"PositionByReference", ole::Variant::FromI4(1), "Straßen_Ä", "", true},
                      ItemCase{"Position", ole::Variant::FromI2(1), "Straßen_Ä", ""},
                      ItemCase{"BooleanFalseIsPositionZero", ole::Variant::FromBool(false), "Parzellen", ""},
                      ItemCase{"EmptyIsFirst", ole::Variant(), "Parzellen", ""},
                      ItemCase{"UnknownName", Text("Fehlt"), "", "TableDef not found!"},
                      ItemCase{"MinusOneIsNotFound", ole::Variant::FromI4(-1), "", "TableDef not found!"},
                      ItemCase{"PositionPastEnd", ole::Variant::FromI4(2), "",
                               "List index out of bounds (2)"}),
    CaseName());

// A name miss puts exactly one entry into the database's GErrors, with number -1 and source
// "TGTableDefsQZ". An index error, by contrast, adds nothing there.
TEST_F(DatabaseFixture, TableDefNotFoundIsTheOneErrorInGErrors) {
    db->AddTableDef("Parzellen");
    ole::ComPtr<gdo::GTableDef> item;
    ASSERT_EQ(db->GTableDefs()->get_Item(Text("Fehlt"), item.out()), E_UNEXPECTED);
    // errors refers to the database's own list, so the Count read further down reflects calls made
    // after this line.
    TGErrorsQZ& errors = db->Errors();
    ASSERT_EQ(errors.Count(), 1u);
    LONG number = 0;
    ole::Bstr source;
    errors.At(0)->get_Number(&number);
    errors.At(0)->get_Source(source.out());
    EXPECT_EQ(number, -1);
    EXPECT_EQ(source.utf8(), "TGTableDefsQZ");

    // An index error is the list's: GErrors keeps what it had.
    db->Errors().Clear();
    EXPECT_EQ(db->GTableDefs()->get_Item(ole::Variant::FromI4(5), item.out()), E_UNEXPECTED);
    EXPECT_EQ(errors.Count(), 0u);
}

// AddTableDef records no database call, so the only call that follows comes from appending the
// pending definition. Find("NEU") then returns that same object, matching the name regardless of
// case.
TEST_F(DatabaseFixture, AppendingThePendingDefinitionCreatesItsTableFirst) {
    ole::ComPtr<TGTableDefQZ> pending = ole::MakeComObject<TGTableDefQZ>(db.get(), "Neu", "");
    db->SetPending(pending);
    db->AddTableDef("Alt");
    EXPECT_THAT(db->calls, IsEmpty());

    ASSERT_EQ(db->GTableDefs()->raw_Append(pending.get()), S_OK);
    EXPECT_THAT(db->calls, ElementsAre("CreateTable"));
    EXPECT_EQ(db->TableDefs().Find("NEU"), pending);
}

// When the database fails CreateTable, Append returns E_UNEXPECTED with the database's failure
// text and the list stays empty.
TEST_F(DatabaseFixture, AFailedCreateTableAppendsNothing) {
    ole::ComPtr<TGTableDefQZ> pending = ole::MakeComObject<TGTableDefQZ>(db.get(), "Neu", "");
    db->SetPending(pending);
    db->failCreateTable = true;
    EXPECT_EQ(db->GTableDefs()->raw_Append(pending.get()), E_UNEXPECTED);
    EXPECT_EQ(LastError().description, "Tabelle nicht angelegt");
    EXPECT_EQ(db->TableDefs().Count(), 0u);
}

// Unlike GRecordsets, which accepts null and adds nothing, this Append refuses null outright.
TEST_F(DatabaseFixture, TableDefsAppendRefusesAForeignDefinition) {
    EXPECT_EQ(db->GTableDefs()->raw_Append(nullptr), E_UNEXPECTED);
    EXPECT_EQ(LastError().description, "Interface not supported");
    EXPECT_EQ(db->TableDefs().Count(), 0u);
}

// Deleting an unknown name succeeds and drops nothing. "PARZELLEN" matches regardless of case, and
// the table is dropped under its stored spelling, "Parzellen".
TEST_F(DatabaseFixture, DeleteDropsTheTableOfTheNamedDefinitionOnly) {
    db->AddTableDef("Parzellen");
    db->AddTableDef("Strassen");
    ole::ComPtr<gdo::GTableDefs> tableDefs = db->GTableDefs();

    EXPECT_EQ(tableDefs->raw_Delete(ole::Bstr("Fehlt").get()), S_OK);
    EXPECT_THAT(db->calls, IsEmpty());
    EXPECT_EQ(db->TableDefs().Count(), 2u);

    EXPECT_EQ(tableDefs->raw_Delete(ole::Bstr("PARZELLEN").get()), S_OK);
    EXPECT_THAT(db->calls, ElementsAre("DropTable Parzellen"));
    ASSERT_EQ(db->TableDefs().Count(), 1u);
    EXPECT_EQ(db->TableDefs().At(0)->Name(), "Strassen");
    EXPECT_FALSE(db->TableDefs().Find("Parzellen"));
}

// The fake database also drops Ansicht while Parzellen is being dropped, so the list changes
// during the Delete. Parzellen must still leave the list, which ends up empty.
TEST_F(DatabaseFixture, DeleteRemovesTheDroppedDefinitionAlsoWhenDroppingChangedTheList) {
    db->AddTableDef("Ansicht");
    db->AddTableDef("Parzellen");
    db->alsoDeleteOnDrop = "Ansicht";
    EXPECT_EQ(db->GTableDefs()->raw_Delete(ole::Bstr("Parzellen").get()), S_OK);
    EXPECT_THAT(db->calls, ElementsAre("DropTable Parzellen", "DropTable Ansicht"));
    EXPECT_EQ(db->TableDefs().Count(), 0u);
}

// ---- The enumerator

// Every entry an enumerator yields, by name.
std::vector<std::string> Names(IEnumVARIANT* e) {
    std::vector<std::string> names;
    VARIANT v;
    // Next is called one entry at a time until it stops returning S_OK, which happens at the end.
    while (e->Next(1, &v, nullptr) == S_OK) {
        ole::Variant held = ole::Variant::Attach(v);
        ole::ComPtr<gdo::GTableDef> tableDef;
        // Each entry is queried for GTableDef, so this helper only suits table-def enumerators.
        tableDef.QueryFrom(held.pdispVal);
        ole::Bstr name;
        tableDef->get_Name(name.out());
        names.push_back(name.utf8());
    }
    return names;
}

ole::ComPtr<IEnumVARIANT> NewEnum(gdo::_IGCollection* collection) {
    ole::ComPtr<IUnknown> unknown;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_EQ(collection->get__NewEnum(unknown.out()), S_OK);
    return unknown.As<IEnumVARIANT>();
}

// Three entries, and Skip(1) leaves two. Next(3) therefore fetches 2 and returns S_FALSE, and the
// unfilled third slot comes back VT_EMPTY. A Skip past the end also returns S_FALSE.
TEST_F(DatabaseFixture, NextFillsWhatIsLeftAndReportsShort) {
    for (const char* name : {"A", "B", "C"}) db->AddTableDef(name);
    ole::ComPtr<IEnumVARIANT> e = NewEnum(db->GTableDefs().get());
    ASSERT_TRUE(e.As<QZGDO_TLB::IEnumQZ>());
    ASSERT_EQ(e->Skip(1), S_OK);

    VARIANT three[3];
    ULONG fetched = 0;
    EXPECT_EQ(e->Next(3, three, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(three[0].vt, VT_DISPATCH);
    EXPECT_EQ(three[1].vt, VT_DISPATCH);
    EXPECT_EQ(three[2].vt, VT_EMPTY);
    // The two filled slots hold dispatch references, which are cleared here to release them.
    VariantClear(&three[0]);
    VariantClear(&three[1]);

    EXPECT_EQ(e->Skip(1), S_FALSE);
    EXPECT_EQ(e->Reset(), S_OK);
    EXPECT_EQ(e->Skip(5), S_FALSE);
    EXPECT_THAT(Names(e.get()), IsEmpty()); // Skip past the end leaves it at the end
}

// The clone starts at position 1, as e does. Walking the clone to its end leaves e's own position
// unchanged.
TEST_F(DatabaseFixture, CloneContinuesFromTheSamePosition) {
    for (const char* name : {"A", "B", "C"}) db->AddTableDef(name);
    ole::ComPtr<IEnumVARIANT> e = NewEnum(db->GTableDefs().get());
    ASSERT_EQ(e->Skip(1), S_OK);
    ole::ComPtr<IEnumVARIANT> clone;
    ASSERT_EQ(e->Clone(clone.out()), S_OK);
    EXPECT_THAT(Names(clone.get()), ElementsAre("B", "C"));
    EXPECT_THAT(Names(e.get()), ElementsAre("B", "C"));
}

// B is added after the enumerator was made and is still yielded, so the enumerator reads the live
// list rather than a snapshot.
TEST_F(DatabaseFixture, AnEnumeratorWalksTheListAsItStandsAtEachCall) {
    db->AddTableDef("A");
    ole::ComPtr<IEnumVARIANT> e = NewEnum(db->GTableDefs().get());
    db->AddTableDef("B");
    EXPECT_THAT(Names(e.get()), ElementsAre("A", "B"));
}

// Both the enumerator and its clone still yield both errors after the client has released the
// collection. Next(2) returns S_OK because it filled both slots.
TEST(Enumerator, OutlivesItsCollectionAndItsClonesToo) {
    ole::ComPtr<TGErrorsQZ> errors = ole::MakeComObject<TGErrorsQZ>();
    errors->Append(ole::MakeComObject<TGErrorQZ>(1, "eins", 0, "", ""));
    errors->Append(ole::MakeComObject<TGErrorQZ>(2, "zwei", 0, "", ""));
    ole::ComPtr<IEnumVARIANT> e = NewEnum(ole::ComPtr<gdo::GErrors>(errors).get());
    ole::ComPtr<IEnumVARIANT> clone;
    ASSERT_EQ(e->Clone(clone.out()), S_OK);
    errors.Reset(); // the client's last reference to the collection

    for (IEnumVARIANT* walker : {e.get(), clone.get()}) {
        VARIANT two[2];
        ULONG fetched = 0;
        ASSERT_EQ(walker->Next(2, two, &fetched), S_OK);
        ASSERT_EQ(fetched, 2u);
        // Both results are attached so that both are released; only the second is checked, which
        // confirms the order.
        ole::Variant second = ole::Variant::Attach(two[1]);
        ole::Variant first = ole::Variant::Attach(two[0]);
        ole::ComPtr<gdo::GError> error;
        ASSERT_EQ(error.QueryFrom(second.pdispVal), S_OK);
        LONG number = 0;
        error->get_Number(&number);
        EXPECT_EQ(number, 2);
    }
}

TEST(Enumerator, CannotBeCreatedAlone) {
    // object starts pointing at itself, so the later null check proves that CreateAlone cleared
    // it.
    void* object = &object;
    EXPECT_EQ(TEnumQZ::CreateAlone(IID_IUnknown, &object), E_UNEXPECTED);
    EXPECT_EQ(object, nullptr);
    const ole::ErrorText error = LastError();
    EXPECT_EQ(error.description, "Dieses Objekt wird nur vom Dataserver erzeugt!");
    EXPECT_EQ(error.source, "QZGDO.EnumQZ");
}

} // namespace
} // namespace qz
