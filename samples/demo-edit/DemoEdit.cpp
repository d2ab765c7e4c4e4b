// demo-edit FILE.gpkg: one attribute and one geometry changed and one row added through GDO
// recordsets in one transaction, then the modification-log rows the edit wrote, read back
// through GDO. Exit code 0 done, 1 a failure (output that could not be written included), 2 a
// wrong command line.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "foundation/blob/GeometryBlob.h"
#include "foundation/blob/GeometryBlobWriter.h"
#include "host/application/HostClasses.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/DateTime.h"
#include "tools/gmhost/job/DataFileConnection.h"
#include "tools/gmhost/job/GdoReading.h"

namespace {

using namespace qz;
using namespace qz::gmhost;

// Builds the point as a Z point in the geometry blob format and hands its bytes back as a
// byte-array variant, the form a geometry field is written with below.
ole::Variant PointBlob(double x, double y, double z) {
    GeometryBlobWriter w;
    w.WriteType(BlobGeometryType::Point);
    w.WriteXYZ(x, y, z);
    return ole::Variant::FromBytes(w.Bytes().data(), w.Size());
}

// Each call fetches the recordset's fields afresh and looks the field up by name, so the returned
// field belongs to this recordset alone.
ole::ComPtr<gdo::GField> Field(gdo::GRecordset& rs, const std::string& name) {
    ole::ComPtr<gdo::GFields> fields;
    CheckGdo(rs.get_GFields(fields.out()), "GRecordset.GFields");
    ole::ComPtr<gdo::GField> field;
    CheckGdo(fields->get_Item(ole::Variant::FromString(name), field.out()), "GFields.Item(" + name + ")");
    return field;
}

void Set(gdo::GRecordset& rs, const std::string& name, const ole::Variant& value) {
    CheckGdo(Field(rs, name)->put_Value(value), "set " + name);
}

// Moves to the row whose field Name holds Value; raises when there is none.
void MoveTo(gdo::GRecordset& rs, const std::string& name, const std::string& value) {
    // The field is looked up once; each pass reads its value at the current row through it.
    ole::ComPtr<gdo::GField> field = Field(rs, name);
    bool found = false;
    CheckGdo(rs.raw_MoveFirst(), "MoveFirst");
    // Each pass checks EOF before reading, and the first row whose value as text equals Value ends
    // the search with the recordset left on that row; key "101/2" is matched as text, as TextValue
    // renders it.
    for (VARIANT_BOOL eof = VARIANT_FALSE; !found;) {
        CheckGdo(rs.get_EOF(&eof), "EOF");
        if (eof != VARIANT_FALSE) break;
        if (TextValue(FieldValue(*field)) == value) {
            found = true;
            break;
        }
        CheckGdo(rs.raw_MoveNext(), "MoveNext");
    }
    if (!found) throw MainJobError("no row with " + name + " = " + value);
}

// The alias table names the data server's metadata tables; this finds the TableName of the row
// whose TableType equals the given type.
std::string AliasedTable(gdo::GDatabase& db, const std::string& type) {
    BSTR b = nullptr;
    CheckGdo(db.get_GAliasTable(&b), "GAliasTable");
    const std::string aliasTable = ole::Utf8FromBstr(b);
    SysFreeString(b);
    ole::ComPtr<gdo::GRecordset> rs = OpenRecordset(db, aliasTable);
    std::string table;
    // Every row is visited and each match overwrites table, so when several rows carry the type,
    // the last one read wins.
    ForEachRow(*rs, [&] {
        if (TextValue(FieldValue(*Field(*rs, "TableType"))) == type)
            table = TextValue(FieldValue(*Field(*rs, "TableName")));
    });
    if (table.empty()) throw MainJobError("the data server names no table for " + type);
    return table;
}

void PrintLog(gdo::GDatabase& db) {
    // Filled first so that each log row's table number can be printed as a table name.
    std::map<std::string, std::string> tables; // ModifiedTableID -> TableName
    ole::ComPtr<gdo::GRecordset> modified = OpenRecordset(db, AliasedTable(db, "GModifiedTables"));
    ForEachRow(*modified, [&] {
        tables[TextValue(FieldValue(*Field(*modified, "ModifiedTableID")))] =
            TextValue(FieldValue(*Field(*modified, "TableName")));
    });
    // Index 0 is left empty so that the numbers 1 to 3 index their names directly.
    const char* kTypes[] = {"", "insert", "update", "delete"};
    ole::ComPtr<gdo::GRecordset> log = OpenRecordset(db, AliasedTable(db, "GModifications"));
    std::printf("Modification log (number, type, table, key):\n");
    ForEachRow(*log, [&] {
        const std::string type = TextValue(FieldValue(*Field(*log, "Type")));
        // Only a one-character type is turned into a digit: "2" gives 2 and prints update, while
        // "12" or "" gives 0 and prints "?".
        const int t = type.size() == 1 ? type[0] - '0' : 0;
        std::printf("  %s  %d %-6s  %-14s  %s\n",
                    TextValue(FieldValue(*Field(*log, "ModificationNumber"))).c_str(), t,
                    t >= 1 && t <= 3 ? kTypes[t] : "?",
                    tables[TextValue(FieldValue(*Field(*log, "ModifiedTableId")))].c_str(),
                    TextValue(FieldValue(*Field(*log, "KeyValue1"))).c_str());
    });
}

void Edit(const std::string& file) {
    // The transaction opens before any recordset, so the update, the move and the insert below are
    // committed together at CommitTrans.
    ole::ComPtr<gdo::GDatabase> db = OpenDataFile(file, false);
    CheckGdo(db->raw_BeginTrans(), "BeginTrans");

    ole::ComPtr<gdo::GRecordset> parcels = OpenRecordset(*db, "parcels");
    MoveTo(*parcels, "parcel_no", "101/2");
    // Each change follows Edit, set, Update on the row MoveTo left current.
    CheckGdo(parcels->raw_Edit(), "Edit");
    Set(*parcels, "land_use", ole::Variant::FromString("Wohngebiet"));
    CheckGdo(parcels->raw_Update(), "Update");
    std::printf("parcels 101/2: land_use set to Wohngebiet\n");

    ole::ComPtr<gdo::GRecordset> points = OpenRecordset(*db, "survey_points");
    MoveTo(*points, "point_no", "GP-4");
    CheckGdo(points->raw_Edit(), "Edit");
    Set(*points, "geom", PointBlob(1320.5, 340000.25, 178.95));
    CheckGdo(points->raw_Update(), "Update");
    std::printf("survey_points GP-4: moved to (1320.5 340000.25 178.95)\n");

    // The new row is added on the same recordset after the previous Update has finished its edit.
    CheckGdo(points->raw_AddNew(), "AddNew");
    Set(*points, "point_no", ole::Variant::FromString("GP-5"));
    Set(*points, "surveyed", ole::Variant::FromDate(rtl::EncodeDate(2024, 3, 13)));
    Set(*points, "accuracy", ole::Variant::FromR8(0.01));
    Set(*points, "geom", PointBlob(1260, 340050, 180.5));
    CheckGdo(points->raw_Update(), "Update");
    std::printf("survey_points GP-5: added at (1260 340050 180.5)\n");

    CheckGdo(db->raw_CommitTrans(ole::Variant::Missing()), "CommitTrans");
    // The log is read only after the commit, so it shows the rows the committed edit wrote.
    PrintLog(*db);
    CheckGdo(db->raw_Close(), "Close");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: demo-edit FILE.gpkg\n");
        return 2;
    }
    try {
        // The host classes are registered before Edit opens any data file.
        qz::host::RegisterHostClasses();
        Edit(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "demo-edit: %s\n", e.what());
        return 1;
    }
    // The edit is committed either way; a log that did not reach its reader is a failure all
    // the same, so that a script does not take a full disk for a printed log.
    errno = 0;
    // errno is reset just before the flush, so a nonzero value here comes from it; ferror also
    // reports a write that failed during an earlier printf.
    const bool flushed = std::fflush(stdout) == 0;
    const int why = errno;
    if (!flushed || std::ferror(stdout)) {
        std::fprintf(stderr, "demo-edit: the output could not be written%s%s\n", why ? ": " : "",
                     why ? std::strerror(why) : "");
        return 1;
    }
    return 0;
}
