/*
 * Registers five SQLite scalar functions that report the bounds and emptiness of a GeoPackage
 * geometry blob. Each call runs Funktion<F>, which calls LiesHuelle. LiesHuelle reads the header's
 * flags and envelope, hands a value without an envelope to AusDerGeometrie, and returns false for
 * a value without the GP magic, which then goes to SpatiaLite. A value that throws while it is
 * read gives NULL rather than an SQL error. The thread-local stores in AusDerGeometrie are wired
 * once per thread and cleared before each value.
 */
#include "backends/geopackage/geometry/GPSqlFunktionen.h"

#include "backends/geopackage/geometry/GPLoaderStruktur.h"
#include "foundation/io/WKBWriterStruktur.h"
#include "foundation/stores/GeometrieSpeicher.h"
#include "platform/rtl/Exception.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace qz {

namespace {

// The order indexes kSql in SpatiaLite, so the two must stay in step.
enum class Frage { MinX, MaxX, MinY, MaxY, IstLeer };

// Leer starts true, so a Huelle that is never filled reads as empty.
struct Huelle {
    bool Leer = true;
    double XMin = 0.0, XMax = 0.0, YMin = 0.0, YMax = 0.0;
};

// Byte i of a little-endian double lands at bit 8*i; a big-endian one is read from its last byte
// back. The result does not depend on the host's byte order.
double LiesDouble(const unsigned char* b, bool littleEndian) {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= uint64_t(b[littleEndian ? i : 7 - i]) << (8 * i);
    return std::bit_cast<double>(bits);
}

// A value without an envelope: its geometry read whole and written once, the writer's
// envelope taking every arc's extent. The stores serve every such value of the thread.
Huelle AusDerGeometrie(std::string_view Wert) {
    // These are thread_local because SQLite may call the functions from several threads; bereit
    // makes the Attach calls happen once per thread.
    thread_local TGeometrieSpeicher speicher;
    thread_local TGPLoaderStruktur loader;
    thread_local TStrukturToWKB writer;
    thread_local bool bereit = false;
    if (!bereit) {
        loader.Attach(speicher);
        loader.SetCanLine(true);
        writer.Attach(speicher);
        bereit = true;
    }
    // Clearing drops the previous value's records, which would otherwise count in this value's
    // bounds.
    speicher.Clear();
    loader.LoadPGeomBuffer(Wert, 0, 1);
    Huelle h;
    if (!StrukturHatTeil(speicher.GliedTab)) return h;
    writer.WriteStrukturGeometrie(1);
    if (writer.XminE() == cEnvelopeLeer) return h;
    return {false, writer.XminE(), writer.XmaxE(), writer.YminE(), writer.YmaxE()};
}

// False for a value that is no GeoPackage geometry; throws for one that cannot be read.
bool LiesHuelle(std::string_view Wert, Huelle& h) {
    const auto* b = reinterpret_cast<const unsigned char*>(Wert.data());
    // The 8 bytes are the magic, the version (0), the flag byte and the 4-byte SRID.
    if (Wert.size() < 8 || b[0] != 'G' || b[1] != 'P' || b[2] != 0) return false;
    const uint8_t flags = b[3];
    // GeoPackage envelope codes run from 0 to 4; codes 5 to 7 throw, and the caller turns that
    // into NULL.
    const int code = (flags & GPFlag::EnvelopeMaske) >> 1;
    if (code > 4) throw Exception(cKeineGPGeometrie);
    // The empty flag is checked before the code, so an empty value still reads as empty even when
    // it carries an envelope.
    if (flags & GPFlag::Leer) {
        h = Huelle{};
        return true;
    }
    if (code == 0) {
        h = AusDerGeometrie(Wert);
        return true;
    }
    // Only the four XY doubles after the 8-byte header are needed; the Z or M doubles of codes 2
    // to 4 are never read.
    if (Wert.size() < 8 + 32) throw Exception(cWKBUnvollstaendig);
    const bool little = (flags & GPFlag::LittleEndian) != 0;
    h.Leer = false;
    h.XMin = LiesDouble(b + 8, little);
    h.XMax = LiesDouble(b + 16, little);
    h.YMin = LiesDouble(b + 24, little);
    h.YMax = LiesDouble(b + 32, little);
    // An envelope of NaN is how an empty geometry is written without the flag.
    if (std::isnan(h.XMin) && std::isnan(h.YMin)) h.Leer = true;
    return true;
}

// SpatiaLite's own answer, for a value that is no GeoPackage geometry.
void SpatiaLite(sqlite3_context* ctx, sqlite3_value* wert, Frage frage) {
    static constexpr const char* kSql[] = {"SELECT MbrMinX(?1)", "SELECT MbrMaxX(?1)", "SELECT MbrMinY(?1)",
                                           "SELECT MbrMaxY(?1)", "SELECT IsEmpty(?1)"};
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(sqlite3_context_db_handle(ctx), kSql[int(frage)], -1, &stmt, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(stmt);
        return sqlite3_result_null(ctx);
    }
    sqlite3_bind_value(stmt, 1, wert);
    if (sqlite3_step(stmt) == SQLITE_ROW)
        sqlite3_result_value(ctx, sqlite3_column_value(stmt, 0));
    else
        sqlite3_result_null(ctx);
    sqlite3_finalize(stmt);
}

template <Frage F> void Funktion(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) != SQLITE_BLOB) return SpatiaLite(ctx, argv[0], F);
    const auto* daten = static_cast<const char*>(sqlite3_value_blob(argv[0]));
    // A zero-length blob may give a null pointer; "" keeps the view valid with size 0, LiesHuelle
    // then returns false, and the value goes to SpatiaLite.
    const std::string_view wert(daten ? daten : "", static_cast<std::size_t>(sqlite3_value_bytes(argv[0])));
    Huelle h;
    try {
        if (!LiesHuelle(wert, h)) return SpatiaLite(ctx, argv[0], F);
    } catch (const std::exception&) {
        return sqlite3_result_null(ctx);
    }
    // ST_IsEmpty gives 1 or 0 for any readable value, while the bounds of an empty value give
    // NULL.
    if constexpr (F == Frage::IstLeer) {
        sqlite3_result_int(ctx, h.Leer ? 1 : 0);
    } else {
        if (h.Leer) return sqlite3_result_null(ctx);
        sqlite3_result_double(ctx, F == Frage::MinX   ? h.XMin
                                   : F == Frage::MaxX ? h.XMax
                                   : F == Frage::MinY ? h.YMin
                                                      : h.YMax);
    }
}

} // namespace

void RegistriereGPSqlFunktionen(sqlite3* Db) {
    struct Eintrag {
        const char* name;
        void (*f)(sqlite3_context*, int, sqlite3_value**);
    };
    const Eintrag funktionen[] = {{"ST_MinX", Funktion<Frage::MinX>},
                                  {"ST_MaxX", Funktion<Frage::MaxX>},
                                  {"ST_MinY", Funktion<Frage::MinY>},
                                  {"ST_MaxY", Funktion<Frage::MaxY>},
                                  {"ST_IsEmpty", Funktion<Frage::IstLeer>}};
    // Any failure throws at once, and the functions registered before it stay registered.
    for (const Eintrag& e : funktionen)
        if (sqlite3_create_function_v2(Db, e.name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, e.f,
                                       nullptr, nullptr, nullptr) != SQLITE_OK)
            throw Exception(std::string("SQL-Funktion ") + e.name +
                            " nicht registriert: " + sqlite3_errmsg(Db));
}

} // namespace qz
