// A temporal view of the object-model Oracle server as the host uses it: the built library
// registered into a fresh registry, a host connection of the class "QZ Oracle Object" names,
// opened on a stand-in store that holds the temporal product's objects (its tables, the
// edit view, the identifier and configuration tables, its two procedures kept in the file).
// Edits go through the GDO interfaces the library hands out; the versions and log rows they
// leave are read by this process directly.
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
#include "tests/backends/oracle/support/OracleTemporalStore.h"
#include "tests/e2e/oracle/RegisteredConnection.h"
#include "tests/platform/registry/RegistryTestSupport.h"
#include "tests/support/BlobBytes.h"
#include "tests/support/GdoRows.h"
#include "tests/support/ServerStandIn.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace qz::test {
namespace {

using ole::ComPtr;
using ole::Variant;
using ::testing::ElementsAre;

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

std::string Square(double x, double y, double side) {
    return blob::Polygon({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}});
}

// The exterior ring's first corner of an area blob.
XYZ FirstCorner(const Variant& value) {
    const BlobGeometry g = DecodeGeometryBlob(VarByteArrayAlsString(value));
    if (const auto* p = std::get_if<PolygonBody>(&g.Body); p && !p->Punkte.empty()) return p->Punkte.front();
    ADD_FAILURE() << "no polygon";
    return {};
}

// The versions of the temporal tables and the log rows, read past the data server.
constexpr const char* kAttRows =
    "SELECT ID, GEBAEUDE, NAME, date(VON_DATUM), date(BIS_DATUM), VON_AZ, BIS_AZ, "
    "KENNUNG FROM GEBAEUDE_ATT ORDER BY ID";
constexpr const char* kGeomRows =
    "SELECT GDO_GID, GEBAEUDE, FLAECHE, date(VON_DATUM), date(BIS_DATUM), VON_AZ, "
    "BIS_AZ, KENNUNG FROM GEBAEUDE_GEOM ORDER BY GDO_GID";
constexpr const char* kLogRows =
    "SELECT m.TableName, m.KeyField1, l.Type, l.KeyValue1 FROM GMODIFICATIONLOG l JOIN GMODIFIEDTABLES m ON "
    "m.ModifiedTableID = l.ModifiedTableID ORDER BY l.ModificationNumber";

class OracleTemporalEndToEnd : public registry::test::TempRegistry {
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

        const std::string file = dac::ServerDirectory().CreateDatabase(kOvHost, dac::kOracleDatabase);
        ov_ = std::make_unique<dac::OracleConnection>(file, "ORVADA");
        ov_->Connect();
        ov_->SetLogging(false);
        BuildTemporalStore(*ov_);

        connection_ = OpenRegisteredConnection("QZ Oracle Object", "ORVADA",
                                               std::string("orvada/") + kOvPassword + "@" + kOvHost);
        database_ = connection_->Database();
        ASSERT_TRUE(database_);
    }
    void TearDown() override {
        database_.Reset();
        connection_.Reset();
        ov_.reset();
        TempRegistry::TearDown();
    }

    ComPtr<gdo::GRecordset> OpenView() {
        ComPtr<gdo::GRecordset> rs;
        const HRESULT hr = database_->raw_OpenRecordset(ole::Bstr("V_GEBAEUDE").get(), Variant(), Variant(),
                                                        Variant(), Variant(), Variant(), rs.out());
        if (FAILED(hr)) {
            ole::ErrorText text;
            ole::TakeErrorText(text);
            ADD_FAILURE() << text.description;
        }
        return rs;
    }
    static void Seek(gdo::GRecordset& rs, int32_t gid) {
        rs.raw_MoveFirst();
        while (!Eof(rs) && VarAlsInteger(Value(rs, "GDO_GID")) != gid) rs.raw_MoveNext();
        ASSERT_FALSE(Eof(rs)) << gid;
    }
    // Each row of the view as "GDO_GID|NAME|x of the first corner".
    std::vector<std::string> ViewRows() {
        auto rs = OpenView();
        std::vector<std::string> rows;
        if (!rs) return rows;
        for (; !Eof(*rs); rs->raw_MoveNext())
            rows.push_back(std::to_string(VarAlsInteger(Value(*rs, "GDO_GID"))) + "|" +
                           Text(Value(*rs, "NAME")) + "|" +
                           std::to_string(static_cast<int>(FirstCorner(Value(*rs, "GEOMETRIE")).X)));
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    std::vector<std::string> Rows(const std::string& sql) {
        dac::Query q(*ov_);
        q.SQL().SetText(sql);
        q.Open();
        std::vector<std::string> rows;
        for (; !q.Eof(); q.Next()) {
            std::string row;
            for (std::size_t i = 0; i < q.FieldCount(); ++i)
                row += (i ? "|" : "") + (q.Fields(i).IsNull() ? std::string("NULL") : q.Fields(i).AsString());
            rows.push_back(row);
        }
        return rows;
    }

    ServerStandIn servers_;
    std::unique_ptr<dac::OracleConnection> ov_;
    ComPtr<host::TGMConnection> connection_;
    ComPtr<gdo::GDatabase> database_;
};

TEST_F(OracleTemporalEndToEnd, ListsTheViewAndReadsItsOpenVersions) {
    ComPtr<gdo::GTableDefs> defs;
    ASSERT_EQ(database_->get_GTableDefs(defs.out()), S_OK);
    ComPtr<gdo::GTableDef> def;
    EXPECT_EQ(defs->get_Item(Variant::FromString("V_GEBAEUDE"), def.out()), S_OK);
    EXPECT_THAT(ViewRows(), ElementsAre("100|Rathaus|0", "101|Schule|20"));
}

TEST_F(OracleTemporalEndToEnd, EditsAddsAndDeletesThroughTheHistory) {
    auto rs = OpenView();
    ASSERT_TRUE(rs);

    // Edit: name and geometry of an object older than the edit date (01.03.2024).
    Seek(*rs, 100);
    ASSERT_EQ(rs->raw_Edit(), S_OK);
    EXPECT_EQ(Set(*rs, "NAME", Variant::FromString("Rathaus Neu")), S_OK);
    EXPECT_EQ(Set(*rs, "GEOMETRIE", StringAlsVarByteArray(Square(40, 40, 5))), S_OK);
    ASSERT_EQ(rs->raw_Update(), S_OK);

    // A cancelled edit writes nothing.
    Seek(*rs, 101);
    ASSERT_EQ(rs->raw_Edit(), S_OK);
    EXPECT_EQ(Set(*rs, "NAME", Variant::FromString("Verworfen")), S_OK);
    ASSERT_EQ(rs->raw_CancelUpdate(), S_OK);

    // A new object: keys from the temporal tables' sequences.
    ASSERT_EQ(rs->raw_AddNew(), S_OK);
    EXPECT_EQ(Set(*rs, "NAME", Variant::FromString("Neubau")), S_OK);
    EXPECT_EQ(Set(*rs, "GEOMETRIE", StringAlsVarByteArray(Square(50, 50, 2))), S_OK);
    ASSERT_EQ(rs->raw_Update(), S_OK);

    // Deleting the object begun on the edit date removes it.
    Seek(*rs, 101);
    ASSERT_EQ(rs->raw_Delete(), S_OK);

    EXPECT_THAT(Rows(kAttRows), ElementsAre("10|1|Rathaus Neu|2024-03-01|9999-12-31|AZ-7|NULL|A",
                                            "1000|1|Rathaus|2024-01-15|2024-02-29|AZ-1|AZ-7|N",
                                            "1001|1000|Neubau|2024-03-01|9999-12-31|AZ-7|NULL|N"));
    EXPECT_THAT(Rows(kGeomRows), ElementsAre("100|1|25|2024-03-01|9999-12-31|AZ-7|NULL|A",
                                             "1000|1|100|2024-01-15|2024-02-29|AZ-1|AZ-7|N",
                                             "1001|1000|4|2024-03-01|9999-12-31|AZ-7|NULL|N"));
    EXPECT_THAT(Rows("SELECT ID, date(VON_DATUM), date(BIS_DATUM) FROM GEBAEUDE ORDER BY ID"),
                ElementsAre("1|2024-01-15|9999-12-31", "1000|2024-03-01|9999-12-31"));
    EXPECT_THAT(Rows(kLogRows), ElementsAre("V_GEBAEUDE|GDO_GID|2|100", "V_GEBAEUDE|GDO_GID|1|1001",
                                            "V_GEBAEUDE|GDO_GID|3|101"));
    // What a new recordset reads: the open versions only.
    EXPECT_THAT(ViewRows(), ElementsAre("1001|Neubau|50", "100|Rathaus Neu|40"));
}

TEST_F(OracleTemporalEndToEnd, ATemporalFeatureRefusesSchemaChanges) {
    ComPtr<gdo::GTableDefs> defs;
    ASSERT_EQ(database_->get_GTableDefs(defs.out()), S_OK);
    ComPtr<gdo::GTableDef> def;
    ASSERT_EQ(defs->get_Item(Variant::FromString("V_GEBAEUDE"), def.out()), S_OK);
    ComPtr<gdo::GField> field;
    EXPECT_NE(def->raw_CreateField(Variant::FromString("ZUSATZ"), Variant::FromI4(10), Variant::FromI4(20),
                                   field.out()),
              S_OK);
    ole::ErrorText text;
    ole::TakeErrorText(text);
    EXPECT_EQ(text.description, "Orvada Feature kann nur im Objektklassengenerator bearbeitet werden!");
    EXPECT_TRUE(Rows("SELECT COLUMN_NAME FROM USER_TAB_COLUMNS WHERE COLUMN_NAME = 'ZUSATZ'").empty());
}

} // namespace
} // namespace qz::test
