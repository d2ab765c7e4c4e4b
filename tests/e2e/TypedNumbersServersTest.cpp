// The typed-number table (tests/support/TypedNumbers.h) through the other back ends of the
// built data server, as a client types into a number field: an Access warehouse (QZGDO.Access
// through the registry; its DECIMAL(10,3) column), a stand-in SQL Server database and a
// stand-in Oracle object-model store (through the host's connection; a FLOAT and a NUMBER
// column). Each row is added with the text typed into its number: the store holds the number
// the text means under the locale, or the write is refused with the message every back end
// gives, "Der Text '…' ist kein Wert des Feldes …", and the store holds no such row. Access
// refuses the write of the field itself, the servers the update after it.
#include "host/access/AccessDataServer.h"
#include "host/connections/Connection.h"
#include "platform/gdo/GDatabase.h"
#include "platform/gdo/GField.h"
#include "platform/gdo/GRecordset.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/ComObject.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/Variant.h"
#include "tests/backends/oracle/support/OracleParcelStore.h"
#include "tests/e2e/oracle/OracleHostTest.h"
#include "tests/e2e/support/AccessWarehouseTest.h"
#include "tests/e2e/support/RegisteredHostTest.h"
#include "tests/e2e/support/SQLServerGisStore.h"
#include "tests/fixtures/access/AccessWarehouse.h"
#include "tests/support/SQLiteTestDb.h"
#include "tests/support/ScopedLocale.h"
#include "tests/support/ServerStandIn.h"
#include "tests/support/TempPattern.h"
#include "tests/support/TypedNumbers.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qz::test {
namespace {

using ole::ComPtr;
using ole::Variant;

std::string LastError() {
    ole::ErrorText error;
    return ole::TakeErrorText(error) ? error.description : std::string("<no error info>");
}

HRESULT Set(gdo::GRecordset& rs, const char* name, const Variant& value) {
    ComPtr<gdo::GFields> fields;
    if (rs.get_GFields(fields.out()) != S_OK) return E_FAIL;
    ComPtr<gdo::GField> field;
    if (fields->get_Item(Variant::FromString(name), field.out()) != S_OK) return E_FAIL;
    return field->put_Value(value);
}

// Where a case's text goes: the class, the text field that names the row, the number field.
struct Target {
    const char* table;
    const char* name;
    const char* number;
};

// Adds a row a case, named "T<i>", with the case's text typed into the number field; what
// refused it, the write of the field or the update, by case name.
std::map<std::string, std::string> TypeAll(gdo::GRecordset& rs, const Target& t,
                                           const std::vector<TypedNumberCase>& cases) {
    std::map<std::string, std::string> refused;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(rs.raw_AddNew(), S_OK) << LastError();
        EXPECT_EQ(Set(rs, t.name, Variant::FromString("T" + std::to_string(i))), S_OK) << LastError();
        if (Set(rs, t.number, Variant::FromString(cases[i].text)) != S_OK || rs.raw_Update() != S_OK) {
            refused[cases[i].name] = LastError();
            EXPECT_EQ(rs.raw_CancelUpdate(), S_OK);
        }
    }
    return refused;
}

// Each case against the refusals and the rows the store holds ("T<i>|<number>").
void Check(const Target& t, const std::vector<TypedNumberCase>& cases,
           std::map<std::string, std::string> refused, const std::vector<std::string>& rows) {
    std::map<std::string, std::string> held;
    for (const std::string& row : rows) held[row.substr(0, row.find('|'))] = row.substr(row.find('|') + 1);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const TypedNumberCase& c = cases[i];
        SCOPED_TRACE(c.name);
        const auto row = held.find("T" + std::to_string(i));
        if (!c.stored) {
            EXPECT_EQ(refused[c.name], c.Refusal(t.number));
            if (row != held.end()) ADD_FAILURE() << "stored: " << row->second;
            continue;
        }
        EXPECT_EQ(refused.count(c.name), 0u) << refused[c.name];
        ASSERT_NE(row, held.end());
        double value = 0;
        const auto read = std::from_chars(row->second.data(), row->second.data() + row->second.size(), value);
        EXPECT_EQ(read.ptr, row->second.data() + row->second.size()) << row->second;
        EXPECT_EQ(value, *c.stored) << row->second;
    }
}

// ---- Access ----

class TypedNumbersAccessTest : public AccessWarehouseTest,
                               public ::testing::WithParamInterface<TypedNumberLocale> {
protected:
    TypedNumbersAccessTest() : AccessWarehouseTest("qz_typed_access_") {}
};

TEST_P(TypedNumbersAccessTest, StoresTheNumberMeantOrRefusesTheText) {
    const ScopedLocale locale(GetParam().variables);
    const std::vector<TypedNumberCase> cases = TypedNumberCases(GetParam());
    const Target t{kPointTable, "Nummer", "Hoehe"};
    std::map<std::string, std::string> refused;
    {
        ComPtr<gdo::GDatabase> db;
        ASSERT_EQ(ole::CreateObject("QZGDO.Access", db), S_OK);
        const Variant none = Variant::Missing();
        ASSERT_EQ(db->raw_OpenDatabase(ole::Bstr(path_).get(), none, Variant::FromBool(false), none, none),
                  S_OK)
            << LastError();
        ComPtr<gdo::GRecordset> rs;
        ASSERT_EQ(db->raw_OpenRecordset(ole::Bstr(t.table).get(), none, none, none, none, none, rs.out()),
                  S_OK)
            << LastError();
        refused = TypeAll(*rs, t, cases);
        rs->raw_Close();
        db->raw_Close();
    }
    SQLite file(path_, false);
    Check(t, cases, refused, file.Column("SELECT Nummer || '|' || CAST(Hoehe AS TEXT) FROM Grenzpunkte"));
}

// ---- SQL Server ----

class TypedNumbersSQLServerTest : public RegisteredHostTest,
                                  public ::testing::WithParamInterface<TypedNumberLocale> {
protected:
    void SetUp() override {
        RegisteredHostTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(RegisterWithHost({QZGDO_LIBRARY}));
        admin_ = NewGisDatabase(servers_, "SRV\\TYPED", kPassword);
        admin_->ExecSQL("CREATE TABLE dbo.MESSPUNKTE (ID INT IDENTITY(1,1) PRIMARY KEY, NR NVARCHAR(10), "
                        "GENAUIGKEIT FLOAT)");
        host::ConnectionSettings settings;
        settings.name = "GIS";
        settings.type = "QZGDO.SQLServer";
        settings.location = "GIS";
        settings.connectInfo = std::string("SRV\\TYPED@gis_user@") + kPassword + "@GIS@dbo@@";
        connection_ = ole::MakeComObject<host::TGMConnection>(nullptr, settings);
        connection_->Open(1);
        database_ = connection_->Database();
        ASSERT_TRUE(database_);
    }
    void TearDown() override {
        database_.Reset();
        connection_.Reset();
        admin_.reset();
        RegisteredHostTest::TearDown();
    }

    static constexpr const char* kPassword = "typed-Pa55word";
    ServerStandIn servers_;
    std::unique_ptr<server::ServerConnection> admin_;
    ComPtr<host::TGMConnection> connection_;
    ComPtr<gdo::GDatabase> database_;
};

TEST_P(TypedNumbersSQLServerTest, StoresTheNumberMeantOrRefusesTheText) {
    const ScopedLocale locale(GetParam().variables);
    const std::vector<TypedNumberCase> cases = TypedNumberCases(GetParam());
    const Target t{"MESSPUNKTE", "NR", "GENAUIGKEIT"};
    ComPtr<gdo::GRecordset> rs;
    const Variant none;
    ASSERT_EQ(database_->raw_OpenRecordset(ole::Bstr(t.table).get(), none, none, none, none, none, rs.out()),
              S_OK)
        << LastError();
    const std::map<std::string, std::string> refused = TypeAll(*rs, t, cases);
    rs->raw_Close();
    Check(t, cases, refused, QueryRows(*admin_, "SELECT NR, GENAUIGKEIT FROM dbo.MESSPUNKTE"));
}

// ---- Oracle ----

class TypedNumbersOracleTest : public OracleHostTest,
                               public ::testing::WithParamInterface<TypedNumberLocale> {
protected:
    void SetUp() override {
        OracleHostTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(ConnectHost("QZ Oracle Object", kOraHost, "GIS",
                                            std::string("gis/") + kOraPassword,
                                            [](server::OracleConnection& gis) {
                                                BuildParcelStore(gis);
                                                gis.ExecSQL("ALTER TABLE PARCELS ADD GENAUIGKEIT NUMBER");
                                            }));
    }
};

TEST_P(TypedNumbersOracleTest, StoresTheNumberMeantOrRefusesTheText) {
    const ScopedLocale locale(GetParam().variables);
    const std::vector<TypedNumberCase> cases = TypedNumberCases(GetParam());
    const Target t{"PARCELS", "NAME", "GENAUIGKEIT"};
    ComPtr<gdo::GRecordset> rs = Open(t.table);
    ASSERT_TRUE(rs);
    const std::map<std::string, std::string> refused = TypeAll(*rs, t, cases);
    rs->raw_Close();
    Check(t, cases, refused, Rows("SELECT NAME, GENAUIGKEIT FROM PARCELS WHERE NAME LIKE 'T%'"));
}

std::string LocaleName(const ::testing::TestParamInfo<TypedNumberLocale>& i) {
    return i.param.name;
}

INSTANTIATE_TEST_SUITE_P(Locales, TypedNumbersAccessTest, ::testing::ValuesIn(kTypedNumberLocales),
                         LocaleName);
INSTANTIATE_TEST_SUITE_P(Locales, TypedNumbersSQLServerTest, ::testing::ValuesIn(kTypedNumberLocales),
                         LocaleName);
INSTANTIATE_TEST_SUITE_P(Locales, TypedNumbersOracleTest, ::testing::ValuesIn(kTypedNumberLocales),
                         LocaleName);

} // namespace
} // namespace qz::test
