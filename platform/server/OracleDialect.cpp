/*
 * Rewrites Oracle statement text into a form SQLite runs, and registers SQLite functions for
 * Oracle's built-ins and the MDSYS object constructors. OracleText walks the SqlTokens of a
 * statement once. It prefixes the session user to an unqualified CREATE name, turns USER into
 * qz_user(), drops the MDSYS qualifier and turns three-part SDO_GTYPE/SDO_SRID reads into
 * qz_sdo_attr calls. Every registered function gets the same OracleSessionInfo through SQLite's
 * user data and keeps MDSYS objects as encoded ObjectValue blobs. Failures inside a function body
 * become SQLite function errors through Guarded. SDO_RELATE reads a process-wide hook that
 * SetSdoRelateHook sets under a mutex.
 */
#include "platform/server/OracleDialect.h"

#include "platform/dac/sqltext/SqlLexer.h"
#include "platform/dac/sqltext/SqlText.h"
#include "platform/rtl/Exception.h"
#include "platform/server/DialectChars.h"
#include "platform/server/DialectFunctions.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>

namespace qz::server {

using dac::QuoteIdentifier;
using dac::SqlTokenKind;
using dac::SqlTokens;
using dac::UnquoteName;
using dac::UpperAscii;

namespace {

using dialect::Blank;
using dialect::Same;
using dialect::TextArg;

// The type names whose "MDSYS." qualifier OracleText drops; IsMdsysType compares the word after
// the dot against each of them with Same.
constexpr std::string_view kMdsysTypes[] = {"SDO_GEOMETRY",       "SDO_POINT_TYPE", "SDO_ELEM_INFO_ARRAY",
                                            "SDO_ORDINATE_ARRAY", "SDO_DIM_ARRAY",  "SDO_DIM_ELEMENT"};

bool IsMdsysType(std::string_view w) {
    return std::any_of(std::begin(kMdsysTypes), std::end(kMdsysTypes),
                       [&](std::string_view t) { return Same(t, w); });
}

// The head "CREATE [UNIQUE] TABLE|VIEW|INDEX [IF NOT EXISTS] name": where the name starts
// when it is a single unquoted or quoted part; npos otherwise.
std::size_t UnqualifiedCreateName(const SqlTokens& t) {
    std::size_t p = t.NextSignificant(0);
    // Advances p only when the word matches, so optional words such as UNIQUE can be tried without
    // consuming anything.
    const auto word = [&](std::string_view w) {
        if (!t.IsWord(p, w)) return false;
        p = t.NextSignificant(p + 1);
        return true;
    };
    if (!word("CREATE")) return std::string_view::npos;
    word("UNIQUE");
    if (!word("TABLE") && !word("VIEW") && !word("INDEX")) return std::string_view::npos;
    // IF must be followed by NOT EXISTS; "CREATE TABLE IF x" gives npos and the text is left as
    // written.
    if (word("IF") && !(word("NOT") && word("EXISTS"))) return std::string_view::npos;
    if (p >= t.Count()) return std::string_view::npos;
    // A quoted name counts only when it opens with a double quote; names quoted any other way are
    // not prefixed.
    const bool name = t[p].kind == SqlTokenKind::Word ||
                      (t[p].kind == SqlTokenKind::QuotedName && t.Sql()[t[p].begin] == '"');
    // A name followed by "." already names its owner, so "CREATE TABLE scott.t" gives npos and no
    // schema is added.
    if (!name || t.IsOperator(p + 1, ".")) return std::string_view::npos;
    return p;
}

// ---- values handed to the functions

class FunctionError : public std::exception {
public:
    // Thrown inside function bodies; Guarded turns its text into the SQLite error of the call.
    explicit FunctionError(std::string m) : m_(std::move(m)) {}
    const char* what() const noexcept override { return m_.c_str(); }

private:
    std::string m_;
};

// A number argument: integer, real, or text in C form; NULL gives nothing.
std::optional<double> NumberArg(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return std::nullopt;
    case SQLITE_INTEGER: return static_cast<double>(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return sqlite3_value_double(v);
    default: {
        // Any other value type is read as text. " +12.5 " trims to "+12.5", then to "12.5", which
        // parses to 12.5.
        std::string_view t = TextArg(v);
        while (!t.empty() && Blank(t.front())) t.remove_prefix(1);
        while (!t.empty() && Blank(t.back())) t.remove_suffix(1);
        // std::from_chars takes no leading '+', so one is removed here.
        if (!t.empty() && t.front() == '+') t.remove_prefix(1);
        double d = 0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
        // The whole text must parse: "12abc" stops before "a" and "" parses nothing, so both raise
        // ORA-01722.
        if (t.empty() || ec != std::errc() || end != t.data() + t.size())
            throw FunctionError("ORA-01722: invalid number");
        return d;
    }
    }
}

// An object argument (kept as its byte form); nullptr for NULL.
std::shared_ptr<ObjectValue> ObjectArg(sqlite3_value* v, std::string_view typeName) {
    if (sqlite3_value_type(v) == SQLITE_NULL) return nullptr;
    // Objects arrive as blobs; any other non-NULL value is a type error.
    if (sqlite3_value_type(v) != SQLITE_BLOB)
        throw FunctionError("ORA-00932: inconsistent datatypes: expected " + std::string(typeName));
    const auto* p = static_cast<const char*>(sqlite3_value_blob(v));
    std::shared_ptr<ObjectValue> o;
    try {
        o = ObjectValue::Decode(std::string_view(p, static_cast<std::size_t>(sqlite3_value_bytes(v))));
    } catch (const Exception&) {
        throw FunctionError("ORA-00932: inconsistent datatypes: expected " + std::string(typeName));
    }
    // An empty typeName accepts any decoded object; otherwise the message names both the expected
    // and the found type.
    if (!typeName.empty() && !Same(o->TypeName(), typeName))
        throw FunctionError("ORA-00932: inconsistent datatypes: expected " + std::string(typeName) + " got " +
                            o->TypeName());
    return o;
}

void ResultObject(sqlite3_context* ctx, const ObjectValue& o) {
    const std::string bytes = o.Encode();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which matters because the local string is
    // destroyed on return.
    sqlite3_result_blob64(ctx, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
}

// Runs a function body and turns any std::exception it throws into sqlite3_result_error with its
// text, so an error is reported through SQLite and does not leave the callback.
template <class F> void Guarded(sqlite3_context* ctx, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

const OracleSessionInfo& Session(sqlite3_context* ctx) {
    // The pointer handed to Register as user data; RegisterOracleFunctions passes the same session
    // for every function.
    return *static_cast<const OracleSessionInfo*>(sqlite3_user_data(ctx));
}

// The attribute that both NumberArray (writing) and ArrayItems (reading) use for the numbers, so
// the two must agree.
constexpr const char* kArrayItems = "ITEMS";

void NumberArray(sqlite3_context* ctx, int argc, sqlite3_value** argv, const char* typeName) {
    Guarded(ctx, [&] {
        ObjectValue::NumberArray items;
        items.reserve(static_cast<std::size_t>(argc));
        // Each argument goes through NumberArg, so a NULL item stays an empty optional and a
        // non-numeric text fails the call.
        for (int i = 0; i < argc; ++i) items.push_back(NumberArg(argv[i]));
        ObjectValue a(typeName);
        a.SetArray(kArrayItems, std::move(items));
        ResultObject(ctx, a);
    });
}

ObjectValue::NumberArray ArrayItems(sqlite3_value* v, std::string_view typeName) {
    const auto a = ObjectArg(v, typeName);
    // A NULL argument gives an empty array, as does an object without the ITEMS attribute.
    if (!a) return {};
    const ObjectValue::NumberArray* items = a->GetArray(kArrayItems);
    return items ? *items : ObjectValue::NumberArray{};
}

// An Oracle DATE holds a time of day: the text is the one a client's date value is written
// in, so values compare in time order whichever way they came.
void ToDate(sqlite3_context* ctx, int, sqlite3_value** argv) {
    dialect::ToDate(ctx, argv, {"YYYY-MM-DD", "dd.MM.yyyy"}, "T00:00:00.000Z");
}

// A sequence of the session's user unless its owner is named.
void NextVal(sqlite3_context* ctx, int, sqlite3_value** argv) {
    std::string name(TextArg(argv[0]));
    // A name with no dot gets the session user as owner: with user SCOTT, "s" becomes "SCOTT.s",
    // while "a.s" is kept.
    if (name.find('.') == std::string::npos) name = Session(ctx).user + "." + name;
    dialect::NextVal(ctx, name);
}

std::mutex& HookMutex() {
    // A function-local static, so it is built on first use; it guards the hook shared by every
    // connection in the process.
    static std::mutex m;
    return m;
}
SdoRelateHook& Hook() {
    static SdoRelateHook hook;
    return hook;
}

// The masks of "mask=ANYINTERACT+INSIDE querytype=WINDOW".
std::vector<std::string> Masks(std::string_view params) {
    const std::string upper = UpperAscii(params);
    // The parameters are upper-cased first, so masks come out upper case and "mask=" is found in
    // any letter case.
    const std::size_t at = upper.find("MASK=");
    if (at == std::string::npos)
        throw FunctionError("ORA-13207: incorrect use of the SDO_RELATE operator: no mask");
    std::size_t p = at + 5;
    std::vector<std::string> masks;
    std::string mask;
    // The loop runs one step past the end with a made-up blank, so the last mask is flushed.
    // "mask=ANYINTERACT+INSIDE querytype=WINDOW" gives ANYINTERACT and INSIDE.
    for (; p <= upper.size(); ++p) {
        const char c = p < upper.size() ? upper[p] : ' ';
        if (c == '+' || Blank(c) || c == ',') {
            if (!mask.empty()) masks.push_back(mask);
            mask.clear();
            // Only '+' continues the list; the first blank or comma ends it.
            if (c != '+') break;
            continue;
        }
        mask += c;
    }
    if (masks.empty()) throw FunctionError("ORA-13207: incorrect use of the SDO_RELATE operator: no mask");
    // Masks other than the two the hook is asked about are refused here, before any geometry is
    // read.
    for (const std::string& m : masks)
        if (m != "ANYINTERACT" && m != "INSIDE")
            throw FunctionError("SDO_RELATE mask " + m + " is not known to the server stand-in");
    return masks;
}

bool Overlap(const SdoEnvelope& a, const SdoEnvelope& b) {
    // Closed intervals, so boxes that only touch overlap: a.maxX 2 and b.minX 2 give true.
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

void SdoFilter(sqlite3_context* ctx, int, sqlite3_value** argv) {
    Guarded(ctx, [&] {
        const auto g = ObjectArg(argv[0], "MDSYS.SDO_GEOMETRY");
        const auto w = ObjectArg(argv[1], "MDSYS.SDO_GEOMETRY");
        // Either geometry NULL gives NULL. Otherwise the answer is the text TRUE or FALSE, and a
        // geometry without coordinates gives FALSE.
        if (!g || !w) return sqlite3_result_null(ctx);
        SdoEnvelope a, b;
        const bool hit = SdoGeometryEnvelope(*g, a) && SdoGeometryEnvelope(*w, b) && Overlap(a, b);
        sqlite3_result_text(ctx, hit ? "TRUE" : "FALSE", -1, SQLITE_STATIC);
    });
}

void SdoRelate(sqlite3_context* ctx, int, sqlite3_value** argv) {
    Guarded(ctx, [&] {
        // Masks are parsed before the geometries, so a missing or unknown mask fails even when a
        // geometry is NULL.
        const std::vector<std::string> masks = Masks(TextArg(argv[2]));
        const auto g = ObjectArg(argv[0], "MDSYS.SDO_GEOMETRY");
        const auto w = ObjectArg(argv[1], "MDSYS.SDO_GEOMETRY");
        if (!g || !w) return sqlite3_result_null(ctx);
        // The hook is copied under the lock and called outside it, so a SetSdoRelateHook running
        // meanwhile neither waits for the call nor changes the function in use.
        SdoRelateHook hook;
        {
            const std::lock_guard<std::mutex> lock(HookMutex());
            hook = Hook();
        }
        if (!hook)
            throw FunctionError("SDO_RELATE needs a geometry engine: none is set for the server stand-in");
        bool hit = false;
        // Short-circuits: the hook is called mask by mask until one reports the relation.
        for (const std::string& m : masks) hit = hit || hook(*g, *w, m);
        sqlite3_result_text(ctx, hit ? "TRUE" : "FALSE", -1, SQLITE_STATIC);
    });
}

void SdoAttr(sqlite3_context* ctx, int, sqlite3_value** argv) {
    Guarded(ctx, [&] {
        const auto g = ObjectArg(argv[0], "MDSYS.SDO_GEOMETRY");
        // The attribute named by the second argument; a NULL geometry or an absent attribute gives
        // NULL.
        const DbValue* v = g ? g->Get(TextArg(argv[1])) : nullptr;
        if (!v || v->IsNull()) return sqlite3_result_null(ctx);
        // A whole-numbered Float comes back as an integer: SDO_GTYPE stored as 2001.0 reads as
        // 2001, while 1.5 stays a double.
        if (v->type() == DbValue::Type::Float && std::floor(v->FloatValue()) == v->FloatValue())
            return sqlite3_result_int64(ctx, static_cast<int64_t>(v->FloatValue()));
        if (v->type() == DbValue::Type::Float) return sqlite3_result_double(ctx, v->FloatValue());
        sqlite3_result_int64(ctx, v->AsInt64());
    });
}

void Register(sqlite3* db, const char* name, int argc, const void* data,
              void (*f)(sqlite3_context*, int, sqlite3_value**), bool deterministic = true) {
    // A function not marked deterministic gets SQLITE_DIRECTONLY, so SQLite refuses it in triggers
    // and views and calls it afresh each time in a statement.
    const int flags = SQLITE_UTF8 | (deterministic ? SQLITE_DETERMINISTIC : SQLITE_DIRECTONLY);
    if (sqlite3_create_function(db, name, argc, flags, const_cast<void*>(data), f, nullptr, nullptr) !=
        SQLITE_OK)
        throw Exception(std::string("Cannot register the Oracle functions: ") + sqlite3_errmsg(db));
}

} // namespace

std::string OracleText(std::string_view sql, std::string_view user) {
    const SqlTokens t(sql);
    std::string r;
    r.reserve(sql.size() + 16);
    const std::size_t createName = UnqualifiedCreateName(t);
    for (std::size_t i = 0; i < t.Count(); ++i) {
        // The quoted user and a dot go before the token UnqualifiedCreateName found, and that
        // token is then written as usual.
        if (i == createName) r += QuoteIdentifier(user) + ".";
        if (t[i].kind != SqlTokenKind::Word) {
            r.append(t.Text(i));
            continue;
        }
        // Collects a chain of words joined by "." with nothing between them; a quoted part or a
        // space ends the chain.
        std::vector<std::size_t> parts{i};
        while (parts.back() + 2 < t.Count() && t.IsOperator(parts.back() + 1, ".") &&
               t[parts.back() + 2].kind == SqlTokenKind::Word)
            parts.push_back(parts.back() + 2);
        const std::size_t last = parts.back();
        // A word right after a dot is a part of a longer name, so t.USER is not the USER function.
        const bool dotted = i > 0 && t.IsOperator(i - 1, ".");
        // USER followed by "(" is a call of something else and is kept.
        if (!dotted && parts.size() == 1 && t.IsWord(i, "USER") &&
            !t.IsOperator(t.NextSignificant(i + 1), "(")) {
            r += "qz_user()";
            continue;
        }
        if (parts.size() >= 2 && t.IsWord(i, "MDSYS") && IsMdsysType(t.Text(parts[1]))) {
            // The loop's ++i lands on the type name, so "MDSYS" and the dot are never appended and
            // the type name is handled as a chain of its own.
            i = parts[1] - 1; // the type's name is read as a name of its own
            continue;
        }
        // Only three parts qualify: "g.shape.SDO_GTYPE" becomes "qz_sdo_attr(g.shape,
        // 'SDO_GTYPE')", while "shape.SDO_GTYPE" is copied unchanged.
        if (parts.size() == 3 && (t.IsWord(last, "SDO_GTYPE") || t.IsWord(last, "SDO_SRID"))) {
            r += "qz_sdo_attr(" + std::string(sql.substr(t[i].begin, t[parts[1]].end - t[i].begin)) + ", '" +
                 UpperAscii(t.Text(last)) + "')";
            i = last;
            continue;
        }
        // Any other chain is copied from the source text as one span, and i moves to its last
        // part.
        r.append(sql.substr(t[i].begin, t[last].end - t[i].begin));
        i = last;
    }
    return r;
}

std::string OverlongName(std::string_view sql) {
    const SqlTokens t(sql);
    for (std::size_t i = 0; i < t.Count(); ++i) {
        std::string name;
        switch (t[i].kind) {
        case SqlTokenKind::Word: name = t.Text(i); break;
        case SqlTokenKind::QuotedName: name = UnquoteName(t.Text(i)); break;
        // A parameter is measured without its first character, the marker in front of the name.
        case SqlTokenKind::Parameter: name = t.Text(i).substr(1); break;
        default: continue;
        }
        // Keywords are checked as words too; only the length over kOracleNameLimit (30 bytes)
        // decides, and the first such name is returned.
        if (name.size() > kOracleNameLimit) return name;
    }
    return {};
}

void RegisterOracleFunctions(sqlite3* db, const OracleSessionInfo* session) {
    Register(db, "qz_user", 0, session, [](sqlite3_context* ctx, int, sqlite3_value**) {
        const std::string& u = Session(ctx).user;
        sqlite3_result_text(ctx, u.c_str(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
    });
    Register(db, "USERENV", 1, session, [](sqlite3_context* ctx, int, sqlite3_value** argv) {
        // Only SESSIONID is answered; any other parameter raises ORA-02003.
        if (!Same(TextArg(argv[0]), "SESSIONID"))
            return sqlite3_result_error(ctx, "ORA-02003: invalid USERENV parameter", -1);
        sqlite3_result_int64(ctx, Session(ctx).sessionId);
    });
    Register(db, "TO_DATE", 2, session, ToDate);
    // Registered non-deterministic, so each call in a statement gets its own next value.
    Register(db, "qz_nextval", 1, session, NextVal, false);
    Register(db, "SDO_POINT_TYPE", 3, session, [](sqlite3_context* ctx, int, sqlite3_value** argv) {
        Guarded(ctx, [&] {
            ObjectValue p("MDSYS.SDO_POINT_TYPE");
            const char* names[] = {"X", "Y", "Z"};
            for (int k = 0; k < 3; ++k) {
                const auto v = NumberArg(argv[k]);
                // Each coordinate is stored as a Float, or as NULL when the argument is NULL.
                p.Set(names[k], v ? DbValue::Float(*v) : DbValue());
            }
            ResultObject(ctx, p);
        });
    });
    // An argument count of -1 lets the constructor take any number of items.
    Register(db, "SDO_ELEM_INFO_ARRAY", -1, session,
             [](sqlite3_context* ctx, int argc, sqlite3_value** argv) {
                 NumberArray(ctx, argc, argv, "MDSYS.SDO_ELEM_INFO_ARRAY");
             });
    Register(db, "SDO_ORDINATE_ARRAY", -1, session, [](sqlite3_context* ctx, int argc, sqlite3_value** argv) {
        NumberArray(ctx, argc, argv, "MDSYS.SDO_ORDINATE_ARRAY");
    });
    Register(db, "SDO_GEOMETRY", 5, session, [](sqlite3_context* ctx, int, sqlite3_value** argv) {
        Guarded(ctx, [&] {
            ObjectValue g("MDSYS.SDO_GEOMETRY");
            const auto gtype = NumberArg(argv[0]);
            const auto srid = NumberArg(argv[1]);
            g.Set("SDO_GTYPE", gtype ? DbValue::Float(*gtype) : DbValue());
            g.Set("SDO_SRID", srid ? DbValue::Float(*srid) : DbValue());
            // The point must be an MDSYS.SDO_POINT_TYPE object or NULL, and NULL arrays become
            // empty ones through ArrayItems.
            const auto point = ObjectArg(argv[2], "MDSYS.SDO_POINT_TYPE");
            g.Set("SDO_POINT", point ? DbValue::Object(point) : DbValue());
            g.SetArray("SDO_ELEM_INFO", ArrayItems(argv[3], "MDSYS.SDO_ELEM_INFO_ARRAY"));
            g.SetArray("SDO_ORDINATES", ArrayItems(argv[4], "MDSYS.SDO_ORDINATE_ARRAY"));
            ResultObject(ctx, g);
        });
    });
    Register(db, "SDO_DIM_ELEMENT", 4, session, [](sqlite3_context* ctx, int, sqlite3_value** argv) {
        Guarded(ctx, [&] {
            ObjectValue e("MDSYS.SDO_DIM_ELEMENT");
            e.Set("SDO_DIMNAME", sqlite3_value_type(argv[0]) == SQLITE_NULL
                                     ? DbValue()
                                     : DbValue::Text(std::string(TextArg(argv[0]))));
            const char* names[] = {"SDO_LB", "SDO_UB", "SDO_TOLERANCE"};
            for (int k = 0; k < 3; ++k) {
                const auto v = NumberArg(argv[k + 1]);
                e.Set(names[k], v ? DbValue::Float(*v) : DbValue());
            }
            ResultObject(ctx, e);
        });
    });
    Register(db, "SDO_DIM_ARRAY", -1, session, [](sqlite3_context* ctx, int argc, sqlite3_value** argv) {
        Guarded(ctx, [&] {
            std::vector<std::shared_ptr<ObjectValue>> items;
            for (int i = 0; i < argc; ++i) {
                auto e = ObjectArg(argv[i], "MDSYS.SDO_DIM_ELEMENT");
                // Unlike the number arrays, a NULL element is refused with ORA-13011.
                if (!e) throw FunctionError("ORA-13011: SDO_DIM_ARRAY element is NULL");
                items.push_back(std::move(e));
            }
            ResultObject(ctx, *MakeObjectArray("MDSYS.SDO_DIM_ARRAY", items));
        });
    });
    Register(db, "qz_sdo_attr", 2, session, SdoAttr);
    Register(db, "SDO_FILTER", 2, session, SdoFilter);
    // Registered a second time for three arguments; SdoFilter reads only the first two.
    Register(db, "SDO_FILTER", 3, session, SdoFilter);
    Register(db, "SDO_RELATE", 3, session, SdoRelate);
}

void SetSdoRelateHook(SdoRelateHook hook) {
    // Takes the same mutex SdoRelate holds while copying the hook.
    const std::lock_guard<std::mutex> lock(HookMutex());
    Hook() = std::move(hook);
}

std::shared_ptr<ObjectValue> MakeObjectArray(std::string typeName,
                                             const std::vector<std::shared_ptr<ObjectValue>>& items) {
    auto a = std::make_shared<ObjectValue>(std::move(typeName));
    // Items are numbered from 1: three items become the attributes "1", "2" and "3".
    for (std::size_t i = 0; i < items.size(); ++i) a->Set(std::to_string(i + 1), DbValue::Object(items[i]));
    return a;
}

std::vector<std::shared_ptr<ObjectValue>> ObjectArrayItems(const ObjectValue& array) {
    std::vector<std::shared_ptr<ObjectValue>> items;
    // Reads "1", "2", ... until a number is missing or holds no object, so a gap or a non-object
    // value ends the list.
    for (std::size_t i = 1;; ++i) {
        const DbValue* v = array.Get(std::to_string(i));
        if (!v || v->type() != DbValue::Type::Object) break;
        items.push_back(v->ObjectPtr());
    }
    return items;
}

bool SdoGeometryEnvelope(const ObjectValue& geometry, SdoEnvelope& box) {
    bool any = false;
    auto add = [&](double x, double y) {
        // Non-finite coordinates are skipped, and the first accepted point sets all four bounds.
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        if (!any) box = {x, y, x, y};
        box.minX = std::min(box.minX, x);
        box.minY = std::min(box.minY, y);
        box.maxX = std::max(box.maxX, x);
        box.maxY = std::max(box.maxY, y);
        any = true;
    };
    const DbValue* gtype = geometry.Get("SDO_GTYPE");
    int64_t dims = 2;
    // The vertex width is SDO_GTYPE / 1000 clamped to 2..4: 2003 reads pairs, 3001 triples, and a
    // NULL SDO_GTYPE defaults to 2.
    if (gtype && !gtype->IsNull()) dims = std::clamp<int64_t>(gtype->AsInt64() / 1000, 2, 4);
    const ObjectValue::NumberArray* ords = geometry.GetArray("SDO_ORDINATES");
    if (ords) {
        const auto stride = static_cast<std::size_t>(dims);
        // Steps by the vertex width and reads x and y from each vertex; a trailing lone ordinate
        // is ignored, as is a vertex with a missing x or y.
        for (std::size_t k = 0; k + 1 < ords->size(); k += stride)
            if ((*ords)[k] && (*ords)[k + 1]) add(*(*ords)[k], *(*ords)[k + 1]);
    }
    // The point is read only when no ordinate pair was usable.
    if (!any) {
        const DbValue* point = geometry.Get("SDO_POINT");
        if (point && point->type() == DbValue::Type::Object) {
            const DbValue* x = point->ObjectPtr()->Get("X");
            const DbValue* y = point->ObjectPtr()->Get("Y");
            if (x && y && !x->IsNull() && !y->IsNull()) add(x->AsDouble(), y->AsDouble());
        }
    }
    return any;
}

} // namespace qz::server
