// A DATETIME column holds its values in the forms GDAL writes and reads: with milliseconds or
// without, with "Z", without a zone, or with an offset from UTC. Each reads as the instant it
// names, in UTC as the store keeps its dates, and GDAL's own reader of the same file is the
// judge: its value with its offset, taken back to UTC, is ours.
#include "backends/geopackage/GRecordSetGP.h"

#include "backends/geopackage/GeoPackage.h"
#include "core/fields/GFieldQZ.h"
#include "core/fields/GFieldsQZ.h"
#include "host/access/AccessDataServer.h"
#include "platform/dac/values/DateText.h"
#include "platform/rtl/DateTime.h"
#include "tests/backends/geopackage/GPTestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <string>

namespace qz {
namespace {

using ole::ComPtr;
using ole::Variant;

// One stored form of a date: the text written into the column as it stands, and the text expected
// once our reader's value is formatted back.
struct Form {
    const char* name;
    const char* stored;
    const char* utc; // the instant, as the store writes a date
};

// Each name is unique, because it serves as the row's name column, the key into GDAL's map and the
// test name. For example, "05:06:07-03:30" is three and a half hours behind UTC, so the instant is
// 08:36:07Z.
const Form kForms[] = {
    {"offset_with_ms", "2021-03-04T05:06:07.000+02:00", "2021-03-04T03:06:07.000Z"},
    {"offset_without_ms", "2021-03-04T05:06:07+02:00", "2021-03-04T03:06:07.000Z"},
    {"negative_offset", "2021-03-04T05:06:07-03:30", "2021-03-04T08:36:07.000Z"},
    {"offset_without_colon", "2021-03-04T05:06:07.000+0200", "2021-03-04T03:06:07.000Z"},
    {"offset_of_hours", "2021-03-04T05:06:07+02", "2021-03-04T03:06:07.000Z"},
    {"offset_into_the_day_before", "2021-03-04T01:06:07.250+02:00", "2021-03-03T23:06:07.250Z"},
    {"offset_into_the_next_year", "2021-12-31T23:30:00-01:00", "2022-01-01T00:30:00.000Z"},
    {"zero_offset", "2021-03-04T05:06:07.000+00:00", "2021-03-04T05:06:07.000Z"},
    {"z_with_ms", "2021-03-04T05:06:07.000Z", "2021-03-04T05:06:07.000Z"},
    {"z_without_ms", "2021-03-04T05:06:07Z", "2021-03-04T05:06:07.000Z"},
    {"no_zone", "2021-03-04T05:06:07.000", "2021-03-04T05:06:07.000Z"},
    {"no_zone_no_ms", "2021-03-04T05:06:07", "2021-03-04T05:06:07.000Z"},
    {"blank_for_t", "2021-03-04 05:06:07", "2021-03-04T05:06:07.000Z"},
    {"minutes_only", "2021-03-04T05:06", "2021-03-04T05:06:00.000Z"},
    {"microseconds", "2021-03-04T05:06:07.123456Z", "2021-03-04T05:06:07.123Z"},
    {"day_only", "2021-03-04", "2021-03-04T00:00:00.000Z"},
};

std::ostream& operator<<(std::ostream& out, const Form& f) {
    return out << f.name;
}

class GPDateTimeFormsTest : public ::testing::TestWithParam<Form> {
protected:
    // The file is built once for every form: AddLayer makes a GeoPackage with a seed layer, then
    // sqlite3 adds the dates table and one row per form. GDAL's reading is taken only after all
    // the inserts.
    static void SetUpTestSuite() {
        folder_ = new test::GPFolder;
        gpkg_ = folder_->Dir() + "dates.gpkg";
        folder_->AddLayer(gpkg_, "seed", "WKT,name\n\"POINT (1 2)\",a\n");
        // The gpkg_contents row registers the table as an attributes table, so that GDAL's reader
        // knows it by name.
        std::string sql = "CREATE TABLE dates (fid INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, d DATETIME);"
                          "INSERT INTO gpkg_contents (table_name, data_type, identifier) "
                          "VALUES ('dates', 'attributes', 'dates');";
        for (const Form& f : kForms)
            sql += std::string("INSERT INTO dates (name, d) VALUES ('") + f.name + "', '" + f.stored + "');";
        const test::CommandResult made =
            test::RunCommand("sqlite3 " + test::ShellQuote(gpkg_) + " " + test::ShellQuote(sql));
        ASSERT_EQ(made.status, 0) << made.output;
        // GDAL's reading is kept for the whole suite and freed in TearDownTestSuite.
        gdal_ = new std::map<std::string, std::string>(GdalInstants());
    }
    static void TearDownTestSuite() {
        delete gdal_;
        delete folder_;
    }

    // What ogrinfo prints of each row's value ("2021/03/04 05:06:07.250+02"), taken to UTC.
    static std::map<std::string, std::string> GdalInstants() {
        const test::CommandResult info =
            test::RunCommand("ogrinfo -ro -q " + test::ShellQuote(gpkg_) + " dates");
        std::map<std::string, std::string> instants;
        // The groups are: 1 the row name; 2–4 the date; 5–7 the time; 8 optional milliseconds; 9
        // the whole offset; 10 its sign; 11 its hours; 12 optional minutes. The name must be
        // printed before d in each feature.
        const std::regex row(R"(name \(String\) = (\S+)\s+d \(DateTime\) = (\d{4})/(\d\d)/(\d\d) )"
                             R"((\d\d):(\d\d):(\d\d)(\.\d{3})?(([+-])(\d\d)(\d\d)?)?)");
        for (std::sregex_iterator it(info.output.begin(), info.output.end(), row), end; it != end; ++it) {
            const std::smatch& m = *it;
            // The instant is rebuilt in ISO form, with ".000" when GDAL printed no milliseconds.
            std::string text = m[2].str() + "-" + m[3].str() + "-" + m[4].str() + "T" + m[5].str() + ":" +
                               m[6].str() + ":" + m[7].str() + (m[8].matched ? m[8].str() : ".000");
            double date = 0;
            // A row the parser refuses is left out of the map, so its test then reports that GDAL
            // read no value.
            if (!dac::ParseDateText(text, date)) continue;
            if (m[9].matched) {
                const int minutes =
                    std::stoi(m[11].str()) * 60 + (m[12].matched ? std::stoi(m[12].str()) : 0);
                // Dates are counted in days, so the offset is subtracted as minutes/1440. For
                // example, "+02" is 120 minutes, or 1/12 day, which turns 05:06:07 into 03:06:07;
                // a "-" sign adds the offset instead.
                date -= (m[10].str() == "-" ? -1 : 1) * minutes / 1440.0;
            }
            // The key is the row name, and the value uses the same formatter the test applies to
            // our value, so the two compare as text.
            instants[m[1].str()] = dac::FormatDateText(date, dac::FieldKind::DateTime);
        }
        return instants;
    }

    static test::GPFolder* folder_;
    static std::string gpkg_;
    static std::map<std::string, std::string>* gdal_;
};

test::GPFolder* GPDateTimeFormsTest::folder_ = nullptr;
std::string GPDateTimeFormsTest::gpkg_;
std::map<std::string, std::string>* GPDateTimeFormsTest::gdal_ = nullptr;

TEST_P(GPDateTimeFormsTest, ReadsAsTheInstantGdalNames) {
    const Form& f = GetParam();
    host::RegisterAccessDataServer();
    ComPtr<TGeoPackage> db = ole::MakeComObject<TGeoPackage>();
    db->OpenDatabase(gpkg_, Variant(), Variant::FromBool(true), Variant(), Variant());
    ComPtr<gdo::GRecordset> opened =
        db->OpenRecordset(std::string("SELECT * FROM dates WHERE name = '") + f.name + "'", Variant(),
                          Variant(), Variant(), Variant(), Variant());
    // Only TGRecordSetGP is under test; any other recordset fails here.
    auto* rs = dynamic_cast<TGRecordSetGP*>(opened.get());
    ASSERT_NE(rs, nullptr);
    ASSERT_FALSE(rs->Get_EOF());
    Variant value;
    ASSERT_EQ(rs->Fields()->At(static_cast<std::size_t>(rs->Fields()->IndexOfName("d")))->get_Value(&value),
              S_OK);
    // A value read back as text rather than a date fails here, naming the stored form.
    ASSERT_EQ(value.vt, VT_DATE) << f.stored;
    // Formatting keeps milliseconds only: "07.123456Z" is expected as "07.123Z".
    const std::string ours = dac::FormatDateText(value.date, dac::FieldKind::DateTime);
    EXPECT_EQ(ours, f.utc);
    const auto gdal = gdal_->find(f.name);
    ASSERT_NE(gdal, gdal_->end()) << "GDAL read no value of " << f.stored;
    // The second check compares against GDAL's own reading of the same row.
    EXPECT_EQ(ours, gdal->second) << "GDAL reads " << f.stored << " otherwise";
}

INSTANTIATE_TEST_SUITE_P(Forms, GPDateTimeFormsTest, ::testing::ValuesIn(kForms),
                         [](const ::testing::TestParamInfo<Form>& p) { return std::string(p.param.name); });

} // namespace
} // namespace qz
