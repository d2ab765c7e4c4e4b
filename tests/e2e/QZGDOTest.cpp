// The built data-server library registered into a fresh registry and driven as the host
// drives it: its data-server entries as gmhost lists them, its database classes created by
// ProgID, their members called by name, and unregistration leaving nothing behind.
#include "platform/gdo/LiteralConversion.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/registry/Registry.h"
#include "platform/rtl/AnsiStrings.h"
#include "tests/platform/registry/RegistryTestSupport.h"
#include "tests/support/Process.h"
#include "typelibs/QZGDO_TLB.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// gmhost with the arguments, as the shell splits them; standard output and error together.
std::string RunHost(const std::string& args, int& exitCode) {
    qz::test::ProcessResult r = qz::test::RunShell(std::string(QZ_GMHOST) + " " + args);
    exitCode = r.exitCode;
    return std::move(r.output);
}

std::string Library() {
    char resolved[PATH_MAX];
    return ::realpath(QZGDO_LIBRARY, resolved) ? resolved : QZGDO_LIBRARY;
}

class QZGDOTest : public qz::registry::test::TempRegistry {
protected:
    void Register() {
        int rc = 0;
        const std::string out = RunHost("register " + Library(), rc);
        ASSERT_EQ(rc, 0) << out;
        ASSERT_THAT(out, Not(HasSubstr("warning"))) << out;
    }
    void Unregister() {
        int rc = 0;
        const std::string out = RunHost("unregister " + Library(), rc);
        ASSERT_EQ(rc, 0) << out;
    }
};

// The six entries as the host reads them, written out here item by item.
const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> kEntries = {
    {"QZ Access",
     {
         {"DatabaseClass", "QZGDO.Access"},
         {"DefaultExtension", "mdb"},
         {"LongName", "Brendholt Access GDO Server Version 1.0"},
         {"NameDescription", "Access Database file"},
         {"NameIsDirectory", "0"},
         {"NameIsFile", "1"},
         {"ReadWrite", "1"},
         {"ShortName", "QZ Access"},
         {"SourceStringDescription", "unused"},
         {"SourceStringUsed", "0"},
         {"StorePassword", "1"},
     }},
    {"QZ GeoPackage",
     {
         {"DatabaseClass", "QZGDO.GeoPackage"},
         {"DefaultExtension", "gpkg"},
         {"LongName", "Tarnvik GeoPackage GDO Server Version 1.0"},
         {"NameDescription", "GeoPackage Database file"},
         {"NameIsDirectory", "0"},
         {"NameIsFile", "1"},
         {"ReadWrite", "1"},
         {"ShortName", "QZ GeoPackage"},
         {"SourceStringDescription", "unused"},
         {"SourceStringUsed", "0"},
         {"StorePassword", "1"},
     }},
    {"QZ Oracle MDSYS",
     {
         {"DatabaseClass", "QZGDO.OracleMDSYS"},
         {"DefaultExtension", "none"},
         {"LongName", "Brendholt Oracle Spatial MDSYS GDO Server Version 1.0"},
         {"NameDescription", "not used"},
         {"NameIsDirectory", "0"},
         {"NameIsFile", "0"},
         {"ReadWrite", "1"},
         {"ShortName", "QZ Oracle MDSYS"},
         {"SourceStringDescription", "QZ Oracle Hoststring"},
         {"SourceStringUsed", "1"},
         {"StorePassword", "1"},
         {"NativeControls\\ConnectionPropertiesControlProgID", "QZGDODialogs.OracleConnectionProperties"},
     }},
    {"QZ Oracle Object",
     {
         {"DatabaseClass", "QZGDO.OracleO"},
         {"DefaultExtension", "none"},
         {"LongName", "Brendholt Oracle Spatial GDO Server Version 1.0"},
         {"NameDescription", "not used"},
         {"NameIsDirectory", "0"},
         {"NameIsFile", "0"},
         {"ReadWrite", "1"},
         {"ShortName", "QZ OracleO"},
         {"SourceStringDescription", "QZ Oracle Hoststring"},
         {"SourceStringUsed", "1"},
         {"StorePassword", "1"},
         {"NativeControls\\ConnectionPropertiesControlProgID", "QZGDODialogs.OracleConnectionProperties"},
     }},
    {"QZ Oracle Relational",
     {
         {"DatabaseClass", "QZGDO.OracleR"},
         {"DefaultExtension", "none"},
         {"LongName", "Brendholt Oracle SC GDO Server Version 1.0"},
         {"NameDescription", "not used"},
         {"NameIsDirectory", "0"},
         {"NameIsFile", "0"},
         {"ReadWrite", "1"},
         {"ShortName", "QZ OracleR"},
         {"SourceStringDescription", "QZ Oracle Hoststring"},
         {"SourceStringUsed", "1"},
         {"StorePassword", "1"},
         {"NativeControls\\ConnectionPropertiesControlProgID", "QZGDODialogs.OracleConnectionProperties"},
     }},
    {"QZ SQLServer",
     {
         {"DatabaseClass", "QZGDO.SQLServer"},
         {"DefaultExtension", "none"},
         {"LongName", "Brendholt SQLServer Native GDO Server Version 1.0"},
         {"NameDescription", "not used"},
         {"NameIsDirectory", "0"},
         {"NameIsFile", "0"},
         {"ReadWrite", "1"},
         {"ShortName", "QZ SQLServer"},
         {"SourceStringDescription", "QZ SQLServer Hoststring"},
         {"SourceStringUsed", "1"},
         {"StorePassword", "1"},
         {"NativeControls\\ConnectionPropertiesControlProgID", "QZGDODialogs.SQLServerConProp"},
         {"NativeControls\\QueryPropertiesControl", "QZGDODialogs.SQLServerQueryProp"},
     }},
};

TEST_F(QZGDOTest, ServersListsTheSixEntriesItemByItem) {
    Register();
    int rc = 0;
    const std::string out = RunHost("servers", rc);
    ASSERT_EQ(rc, 0) << out;
    std::istringstream lines(out);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "registry: " + dir_ + " (QZ_REGISTRY_DIR)"); // which registry was read
    for (auto [key, items] : kEntries) {
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(line, key + " 1.0");
        // The registry lists keys in the order of their names, letter case aside.
        std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
            return qz::rtl::AnsiCompareText(a.first, b.first) < 0;
        });
        for (const auto& [name, value] : items) {
            ASSERT_TRUE(std::getline(lines, line)) << name;
            // "  <name><blanks to the column>  <value>"
            const std::size_t nameAt = line.find_first_not_of(' ');
            ASSERT_EQ(line.compare(nameAt, name.size(), name), 0) << line;
            const std::size_t valueAt = line.find_first_not_of(' ', nameAt + name.size());
            EXPECT_EQ(line.substr(valueAt), value) << key << " " << name;
        }
    }
    EXPECT_FALSE(std::getline(lines, line)) << line;
}

TEST_F(QZGDOTest, UnregisteringLeavesNoTraceAlsoAfterEntriesWereDeletedByHand) {
    Register();
    {
        qz::registry::TRegistry reg(qz::registry::HKey::LocalMachine);
        ASSERT_TRUE(reg.DeleteKey("\\SOFTWARE\\GDO\\QZ Access"));
        ASSERT_TRUE(reg.DeleteKey("\\SOFTWARE\\GDO\\QZ SQLServer\\1.0\\NativeControls"));
    }
    Unregister();
    int rc = 0;
    const std::string out = RunHost("servers", rc);
    EXPECT_EQ(rc, 1);
    EXPECT_THAT(out, HasSubstr("no data server registered"));
    const std::string hive = ReadFile(HiveFile("HKEY_LOCAL_MACHINE"));
    const std::string library = Library();
    for (const char* trace : {"GDO\\QZ ", "QZGDO", "495AB241-5B64-4206-9637-A858EC8CB677",
                              "5A32D7C9-0B05-42E2-B391-F0021982AD37", library.c_str()})
        EXPECT_THAT(hive, Not(HasSubstr(trace))) << trace;
    // The GDO key holds the host's data servers too: it is the host's to keep.
    EXPECT_THAT(hive, HasSubstr("[HKEY_LOCAL_MACHINE\\SOFTWARE\\GDO]"));
}

TEST_F(QZGDOTest, EveryDatabaseClassIsCreatedThroughTheRegistryAndAnswersByName) {
    Register();
    const char* progIds[] = {"QZGDO.Access",  "QZGDO.SQLServer",   "QZGDO.GeoPackage",
                             "QZGDO.OracleO", "QZGDO.OracleMDSYS", "QZGDO.OracleR"};
    for (const char* progId : progIds) {
        SCOPED_TRACE(progId);
        CLSID clsid{};
        ASSERT_EQ(qz::ole::ClsidFromProgId(progId, clsid), S_OK);
        qz::ole::ComPtr<qz::gdo::GDatabase> db;
        ASSERT_EQ(
            CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, qz::gdo::GDatabase::kIid, db.outVoid()),
            S_OK);
        qz::ole::ComPtr<QZGDO_TLB::IGDatabaseQZ> own;
        ASSERT_EQ(db->QueryInterface(QZGDO_TLB::IGDatabaseQZ::kIid, own.outVoid()), S_OK);
        IDispatch* disp = own.get();
        EXPECT_EQ(qz::ole::GetProperty(disp, "Name").vt, VT_BSTR);
        EXPECT_EQ(qz::ole::Utf8FromBstr(qz::ole::GetProperty(disp, "Name").bstrVal), progId);
        EXPECT_EQ(qz::ole::GetProperty(disp, "SQLConformance").lVal, 3);
        // A failing member: E_UNEXPECTED, its message, the coclass's ProgID as source.
        try {
            qz::ole::CallMethod(disp, "Zeitbezug");
            ADD_FAILURE() << "Zeitbezug should fail";
        } catch (const qz::EOleException& e) {
            EXPECT_EQ(e.ErrorCode(), static_cast<int32_t>(E_UNEXPECTED));
            EXPECT_STREQ(e.what(), "Dieser Dataserver unterstütz TransactionEdit nicht!");
            EXPECT_EQ(e.Source(), progId);
        }
        qz::ole::ErrorText stale;
        qz::ole::TakeErrorText(stale);
        EXPECT_EQ(own->raw_Zeitbezug(), E_UNEXPECTED);
        qz::ole::ErrorText error;
        ASSERT_TRUE(qz::ole::TakeErrorText(error));
        EXPECT_EQ(error.source, progId);
    }
}

TEST_F(QZGDOTest, CompanionClassesCreatedAloneFailWithAnError) {
    Register();
    for (const char* progId :
         {"QZGDO.GRecordSetsQZ", "QZGDO.GRecordSetQZ", "QZGDO.GTableDefQZ", "QZGDO.GFieldQZ", "QZGDO.EnumQZ",
          "QZGDO.NativeSpatialQueryQZ", "QZGDO.ExtendedPropertySetQZ"}) {
        SCOPED_TRACE(progId);
        CLSID clsid{};
        ASSERT_EQ(qz::ole::ClsidFromProgId(progId, clsid), S_OK);
        qz::ole::ComPtr<IUnknown> object;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.outVoid()),
                  E_UNEXPECTED);
        EXPECT_FALSE(object);
        qz::ole::ErrorText error;
        ASSERT_TRUE(qz::ole::TakeErrorText(error));
        EXPECT_EQ(error.description, "Dieses Objekt wird nur vom Dataserver erzeugt!");
    }
}

// Clients create the literal conversion by its ProgID and get the date conversion.
TEST_F(QZGDOTest, TheLiteralConversionIsCreatedByProgIdAndConvertsDates) {
    Register();
    qz::ole::ComPtr<QZGDO_TLB::ILiteralConversionQZ> conversion;
    ASSERT_EQ(qz::ole::CreateObject("QZGDO.LiteralConversionQZ", conversion), S_OK);
    const auto literal = conversion.As<qz::gdo::LiteralConversion>();
    ASSERT_TRUE(literal);
    BSTR text = nullptr;
    ASSERT_EQ(literal->raw_ValueToLiteral(qz::ole::Variant::FromI4(7), &text), S_OK);
    EXPECT_EQ(qz::ole::Bstr::Attach(text).utf8(), "7");
    // An empty text reads as the integer 1; a text that names no date fails.
    qz::ole::Variant value;
    ASSERT_EQ(literal->raw_LiteralToValue(qz::ole::Bstr("").get(), &value), S_OK);
    EXPECT_EQ(value.vt, VT_I4);
    EXPECT_EQ(value.lVal, 1);
    qz::ole::Variant none;
    EXPECT_TRUE(FAILED(literal->raw_LiteralToValue(qz::ole::Bstr("kein Datum").get(), &none)));
}

} // namespace
