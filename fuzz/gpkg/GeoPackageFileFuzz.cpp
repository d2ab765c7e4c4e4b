// A GeoPackage file may come from anywhere: whatever its bytes, opening it through the
// data server, listing its tables and reading every record's fields and geometry, with or
// without a window and an attribute filter, must end in a value or one of the system's
// errors, never a crash or a read out of bounds.
//
// The input is a request and a file, as a host asks `gmhost read FILE CLASS --where ..
// --bbox ..` of every class:
//
//   byte 0       the spatial operator, modulo 5: 0 none, 1 within (1), 2 intersects (3),
//                3 and 4 other values (0 and 7), which the servers take for the envelope test
//   byte 1       the window's shape (WindowBlob below)
//   bytes 2-33   four doubles, little-endian, the window's numbers
//   byte 34      n, the length of the attribute filter
//   then         the file; its last n bytes are the attribute filter, a WHERE text
//
// A file that does not start as SQLite's files do is taken for the geometry of one record
// instead: the middle one of three in a small GeoPackage made here, with an R-tree that
// makes every window ask for the exact test when byte 1 has its high bit set. So a fuzzed
// geometry reaches every reader of geometries, the window tests included, in few steps.
//
// fuzz/gpkg/make_seeds.py writes the seeds in this form.
#include "backends/geopackage/GeoPackage.h"
#include "foundation/blob/GeometryBlobWriter.h"
#include "host/application/HostClasses.h"
#include "platform/gdo/GDatabase.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/ole/objects/ComObject.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/Variant.h"
#include "platform/registry/Registry.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// One file per process, made exclusively once and rewritten for every input.
std::string g_path;
// The GeoPackage the geometry of an input goes into, without and with an R-tree.
std::string g_template[2];

// A fuzzed catalogue may name many tables with many rows, and a fuzzed filter may ask
// SQLite for endless work; a few rows and a bounded number of SQLite's steps suffice to
// reach the code.
constexpr std::size_t kTables = 8;
constexpr int kRows = 64;
constexpr int kStepsPerCheck = 1000;
constexpr int kChecksPerInput = 20000;
constexpr int kMaxValueLength = 1 << 20;
int g_checks = 0;

constexpr std::size_t kRequestBytes = 35;

struct Request {
    int op = -1; // -1: no spatial filter
    uint8_t shape = 0;
    double n[4] = {};
    std::string where;
};

double DoubleAt(const uint8_t* p) {
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = bits << 8 | p[i];
    return std::bit_cast<double>(bits);
}

std::string Utf8(BSTR b) {
    const qz::ole::Bstr owned = qz::ole::Bstr::Attach(b);
    return qz::ole::Utf8FromBstr(owned.get());
}

// A class name as a client puts it into a request: plain when it is a plain SQL name, else
// in double quotes with quotes doubled.
std::string SqlName(const std::string& name) {
    const bool plain = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0])) &&
                       std::all_of(name.begin(), name.end(), [](char c) {
                           return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
                       });
    if (plain) return name;
    std::string out = "\"";
    for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

qz::ole::Variant Rectangle(double xmin, double ymin, double xmax, double ymax) {
    qz::GeometryBlobWriter w;
    w.WriteType(qz::BlobGeometryType::Polygon);
    w.WriteCount(5);
    w.WriteXYZ(xmin, ymin, 0.0);
    w.WriteXYZ(xmax, ymin, 0.0);
    w.WriteXYZ(xmax, ymax, 0.0);
    w.WriteXYZ(xmin, ymax, 0.0);
    w.WriteXYZ(xmin, ymin, 0.0);
    return qz::ole::Variant::FromBytes(w.Bytes().data(), w.Size());
}

qz::ole::Variant Point(double x, double y) {
    qz::GeometryBlobWriter w;
    w.WriteType(qz::BlobGeometryType::Point);
    w.WriteXYZ(x, y, 0.0);
    return qz::ole::Variant::FromBytes(w.Bytes().data(), w.Size());
}

// The window as the host hands it over: a rectangle polygon, or a point geometry.
qz::ole::Variant WindowBlob(const Request& r) {
    const double a = r.n[0], b = r.n[1], c = r.n[2], d = r.n[3];
    switch (r.shape % 8) {
    case 0: return Rectangle(a, b, c, d); // as given, perhaps inverted or not finite
    case 1: return Rectangle(std::min(a, c), std::min(b, d), std::max(a, c), std::max(b, d));
    case 2: return Rectangle(a, b, a, b);                            // a point window
    case 3: return Point(a, b);                                      // a point as the window
    case 4: return Rectangle(a, std::min(b, d), a, std::max(b, d));  // of no width
    case 5: return Rectangle(std::min(a, c), b, std::max(a, c), b);  // of no height
    case 6: return Rectangle(-1e300, -1e300, 1e300, 1e300);          // larger than any data
    default: return Rectangle(-DBL_MAX, -DBL_MAX, DBL_MAX, DBL_MAX); // the whole plane
    }
}

std::string FirstGeometryField(qz::gdo::GTableDef& def) {
    qz::ole::ComPtr<qz::gdo::GFields> fields;
    LONG count = 0;
    if (FAILED(def.get_GFields(fields.out())) || !fields || FAILED(fields->get_Count(&count))) return {};
    for (LONG i = 0; i < count; ++i) {
        qz::ole::ComPtr<qz::gdo::GField> field;
        SHORT type = 0;
        BSTR name = nullptr;
        if (FAILED(fields->get_Item(qz::ole::Variant::FromI4(i), field.out())) || !field ||
            FAILED(field->get_Type(&type)))
            continue;
        if ((type == qz::gdo::GdoType::SpatialGeometry || type == qz::gdo::GdoType::GraphicGeometry) &&
            SUCCEEDED(field->get_Name(&name)))
            return Utf8(name);
    }
    return {};
}

void ReadRows(qz::gdo::GRecordset& rs) {
    qz::ole::ComPtr<qz::gdo::GFields> fields;
    LONG count = 0;
    if (FAILED(rs.get_GFields(fields.out())) || !fields || FAILED(fields->get_Count(&count))) return;
    VARIANT_BOOL eof = VARIANT_FALSE;
    if (FAILED(rs.get_EOF(&eof))) return;
    if (eof == VARIANT_FALSE && FAILED(rs.raw_MoveFirst())) return;
    for (int row = 0; row < kRows; ++row) {
        if (FAILED(rs.get_EOF(&eof)) || eof != VARIANT_FALSE) return;
        for (LONG f = 0; f < count; ++f) {
            qz::ole::ComPtr<qz::gdo::GField> field;
            if (FAILED(fields->get_Item(qz::ole::Variant::FromI4(f), field.out())) || !field) continue;
            qz::ole::Variant value;
            (void)field->get_Value(&value); // a value that cannot be read is refused with a message
        }
        if (FAILED(rs.raw_MoveNext())) return;
    }
}

void ReadClass(qz::gdo::GDatabase& db, qz::gdo::GTableDef& def, const Request& r) {
    BSTR nameB = nullptr;
    if (FAILED(def.get_Name(&nameB))) return;
    const std::string name = Utf8(nameB);
    const qz::ole::Variant missing = qz::ole::Variant::Missing();
    qz::ole::ComPtr<qz::gdo::GRecordset> rs;
    if (r.op < 0 && r.where.empty()) {
        (void)db.raw_OpenRecordset(qz::ole::Bstr(name).get(), missing, missing, missing, missing, missing,
                                   rs.out());
    } else {
        std::string source = "SELECT * FROM " + SqlName(name);
        if (!r.where.empty()) source += " WHERE " + r.where;
        const std::string geometry = r.op < 0 ? std::string() : FirstGeometryField(def);
        if (geometry.empty())
            (void)db.raw_OpenRecordset(qz::ole::Bstr(source).get(), missing, missing, missing, missing,
                                       missing, rs.out());
        else
            (void)db.raw_OpenRecordset(qz::ole::Bstr(source).get(), missing, missing,
                                       qz::ole::Variant::FromI4(r.op), WindowBlob(r),
                                       qz::ole::Variant::FromString(geometry), rs.out());
    }
    if (rs) ReadRows(*rs); // a class that cannot be opened is refused with a message
}

void ReadEverything(qz::gdo::GDatabase& db, const Request& r) {
    qz::ole::ComPtr<qz::gdo::GTableDefs> defs;
    LONG count = 0;
    if (FAILED(db.get_GTableDefs(defs.out())) || !defs || FAILED(defs->get_Count(&count))) return;
    for (LONG t = 0; t < count && t < LONG(kTables); ++t) {
        qz::ole::ComPtr<qz::gdo::GTableDef> def;
        if (SUCCEEDED(defs->get_Item(qz::ole::Variant::FromI4(t), def.out())) && def) ReadClass(db, *def, r);
    }
}

int Budget(void*) {
    return ++g_checks > kChecksPerInput;
}

void Exec(sqlite3* db, const std::string& sql) {
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
}

// The geometry of a record: a polygon in the GeoPackage binary form, of a square's corners.
std::string SquareBlob(double x, double y, double side) {
    std::string b("GP\0\1", 4);
    const int32_t srs = 0;
    b.append(reinterpret_cast<const char*>(&srs), 4);
    const uint8_t order = 1;
    const uint32_t polygon = 3, rings = 1, points = 5;
    b.append(reinterpret_cast<const char*>(&order), 1);
    b.append(reinterpret_cast<const char*>(&polygon), 4);
    b.append(reinterpret_cast<const char*>(&rings), 4);
    b.append(reinterpret_cast<const char*>(&points), 4);
    for (const double c : {x, y, x + side, y, x + side, y + side, x, y + side, x, y})
        b.append(reinterpret_cast<const char*>(&c), 8);
    return b;
}

// The file a fuzzed geometry is put into: a feature class of any geometry type with three
// records, the middle one to take the input's geometry; with an R-tree whose envelopes are
// larger than any window, so no row passes without the exact test.
std::string MakeTemplate(const std::string& path, bool rtree) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::abort();
    Exec(db, "PRAGMA page_size = 512");
    Exec(db,
         "CREATE TABLE gpkg_spatial_ref_sys (srs_name TEXT NOT NULL, srs_id INTEGER PRIMARY KEY, "
         "organization TEXT NOT NULL, organization_coordsys_id INTEGER NOT NULL, definition TEXT NOT NULL, "
         "description TEXT)");
    // The undefined systems alone: reading projection text costs more than all the rest of an
    // input, and the files of the seeds read it.
    Exec(db,
         "INSERT INTO gpkg_spatial_ref_sys VALUES ('Undefined Cartesian SRS', -1, 'NONE', -1, 'undefined', "
         "NULL), ('Undefined geographic SRS', 0, 'NONE', 0, 'undefined', NULL)");
    Exec(db,
         "CREATE TABLE gpkg_contents (table_name TEXT PRIMARY KEY, data_type TEXT NOT NULL, identifier TEXT "
         "UNIQUE, description TEXT DEFAULT '', last_change DATETIME, min_x DOUBLE, min_y DOUBLE, max_x "
         "DOUBLE, max_y DOUBLE, srs_id INTEGER)");
    Exec(db,
         "CREATE TABLE gpkg_geometry_columns (table_name TEXT NOT NULL, column_name TEXT NOT NULL, "
         "geometry_type_name TEXT NOT NULL, srs_id INTEGER NOT NULL, z TINYINT NOT NULL, m TINYINT NOT NULL, "
         "PRIMARY KEY (table_name, column_name))");
    Exec(db, "CREATE TABLE parcels (fid INTEGER PRIMARY KEY AUTOINCREMENT, geom GEOMETRY, name TEXT)");
    Exec(db, "INSERT INTO gpkg_contents (table_name, data_type, identifier, srs_id) VALUES ('parcels', "
             "'features', 'parcels', 0)");
    Exec(db, "INSERT INTO gpkg_geometry_columns VALUES ('parcels', 'geom', 'GEOMETRY', 0, 0, 0)");
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT INTO parcels (geom, name) VALUES (?1, ?2)", -1, &insert, nullptr) !=
        SQLITE_OK)
        std::abort();
    for (int i = 0; i < 3; ++i) {
        const std::string blob = SquareBlob(10.0 * i, 0, 5);
        sqlite3_bind_blob(insert, 1, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, "row", -1, SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    if (rtree) {
        Exec(db, "CREATE VIRTUAL TABLE rtree_parcels_geom USING rtree(id, minx, maxx, miny, maxy)");
        Exec(db, "INSERT INTO rtree_parcels_geom SELECT fid, -1e38, 1e38, -1e38, 1e38 FROM parcels");
    }
    sqlite3_close(db);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) std::abort();
    std::string bytes;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    std::fclose(f);
    std::remove(path.c_str());
    return bytes;
}

void WriteFile(const void* data, std::size_t size) {
    std::FILE* f = std::fopen(g_path.c_str(), "wb");
    if (!f) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

// The template with the geometry in its middle record.
void WriteTemplateWith(const uint8_t* geometry, std::size_t size, bool rtree) {
    const std::string& bytes = g_template[rtree ? 1 : 0];
    WriteFile(bytes.data(), bytes.size());
    sqlite3* db = nullptr;
    sqlite3_stmt* update = nullptr;
    if (sqlite3_open(g_path.c_str(), &db) != SQLITE_OK) std::abort();
    // The file is made anew for every input: nothing to keep safe on the disk.
    Exec(db, "PRAGMA journal_mode = OFF");
    Exec(db, "PRAGMA synchronous = OFF");
    if (sqlite3_prepare_v2(db, "UPDATE parcels SET geom = ?1 WHERE fid = 2", -1, &update, nullptr) !=
        SQLITE_OK)
        std::abort();
    sqlite3_bind_blob(update, 1, geometry, static_cast<int>(size), SQLITE_STATIC);
    if (sqlite3_step(update) != SQLITE_DONE) std::abort();
    sqlite3_finalize(update);
    sqlite3_close(db);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char dir[] = "/tmp/qz_gpkg_fuzz_XXXXXX";
    if (!::mkdtemp(dir)) std::abort();
    ::setenv("QZ_REGISTRY_DIR", dir, 1);
    qz::host::RegisterHostClasses(); // the coordinate-system object the catalogue is read through
    // The file is what is fuzzed: its metadata is kept in memory, not in a temporary database
    // made anew for every input.
    qz::registry::TRegistry reg(qz::registry::HKey::CurrentUser);
    if (!reg.OpenKey("\\SOFTWARE\\Brendholt\\QZGDO", true)) std::abort();
    reg.WriteString("DoDummyCS", "False");
    g_path = std::string(dir) + "/input.gpkg";
    g_template[0] = MakeTemplate(g_path, false);
    g_template[1] = MakeTemplate(g_path, true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kRequestBytes) return 0;
    Request r;
    static constexpr int kOperators[] = {-1, 1, 3, 0, 7};
    r.op = kOperators[data[0] % 5];
    r.shape = data[1];
    for (int i = 0; i < 4; ++i) r.n[i] = DoubleAt(data + 2 + 8 * i);
    const std::size_t whereBytes = std::min<std::size_t>(data[34], size - kRequestBytes);
    const uint8_t* file = data + kRequestBytes;
    const std::size_t fileBytes = size - kRequestBytes - whereBytes;
    r.where.assign(reinterpret_cast<const char*>(file + fileBytes), whereBytes);

    // Journals a previous input left behind must not be taken for this file's.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) std::remove((g_path + suffix).c_str());
    static constexpr char kSQLiteHeader[] = "SQLite format 3";
    if (fileBytes >= sizeof kSQLiteHeader && std::memcmp(file, kSQLiteHeader, sizeof kSQLiteHeader) == 0)
        WriteFile(file, fileBytes);
    else
        WriteTemplateWith(file, fileBytes, (r.shape & 0x80) != 0);

    qz::ole::ComPtr<qz::TGeoPackage> gp = qz::ole::MakeComObject<qz::TGeoPackage>();
    qz::ole::ComPtr<qz::gdo::GDatabase> db = gp.As<qz::gdo::GDatabase>();
    if (!db) std::abort();
    const qz::ole::Variant missing = qz::ole::Variant::Missing();
    if (SUCCEEDED(db->raw_OpenDatabase(qz::ole::Bstr(g_path).get(), missing, qz::ole::Variant::FromBool(true),
                                       missing, missing))) {
        g_checks = 0;
        sqlite3* handle = gp->Connection().Handle();
        sqlite3_progress_handler(handle, kStepsPerCheck, Budget, nullptr);
        sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, kMaxValueLength);
        ReadEverything(*db, r);
        (void)db->raw_Close();
    }
    return 0;
}
