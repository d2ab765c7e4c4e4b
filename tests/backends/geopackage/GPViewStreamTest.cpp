// A view read through the GeoPackage recordset as its table is: the rows stream (by their
// place) instead of being kept, and read the same rows in the same order with the same values
// as the table under the view; moving back, bookmarks, MoveLast and RecordCount on the view
// answer as on the table. The file is ogr2ogr's, the views the sqlite3 shell's.
#include "backends/geopackage/GRecordSetGP.h"

#include "backends/geopackage/GeoPackage.h"
#include "core/fields/GFieldQZ.h"
#include "core/fields/GFieldsQZ.h"
#include "platform/dac/Query.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/SafeArray.h"
#include "tests/backends/geopackage/GPRecordsetFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace qz {
namespace {

using ole::ComPtr;
using ole::Variant;

constexpr int kPoints = 700; // beyond the rows a streamed recordset holds while moving back

// The views over ogr2ogr's layer "points", registered as classes: all of it with its key
// first, and the same rows under another order without a key.
constexpr const char* kViews = R"sql(
CREATE VIEW allpoints AS SELECT fid, geom, name, height FROM points;
CREATE VIEW byname AS SELECT name, height, geom FROM points ORDER BY name DESC;
INSERT INTO gpkg_contents (table_name, data_type, identifier, srs_id) VALUES
  ('allpoints', 'features', 'allpoints', 31256), ('byname', 'features', 'byname', 31256);
INSERT INTO gpkg_geometry_columns VALUES ('allpoints', 'geom', 'POINT', 31256, 0, 0),
  ('byname', 'geom', 'POINT', 31256, 0, 0);
)sql";

class GPViewStreamTest : public test::GPRecordsetFixture {
protected:
    GPViewStreamTest() : GPRecordsetFixture(AccessServer::RegisteredBeforeOpen) {}

    void SetUp() override {
        gpkg_ = folder_.Dir() + "views.gpkg";
        std::ostringstream csv;
        csv << "WKT,name,height\n";
        for (int i = 1; i <= kPoints; ++i)
            csv << "\"POINT (" << i << ' ' << i * 2 << ")\",p" << (i * 37) % kPoints << ',' << i % 13 << '\n';
        folder_.AddLayer(gpkg_, "points", csv.str(), "EPSG:31256",
                         "-nlt POINT -lco GEOMETRY_NAME=geom -oo AUTODETECT_TYPE=YES");
        const test::CommandResult r = SqlResult(kViews);
        ASSERT_EQ(r.status, 0) << r.output;
    }

    // The values of the current row as text, the geometry's bytes included.
    static std::string RowText(TGRecordSetGP& rs) {
        std::string out;
        for (std::size_t i = 0; i < rs.Fields()->Count(); ++i) {
            const Variant v = rs.Fields()->At(i)->GetValue();
            if (v.vt == (VT_ARRAY | VT_UI1)) {
                const auto* bytes = static_cast<const unsigned char*>(v.parray->pvData);
                out += std::string(bytes, bytes + v.parray->rgsabound[0].cElements) + ";";
                continue;
            }
            Variant text;
            out += (SUCCEEDED(VariantChangeType(&text, &v, 0, VT_BSTR)) ? ole::Utf8FromBstr(text.bstrVal)
                                                                        : std::string("?")) +
                   ";";
        }
        return out;
    }

    // The rows read forward; mostHeld, when given, the most rows the query held meanwhile.
    static std::vector<std::string> Forward(TGRecordSetGP& rs, std::size_t* mostHeld = nullptr) {
        std::vector<std::string> rows;
        for (rs.MoveFirst(); !rs.Get_EOF(); rs.MoveNext()) {
            rows.push_back(RowText(rs));
            if (mostHeld) *mostHeld = std::max(*mostHeld, rs.Query()->HeldRowCount());
        }
        return rows;
    }
};

// Where two lists of rows first differ, as a short text; empty when they are the same.
std::string FirstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i)
        if (i >= a.size() || i >= b.size() || a[i] != b[i])
            return "row " + std::to_string(i) + " of " + std::to_string(a.size()) + "/" +
                   std::to_string(b.size());
    return {};
}

struct ViewCase {
    const char* name;
    const char* view;
    const char* table; // the same rows, in the same order, read from the table
};

void PrintTo(const ViewCase& c, std::ostream* os) {
    *os << c.name;
}

class GPViewReads : public GPViewStreamTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(GPViewReads, AsItsTableStreamingByPlace) {
    const ViewCase& c = GetParam();
    ComPtr<TGeoPackage> db = Open(true);
    ComPtr<TGRecordSetGP> table = OpenRs(*db, c.table);
    ComPtr<TGRecordSetGP> view = OpenRs(*db, std::string("SELECT * FROM ") + c.view);
    ASSERT_TRUE(view->Query()->StreamedByPosition()) << "a view is not kept whole";
    const std::vector<std::string> rows = Forward(*table);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kPoints));
    std::size_t mostHeld = 0;
    EXPECT_EQ(FirstDifference(Forward(*view, &mostHeld), rows), "");
    EXPECT_EQ(mostHeld, 0u) << "a forward read holds no row of the view";

    // RecordCount, MoveLast and moving back over the whole view, as over the table.
    const auto backward = [](TGRecordSetGP& rs) {
        EXPECT_EQ(rs.Get_RecordCount(), kPoints);
        rs.MoveLast();
        std::vector<std::string> back;
        for (; !rs.Get_BOF(); rs.MovePrevious()) back.push_back(RowText(rs));
        return back;
    };
    const std::vector<std::string> fromTable = backward(*table);
    ASSERT_EQ(fromTable.back(), rows.front());
    EXPECT_EQ(FirstDifference(backward(*view), fromTable), "");
    EXPECT_TRUE(view->Query()->StreamedByPosition()) << "moving back keeps no row";
}

const ViewCase kViewCases[] = {
    {"view_with_its_key", "allpoints", "SELECT fid, geom, name, height FROM points"},
    {"view_ordered_without_key", "byname", "SELECT name, height, geom FROM points ORDER BY name DESC"},
};

INSTANTIATE_TEST_SUITE_P(Views, GPViewReads, ::testing::ValuesIn(kViewCases),
                         [](const ::testing::TestParamInfo<ViewCase>& p) {
                             return std::string(p.param.name);
                         });

TEST_F(GPViewStreamTest, BookmarksOfAViewFindTheirRowsWithoutKeepingTheView) {
    ComPtr<TGeoPackage> db = Open(false);
    ComPtr<TGRecordSetGP> view = OpenRs(*db, "SELECT * FROM allpoints");
    std::vector<Variant> marks;
    std::vector<std::string> rows;
    for (view->MoveFirst(); !view->Get_EOF(); view->MoveNext()) {
        rows.push_back(RowText(*view));
        marks.push_back(view->Get_Bookmark());
    }
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kPoints));
    for (std::size_t i :
         {std::size_t{5}, std::size_t{650}, std::size_t{0}, rows.size() - 1, std::size_t{300}}) {
        view->Set_Bookmark(marks[i]);
        EXPECT_EQ(RowText(*view), rows[i]) << i;
        view->MoveNext();
        if (i + 1 < rows.size()) {
            EXPECT_EQ(RowText(*view), rows[i + 1]) << "on from " << i;
        }
    }
    EXPECT_TRUE(view->Query()->StreamedByPosition());
    // A bookmark of a row not read yet is found by reading on.
    ComPtr<TGRecordSetGP> fresh = OpenRs(*db, "SELECT * FROM allpoints");
    fresh->Set_Bookmark(marks[600]);
    EXPECT_EQ(RowText(*fresh), rows[600]);
    fresh->MovePrevious();
    EXPECT_EQ(RowText(*fresh), rows[599]);
}

} // namespace
} // namespace qz
