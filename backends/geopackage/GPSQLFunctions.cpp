#include "backends/geopackage/GPSQLFunctions.h"

#include "backends/geopackage/GPWindow.h"
#include "backends/geopackage/geometry/GPLoaderStruktur.h"
#include "foundation/io/WKBWriterStruktur.h"
#include "foundation/stores/GeometrieSpeicher.h"
#include "platform/dac/sqlite/SpatialPredicates.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Exception.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace qz {

namespace {

// The OGC names of the WKB kinds 0 to 17, each with the kind it is a special case of
// (GEOMETRY, kind 0, is the root).
struct KindName {
    std::string_view name;
    int super;
};
constexpr std::array<KindName, 18> kKinds = {{
    {"GEOMETRY", -1},
    {"POINT", 0},
    {"LINESTRING", 13},
    {"POLYGON", 10},
    {"MULTIPOINT", 7},
    {"MULTILINESTRING", 11},
    {"MULTIPOLYGON", 12},
    {"GEOMETRYCOLLECTION", 0},
    {"CIRCULARSTRING", 13},
    {"COMPOUNDCURVE", 13},
    {"CURVEPOLYGON", 14},
    {"MULTICURVE", 7},
    {"MULTISURFACE", 7},
    {"CURVE", 0},
    {"SURFACE", 0},
    {"POLYHEDRALSURFACE", 14},
    {"TIN", 15},
    {"TRIANGLE", 3},
}};

int KindOfName(std::string_view Name) {
    for (std::size_t k = 0; k < kKinds.size(); ++k)
        if (rtl::AnsiSameText(kKinds[k].name, Name)) return static_cast<int>(k);
    return -1;
}

uint32_t Word(std::string_view Bytes, std::size_t At, bool LittleEndian) {
    const auto b = [&](std::size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(Bytes[At + i])); };
    return LittleEndian ? b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24
                        : b(3) | b(2) << 8 | b(1) << 16 | b(0) << 24;
}

enum class Kind { Refused, Empty, Geometry };

} // namespace

// The last value read by the checked decoder, with what the functions answer about it. The
// four extent functions of one trigger ask about the same value: it is read once.
class GPStoredValue {
public:
    GPStoredValue() {
        FLoader.Attach(FStores);
        // Only the vertices are looked at: rings keep the orientation they came with.
        FLoader.SetCheckDrehung(false);
        FWriter.Attach(FStores);
        // GEOS relates lines and areas: arcs go to it as the vertices the loader made of them.
        FWriter.SetBogenAufl(true);
        FWriter.SetWriteZ(false);
        FWriter.SetWriteM(false);
    }

    void Read(std::string_view Bytes) {
        if (FRead && Bytes == FBytes) return;
        FRead = false;
        FBytes.assign(Bytes);
        FGeometry.reset();
        FKind = Kind::Refused;
        FTypeName = {};
        FWkbWritten = false;
        FStores.Clear();
        try {
            FLoader.LoadPGeomBuffer(FBytes, 0, 1);
            FKind = Kind::Empty;
            if (!FLoader.IstLeer()) {
                FGeometry.emplace(FStores);
                if (FGeometry->Box()) FKind = Kind::Geometry;
            }
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            // Refused: a count beyond the bytes, nesting too deep, a header that lies, ...
        }
        if (FKind != Kind::Refused) ReadHeader();
        FRead = true;
    }

    Kind What() const { return FKind; }
    const TGPWindowGeometry& Geometry() const { return *FGeometry; }
    int32_t SrsId() const { return FSrsId; }
    // The OGC name of the value's WKB kind; empty when it has none.
    std::string_view TypeName() const { return FTypeName; }
    // A geometry's 2D shape as our writer puts it into WKB, for GEOS: only what the decoder
    // read reaches it, never the stored bytes themselves.
    std::string_view LinearWkb() {
        if (!FWkbWritten) {
            FWriter.WriteStrukturGeometrie(1);
            FWkbWritten = true;
        }
        return FWriter.GetBuf();
    }

private:
    // The decoder has checked the header's magic, flags and length.
    void ReadHeader() {
        const auto flags = static_cast<uint8_t>(FBytes[3]);
        FSrsId = static_cast<int32_t>(Word(FBytes, 4, (flags & GPFlag::LittleEndian) != 0));
        const std::size_t wkb =
            8 + 8 * static_cast<std::size_t>(GPEnvelopeDoubles((flags & GPFlag::EnvelopeMaske) >> 1));
        // An empty value's WKB was not read: its kind only when it is there.
        if (FBytes.size() < wkb + 5 || static_cast<uint8_t>(FBytes[wkb]) > 1) return;
        const auto kind =
            static_cast<std::size_t>(DecodeWKBTypeWord(Word(FBytes, wkb + 1, FBytes[wkb] == 1)).Kind);
        if (kind < kKinds.size()) FTypeName = kKinds[kind].name;
    }

    TGeometrieSpeicher FStores;
    TGPLoaderStruktur FLoader;
    TStrukturToWKB FWriter;
    bool FWkbWritten = false;
    std::string FBytes;
    bool FRead = false;
    Kind FKind = Kind::Refused;
    std::optional<TGPWindowGeometry> FGeometry;
    int32_t FSrsId = 0;
    std::string_view FTypeName;
};

TGPValueReader::TGPValueReader() : FValue(std::make_unique<GPStoredValue>()) {}
TGPValueReader::~TGPValueReader() = default;

std::optional<GPBox> TGPValueReader::Extent(std::string_view Bytes) {
    FValue->Read(Bytes);
    if (FValue->What() != Kind::Geometry) return std::nullopt;
    return FValue->Geometry().Box();
}

namespace {

// The connection's value reader, shared by its functions; each registration holds one
// reference, which SQLite drops when the function goes.
using Shared = std::shared_ptr<GPStoredValue>;

GPStoredValue& Value(sqlite3_context* Context) {
    return **static_cast<Shared*>(sqlite3_user_data(Context));
}

std::string_view BlobOf(sqlite3_value* Arg) {
    const auto* data = static_cast<const char*>(sqlite3_value_blob(Arg));
    return {data ? data : "", static_cast<std::size_t>(sqlite3_value_bytes(Arg))};
}

// The value of Arg read, or nullptr for SQL NULL. A value that is no blob is refused.
GPStoredValue* Read(sqlite3_context* Context, sqlite3_value* Arg) {
    GPStoredValue& v = Value(Context);
    switch (sqlite3_value_type(Arg)) {
    case SQLITE_NULL: return nullptr;
    case SQLITE_BLOB: v.Read(BlobOf(Arg)); return &v;
    default: v.Read(std::string_view()); return &v;
    }
}

// Runs f; a failure to allocate ends the statement as SQLite's own would.
template <class F> void Answer(sqlite3_context* Context, F f) {
    try {
        f();
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(Context);
    } catch (const std::exception& e) {
        sqlite3_result_error(Context, e.what(), -1);
    }
}

// The keys one run of a statement has let through, kept by SQLite with a constant argument. Row
// ids are mostly small and dense: those below 2^26 are bits (8 MiB at the most, as much as the
// largest id asks for), the rest a set.
class SeenIds {
public:
    // Whether Id is seen for the first time.
    bool FirstSight(int64_t Id) {
        if (Id < 0 || Id >= kBitIds) return FOthers.insert(Id).second;
        const auto word = static_cast<std::size_t>(Id >> 6);
        if (word >= FBits.size()) FBits.resize(std::max(word + 1, FBits.size() * 2));
        const uint64_t bit = uint64_t{1} << (Id & 63);
        if (FBits[word] & bit) return false;
        FBits[word] |= bit;
        return true;
    }

private:
    static constexpr int64_t kBitIds = int64_t{1} << 26;
    std::vector<uint64_t> FBits;
    std::unordered_set<int64_t> FOthers;
};

// Whether the value at Argv[0] relates to the rectangle at Argv[2..5] as the operator at Argv[1]
// says.
bool MeetsWindow(sqlite3_context* Context, sqlite3_value** Argv) {
    const GPBox window{sqlite3_value_double(Argv[2]), sqlite3_value_double(Argv[3]),
                       sqlite3_value_double(Argv[4]), sqlite3_value_double(Argv[5])};
    const auto op = static_cast<int32_t>(sqlite3_value_int(Argv[1]));
    // Most rows a window query sees lie wholly inside or outside it, or have a vertex in it:
    // their bytes decide them without loading the value into the stores.
    if (sqlite3_value_type(Argv[0]) == SQLITE_BLOB)
        if (const std::optional<bool> decided = GPPlainValueMeets(BlobOf(Argv[0]), op, window))
            return *decided;
    const GPStoredValue* v = Read(Context, Argv[0]);
    return v && v->What() == Kind::Geometry && v->Geometry().Meets(op, window);
}

void Window(sqlite3_context* Context, int, sqlite3_value** Argv) {
    Answer(Context, [&] { sqlite3_result_int(Context, MeetsWindow(Context, Argv)); });
}

void WindowOnce(sqlite3_context* Context, int, sqlite3_value** Argv) {
    Answer(Context, [&] {
        if (!MeetsWindow(Context, Argv)) return sqlite3_result_int(Context, 0);
        auto* seen = static_cast<SeenIds*>(sqlite3_get_auxdata(Context, 1));
        if (!seen) {
            sqlite3_set_auxdata(Context, 1, new SeenIds(), [](void* p) { delete static_cast<SeenIds*>(p); });
            // SQLite keeps the keys only for a constant operator.
            seen = static_cast<SeenIds*>(sqlite3_get_auxdata(Context, 1));
            if (!seen) return sqlite3_result_error(Context, "the operator must be a constant", -1);
        }
        sqlite3_result_int(Context, seen->FirstSight(sqlite3_value_int64(Argv[6])));
    });
}

// GeomFromGPB(value): the value when the decoder reads a geometry from it, else NULL.
void FromGPB(sqlite3_context* Context, int, sqlite3_value** Argv) {
    Answer(Context, [&] {
        // A value of the plain kinds with a box is one the decoder reads whole.
        if (sqlite3_value_type(Argv[0]) == SQLITE_BLOB && GPPlainValueBox(BlobOf(Argv[0])))
            return sqlite3_result_value(Context, Argv[0]);
        const GPStoredValue* v = Read(Context, Argv[0]);
        if (v && v->What() == Kind::Geometry)
            sqlite3_result_value(Context, Argv[0]);
        else
            sqlite3_result_null(Context);
    });
}

// One argument position of a relation: a join or a constant hands the same value to one
// position row after row, which is then read (and its shape made) once. The box comes first:
// most pairs a relation is asked about lie apart, and their boxes tell it without a shape.
struct RelationSide {
    std::string bytes;
    bool read = false;
    std::optional<GPBox> box; // none: no geometry the decoder reads
    bool shapeMade = false;
    std::unique_ptr<dac::GeosGeometry> shape;
};

// What a relation function keeps between calls: the connection's value reader and the last
// value at each position.
struct RelationState {
    std::shared_ptr<GPStoredValue> value;
    RelationSide sides[2];
};

// The value at Arg with its box; null for NULL and anything not a blob.
RelationSide* SideOf(RelationState& State, int Position, sqlite3_value* Arg) {
    if (sqlite3_value_type(Arg) != SQLITE_BLOB) return nullptr;
    RelationSide& side = State.sides[Position];
    const std::string_view bytes = BlobOf(Arg);
    if (side.read && bytes == side.bytes) return &side;
    side.read = false;
    side.bytes.assign(bytes);
    side.shapeMade = false;
    side.shape.reset();
    // The plain kinds' box is read off the bytes as the decoder would read their vertices;
    // the rest is decoded.
    side.box = GPPlainValueBox(bytes);
    if (!side.box) {
        GPStoredValue& v = *State.value;
        v.Read(bytes);
        if (v.What() == Kind::Geometry) side.box = v.Geometry().Box();
    }
    side.read = true;
    return &side;
}

// The side's value as GEOS read it; null for a shape GEOS cannot take (a ring of two points),
// which relates to nothing.
dac::GeosGeometry* ShapeOf(RelationState& State, RelationSide& Side) {
    if (Side.shapeMade) return Side.shape.get();
    Side.shapeMade = true;
    GPStoredValue& v = *State.value;
    v.Read(Side.bytes);
    if (v.What() != Kind::Geometry) return nullptr;
    const std::string_view wkb = v.LinearWkb();
    try {
        Side.shape =
            std::make_unique<dac::GeosGeometry>(reinterpret_cast<const uint8_t*>(wkb.data()), wkb.size());
    } catch (const std::runtime_error&) {
    }
    return Side.shape.get();
}

bool BoxesMeet(const GPBox& A, const GPBox& B) {
    return A.XMin <= B.XMax && B.XMin <= A.XMax && A.YMin <= B.YMax && B.YMin <= A.YMax;
}

// ST_Intersects(a, b) and the other relations of the native spatial query, as SpatiaLite
// answers them: 1 or 0, and -1 where either value is no geometry the decoder reads.
template <dac::SpatialPredicate P> void Relation(sqlite3_context* Context, int, sqlite3_value** Argv) {
    Answer(Context, [&] {
        auto& state = *static_cast<RelationState*>(sqlite3_user_data(Context));
        RelationSide* a = SideOf(state, 0, Argv[0]);
        RelationSide* b = a && a->box ? SideOf(state, 1, Argv[1]) : nullptr;
        if (!b || !b->box) return sqlite3_result_int(Context, -1);
        // Values whose boxes lie apart share no point: disjoint, and no other relation holds.
        if (!BoxesMeet(*a->box, *b->box))
            return sqlite3_result_int(Context, P == dac::SpatialPredicate::Disjoint ? 1 : 0);
        dac::GeosGeometry* shapeA = ShapeOf(state, *a);
        dac::GeosGeometry* shapeB = shapeA ? ShapeOf(state, *b) : nullptr;
        if (!shapeB) return sqlite3_result_int(Context, -1);
        switch (dac::Relate(P, *shapeA, *shapeB)) {
        case dac::SpatialAnswer::True: return sqlite3_result_int(Context, 1);
        case dac::SpatialAnswer::False: return sqlite3_result_int(Context, 0);
        case dac::SpatialAnswer::Failed: return sqlite3_result_int(Context, -1);
        case dac::SpatialAnswer::Interrupted: return sqlite3_result_error_code(Context, SQLITE_INTERRUPT);
        }
    });
}

// MbrIntersects(a, b): the boxes of the two values' vertices meet; -1 as for the relations.
void BoxRelation(sqlite3_context* Context, int, sqlite3_value** Argv) {
    Answer(Context, [&] {
        auto& state = *static_cast<RelationState*>(sqlite3_user_data(Context));
        const RelationSide* a = SideOf(state, 0, Argv[0]);
        const RelationSide* b = a && a->box ? SideOf(state, 1, Argv[1]) : nullptr;
        if (!b || !b->box) return sqlite3_result_int(Context, -1);
        sqlite3_result_int(Context, BoxesMeet(*a->box, *b->box));
    });
}

void IsEmpty(sqlite3_context* Context, int, sqlite3_value** Argv) {
    Answer(Context, [&] {
        const GPStoredValue* v = Read(Context, Argv[0]);
        if (!v)
            sqlite3_result_null(Context);
        else
            sqlite3_result_int(Context, v->What() != Kind::Geometry);
    });
}

template <double GPBox::*Side> void Extent(sqlite3_context* Context, int, sqlite3_value** Argv) {
    Answer(Context, [&] {
        const GPStoredValue* v = Read(Context, Argv[0]);
        if (v && v->What() == Kind::Geometry)
            sqlite3_result_double(Context, (*v->Geometry().Box()).*Side);
        else
            sqlite3_result_null(Context);
    });
}

void GeometryType(sqlite3_context* Context, int, sqlite3_value** Argv) {
    Answer(Context, [&] {
        const GPStoredValue* v = Read(Context, Argv[0]);
        if (v && v->What() != Kind::Refused && !v->TypeName().empty())
            sqlite3_result_text(Context, v->TypeName().data(), static_cast<int>(v->TypeName().size()),
                                SQLITE_STATIC);
        else
            sqlite3_result_null(Context);
    });
}

void Srid(sqlite3_context* Context, int, sqlite3_value** Argv) {
    Answer(Context, [&] {
        const GPStoredValue* v = Read(Context, Argv[0]);
        if (v && v->What() != Kind::Refused)
            sqlite3_result_int(Context, v->SrsId());
        else
            sqlite3_result_null(Context);
    });
}

// Whether a value of the kind named Actual may stand where Expected is named: the same kind or
// one of its special cases. NULL unless both are texts, so a missing type aborts no write.
void IsAssignable(sqlite3_context* Context, int, sqlite3_value** Argv) {
    if (sqlite3_value_type(Argv[0]) != SQLITE_TEXT || sqlite3_value_type(Argv[1]) != SQLITE_TEXT)
        return sqlite3_result_null(Context);
    const auto text = [](sqlite3_value* v) {
        return std::string_view(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                static_cast<std::size_t>(sqlite3_value_bytes(v)));
    };
    const int expected = KindOfName(text(Argv[0]));
    int actual = KindOfName(text(Argv[1]));
    while (actual >= 0 && actual != expected) actual = kKinds[static_cast<std::size_t>(actual)].super;
    sqlite3_result_int(Context, expected >= 0 && actual == expected);
}

using Function = void (*)(sqlite3_context*, int, sqlite3_value**);

// Every function reads a file's bytes only through the checked decoder and touches nothing
// but its arguments, so a file's own triggers, views, constraints and columns may call each
// (SQLite refuses a function marked direct-only in a generated column at schema load: the
// whole file would be refused for one column).
constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;

struct OurFunction {
    const char* name;
    int arguments;
    Function function;
};

const OurFunction kFunctions[] = {
    {cGPWindowFunction, 6, Window},
    {"GeomFromGPB", 1, FromGPB},
    {"ST_IsEmpty", 1, IsEmpty},
    {"ST_MinX", 1, Extent<&GPBox::XMin>},
    {"ST_MaxX", 1, Extent<&GPBox::XMax>},
    {"ST_MinY", 1, Extent<&GPBox::YMin>},
    {"ST_MaxY", 1, Extent<&GPBox::YMax>},
    {"ST_GeometryType", 1, GeometryType},
    {"ST_SRID", 1, Srid},
    {"GPKG_IsAssignable", 2, IsAssignable},
};

struct OurRelation {
    const char* name;
    Function function;
};

const OurRelation kRelations[] = {
    {"MbrIntersects", BoxRelation},
    {"ST_Intersects", Relation<dac::SpatialPredicate::Intersects>},
    {"ST_Within", Relation<dac::SpatialPredicate::Within>},
    {"ST_Contains", Relation<dac::SpatialPredicate::Contains>},
    {"ST_Crosses", Relation<dac::SpatialPredicate::Crosses>},
    {"ST_Disjoint", Relation<dac::SpatialPredicate::Disjoint>},
    {"ST_Equals", Relation<dac::SpatialPredicate::Equals>},
    {"ST_Overlaps", Relation<dac::SpatialPredicate::Overlaps>},
    {"ST_Touches", Relation<dac::SpatialPredicate::Touches>},
};

void Register(sqlite3* Db, const char* Name, int Arguments, Function F, void* Data, void (*Destroy)(void*)) {
    // SQLite calls the destructor also when registration fails.
    if (sqlite3_create_function_v2(Db, Name, Arguments, kFlags, Data, F, nullptr, nullptr, Destroy) !=
        SQLITE_OK)
        throw Exception(std::string("SQL-Funktion ") + Name + " nicht registriert: " + sqlite3_errmsg(Db));
}

} // namespace

void RegisterGPSQLFunctions(sqlite3* Db) {
    const auto value = std::make_shared<GPStoredValue>();
    for (const OurFunction& f : kFunctions)
        Register(Db, f.name, f.arguments, f.function, new Shared(value),
                 [](void* p) { delete static_cast<Shared*>(p); });
    for (const OurRelation& r : kRelations)
        Register(Db, r.name, 2, r.function, new RelationState{value, {}},
                 [](void* p) { delete static_cast<RelationState*>(p); });
    // It keeps state, so it is neither deterministic nor for a file's schema to call.
    if (sqlite3_create_function_v2(Db, cGPWindowOnceFunction, 7, SQLITE_UTF8 | SQLITE_DIRECTONLY,
                                   new Shared(value), WindowOnce, nullptr, nullptr,
                                   [](void* p) { delete static_cast<Shared*>(p); }) != SQLITE_OK)
        throw Exception(std::string("SQL-Funktion ") + cGPWindowOnceFunction +
                        " nicht registriert: " + sqlite3_errmsg(Db));
}

std::vector<const char*> GPSQLFunctionNames() {
    std::vector<const char*> names;
    for (const OurFunction& f : kFunctions) names.push_back(f.name);
    for (const OurRelation& r : kRelations) names.push_back(r.name);
    names.push_back(cGPWindowOnceFunction);
    return names;
}

} // namespace qz
