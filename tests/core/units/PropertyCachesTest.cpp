// The property and key caches: key formats, names kept whole, the lookups' case rules, table
// walks in key order, and the modification log's table prefix.
#include "core/metadata/PropertyCaches.h"

#include "platform/rtl/AnsiStrings.h"
#include "tests/core/units/CaseName.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace qz {
namespace {

using ::testing::ElementsAre;

// Builds an attribute record whose ID is "TABLE/FIELD"; Typ is fixed at 4, and by default the
// field is not a key and has Attributes 33.
TAttProp Att(std::string id, int32_t isKey = 0, int32_t attributes = 33) {
    TAttProp r;
    r.ID = std::move(id);
    r.IsKey = isKey;
    r.Typ = 4;
    r.Attributes = attributes;
    return r;
}

// Builds a geometry record whose ID is "TABLE/COLUMN"; PrimGeom -1 marks the table's primary
// geometry, as PrimGeomTest shows, and 0 leaves it unmarked.
TGeomProp Geom(std::string id, int32_t primGeom = 0, int32_t srid = 31256) {
    TGeomProp r;
    r.ID = std::move(id);
    r.PrimGeom = primGeom;
    r.SRID = srid;
    return r;
}

// Concatenates text the given number of times; with a multi-byte letter such as "ä" the result has
// that many characters but more bytes.
std::string Repeat(const std::string& text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

// ---- attribute properties --------------------------------------------------

// The key columns of two neighbouring tables, as the SQL Server and GeoPackage back ends
// store them (upper-cased), and one field that another back end stored in small letters.
class AttPropTest : public ::testing::Test {
protected:
    // Every one of the six keys is new, so each insert must succeed. In byte order they run
    // DBO.T/ID, DBO.T/NAME, DBO.T2/KEYCOL, DBO.TA/lower, DBO.T_X/ID, DBO.U/ZERO, since '/' sorts
    // before '2', 'A' and '_'; DBO.U/ZERO has Attributes 0.
    void SetUp() override {
        for (const TAttProp& r : {Att("DBO.T/NAME"), Att("DBO.T/ID", 1), Att("DBO.T_X/ID", 1, 17),
                                  Att("DBO.T2/KEYCOL", 1), Att("DBO.TA/lower"), Att("DBO.U/ZERO", 0, 0)})
            ASSERT_TRUE(caches.InsertAttProp(r));
    }
    TPropertyCaches caches;
};

struct AttLookupCase {
    const char* name;
    const char* table;
    const char* field;
    const char* foundID; // empty: not found
};

void PrintTo(const AttLookupCase& c, std::ostream* os) {
    *os << c.name;
}

class GetAttPropTest : public AttPropTest, public ::testing::WithParamInterface<AttLookupCase> {};

// found is preset so a miss can be seen to leave the output record untouched; a hit is expected
// exactly when foundID is not empty.
TEST_P(GetAttPropTest, WalksTheTableAsTheStoredKeysAreWritten) {
    const AttLookupCase& c = GetParam();
    TAttProp found;
    found.ID = "untouched";
    const bool hit = caches.GetAttProp(c.table, c.field, found);
    EXPECT_EQ(hit, *c.foundID != '\0');
    EXPECT_EQ(found.ID, hit ? c.foundID : "untouched");
}

// The table part must be given in the stored capitals while the asked field matches the stored
// field in capitals from any case; "lower", stored in small letters, is never found, and fields of
// the neighbours T2, TA and T_X are not taken for DBO.T.
INSTANTIATE_TEST_SUITE_P(Lookups, GetAttPropTest,
                         ::testing::Values(AttLookupCase{"UpperNames", "DBO.T", "NAME", "DBO.T/NAME"},
                                           AttLookupCase{"FieldInSmallLetters", "DBO.T", "name",
                                                         "DBO.T/NAME"},
                                           AttLookupCase{"SecondFieldOfTable", "DBO.T", "Id", "DBO.T/ID"},
                                           AttLookupCase{"NeighbourTable", "DBO.T_X", "ID", "DBO.T_X/ID"},
                                           AttLookupCase{"TableNotUpperCased", "dbo.T", "NAME", ""},
                                           AttLookupCase{"FieldOfNeighbourOnly", "DBO.T", "KEYCOL", ""},
                                           AttLookupCase{"StoredInSmallLetters", "DBO.TA", "LOWER", ""},
                                           AttLookupCase{"UnknownTable", "DBO.S", "ID", ""},
                                           AttLookupCase{"BehindTheLastKey", "ZZZ", "ID", ""}),
                         test::CaseName<AttLookupCase>);

// Keys compare without regard to case, so "dbo.t/name" counts as a duplicate: the insert fails,
// the count stays 6 and the first record, with Attributes 33, remains.
TEST_F(AttPropTest, InsertKeepsTheFirstRecordOfAKeyWhateverItsCase) {
    TAttProp other = Att("dbo.t/name", 1, 99);
    EXPECT_FALSE(caches.InsertAttProp(other));
    EXPECT_EQ(caches.AttPropCount(), 6u);
    TAttProp r;
    ASSERT_TRUE(caches.GetAttProp("DBO.T", "NAME", r));
    EXPECT_EQ(r.ID, "DBO.T/NAME");
    EXPECT_EQ(r.Attributes, 33);
}

// SetAttProp overwrites the stored record's other fields but never inserts, so the unknown
// DBO.T/MISSING leaves the count at 6.
TEST_F(AttPropTest, SetReplacesOnlyARecordThatIsThere) {
    TAttProp changed = Att("DBO.T/NAME", 0, 34);
    changed.Sequence = "OV.SEQ_T";
    caches.SetAttProp(changed);
    caches.SetAttProp(Att("DBO.T/MISSING"));

    EXPECT_EQ(caches.AttPropCount(), 6u);
    TAttProp r;
    ASSERT_TRUE(caches.GetAttProp("DBO.T", "NAME", r));
    EXPECT_EQ(r.Attributes, 34);
    EXPECT_EQ(r.Sequence, "OV.SEQ_T");
    EXPECT_FALSE(caches.GetAttProp("DBO.T", "MISSING", r));
}

// Both name parts match in any case, and a hit needs Attributes above 0; the zero record and the
// missing field both fail and leave the output at -1.
TEST_F(AttPropTest, AttributesOnlyWhenAboveZeroAndWhateverTheCase) {
    int32_t attributes = -1;
    EXPECT_TRUE(caches.GetAttributes("dbo.t_x", "id", attributes));
    EXPECT_EQ(attributes, 17);
    attributes = -1;
    EXPECT_FALSE(caches.GetAttributes("DBO.U", "ZERO", attributes));
    EXPECT_FALSE(caches.GetAttributes("DBO.T", "NONE", attributes));
    EXPECT_EQ(attributes, -1);
}

// Returns the field part of the first key field of the table named exactly as written, or empty;
// "DBO" alone matches no table, and DBO.TA's unkeyed field does not pull in DBO.T_X's key.
TEST_F(AttPropTest, KeyFromAttributesNamesTheFirstKeyFieldOfExactlyThatTable) {
    EXPECT_EQ(caches.GetPrimKeyFromAttProp("DBO.T"), "ID");
    EXPECT_EQ(caches.GetPrimKeyFromAttProp("DBO.T2"), "KEYCOL");
    EXPECT_EQ(caches.GetPrimKeyFromAttProp("dbo.t"), "") << "the table part is compared as written";
    EXPECT_EQ(caches.GetPrimKeyFromAttProp("DBO.TA"), "") << "no key field there, none taken from DBO.T_X";
    EXPECT_EQ(caches.GetPrimKeyFromAttProp("DBO"), "");
}

// Two 231-character keys that differ only in their last letter both insert, so keys are kept
// whole; the sequence is cut by characters, 70 "ö" coming back as 60.
TEST(AttProp, NamesStayWholeAndTheSequenceIsCutInCharacters) {
    TPropertyCaches caches;
    // Two long names that begin alike: cut to one length, they would share a key.
    const std::string table = Repeat("t", 110), field = Repeat("ä", 120);
    TAttProp r = Att(table + "/" + field + "1", 1);
    r.Sequence = Repeat("ö", 70);
    ASSERT_TRUE(caches.InsertAttProp(r));
    ASSERT_TRUE(caches.InsertAttProp(Att(table + "/" + field + "2")));

    TAttProp found;
    ASSERT_TRUE(caches.GetAttProp(Repeat("T", 110), field + "1", found)) << "non-ASCII stays as stored";
    EXPECT_EQ(found.ID, table + "/" + field + "1");
    EXPECT_EQ(found.Sequence, Repeat("ö", 60));
    EXPECT_EQ(caches.GetPrimKeyFromAttProp(table), field + "1");
    int32_t attributes = 0;
    EXPECT_TRUE(caches.GetAttributes(table, field + "2", attributes));
    EXPECT_EQ(caches.AttPropCount(), 2u);
}

// ---- geometry properties ---------------------------------------------------

TEST(GeomProp, PositionsFollowKeyOrderWhateverTheCaseAsked) {
    // Positions count from 1 in key order rather than insertion order, names match in any case,
    // and an unknown key yields -1; GeomPropAt accepts positions 1 to the count and throws
    // out_of_range outside them.
    TPropertyCaches caches;
    for (const char* id : {"B/G", "A/G", "C/G"}) ASSERT_TRUE(caches.InsertGeomProp(Geom(id)));
    EXPECT_EQ(caches.GetGeomPropIndex("A", "G"), 1);
    EXPECT_EQ(caches.GetGeomPropIndex("b", "g"), 2);
    EXPECT_EQ(caches.GetGeomPropIndex("C", "G"), 3);
    EXPECT_EQ(caches.GetGeomPropIndex("D", "G"), -1);

    // "AA/G" sorts between "A/G" and "B/G" because '/' comes before 'A', so B moves from position
    // 2 to 3; the later "aa/g" insert fails and does not overwrite its PrimGeom.
    ASSERT_TRUE(caches.InsertGeomProp(Geom("AA/G")));
    EXPECT_FALSE(caches.InsertGeomProp(Geom("aa/g", -1)));
    EXPECT_EQ(caches.GetGeomPropIndex("B", "G"), 3) << "an insert before moves the positions behind it";
    EXPECT_EQ(caches.GeomPropAt(2).ID, "AA/G");
    EXPECT_EQ(caches.GeomPropAt(2).PrimGeom, 0);
    EXPECT_EQ(caches.GeomPropCount(), 4u);
    EXPECT_THROW(caches.GeomPropAt(0), std::out_of_range);
    EXPECT_THROW(caches.GeomPropAt(5), std::out_of_range);
}

// Both table and column match in any case, letters beyond ASCII included; GIS.GRÜNFLÄCHEN sorts
// after GIS.FLAECHEN, so it sits at position 2.
TEST(GeomProp, FoundWhateverTheCaseOfTheNames) {
    TPropertyCaches caches;
    caches.InsertGeomProp(Geom("GIS.FLAECHEN/GEOMETRY", -1, 31287));
    TGeomProp r;
    ASSERT_TRUE(caches.GetGeomProp("gis.Flaechen", "geometry", r));
    EXPECT_EQ(r.SRID, 31287);
    EXPECT_FALSE(caches.GetGeomProp("gis.flaechen", "geom", r));

    caches.InsertGeomProp(Geom("GIS.GRÜNFLÄCHEN/FLÄCHE", 0, 4326));
    ASSERT_TRUE(caches.GetGeomProp("gis.grünflächen", "Fläche", r)) << "letters beyond ASCII fold too";
    EXPECT_EQ(r.SRID, 4326);
    EXPECT_EQ(caches.GetGeomPropIndex("GIS.grünFLÄCHEN", "fläche"), 2);
}

// SetGeomPropAt copies every field but the ID, so the record keeps its key and the new ID finds
// nothing; the GUID is cut to 50 characters while a 40-character Raster_File stays whole.
TEST(GeomProp, SetAtKeepsTheKeyAndCutsTheGuidOnly) {
    TPropertyCaches caches;
    caches.InsertGeomProp(Geom("T/G"));
    TGeomProp changed = Geom("OTHER/KEY", -1, 4326);
    changed.GUID = Repeat("g", 60);
    changed.Raster_File = Repeat("r", 40);
    caches.SetGeomPropAt(1, changed);

    const TGeomProp& r = caches.GeomPropAt(1);
    EXPECT_EQ(r.ID, "T/G");
    EXPECT_EQ(r.SRID, 4326);
    EXPECT_EQ(r.GUID, Repeat("g", 50));
    EXPECT_EQ(r.Raster_File, Repeat("r", 40)) << "a side column's name names the column whole";
    EXPECT_EQ(caches.GetGeomPropIndex("OTHER", "KEY"), -1);
}

// A 120-character table and a 40-character column are stored and found whole, and a key differing
// only by a trailing "2" stays apart; the marked column is the primary one.
TEST(GeomProp, ALongTableAndColumnNameIsFoundWhole) {
    TPropertyCaches caches;
    const std::string table = Repeat("Flurstuecke_", 10), column = Repeat("g", 40);
    TGeomProp r = Geom(table + "/" + column, -1);
    r.Text = column + "_TEXT";
    ASSERT_TRUE(caches.InsertGeomProp(r));
    ASSERT_TRUE(caches.InsertGeomProp(Geom(table + "/" + column + "2")));

    TGeomProp found;
    ASSERT_TRUE(caches.GetGeomProp(table, column, found));
    EXPECT_EQ(found.ID, table + "/" + column);
    EXPECT_EQ(found.Text, column + "_TEXT");
    EXPECT_EQ(caches.GetGeomPropIndex(table, column + "2"), 2);
    EXPECT_EQ(caches.GetPrimGeomFieldName(table), column);
}

// One primary-geometry case: the records inserted in order, the table asked for, and the expected
// column name, empty when the table has none.
struct PrimGeomCase {
    const char* name;
    std::vector<TGeomProp> stored;
    const char* table;
    const char* expected;
};

void PrintTo(const PrimGeomCase& c, std::ostream* os) {
    *os << c.name;
}

class PrimGeomTest : public ::testing::TestWithParam<PrimGeomCase> {};

// A column marked with PrimGeom -1 wins; otherwise the table's last column in key order is taken;
// the table matches in any case, and marked columns of neighbouring tables are ignored.
TEST_P(PrimGeomTest, MarkedFieldElseTheTablesLastInKeyOrder) {
    TPropertyCaches caches;
    for (const TGeomProp& r : GetParam().stored) caches.InsertGeomProp(r);
    EXPECT_EQ(caches.GetPrimGeomFieldName(GetParam().table), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, PrimGeomTest,
    ::testing::Values(
        PrimGeomCase{"NoneMarkedLastSortingWins", {Geom("T/GEOM2"), Geom("T/GEOM1")}, "T", "GEOM2"},
        PrimGeomCase{"MarkedWins", {Geom("T/A", -1), Geom("T/B")}, "T", "A"},
        PrimGeomCase{"MarkedSecond", {Geom("T/A"), Geom("T/B", -1), Geom("T/C")}, "T", "B"},
        PrimGeomCase{"NamePassedInSmallLetters", {Geom("T/A"), Geom("T/B")}, "t", "B"},
        PrimGeomCase{
            "NeighbourTablesStayApart", {Geom("T/A"), Geom("T2/Z", -1), Geom("T_X/Y", -1)}, "T", "A"},
        PrimGeomCase{"NoFieldOfTheTable", {Geom("S/A", -1), Geom("U/B", -1)}, "T", ""},
        PrimGeomCase{"Empty", {}, "T", ""}),
    test::CaseName<PrimGeomCase>);

// Inserts and positional lookups interleaved in any order answer as a sorted map would.
TEST(GeomProp, PositionsStayRightWhileInsertsAndLookupsAlternate) {
    // A std::map keyed by the upper-cased key models the cache: it rejects the same duplicates,
    // and its iterator distance plus 1 gives the expected position; the fixed seed makes every run
    // identical.
    TPropertyCaches caches;
    std::map<std::string, std::string> model; // upper-cased key -> key as first inserted
    std::mt19937 rng(7);
    auto key = [&rng] {
        std::string k = "s" + std::to_string(rng() % 5) + ".";
        // Each letter is one of a to d in either case, so keys like "s3.aBd/g1" repeat often in
        // differing case and duplicates are tested many times.
        for (int i = 0; i < 3; ++i) k += static_cast<char>((rng() % 2 ? 'a' : 'A') + rng() % 4);
        return k + "/g" + std::to_string(rng() % 3);
    };
    for (int step = 0; step < 3000; ++step) {
        const std::string k = key();
        // About two steps in three insert and the rest look up.
        if (rng() % 3 != 0) {
            // try_emplace leaves an existing entry alone, just as the cache keeps the first record
            // of a key, so the model's value stays the spelling inserted first.
            const bool isNew = model.try_emplace(rtl::AnsiUpperCase(k), k).second;
            ASSERT_EQ(caches.InsertGeomProp(Geom(k)), isNew) << k;
        } else {
            const std::size_t slash = k.find('/');
            const auto it = model.find(rtl::AnsiUpperCase(k));
            const int32_t expected =
                it == model.end() ? -1 : static_cast<int32_t>(std::distance(model.begin(), it) + 1);
            const int32_t index = caches.GetGeomPropIndex(k.substr(0, slash), k.substr(slash + 1));
            ASSERT_EQ(index, expected) << k;
            if (index > 0) {
                ASSERT_EQ(caches.GeomPropAt(index).ID, it->second);
            }
        }
    }
}

// ---- primary keys and identifiers -------------------------------------------

TEST(PrimKeyCache, StoredUpperCasedAndWholeOnceAndNeverWithoutAKey) {
    // The table is matched in any case and the key field is kept upper-cased, only the first
    // non-empty set counts, and long names are stored whole; a 100-character prefix of the table
    // finds nothing.
    TKeyCaches keys;
    keys.SetPrimKey("dbo.Parzellen", "");
    EXPECT_EQ(keys.GetPrimKey("DBO.PARZELLEN"), "") << "an empty key field is not cached";
    keys.SetPrimKey("dbo.Parzellen", "gdo_gid");
    keys.SetPrimKey("DBO.PARZELLEN", "OTHER");
    EXPECT_EQ(keys.GetPrimKey("Dbo.parzellen"), "GDO_GID");
    EXPECT_EQ(keys.GetPrimKey("dbo.Straßen"), "");

    const std::string longTable = Repeat("t", 120), longKey = Repeat("k", 60);
    keys.SetPrimKey(longTable, longKey);
    EXPECT_EQ(keys.GetPrimKey(longTable), Repeat("K", 60));
    EXPECT_EQ(keys.GetPrimKey(Repeat("T", 100)), "") << "no other table's key";
}

// Unlike the primary key, an empty Kennung set first is kept and blocks later sets; a record of
// 255 characters is stored, one of 256 is not, so B can still be set afterwards, and lookups match
// the table in any case.
TEST(KennungCache, TheFirstRecordStaysAndOverlongOnesAreNotKept) {
    TKeyCaches keys;
    keys.SetKennung("gis.Grenzen", "");
    keys.SetKennung("GIS.GRENZEN", "Orvada_View/GIS.GRENZEN_T");
    EXPECT_EQ(keys.GetKennung("gis.grenzen"), "") << "an empty record cached first stays";

    const std::string fits = "Orvada_Table/" + Repeat("ä", 242); // 255 characters, more bytes
    const std::string tooLong = fits + "x";
    keys.SetKennung("A", fits);
    keys.SetKennung("B", tooLong);
    EXPECT_EQ(keys.GetKennung("a"), fits);
    EXPECT_EQ(keys.GetKennung("B"), "");
    keys.SetKennung("B", "Table");
    EXPECT_EQ(keys.GetKennung("B"), "Table");
}

// ---- modification log -------------------------------------------------------

TEST(ModLogCache, EntryIsTheTableNumberInTenDigitsThenTheKey) {
    // The table number's decimal text is padded with zeros in front to ten characters, the minus
    // sign counting as one, and the key follows: 12 gives "0000000012", and a ten-digit number is
    // not padded.
    EXPECT_EQ(ModLogEntry(12, "4711"), "00000000124711");
    EXPECT_EQ(ModLogEntry(2147483647, "1"), "21474836471");
    EXPECT_EQ(ModLogEntry(-5, "1"), "00000000-51");
}

// A table's entries are those starting with its ten-character prefix, so 120 and 1200 never mix
// with 12, returned sorted with the repeated "4711" once; keys beginning below '0' ("-3", " 9")
// are left out, and "ABC" is not returned beside the earlier "abc".
TEST(ModLogCache, ATablesEntriesAreThoseOfItsPrefixWithKeysFromZeroOn) {
    TKeyCaches keys;
    keys.SetModLog({ModLogEntry(12, "4711"), ModLogEntry(12, "-3"), ModLogEntry(120, "5"),
                    ModLogEntry(1200, "6"), ModLogEntry(12, "abc"), ModLogEntry(12, "ABC"),
                    ModLogEntry(12, " 9"), ModLogEntry(12, "0"), ModLogEntry(11, "99"),
                    ModLogEntry(12, "4711"), ModLogEntry(13, "1")});
    EXPECT_THAT(keys.TableModLog(12), ElementsAre("00000000120", "00000000124711", "0000000012abc"));
    EXPECT_THAT(keys.TableModLog(120), ElementsAre("00000001205"));
    EXPECT_THAT(keys.TableModLog(11), ElementsAre("000000001199"));
    EXPECT_TRUE(keys.TableModLog(14).empty());

    // SetModLog replaces the whole list, so table 12 has no entries left.
    keys.SetModLog({ModLogEntry(14, "1")});
    EXPECT_TRUE(keys.TableModLog(12).empty()) << "the list is replaced as a whole";
    EXPECT_THAT(keys.TableModLog(14), ElementsAre("00000000141"));
}

} // namespace
} // namespace qz
