/*
 * Tests the reset and result-list behaviour of TStrukturArray through Store, a minimal subclass.
 * Store appends int32 records to FDatenArray, counts them in FArrayGr and widens the RechtsMin/Max
 * and HochMin/Max box. Clear must reset records, results, box and transformation fields. The
 * result list reads -1 past its end and is reused after LoescheErgebnisArray, and DeleteItem
 * lowers ArrayGr.
 */
#include "foundation/arrays/TStrukturArray.h"

#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

// A minimal store: appends records, widens the box, notes a transformation.
struct Store : TStrukturArray {
    Store() : TStrukturArray(sizeof(int32_t), 8) {}
    // Writes the protected members directly: the record goes into FDatenArray, FArrayGr counts it,
    // and each coordinate widens the box through min and max against the current bounds.
    void Add(int32_t value, double x, double y) {
        FDatenArray.Insert(&value);
        ++FArrayGr;
        FRechtsMin = std::min(FRechtsMin, x);
        FRechtsMax = std::max(FRechtsMax, x);
        FHochMin = std::min(FHochMin, y);
        FHochMax = std::max(FHochMax, y);
    }
    // Only records the two codes, so that Clear can be seen resetting them to 0; the other
    // parameters are ignored.
    void Transform(int32_t Ursprung, int32_t Ziel, uint8_t, bool) override {
        FTransformationUrsprung = Ursprung;
        FTransformationZiel = Ziel;
    }
};

// The empty box is inverted, with the minimum at 999999999 and the maximum at -999999999. The
// first point's min and max therefore replace both bounds, as the check after Clear shows.
void ExpectEmptyBox(const TStrukturArray& store) {
    EXPECT_EQ(store.RechtsMin(), 999999999.0);
    EXPECT_EQ(store.HochMin(), 999999999.0);
    EXPECT_EQ(store.RechtsMax(), -999999999.0);
    EXPECT_EQ(store.HochMax(), -999999999.0);
}

TEST(TStrukturArray, ClearResetsRecordsResultsBoxAndTransformation) {
    Store store;
    ExpectEmptyBox(store);
    store.Add(1, 10.0, 20.0);
    store.Add(2, -5.0, 40.0);
    store.InsertErgebnisItem(2);
    store.Transform(31255, 31256, 0, false);
    EXPECT_EQ(store.RechtsMin(), -5.0);
    EXPECT_EQ(store.HochMax(), 40.0);

    store.Clear();
    EXPECT_EQ(store.ArrayGr(), 0);
    EXPECT_EQ(store.ErgebnisAnzahl(), 0);
    EXPECT_EQ(store.GetErgebnisItem(1), -1);
    EXPECT_EQ(store.TransformationUrsprung(), 0);
    EXPECT_EQ(store.TransformationZiel(), 0);
    ExpectEmptyBox(store);
    int32_t v = 0;
    EXPECT_THROW(store.GetItem(&v, 1), Exception);

    // The first point after a reset sets the box on its own.
    store.Add(3, 7.0, 8.0);
    EXPECT_EQ(store.RechtsMin(), 7.0);
    EXPECT_EQ(store.RechtsMax(), 7.0);
    EXPECT_EQ(store.HochMin(), 8.0);
    EXPECT_EQ(store.HochMax(), 8.0);
}

// Positions past the count read -1, while 0 raises. After LoescheErgebnisArray the count is 0 and
// old values are neither read nor found. Refilling with four values reuses the list from position
// 1.
TEST(TStrukturArray, ResultListReusesItsSlots) {
    Store store;
    for (int32_t v : {5, 6, 7}) store.InsertErgebnisItem(v);
    EXPECT_EQ(store.ErgebnisAnzahl(), 3);
    EXPECT_EQ(store.GetErgebnisItem(2), 6);
    EXPECT_EQ(store.GetErgebnisItem(4), -1);
    EXPECT_THROW(store.GetErgebnisItem(0), Exception);

    store.LoescheErgebnisArray();
    EXPECT_EQ(store.ErgebnisAnzahl(), 0);
    EXPECT_EQ(store.GetErgebnisItem(1), -1);
    EXPECT_FALSE(store.SucheErgebnisItem(5)); // old values are not results any more

    for (int32_t v : {8, 9, 10, 11}) store.InsertErgebnisItem(v);
    EXPECT_EQ(store.ErgebnisAnzahl(), 4);
    for (int32_t pos = 1; pos <= 4; ++pos) EXPECT_EQ(store.GetErgebnisItem(pos), 7 + pos);
    EXPECT_TRUE(store.SucheErgebnisItem(11));
    EXPECT_FALSE(store.SucheErgebnisItem(7));

    // Clear empties the list the same way; filling it again still works.
    store.Clear();
    store.InsertErgebnisItem(1);
    EXPECT_EQ(store.GetErgebnisItem(1), 1);
    EXPECT_EQ(store.GetErgebnisItem(2), -1);
}

TEST(TStrukturArray, DeleteItemCountsDown) {
    Store store;
    store.Add(1, 0, 0);
    store.Add(2, 0, 0);
    store.DeleteItem(1);
    EXPECT_EQ(store.ArrayGr(), 1);
    int32_t v = 0;
    store.GetItem(&v, 1);
    EXPECT_EQ(v, 2);
    // Deleting index 2 when only one record remains raises and leaves ArrayGr at 1.
    EXPECT_THROW(store.DeleteItem(2), Exception);
    EXPECT_EQ(store.ArrayGr(), 1);
}

} // namespace
} // namespace qz
