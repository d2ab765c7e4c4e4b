/*
 * Unit tests for the helpers that turn stores' records into blobs, with each expected value built
 * by the byte builders in namespace b. Single points, oriented points and texts go straight to
 * bytes. The group functions start at a record, take the records that follow while their user flag
 * stays the same, and report the last record they used through their out parameter. Area groups
 * also follow each ring's chain of holes, and a chain that loops back on itself throws.
 */
#include "foundation/io/GMGeometrie.h"

#include "foundation/blob/GeometryBlobReader.h"
#include "tests/foundation/io/TestStores.h"
#include "tests/support/BlobBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace qz {
namespace {

using test::TestStores;
namespace b = test::blob;

TEST(GMGeometrie, PointAndCollectionHaveTheDocumentedBytes) {
    const std::string punkt = PointBlob(1.5, -2, 3);
    EXPECT_EQ(punkt, b::Point(1.5, -2, 3));
    // A single point is 40 bytes. Appending an empty geometry adds nothing, so this two-member
    // collection is 108 bytes and equals b::Collection of the two points.
    EXPECT_EQ(punkt.size(), 40u);

    std::string body;
    HaengeGeometrieAn(body, PointBlob(1, 2, 0));
    HaengeGeometrieAn(body, "");
    HaengeGeometrieAn(body, PointBlob(3, 4, 0));
    const std::string collection = BildeCollectionBlob(body, 2);
    EXPECT_EQ(collection.size(), 108u);
    EXPECT_EQ(collection, b::Collection({b::Point(1, 2), b::Point(3, 4)}));
}

TEST(GMGeometrie, OrientedPointWritesTheUnitVectorOfItsRotation) {
    // The rotation is in degrees and becomes (cos, sin). At 90 and 180 the bytes must match
    // exactly, so the zero components have to come out as exactly 0.
    EXPECT_EQ(OrientedPointBlob(1, 2, 3, 90), b::OrientedPoint({1, 2, 3}, {0, 1, 0}));
    EXPECT_EQ(OrientedPointBlob(1, 2, 3, 180), b::OrientedPoint({1, 2, 3}, {-1, 0, 0}));
    const OrientedPointBody o =
        std::get<OrientedPointBody>(DecodeGeometryBlob(OrientedPointBlob(0, 0, 0, 30)).Body);
    // At 30 degrees the components are only close to √3/2 and 0.5, so they are checked within
    // 1e-15 rather than byte for byte.
    EXPECT_NEAR(o.Orientierung.X, std::sqrt(3.0) / 2.0, 1e-15);
    EXPECT_NEAR(o.Orientierung.Y, 0.5, 1e-15);
}

TEST(GMGeometrie, TextIsStoredByItsCharacterSize) {
    struct Fall {
        uint8_t groesse;
        std::string laengeUndText;
    };
    // Sizes 2 and 9 store two bytes per character. With size 2 the prefix counts bytes (8), with
    // size 9 it counts characters (4). Sizes 1 and 0 store one byte per character, so the prefix
    // is 4.
    const Fall faelle[] = {
        {2, b::I32(8) + std::string("\xC4\0b\0\xAC\x20"
                                    "c\0",
                                    8)},
        {9, b::I32(4) + std::string("\xC4\0b\0\xAC\x20"
                                    "c\0",
                                    8)},
        {1, b::I32(4) + "\xC4"
                        "b\x80"
                        "c"},
        {0, b::I32(4) + "\xC4"
                        "b\x80"
                        "c"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(int(f.groesse));
        // The position comes last in TextPointBlob's arguments but first in b::TextPoint. The
        // rotation of 45 and the four format values pass through unchanged.
        EXPECT_EQ(TextPointBlob(1, 2, f.groesse, "Äb€c", 4, 45, 10, 20),
                  b::TextPoint({10, 20, 0}, 45, {1, 2, f.groesse, 4}, f.laengeUndText));
    }
}

TEST(GMGeometrie, PointGroupsFollowTheUserFlag) {
    TestStores s;
    s.NeuerPunkt(1, 1, 7, 5);
    s.NeuerPunkt(2, 2, 7);
    s.NeuerPunkt(3, 3, 8);
    int32_t last = 0;
    // NeuerPunkt's third argument is the user flag and its fourth is Z. Records 1 and 2 share flag
    // 7, so they become a collection, and point 1 keeps its Z of 5.
    EXPECT_EQ(PunktGruppeZuBlob(s.Punkte, 1, last), b::Collection({b::Point(1, 1, 5), b::Point(2, 2)}));
    EXPECT_EQ(last, 2);
    // A group of one record is written as the bare point, not as a collection of one.
    EXPECT_EQ(PunktGruppeZuBlob(s.Punkte, 3, last), b::Point(3, 3));
    EXPECT_EQ(last, 3);

    const TOrientedPointEintrag o[] = {{1, 7, 90.0}, {2, 7, 180.0}, {3, 8, 0.0}};
    for (const auto& e : o) s.OrientedPoints.Insert(&e);
    // Each oriented point refers to a point by index and keeps that point's Z. Its rotation of 90
    // or 180 gives the orientation vector.
    EXPECT_EQ(
        OrientedPointGruppeZuBlob(s.OrientedPoints, s.Punkte, 1, last),
        b::Collection({b::OrientedPoint({1, 1, 5}, {0, 1, 0}), b::OrientedPoint({2, 2, 0}, {-1, 0, 0})}));
    EXPECT_EQ(last, 2);
}

TEST(GMGeometrie, AreaGroupsPassOverHolesAndKeepThemWithTheirRing) {
    TestStores s;
    s.NeuerRing({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}, 5, 2);    // 1, hole 2
    s.NeuerRing({{1, 1}, {2, 1}, {2, 2}, {1, 1}}, 5, cLetztesLoch);     // 2
    s.NeuerRing({{20, 0}, {20, 10}, {30, 10}, {20, 0}}, 5, 4);          // 3, hole 4
    s.NeuerRing({{21, 1}, {22, 1}, {22, 2}, {21, 1}}, 5, cLetztesLoch); // 4
    s.NeuerRing({{40, 0}, {40, 10}, {50, 10}, {40, 0}}, 6);             // 5
    int32_t last = 0;
    // Records 2 and 4 are holes. The group passes over them without starting new members, and it
    // stops before ring 5 because that ring's user flag is 6.
    const std::string gruppe = PolyGruppeZuBlob(s.Flaechen, 1, last);
    EXPECT_EQ(last, 4);
    const std::string aussen1 = b::Polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});
    const std::string loch1 = b::Polygon({{1, 1}, {2, 1}, {2, 2}, {1, 1}});
    const std::string aussen3 = b::Polygon({{20, 0}, {20, 10}, {30, 10}, {20, 0}});
    const std::string loch3 = b::Polygon({{21, 1}, {22, 1}, {22, 2}, {21, 1}});
    EXPECT_EQ(gruppe, b::Collection({b::Boundary(aussen1, {loch1}), b::Boundary(aussen3, {loch3})}));
    EXPECT_EQ(PolyGruppeZuBlob(s.Flaechen, 5, last), b::Polygon({{40, 0}, {40, 10}, {50, 10}, {40, 0}}));
    EXPECT_EQ(last, 5);
}

TEST(GMGeometrie, HoleChainsAreWalkedToTheirEndAndCyclesRefused) {
    TestStores s;
    s.NeuerRing({{0, 0}, {0, 9}, {9, 9}, {0, 0}}, 1, 2);
    s.NeuerRing({{1, 1}, {2, 1}, {2, 2}, {1, 1}}, 1, -3);
    s.NeuerRing({{3, 3}, {4, 3}, {4, 4}, {3, 3}}, 1, cLetztesLoch);
    // The negative link -3 still leads to ring 3. The walk stops at cLetztesLoch, so ring 3 on its
    // own has an empty chain.
    EXPECT_EQ(LochKette(s.Flaechen, 1), (std::vector<int32_t>{2, 3}));
    EXPECT_TRUE(LochKette(s.Flaechen, 3).empty());
    TPolyArrayPoly p = s.Flaechen.GetPoly(3);
    // With ring 3 pointing back to ring 2, the chain 2, 3, 2 never ends. Both the chain walk and
    // the polygon writer must throw instead of looping.
    p.LochIndex = -2;
    s.Flaechen.SetItem(p, 3);
    EXPECT_THROW(LochKette(s.Flaechen, 1), Exception);
    EXPECT_THROW(PolyZuBlob(s.Flaechen, 1), Exception);
}

TEST(GMGeometrie, RingWithArcsBecomesACompositeOfRunsAndArcs) {
    TestStores s;
    const TBogenEintrag bogen{5.0, 3.0, -4.0, false, 0, -1};
    s.Boegen.Insert(&bogen);
    // (0,0) -> (6,0) along arc 1 run backwards, then straight back over (3,-9).
    s.NeuerRing({{0, 0}, {1, 1}, {6, 0}, {3, -9}, {0, 0}}, 1, 0, {-1, -1, 0, 0, 0});
    const std::string erwartet =
        b::CompositePolygon({b::Arc({0, 0}, {6, 0}, 1, -5), b::Polyline({{6, 0}, {3, -9}, {0, 0}})});
    EXPECT_EQ(PolyZuBlob(s.Flaechen, 1), erwartet);
}

TEST(GMGeometrie, PolylineGroupsFollowTheUserFlag) {
    TestStores s;
    s.NeueLinie({{3, 0}, {4, 0}}, 3);
    s.NeueLinie({{3, 1}, {4, 1}}, 3);
    s.NeueLinie({{4, 2}, {5, 2}}, 4);
    int32_t last = 0;
    // The same user-flag grouping as for points: two lines with flag 3 form a collection and a
    // single line with flag 4 stands alone, with last being the last record consumed.
    EXPECT_EQ(PolylineGruppeZuBlob(s.Linien, 1, last),
              b::Collection({b::Polyline({{3, 0}, {4, 0}}), b::Polyline({{3, 1}, {4, 1}})}));
    EXPECT_EQ(last, 2);
    EXPECT_EQ(PolylineGruppeZuBlob(s.Linien, 3, last), b::Polyline({{4, 2}, {5, 2}}));
    EXPECT_EQ(last, 3);
}

} // namespace
} // namespace qz
