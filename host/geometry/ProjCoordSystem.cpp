/*
 * Fills a coordinate system's stored column values from PROJ. Each public entry point makes its
 * own context, reads a system from WKT or from the EPSG database, and passes it to ValuesOf.
 * ValuesOf reduces bound and compound systems to their horizontal part and refuses anything but
 * projected or geographic ones. It then writes columns by name through ValueWriter, and
 * WriteProjection adds the method and parameters of a projected system. Every PROJ handle is held
 * by a unique_ptr, so a throw at any step frees what was made.
 */
#include "host/geometry/ProjCoordSystem.h"

#include "platform/ole/values/Bstr.h"
#include "platform/rtl/Exception.h"

#include <proj.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

namespace qz::host {

namespace {

struct ContextDeleter {
    void operator()(PJ_CONTEXT* ctx) const { proj_context_destroy(ctx); }
};
struct ObjectDeleter {
    void operator()(PJ* p) const { proj_destroy(p); }
};
using Context = std::unique_ptr<PJ_CONTEXT, ContextDeleter>;
using Object = std::unique_ptr<PJ, ObjectDeleter>;

// A context of its own per call: PROJ contexts are not to be shared between threads, and
// one is cheap next to reading a definition.
Context NewContext() {
    Context ctx(proj_context_create());
    if (!ctx) throw Exception("PROJ: no context");
    // Logging is silenced; a failure reaches the caller only through Fail, which reads the
    // context's error number.
    proj_log_level(ctx.get(), PJ_LOG_NONE);
    return ctx;
}

// Appends PROJ's own error text only when the context holds a nonzero error number; otherwise the
// message is just what the caller gave.
[[noreturn]] void Fail(PJ_CONTEXT* ctx, const std::string& what) {
    const int err = proj_context_errno(ctx);
    const char* text = err ? proj_context_errno_string(ctx, err) : nullptr;
    throw Exception(what + (text ? std::string(": ") + text : std::string()));
}

// Only the object's first identifier counts, and its code must be all decimal digits. "4326" gives
// 4326, while "4326a" or "-5" gives nothing.
std::optional<int> EpsgCode(const PJ* obj) {
    const char* auth = obj ? proj_get_id_auth_name(obj, 0) : nullptr;
    const char* code = obj ? proj_get_id_code(obj, 0) : nullptr;
    if (!auth || !code || std::strcmp(auth, "EPSG") != 0) return std::nullopt;
    int value = 0;
    const char* end = code + std::strlen(code);
    auto [p, ec] = std::from_chars(code, end, value);
    if (ec != std::errc() || p != end || value < 0) return std::nullopt;
    return value;
}

class ValueWriter {
public:
    explicit ValueWriter(CoordSystemValues& values) : values_(values) {}

    void Set(std::string_view column, const qz::ole::Variant& value) { values_.at(Index(column)) = value; }
    // A null or empty string leaves the column empty rather than storing "".
    void Text(std::string_view column, const char* text) {
        if (text && *text) Set(column, qz::ole::Variant::FromString(text));
    }
    void Real(std::string_view column, double value) { Set(column, qz::ole::Variant::FromR8(value)); }
    // An EPSG code in a 16-bit column; left empty when it does not fit.
    void ShortCode(std::string_view column, std::optional<int> code) {
        // For example, 4326 is stored, but 32768 or above leaves the column empty.
        if (code && *code >= 0 && *code <= std::numeric_limits<SHORT>::max())
            Set(column, qz::ole::Variant::FromI2(static_cast<SHORT>(*code)));
    }

private:
    // An unknown column name throws, so a misspelt name in this file fails on the first value
    // rather than writing nowhere.
    static std::size_t Index(std::string_view column) {
        const int i = CoordSystemColumnIndex(column);
        if (i < 0) throw Exception("no coordinate-system column " + std::string(column));
        return static_cast<std::size_t>(i);
    }
    CoordSystemValues& values_;
};

// The EPSG codes of projection parameters and the columns that take them. Methods name
// their origin differently (natural origin, false origin, projection centre); each lands
// in the one column for it.
struct ParameterColumn {
    int epsg;
    std::string_view column;
};
// Several parameter codes share one column. If a conversion had two of them, the one PROJ lists
// later would overwrite the earlier.
constexpr ParameterColumn kParameters[] = {
    {8801, "LatOfOrigin"},     {8811, "LatOfOrigin"},    {8821, "LatOfOrigin"},  {8802, "LonOfOrigin"},
    {8812, "LonOfOrigin"},     {8822, "LonOfOrigin"},    {8833, "LonOfOrigin"},  {8805, "ScaleReductFact"},
    {8815, "ScaleReductFact"}, {8806, "FalseX"},         {8816, "FalseX"},       {8826, "FalseX"},
    {8807, "FalseY"},          {8817, "FalseY"},         {8827, "FalseY"},       {8823, "StandPar1"},
    {8824, "StandPar2"},       {8832, "LatOfTrueScale"}, {8813, "AzimuthAngle"},
};

void WriteProjection(PJ_CONTEXT* ctx, const PJ* crs, ValueWriter& out) {
    Object conversion(proj_crs_get_coordoperation(ctx, crs));
    if (!conversion) return;
    const char* methodAuth = nullptr;
    const char* methodCode = nullptr;
    // The method code is recorded only under the EPSG authority and only when the whole string
    // parses; ShortCode then drops it if it exceeds 16 bits.
    if (proj_coordoperation_get_method_info(ctx, conversion.get(), nullptr, &methodAuth, &methodCode) &&
        methodAuth && methodCode && std::strcmp(methodAuth, "EPSG") == 0) {
        int code = 0;
        const char* end = methodCode + std::strlen(methodCode);
        if (auto [p, ec] = std::from_chars(methodCode, end, code); ec == std::errc() && p == end)
            out.ShortCode("ProjAlgorithm", code);
    }
    const int count = proj_coordoperation_get_param_count(ctx, conversion.get());
    for (int i = 0; i < count; ++i) {
        const char* auth = nullptr;
        const char* code = nullptr;
        double value = 0, toSi = 1;
        // The value times toSi puts it in radians or metres. For example, 3 degrees with a factor
        // of about 0.0174533 is stored as about 0.05236.
        if (!proj_coordoperation_get_param(ctx, conversion.get(), i, nullptr, &auth, &code, &value, nullptr,
                                           &toSi, nullptr, nullptr, nullptr, nullptr) ||
            !auth || !code || std::strcmp(auth, "EPSG") != 0)
            continue;
        int epsg = 0;
        // The parse result is not checked; a code that does not parse leaves epsg at 0, which
        // matches no entry.
        std::from_chars(code, code + std::strlen(code), epsg);
        for (const ParameterColumn& p : kParameters)
            if (p.epsg == epsg) out.Real(p.column, value * toSi);
    }
}

CoordSystemValues ValuesOf(PJ_CONTEXT* ctx, Object crs) {
    // A system bound to a transformation, or with a vertical part, is described by its
    // horizontal base.
    if (proj_get_type(crs.get()) == PJ_TYPE_BOUND_CRS) crs.reset(proj_get_source_crs(ctx, crs.get()));
    // The source of a bound system may be null, so it is checked before use. A null here yields
    // PJ_TYPE_UNKNOWN below and the exception.
    if (crs && proj_get_type(crs.get()) == PJ_TYPE_COMPOUND_CRS)
        crs.reset(proj_crs_get_sub_crs(ctx, crs.get(), 0));
    const PJ_TYPE type = crs ? proj_get_type(crs.get()) : PJ_TYPE_UNKNOWN;
    const bool projected = type == PJ_TYPE_PROJECTED_CRS;
    if (!projected && type != PJ_TYPE_GEOGRAPHIC_2D_CRS && type != PJ_TYPE_GEOGRAPHIC_3D_CRS)
        throw Exception("not a projected or geographic coordinate system");

    CoordSystemValues values;
    ValueWriter out(values);
    if (const std::optional<int> code = EpsgCode(crs.get())) {
        out.Text("CSGUID", EpsgCoordSystemGuid(*code).c_str());
        out.Set("CSGIUDTYPE", qz::ole::Variant::FromI4(*code));
    }
    out.Text("Name", proj_get_name(crs.get()));
    const char* area = nullptr;
    if (proj_get_area_of_use(ctx, crs.get(), nullptr, nullptr, nullptr, nullptr, &area))
        out.Text("Description", area);
    out.Set("BaseStorageType", qz::ole::Variant::FromI2(projected ? 2 : 1));
    // i % 5 == 0 holds for i = 0, 5, 10 and 15, the diagonal of a 4×4 matrix read by rows. So
    // Stor2CompMatrix1, 6, 11 and 16 are 1 and the rest are 0.
    for (int i = 0; i < 16; ++i) out.Real("Stor2CompMatrix" + std::to_string(i + 1), i % 5 == 0 ? 1.0 : 0.0);

    if (Object datum{proj_crs_get_datum_forced(ctx, crs.get())}) {
        out.ShortCode("GeodeticDatum", EpsgCode(datum.get()));
        out.Text("NamedGeodeticDatum", proj_get_name(datum.get()));
    }
    if (Object ellipsoid{proj_get_ellipsoid(ctx, crs.get())}) {
        out.ShortCode("Ellipsoid", EpsgCode(ellipsoid.get()));
        double a = 0, b = 0, invF = 0;
        int computed = 0;
        // Only the semi-major axis and the inverse flattening are stored; the semi-minor axis is
        // read but not kept.
        if (proj_ellipsoid_get_parameters(ctx, ellipsoid.get(), &a, &b, &computed, &invF)) {
            out.Real("EquatorialRadius", a);
            out.Real("InverseFlattening", invF);
        }
    }
    if (projected) WriteProjection(ctx, crs.get(), out);
    return values;
}

} // namespace

CoordSystemValues CoordSystemValuesFromWkt(std::string_view wkt) {
    // The context is declared before the system object, so the object is destroyed first and never
    // outlives its context.
    Context ctx = NewContext();
    const std::string text(wkt);
    // STRICT=NO lets PROJ accept WKT that deviates from the grammar where it can still make sense
    // of it. Only the first reported error goes into the message.
    const char* const options[] = {"STRICT=NO", nullptr};
    PROJ_STRING_LIST errors = nullptr;
    Object crs(proj_create_from_wkt(ctx.get(), text.c_str(), options, nullptr, &errors));
    std::string message = errors && errors[0] ? errors[0] : "";
    proj_string_list_destroy(errors);
    if (!crs) throw Exception("projection text not readable" + (message.empty() ? message : ": " + message));
    return ValuesOf(ctx.get(), std::move(crs));
}

CoordSystemValues CoordSystemValuesFromEpsg(int code) {
    Context ctx = NewContext();
    const std::string text = std::to_string(code);
    Object crs(proj_create_from_database(ctx.get(), "EPSG", text.c_str(), PJ_CATEGORY_CRS, 0, nullptr));
    if (!crs) Fail(ctx.get(), "EPSG:" + text + " not found");
    return ValuesOf(ctx.get(), std::move(crs));
}

std::string EpsgCoordSystemGuid(int code) {
    char text[48];
    // %012d pads the code to the twelve digits of the last group, so 31256 becomes 000000031256; a
    // negative code is written as 0.
    std::snprintf(text, sizeof text, "{E9560000-0000-4000-8000-%012d}", code < 0 ? 0 : code);
    return text;
}

} // namespace qz::host
