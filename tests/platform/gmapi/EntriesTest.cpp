// Every member the libraries call by its place in the function table sits at that place, and
// the members they call by dispatch id answer to that id under their name.
#include <gtest/gtest.h>

#include "platform/gmapi/Application.h"
#include "platform/gmapi/Connection.h"
#include "platform/gmapi/Document.h"
#include "platform/gmapi/Geometries.h"
#include "platform/gmapi/Pipes.h"
#include "platform/gmapi/Services.h"
#include "platform/gmapi/Windows.h"
#include "platform/ole/values/Bstr.h"
#include "tests/support/VtableEntry.h"

#include <ostream>
#include <string>

namespace qz::gmapi {
namespace {

using test::VtableEntry;

// One row of the table: the label shown on failure, the entry number VtableEntry reports for the
// member, and the entry number the libraries expect.
struct EntryCase {
    const char* member;
    // Computed while the suite's values are built, from the member pointer that QZ_ENTRY takes.
    std::ptrdiff_t entry;
    std::ptrdiff_t expected;
};

// gtest finds this PrintTo by argument-dependent lookup, so a failing row is named by its member
// and expected entry instead of being dumped as raw bytes.
void PrintTo(const EntryCase& c, std::ostream* os) {
    *os << c.member << " at entry " << c.expected;
}

class EntryTest : public ::testing::TestWithParam<EntryCase> {};

// The comparison itself is trivial; the real work happens when QZ_ENTRY builds the row.
TEST_P(EntryTest, MemberSitsAtItsEntry) {
    EXPECT_EQ(GetParam().entry, GetParam().expected);
}

// Turns interface and member into the label "Iface.member"; taking &Iface::member also stops the
// build if the member is renamed or removed from the interface.
#define QZ_ENTRY(Iface, member, expected)                                                                    \
    EntryCase {                                                                                              \
#Iface "." #member, VtableEntry(&Iface::member), expected                                            \
    }

// Rows for the host's connection, style, pipe and service interfaces. Only the members that
// callers reach by place are listed, so gaps such as DGMConnection's 7, 18, 24 leave the entries
// between them unchecked here.
INSTANTIATE_TEST_SUITE_P(
    Host, EntryTest,
    ::testing::Values(
        QZ_ENTRY(DGMConnection, get_ConnectionName, 7), QZ_ENTRY(DGMConnection, get_Mode, 18),
        QZ_ENTRY(DGMConnection, get_CoordSystemsMgr, 24), QZ_ENTRY(DGMConnection, raw_Connect, 32),
        QZ_ENTRY(DGMConnection, raw_Disconnect, 33), QZ_ENTRY(DGMConnection, raw_Refresh, 34),
        QZ_ENTRY(DGMConnection, raw_CreateOriginatingPipe, 35),
        QZ_ENTRY(DGMConnection, raw_ReloadMetadata, 36), QZ_ENTRY(DGMConnection, get_Description, 43),
        QZ_ENTRY(DGMCoordSystemsMgr, get_CoordSystem, 9), QZ_ENTRY(DGMCoordSystemsMgr, get_CSSType, 11),
        QZ_ENTRY(DGMLegend, get_LegendEntries, 15), QZ_ENTRY(_DDtview2, get_Name, 17),
        QZ_ENTRY(OriginatingPipe, get_OutputRecordset, 7), QZ_ENTRY(OriginatingPipe, put_Table, 9),
        QZ_ENTRY(OriginatingPipe, put_GeometryFieldName, 17),
        QZ_ENTRY(DGMTableProperty, get_PrimaryGeometryFieldName, 13),
        QZ_ENTRY(DGMGeometryStorageService, raw_GeometryToStorage, 7),
        QZ_ENTRY(DGMLinearStyle2, put_Pattern, 10), QZ_ENTRY(DGMLinearStyle2, put_Color, 12),
        QZ_ENTRY(DGMLinearStyle2, put_Width, 14), QZ_ENTRY(DGMLinearStyle2, put_Units, 30),
        QZ_ENTRY(DGMAreaStyle, put_Pattern, 10), QZ_ENTRY(DGMAreaStyle, put_BackColor, 12),
        QZ_ENTRY(DGMAreaStyle, put_Color, 14), QZ_ENTRY(DGMAreaStyle, get_BoundaryStyle, 17),
        QZ_ENTRY(DGMAreaStyle, put_Units, 23), QZ_ENTRY(DGMAreaStyle, put_Translucency, 25),
        QZ_ENTRY(DGMAnyStyle, putref_AreaStyle, 10), QZ_ENTRY(DGMAnyStyle, putref_LineStyle, 12),
        QZ_ENTRY(DGMAnyStyle, putref_PointStyle, 14), QZ_ENTRY(DGMRasterPropertiesService, put_FileName, 8),
        QZ_ENTRY(DGMRasterPropertiesService, get_Height, 11),
        QZ_ENTRY(DGMRasterPropertiesService, get_Width, 12),
        QZ_ENTRY(DGMRasterPropertiesService, raw_PlacementFromCorners, 18),
        QZ_ENTRY(DGMRasterPropertiesService, raw_PlacementFromImage, 21)));

// Rows for the geometry interfaces. Getter and setter pairs sit side by side, as with _DGMVector's
// get_I at 7 and put_I at 8. The getters of two members are often two entries apart, as in
// DGMArcGeometry's 8, 10, 12, and so on.
INSTANTIATE_TEST_SUITE_P(
    Geometries, EntryTest,
    ::testing::Values(
        QZ_ENTRY(_DGMPoint, get_X, 7), QZ_ENTRY(_DGMPoint, get_Y, 9), QZ_ENTRY(_DGMPoint, get_Z, 11),
        QZ_ENTRY(_DGMVector, get_I, 7), QZ_ENTRY(_DGMVector, put_I, 8), QZ_ENTRY(_DGMVector, get_J, 9),
        QZ_ENTRY(_DGMVector, put_J, 10), QZ_ENTRY(_DGMVector, get_K, 11), QZ_ENTRY(DGMPoints, get_Count, 7),
        QZ_ENTRY(DGMPoints, get_Item, 9), QZ_ENTRY(DGMPolygonGeometry, get_Type, 7),
        QZ_ENTRY(DGMPolygonGeometry, get_Points, 8), QZ_ENTRY(DGMPolylineGeometry, get_Points, 8),
        QZ_ENTRY(DGMRectangleGeometry, get_Width, 8), QZ_ENTRY(DGMRectangleGeometry, get_Height, 10),
        QZ_ENTRY(DGMRectangleGeometry, get_Rotation, 12), QZ_ENTRY(DGMRectangleGeometry, get_Origin, 14),
        QZ_ENTRY(DGMCompositePolygonGeometry, get_Count, 8),
        QZ_ENTRY(DGMCompositePolygonGeometry, get_Item, 10),
        QZ_ENTRY(DGMCompositePolylineGeometry, get_Count, 8),
        QZ_ENTRY(DGMCompositePolylineGeometry, get_Item, 10), QZ_ENTRY(DGMGeometryCollection, get_Count, 8),
        QZ_ENTRY(DGMGeometryCollection, get_Item, 10), QZ_ENTRY(DGMBoundaryGeometry, get_Exterior, 8),
        QZ_ENTRY(DGMBoundaryGeometry, get_Holes, 10), QZ_ENTRY(DGMLineGeometry, get_Start, 8),
        QZ_ENTRY(DGMLineGeometry, get_End, 10), QZ_ENTRY(DGMArcGeometry, get_Start, 8),
        QZ_ENTRY(DGMArcGeometry, get_End, 10), QZ_ENTRY(DGMArcGeometry, get_Normal, 12),
        QZ_ENTRY(DGMArcGeometry, get_Radius, 14), QZ_ENTRY(DGMArcGeometry, get_GreaterThanHalf, 16),
        QZ_ENTRY(DGMArcGeometry, get_CenterPoint, 18), QZ_ENTRY(DGMPointGeometry, get_Origin, 8),
        QZ_ENTRY(DGMOrientedPointGeometry, get_Origin, 8),
        QZ_ENTRY(DGMOrientedPointGeometry, get_Orientation, 10),
        QZ_ENTRY(DGMTextPointGeometry, get_Origin, 8), QZ_ENTRY(DGMTextPointGeometry, get_Rotation, 10),
        QZ_ENTRY(DGMTextPointGeometry, get_Alignment, 12), QZ_ENTRY(DGMTextPointGeometry, get_Text, 16),
        QZ_ENTRY(DGMTextPointGeometry, get_Format, 18), QZ_ENTRY(DGMMatrix, get_XAxis, 7),
        QZ_ENTRY(DGMMatrix, get_YAxis, 9), QZ_ENTRY(DGMMatrix, get_Translation, 19),
        QZ_ENTRY(DGMMatrix, raw_SetElement, 22), QZ_ENTRY(DGMRasterGeometry, putref_Matrix, 8),
        QZ_ENTRY(DGMRasterGeometry, put_FileName, 10)));

#undef QZ_ENTRY

// The members called by dispatch id answer to it under their name.
struct DispidCase {
    // Label printed on failure, built as "Iface.Name".
    const char* name;
    // The id the interface's dispatch table gives for the name, looked up by IdOf.
    DISPID id;
    DISPID expected;
};

// Lets gtest print a failing row as its name and the expected id.
void PrintTo(const DispidCase& c, std::ostream* os) {
    *os << c.name << " = " << c.expected;
}

// Looks up one name in I's dispatch table, the way a late-bound caller would. The UTF-8 name is
// widened to UTF-16 first, because the lookup takes OLE strings.
template <class I> DISPID IdOf(const char* name) {
    // wide owns the buffer that names points into, so it must live until the lookup returns.
    std::u16string wide = ole::Utf8ToUtf16(name);
    LPOLESTR names[] = {wide.data()};
    DISPID id = DISPID_UNKNOWN;
    // The result code is ignored. On failure id holds DISPID_UNKNOWN, which differs from every
    // expected id below because all of those are positive, so the row fails on its comparison.
    I::Dispatch().GetIDsOfNames(names, 1, &id);
    return id;
}

class DispidTest : public ::testing::TestWithParam<DispidCase> {};

TEST_P(DispidTest, NameGivesTheId) {
    EXPECT_EQ(GetParam().id, GetParam().expected);
}

// name is already a string literal, so "Iface." and name join into one label. The lookup runs when
// the suite's values are built.
#define QZ_DISPID(Iface, name, expected)                                                                     \
    DispidCase {                                                                                             \
#Iface "." name, IdOf < Iface>(name), expected                                                       \
    }

// Ids that scripts and other callers use by number for the application, document, window and view
// objects.
INSTANTIATE_TEST_SUITE_P(
    ByCaller, DispidTest,
    ::testing::Values(
        QZ_DISPID(DGMApplication, "Document", 3), QZ_DISPID(DGMApplication, "Left", 7),
        QZ_DISPID(DGMApplication, "Top", 11), QZ_DISPID(DGMApplication, "ActiveWindow", 19),
        QZ_DISPID(DGMApplication, "SetStatusText", 24), QZ_DISPID(DGMApplication, "CreateService", 25),
        QZ_DISPID(DGMApplication, "hWnd", 26), QZ_DISPID(DGMApplication, "Working", 28),
        QZ_DISPID(DGMApplication, "BeginWork", 29), QZ_DISPID(DGMApplication, "Idle", 30),
        QZ_DISPID(DGMApplication, "EndWork", 31), QZ_DISPID(DGMApplication, "ProgressBegin", 32),
        QZ_DISPID(DGMApplication, "ProgressRange", 33), QZ_DISPID(DGMApplication, "ProgressPosition", 34),
        QZ_DISPID(DGMApplication, "ProgressEnd", 35), QZ_DISPID(DGMApplication, "RunCommand", 46),
        QZ_DISPID(DGMDocument, "Connections", 13), QZ_DISPID(DGMDocument, "CoordSystemsMgr", 14),
        QZ_DISPID(DGMDocument, "QueryFolders", 16), QZ_DISPID(DGMDocument, "Refresh", 29),
        QZ_DISPID(DGMMapWindow, "MapView", 2), QZ_DISPID(DGMDataWindow, "DataView", 2),
        QZ_DISPID(_DMapview, "Legend", 3), QZ_DISPID(_DMapview, "SelectedObjects", 18),
        QZ_DISPID(_DMapview, "ShowSelection", 23), QZ_DISPID(_DMapview, "Redraw", 29)));

#undef QZ_DISPID

// The expected counts are listed by position: counts[i] belongs to event id i + 1, giving 23
// entries for ids 1 to 23.
TEST(ApplicationEventsTest, ArgumentCountsFollowTheEventTable) {
    // Each event member takes the number of arguments its table entry says.
    const int counts[] = {2, 1, 2, 1, 1, 1, 1, 0, 1, 2, 2, 2, 2, 2, 2, 2, 1, 6, 9, 2, 2, 2, 0};
    // The loop covers every id in the table, from 1 to 23. For example, id 18 must take 6
    // arguments and id 19 must take 9.
    for (DISPID id = 1; id <= 23; ++id)
        EXPECT_EQ(ApplicationEventArgumentCount(id), counts[id - 1]) << "event " << id;
    // An id just below the table gives -1 rather than a count.
    EXPECT_EQ(ApplicationEventArgumentCount(0), -1);
    // An id just past the table also gives -1, so the table ends at 23.
    EXPECT_EQ(ApplicationEventArgumentCount(24), -1);
}

} // namespace
} // namespace qz::gmapi
