// The SQL Server recordset under its second class over the stand-in: created and opened by a
// client, it sends the statements, reads the rows and writes the edits of the database's own
// recordset; only its class name differs, which its errors carry.
#include "backends/sqlserver/GRecordSetOraToSQL.h"
#include "core/database/GErrorsQZ.h"
#include "core/fields/GFieldsQZ.h"
#include "platform/gdo/GError.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "tests/backends/sqlserver/database/SQLServerFixture.h"
#include "tests/support/GdoRows.h"
#include "tests/support/MetadataView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz::test {
namespace {

using ole::ComPtr;
using ole::Variant;

// Each test opens its database in SetUp and compares the recordset created directly over it
// against the one the database opens itself, so both see the same rows and the same statement log.
class RecordSetOraToSQLTest : public SQLServerFixture {
protected:
    void SetUp() override {
        SQLServerFixture::SetUp();
        Standard();
        // Two streets rows cover an umlaut, a doubled quote inside a literal and a NULL date, so
        // the value text of both recordsets is compared on these cases too.
        admin_->ExecSQL("INSERT INTO dbo.streets (street_no, label, opened) VALUES ('7', 'Hauptstraße', "
                        "'2020-05-01'), ('9', 'it''s', NULL)");
        // Point (1 2) in EPSG:31256, as the server serialises it.
        admin_->ExecSQL("INSERT INTO dbo.PARCELS (NAME, GEOM, GEOM_A) VALUES ('p', "
                        "X'187A0000010C000000000000F03F0000000000000040', 0)");
        // db_ is opened only after the rows are inserted, so every recordset in a test reads them.
        db_ = Open();
    }
    void TearDown() override {
        // db_ is released before the fixture's own teardown runs, so nothing of it is still held
        // then.
        db_.Reset();
        SQLServerFixture::TearDown();
    }

    // What a recordset shows: its field names, then each row's values.
    static std::vector<std::string> Shown(gdo::GRecordset& rs) {
        // The first entry is the header, with each field name followed by "|"; each further entry
        // is one row built the same way. With no fields, the header and rows are empty strings.
        std::vector<std::string> out;
        ComPtr<gdo::GFields> fields;
        EXPECT_EQ(rs.get_GFields(fields.out()), S_OK);
        LONG count = 0;
        fields->get_Count(&count);
        std::string header;
        for (LONG i = 0; i < count; ++i) {
            ComPtr<gdo::GField> f;
            ole::Bstr name;
            fields->get_Item(Variant::FromI4(i), f.out());
            f->get_Name(name.out());
            header += name.utf8() + "|";
        }
        out.push_back(header);
        // MoveFirst rewinds on every call, so Shown can be called more than once on the same
        // recordset and each call reads all rows.
        for (rs.raw_MoveFirst(); !Eof(rs); rs.raw_MoveNext()) {
            std::string row;
            for (LONG i = 0; i < count; ++i) {
                ComPtr<gdo::GField> f;
                Variant v;
                fields->get_Item(Variant::FromI4(i), f.out());
                f->get_Value(&v);
                // Byte-array values, such as the GEOM column, are shown as "<blob>", so the rows
                // compare without their bytes.
                row += (v.vt == (VT_ARRAY | VT_UI1) ? std::string("<blob>") : MetadataText(v)) + "|";
            }
            out.push_back(row);
        }
        return out;
    }
    // The statements the database sent for one recordset, opened as `open` does it.
    template <class Open> std::vector<std::string> Sent(Open&& open) {
        // The log is cleared just before `open`, so the result holds only the statements of that
        // one open.
        db_->Connection().ClearLog();
        open();
        return Log(*db_);
    }

    ComPtr<TSQLServerProbe> db_;
};

TEST_F(RecordSetOraToSQLTest, ReadsAsTheDatabasesOwnRecordset) {
    const struct {
        const char* name;
        const char* request;
    } cases[] = {{"Table", "streets"},
                 {"SelectWithWhere", "SELECT label FROM streets WHERE street_no = '9'"},
                 {"Geometry", "PARCELS"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<gdo::GRecordset> own;
        const std::vector<std::string> ownSent = Sent([&] {
            own = db_->OpenRecordset(c.request, Variant(), Variant(), Variant(), Variant(), Variant());
        });
        auto other = ole::MakeComObject<TGRecordSetOraToSQL>(db_.get(), c.request);
        const std::vector<std::string> otherSent =
            Sent([&] { other->Open(Variant(), Variant(), Variant(), Variant(), Variant()); });
        // Both must send identical statements in the same order, not just return equal rows.
        EXPECT_EQ(otherSent, ownSent);
        EXPECT_EQ(Shown(*other), Shown(*own));
        // More than the header line means at least one row was read, so equality above cannot hold
        // just because both came back empty.
        EXPECT_GT(Shown(*other).size(), 1u);
    }
}

TEST_F(RecordSetOraToSQLTest, WritesItsEditsAsTheDatabasesOwnRecordset) {
    auto rs = ole::MakeComObject<TGRecordSetOraToSQL>(db_.get(), "streets");
    rs->Open(Variant(), Variant(), Variant(), Variant(), Variant());
    ASSERT_EQ(rs->raw_MoveFirst(), S_OK);
    ASSERT_EQ(rs->raw_Edit(), S_OK);
    ASSERT_EQ(Set(*rs, "LABEL", Variant::FromString("Ringstraße")), S_OK);
    ASSERT_EQ(rs->raw_Update(), S_OK);
    EXPECT_EQ(Ask("SELECT label FROM dbo.streets WHERE street_no = '7'"), "Ringstraße");
    // The update also writes to the modification log, with the edited row's street_no as its first
    // key value.
    EXPECT_EQ(Ask("SELECT KeyValue1 FROM dbo.GM_MODIFICATIONLOG"), "7");
}

TEST_F(RecordSetOraToSQLTest, ItsErrorsCarryItsClassName) {
    auto rs = ole::MakeComObject<TGRecordSetOraToSQL>(db_.get(), "no_such_table");
    EXPECT_THROW(rs->Open(Variant(), Variant(), Variant(), Variant(), Variant()), Exception);
    // A failed open leaves exactly one error in the database's error list, and its source is the
    // class name.
    ASSERT_EQ(db_->Errors().Count(), 1u);
    ole::Bstr source;
    ASSERT_EQ(db_->Errors().At(0)->get_Source(source.out()), S_OK);
    EXPECT_EQ(source.utf8(), "TGRecordSetOraToSQL");
}

TEST_F(RecordSetOraToSQLTest, CreatedAloneItFails) {
    ComPtr<IUnknown> object;
    // Creating the class on its own must fail with E_UNEXPECTED, leave the out pointer null and
    // set error info with this German description and a source naming the base recordset class.
    EXPECT_EQ(TGRecordSetOraToSQL::CreateAlone(IID_IUnknown, object.outVoid()), E_UNEXPECTED);
    EXPECT_FALSE(object);
    ole::ErrorText error;
    ASSERT_TRUE(ole::TakeErrorText(error));
    EXPECT_EQ(error.description, "Dieses Objekt wird nur vom Dataserver erzeugt!");
    EXPECT_EQ(error.source, "QZGDO.GRecordSetQZ");
}

} // namespace
} // namespace qz::test
