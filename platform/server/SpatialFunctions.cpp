#include "platform/server/SpatialFunctions.h"

#include "platform/dac/sqlite/SpatialPredicates.h"
#include "platform/dac/sqltext/SqlLexer.h"
#include "platform/dac/sqltext/SqlText.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>

namespace qz::server {

using dac::SqlTokenKind;
using dac::SqlTokens;
using rtl::SameText;

namespace {

std::atomic<StoredGeometryReader> gReader{nullptr};

// ---- The statement text.

struct Method {
    const char* written;
    const char* function;
};

const Method kMethods[] = {
    {"STIntersects", "qz_st_intersects"}, {"STWithin", "qz_st_within"},     {"STContains", "qz_st_contains"},
    {"STCrosses", "qz_st_crosses"},       {"STDisjoint", "qz_st_disjoint"}, {"STEquals", "qz_st_equals"},
    {"STOverlaps", "qz_st_overlaps"},     {"STTouches", "qz_st_touches"},   {"Filter", "qz_st_filter"},
};

const char* const kFromText[] = {"STGeomFromText", "STPolyFromText", "STLineFromText", "STPointFromText"};

// ---- The functions.

// A value made from text carries this mark before its SRID and WKB; no stored value of
// the server's serialisation starts so (its fifth byte, the version, is 1 or 2). It is
// believed only with the subtype the text function gives its result, which SQLite never
// stores: a stored value that starts with the mark is read as any other, so GEOS's WKB
// reader, which bounds no nesting, never sees bytes from a table.
constexpr char kMark[] = "QZWKB";
constexpr std::size_t kMarkBytes = 5;
constexpr unsigned int kMarkSubtype = 'Q';

// A method's operand or argument: GEOS's geometry with the SRID it came with.
struct Geometry {
    dac::GeosGeometry shape;
    int32_t srid = 0;
    Geometry(const uint8_t* wkb, std::size_t size, int32_t id) : shape(wkb, size), srid(id) {}
};

std::unique_ptr<Geometry> FromWkb(const uint8_t* wkb, std::size_t size, int32_t srid) {
    return std::make_unique<Geometry>(wkb, size, srid);
}

// Null for SQL NULL.
std::unique_ptr<Geometry> Decode(sqlite3_value* v) {
    if (sqlite3_value_type(v) == SQLITE_NULL) return nullptr;
    if (sqlite3_value_type(v) != SQLITE_BLOB)
        throw std::runtime_error("a spatial method needs a geometry value");
    const auto* data = static_cast<const uint8_t*>(sqlite3_value_blob(v));
    const auto size = static_cast<std::size_t>(sqlite3_value_bytes(v));
    if (sqlite3_value_subtype(v) == kMarkSubtype && size >= kMarkBytes + 4 &&
        std::memcmp(data, kMark, kMarkBytes) == 0) {
        int32_t srid = 0;
        std::memcpy(&srid, data + kMarkBytes, 4);
        return FromWkb(data + kMarkBytes + 4, size - kMarkBytes - 4, srid);
    }
    const StoredGeometryReader reader = gReader.load();
    if (!reader) throw std::runtime_error("no reader for stored geometry values is installed");
    int32_t srid = 0;
    const std::string wkb = reader(std::span<const uint8_t>(data, size), srid);
    return FromWkb(reinterpret_cast<const uint8_t*>(wkb.data()), wkb.size(), srid);
}

void Fail(sqlite3_context* ctx, const char* what) {
    sqlite3_result_error(ctx, what, -1);
}

// geometry::STGeomFromText(wkt, srid)
void FromText(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const char* wkt = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int64_t srid = sqlite3_value_int64(argv[1]);
    if (srid < 0 || srid > 999999) return Fail(ctx, "The SRID of a geometry must lie between 0 and 999999");
    std::string wkb;
    try {
        wkb = dac::GeosWkbFromText(wkt ? wkt : "");
    } catch (const std::exception&) {
        return Fail(ctx, "The well-known text of a geometry is not valid");
    }
    std::string value(kMark, kMarkBytes);
    const auto s = static_cast<int32_t>(srid);
    value.append(reinterpret_cast<const char*>(&s), 4);
    value += wkb;
    sqlite3_result_blob64(ctx, value.data(), value.size(), SQLITE_TRANSIENT);
    sqlite3_result_subtype(ctx, kMarkSubtype);
}

void Answer(sqlite3_context* ctx, Geometry* a, Geometry* b, dac::SpatialPredicate op) {
    if (!a || !b || a->srid != b->srid) {
        sqlite3_result_null(ctx);
        return;
    }
    switch (dac::Relate(op, a->shape, b->shape)) {
    case dac::SpatialAnswer::True: return sqlite3_result_int(ctx, 1);
    case dac::SpatialAnswer::False: return sqlite3_result_int(ctx, 0);
    case dac::SpatialAnswer::Interrupted: return sqlite3_result_error_code(ctx, SQLITE_INTERRUPT);
    case dac::SpatialAnswer::Failed: break;
    }
    throw std::runtime_error("GEOS cannot evaluate the spatial method");
}

template <dac::SpatialPredicate op> void Predicate(sqlite3_context* ctx, int, sqlite3_value** argv) {
    try {
        const std::unique_ptr<Geometry> a = Decode(argv[0]);
        // The argument is mostly the same value for every row: read (and prepare) it once.
        auto* b = static_cast<Geometry*>(sqlite3_get_auxdata(ctx, 1));
        std::unique_ptr<Geometry> fresh;
        if (!b) {
            fresh = Decode(argv[1]);
            b = fresh.get();
        }
        Answer(ctx, a.get(), b, op);
        // Last: SQLite may free it at once (a value that changes from row to row).
        if (fresh)
            sqlite3_set_auxdata(ctx, 1, fresh.release(), [](void* p) { delete static_cast<Geometry*>(p); });
    } catch (const std::exception& e) {
        Fail(ctx, e.what());
    }
}

struct Registration {
    const char* name;
    void (*function)(sqlite3_context*, int, sqlite3_value**);
};

} // namespace

void SetStoredGeometryReader(StoredGeometryReader reader) {
    gReader.store(reader);
}

std::string ServerSpatialText(std::string_view sql) {
    const SqlTokens t(sql);
    std::string out;
    out.reserve(sql.size() + 32);
    std::vector<std::size_t> written(t.Count()); // where each token starts in `out`
    const auto isPart = [&](std::size_t i) {
        return t[i].kind == SqlTokenKind::Word || (t[i].kind == SqlTokenKind::QuotedName && t[i].terminated);
    };
    // "name (" from token i on, the name compared without regard to case: the token of "(".
    const auto callAt = [&](std::size_t i, std::string_view name) {
        if (!t.IsWord(i, name)) return std::string_view::npos;
        std::size_t open = i + 1;
        while (open < t.Count() && t[open].kind == SqlTokenKind::Blank) ++open;
        return t.IsOperator(open, "(") ? open : std::string_view::npos;
    };
    const std::vector<int> depth = dac::SqlParenDepths(t);
    std::vector<int> calls; // the depths inside the "(" of rewritten method calls still open
    bool afterCall = false;
    for (std::size_t i = 0; i < t.Count(); ++i) {
        written[i] = out.size();
        if (afterCall) {
            afterCall = false;
            // "... ) = 'TRUE'": the method's bit compared with the server's text for it.
            std::size_t eq = i;
            while (eq < t.Count() && t[eq].kind == SqlTokenKind::Blank) ++eq;
            std::size_t value = eq + 1;
            while (value < t.Count() && t[value].kind == SqlTokenKind::Blank) ++value;
            if (t.IsOperator(eq, "=") && value < t.Count() && t[value].kind == SqlTokenKind::String) {
                const char* bit = SameText(t.Text(value), "'TRUE'")    ? "1"
                                  : SameText(t.Text(value), "'FALSE'") ? "0"
                                                                       : nullptr;
                if (bit) {
                    out += " = ";
                    out += bit;
                    i = value;
                    continue;
                }
            }
        }
        if (t.IsOperator(i, ")") && !calls.empty() && calls.back() == depth[i] + 1) {
            calls.pop_back();
            afterCall = true;
        }
        if (t.IsOperator(i, ".") && i > 0 && isPart(i - 1)) {
            std::size_t open = std::string_view::npos;
            const char* function = nullptr;
            for (const Method& m : kMethods)
                if ((open = callAt(i + 1, m.written)) != std::string_view::npos) {
                    function = m.function;
                    break;
                }
            if (function) {
                // The operand: the dotted name that ends just before the method.
                std::size_t first = i - 1;
                while (first >= 2 && t.IsOperator(first - 1, ".") && isPart(first - 2)) first -= 2;
                const std::string operand = out.substr(written[first]);
                out.resize(written[first]);
                out += function;
                out += "(" + operand + ", ";
                calls.push_back(depth[open]);
                i = open;
                continue;
            }
        }
        if (t.IsWord(i, "geometry") && t.IsOperator(i + 1, "::")) {
            std::size_t open = std::string_view::npos;
            for (const char* f : kFromText)
                if ((open = callAt(i + 2, f)) != std::string_view::npos) break;
            if (open != std::string_view::npos) {
                out += "qz_geometry_fromtext(";
                i = open;
                continue;
            }
        }
        out.append(t.Text(i));
    }
    return out;
}

void RegisterSpatialFunctions(sqlite3* db) {
    static const Registration kFunctions[] = {
        {"qz_st_intersects", &Predicate<dac::SpatialPredicate::Intersects>},
        {"qz_st_within", &Predicate<dac::SpatialPredicate::Within>},
        {"qz_st_contains", &Predicate<dac::SpatialPredicate::Contains>},
        {"qz_st_crosses", &Predicate<dac::SpatialPredicate::Crosses>},
        {"qz_st_disjoint", &Predicate<dac::SpatialPredicate::Disjoint>},
        {"qz_st_equals", &Predicate<dac::SpatialPredicate::Equals>},
        {"qz_st_overlaps", &Predicate<dac::SpatialPredicate::Overlaps>},
        {"qz_st_touches", &Predicate<dac::SpatialPredicate::Touches>},
        {"qz_st_filter", &Predicate<dac::SpatialPredicate::Envelopes>},
        {"qz_geometry_fromtext", &FromText},
    };
    for (const Registration& r : kFunctions)
        sqlite3_create_function_v2(db, r.name, 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_SUBTYPE,
                                   nullptr, r.function, nullptr, nullptr, nullptr);
}

} // namespace qz::server
