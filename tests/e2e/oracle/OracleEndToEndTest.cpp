// The Oracle object-model and MDSYS data servers as the host uses them: the built library
// registered into a fresh registry, a host connection of the class its data-server entry
// names opened on a stand-in Oracle store, and everything after that through the GDO
// interfaces the library hands out. The store is set up and checked by this process
// directly; the library reads and writes it through its own copy of the stand-in.
#include "foundation/blob/GeometryBlob.h"
#include "foundation/blob/GeometryBlobReader.h"
#include "foundation/util/Variants_QZ.h"
#include "host/Connection.h"
#include "host/HostClasses.h"
#include "platform/dac/OracleConnection.h"
#include "platform/dac/Query.h"
#include "platform/dac/ServerDirectory.h"
#include "platform/gdo/GDatabase.h"
#include "platform/gdo/GField.h"
#include "platform/gdo/GRecordset.h"
#include "platform/ole/Bstr.h"
#include "platform/ole/ErrorInfo.h"
#include "platform/registry/Registry.h"
#include "tests/backends/oracle/support/OracleParcelStore.h"
#include "tests/e2e/oracle/RegisteredConnection.h"
#include "tests/platform/registry/RegistryTestSupport.h"
#include "tests/support/BlobBytes.h"
#include "tests/support/GdoRows.h"
#include "tests/support/ServerStandIn.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace qz::test {
namespace {

using ole::ComPtr;
using ole::Variant;

std::string Library() {
    char resolved[PATH_MAX];
    return ::realpath(QZGDO_LIBRARY, resolved) ? resolved : QZGDO_LIBRARY;
}

std::string RunHost(const std::string& args, int& exitCode) {
    const std::string command = std::string(QZ_GMHOST) + " " + args + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buf[4096];
    std::size_t n;
    while (pipe && (n = std::fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, n);
    const int status = pipe ? ::pclose(pipe) : -1;
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

std::string Text(const VARIANT& v) {
    return v.vt == VT_BSTR ? ole::Utf8FromBstr(v.bstrVal) : std::string("<not a text>");
}

Variant SquareBlob(double x, double y, double side) {
    return StringAlsVarByteArray(
        blob::Polygon({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}}));
}

// The exterior ring's first corner of an area blob.
XYZ FirstCorner(const Variant& value) {
    const BlobGeometry g = DecodeGeometryBlob(VarByteArrayAlsString(value));
    if (const auto* p = std::get_if<PolygonBody>(&g.Body); p && !p->Punkte.empty()) return p->Punkte.front();
    ADD_FAILURE() << "no polygon";
    return {};
}

// The parcels GEOS finds in relation Op (1 inside, 3 interacting, other: envelopes meet)
// with the window.
std::vector<int32_t> GeosSelects(int32_t Op, const OraWindow& w) {
    GEOSContextHandle_t c = GEOS_init_r();
    GEOSWKTReader* r = GEOSWKTReader_create_r(c);
    char wkt[256];
    std::snprintf(wkt, sizeof wkt, "POLYGON ((%g %g, %g %g, %g %g, %g %g, %g %g))", w.xmin, w.ymin, w.xmax,
                  w.ymin, w.xmax, w.ymax, w.xmin, w.ymax, w.xmin, w.ymin);
    GEOSGeometry* window = GEOSWKTReader_read_r(c, r, wkt);
    std::vector<int32_t> ids;
    for (const OraParcel& p : kOraParcels) {
        const std::string text = OraParcelWkt(p);
        if (text.empty()) continue;
        GEOSGeometry* g = GEOSWKTReader_read_r(c, r, text.c_str());
        bool hit = false;
        if (Op == 1) {
            hit = GEOSWithin_r(c, g, window) == 1;
        } else if (Op == 3) {
            hit = GEOSIntersects_r(c, g, window) == 1;
        } else {
            GEOSGeometry* box = GEOSEnvelope_r(c, g);
            hit = GEOSIntersects_r(c, box, window) == 1;
            GEOSGeom_destroy_r(c, box);
        }
        if (hit) ids.push_back(p.id);
        GEOSGeom_destroy_r(c, g);
    }
    GEOSGeom_destroy_r(c, window);
    GEOSWKTReader_destroy_r(c, r);
    GEOS_finish_r(c);
    return ids;
}

struct ServerKind {
    const char* name; // the data-server entry
    bool metadata;    // GeoMedia metadata: keys from sequences, log rows
};
void PrintTo(const ServerKind& k, std::ostream* os) {
    *os << k.name;
}

class OracleEndToEnd : public registry::test::TempRegistry, public ::testing::WithParamInterface<ServerKind> {
protected:
    void SetUp() override {
        TempRegistry::SetUp();
        host::RegisterHostClasses();
        {
            registry::TRegistry reg(registry::HKey::CurrentUser);
            reg.OpenKey("\\SOFTWARE\\Brendholt\\QZGDO", true);
            reg.WriteString("DoDummyCS", "False");
        }
        int rc = 0;
        const std::string out = RunHost("register " + Library(), rc);
        ASSERT_EQ(rc, 0) << out;
        ReopenFromCopy();

        const std::string file = dac::ServerDirectory().CreateDatabase(kOraHost, dac::kOracleDatabase);
        gis_ = std::make_unique<dac::OracleConnection>(file, "GIS");
        gis_->Connect();
        gis_->SetLogging(false);
        BuildParcelStore(*gis_);

        connection_ = OpenRegisteredConnection(GetParam().name, "GIS",
                                               std::string("gis/") + kOraPassword + "@" + kOraHost);
        database_ = connection_->Database();
        ASSERT_TRUE(database_);
    }
    void TearDown() override {
        database_.Reset();
        connection_.Reset();
        gis_.reset();
        TempRegistry::TearDown();
    }

    ComPtr<gdo::GRecordset> Open(const std::string& name, const VARIANT& spatialOp = Variant(),
                                 const VARIANT& filter = Variant()) {
        ComPtr<gdo::GRecordset> rs;
        const HRESULT hr = database_->raw_OpenRecordset(ole::Bstr(name).get(), Variant(), Variant(),
                                                        spatialOp, filter, Variant(), rs.out());
        if (FAILED(hr)) {
            ole::ErrorText text;
            ole::TakeErrorText(text);
            ADD_FAILURE() << name << ": " << text.description;
        }
        return rs;
    }
    static std::vector<int32_t> Ids(gdo::GRecordset& rs) {
        std::vector<int32_t> ids;
        for (; !Eof(rs); rs.raw_MoveNext()) ids.push_back(VarAlsInteger(Value(rs, "ID")));
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // The row with key Id, as the current one.
    static void Seek(gdo::GRecordset& rs, int32_t Id) {
        rs.raw_MoveFirst();
        while (!Eof(rs) && VarAlsInteger(Value(rs, "ID")) != Id) rs.raw_MoveNext();
        ASSERT_FALSE(Eof(rs)) << Id;
    }
    std::string Ask(const std::string& sql) {
        dac::Query q(*gis_);
        q.SQL().SetText(sql);
        q.Open();
        return q.Eof() || q.Fields(0).IsNull() ? std::string("NULL") : q.Fields(0).AsString();
    }

    ServerStandIn servers_;
    std::unique_ptr<dac::OracleConnection> gis_;
    ComPtr<host::TGMConnection> connection_;
    ComPtr<gdo::GDatabase> database_;
};

TEST_P(OracleEndToEnd, ListsPARCELSAndReadsEveryRowWithItsGeometry) {
    ComPtr<gdo::GTableDefs> defs;
    ASSERT_EQ(database_->get_GTableDefs(defs.out()), S_OK);
    ComPtr<gdo::GTableDef> def;
    EXPECT_EQ(defs->get_Item(Variant::FromString("PARCELS"), def.out()), S_OK);

    auto rs = Open("PARCELS");
    ASSERT_TRUE(rs);
    std::vector<int32_t> ids;
    for (; !Eof(*rs); rs->raw_MoveNext()) {
        const int32_t id = VarAlsInteger(Value(*rs, "ID"));
        ids.push_back(id);
        const Variant g = Value(*rs, "GEOMETRY");
        if (id == 4) {
            EXPECT_EQ(g.vt, VT_NULL);
            continue;
        }
        for (const OraParcel& p : kOraParcels)
            if (p.id == id) {
                EXPECT_EQ(Text(Value(*rs, "NAME")), p.name);
                EXPECT_EQ(FirstCorner(g).X, std::atof(p.ordinates)) << id;
            }
    }
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_P(OracleEndToEnd, WindowFiltersSelectExactlyTheRowsGeosSelects) {
    for (const int32_t op : {1, 3, 5}) {
        auto rs = Open("PARCELS", Variant::FromI4(op),
                       SquareBlob(kWindow.xmin, kWindow.ymin, kWindow.xmax - kWindow.xmin));
        ASSERT_TRUE(rs);
        EXPECT_EQ(Ids(*rs), GeosSelects(op, kWindow)) << "op " << op;
    }
}

TEST_P(OracleEndToEnd, EditsGeometryAndSideColumnsAddsAndDeletesRows) {
    const bool metadata = GetParam().metadata;
    auto rs = Open("PARCELS");
    ASSERT_TRUE(rs);
    // Edit: a name and a geometry; area and length follow the geometry.
    Seek(*rs, 2);
    ASSERT_EQ(rs->raw_Edit(), S_OK);
    EXPECT_EQ(Set(*rs, "NAME", Variant::FromString("Zwei'neu")), S_OK);
    EXPECT_EQ(Set(*rs, "GEOMETRY", SquareBlob(60, 60, 5)), S_OK);
    ASSERT_EQ(rs->raw_Update(), S_OK);
    EXPECT_EQ(Ask("SELECT NAME FROM PARCELS WHERE ID = 2"), "Zwei'neu");
    EXPECT_EQ(Ask("SELECT GEOMETRY_A FROM PARCELS WHERE ID = 2"), "25");

    // AddNew: the key from the sequence with metadata, given without.
    ASSERT_EQ(rs->raw_AddNew(), S_OK);
    if (!metadata) {
        EXPECT_EQ(Set(*rs, "ID", Variant::FromI4(100)), S_OK);
    }
    EXPECT_EQ(VarAlsInteger(Value(*rs, "ID")), 100);
    EXPECT_EQ(Set(*rs, "NAME", Variant::FromString("Neu")), S_OK);
    EXPECT_EQ(Set(*rs, "GEOMETRY", SquareBlob(70, 70, 2)), S_OK);
    ASSERT_EQ(rs->raw_Update(), S_OK);
    EXPECT_EQ(Ask("SELECT GEOMETRY_A FROM PARCELS WHERE ID = 100"), "4");

    // Null geometry stores NULL.
    Seek(*rs, 1);
    ASSERT_EQ(rs->raw_Edit(), S_OK);
    EXPECT_EQ(Set(*rs, "GEOMETRY", Variant::Null()), S_OK);
    ASSERT_EQ(rs->raw_Update(), S_OK);
    EXPECT_EQ(Ask("SELECT GEOMETRY FROM PARCELS WHERE ID = 1"), "NULL");

    // A cancelled edit stores nothing and reads the stored geometry again.
    Seek(*rs, 5);
    ASSERT_EQ(rs->raw_Edit(), S_OK);
    EXPECT_EQ(Set(*rs, "GEOMETRY", SquareBlob(90, 90, 1)), S_OK);
    ASSERT_EQ(rs->raw_CancelUpdate(), S_OK);
    EXPECT_EQ(FirstCorner(Value(*rs, "GEOMETRY")).X, 14.0);
    EXPECT_EQ(Ask("SELECT GEOMETRY_A FROM PARCELS WHERE ID = 5"), "16");

    // Delete.
    Seek(*rs, 7);
    ASSERT_EQ(rs->raw_Delete(), S_OK);
    EXPECT_EQ(Ask("SELECT COUNT(*) FROM PARCELS WHERE ID = 7"), "0");

    // What a new recordset reads.
    auto again = Open("PARCELS");
    ASSERT_TRUE(again);
    EXPECT_EQ(Ids(*again), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 100}));
    Seek(*again, 2);
    EXPECT_EQ(FirstCorner(Value(*again, "GEOMETRY")).X, 60.0);
    Seek(*again, 1);
    EXPECT_EQ(Value(*again, "GEOMETRY").vt, VT_NULL);

    // The log: update, insert, update, delete with metadata; the MDSYS server keeps none.
    EXPECT_EQ(Ask("SELECT COUNT(*) FROM GMODIFICATIONLOG"), metadata ? "4" : "0");
    if (metadata) {
        EXPECT_EQ(Ask("SELECT KeyValue1 FROM GMODIFICATIONLOG WHERE Type = 1"), "100");
        EXPECT_EQ(Ask("SELECT KeyValue1 FROM GMODIFICATIONLOG WHERE Type = 3"), "7");
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, OracleEndToEnd,
                         ::testing::Values(ServerKind{"QZ Oracle Object", true},
                                           ServerKind{"QZ Oracle MDSYS", false}),
                         [](const ::testing::TestParamInfo<ServerKind>& i) {
                             return std::string(i.param.metadata ? "Object" : "MDSYS");
                         });

} // namespace
} // namespace qz::test
