// The text functions a GeoPackage connection has in place of SQLite's: beside a pristine
// SQLite connection, whose built-in functions are the oracle, on named cases and on a seeded
// set of random texts, patterns and formats (UTF-8 valid and not, blobs, numbers, NULLs, the
// length limits); inputs that keep SQLite's own busy for days answered at once; a stop (a
// connection's interrupt, its time limit, the process-wide request) ending a call that is
// under way; a GeoPackage's trigger and column default calling them.
#include "backends/geopackage/GPTextFunctions.h"

#include "backends/geopackage/GPConnectionGuard.h"
#include "backends/geopackage/GeoPackage.h"
#include "platform/dac/sqlite/SQLiteConnection.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StopRequest.h"
#include "tests/backends/geopackage/GPRecordsetFixture.h"
#include "tests/support/Process.h"
#include "tests/support/ThreadClock.h"

#include <gmock/gmock.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace qz {
namespace {

using Clock = std::chrono::steady_clock;

// The processor time this thread has used: a call's cost, whatever else the machine runs.
double UsedSeconds() {
    // Used only as a difference: SecondsSince subtracts two readings taken on the same thread, so
    // what the clock counts from does not matter.
    return test::ThreadClock().Seconds();
}

// Start must be a reading of UsedSeconds on this same thread, since the clock counts only this
// thread's processor time; a reading from another thread would give a meaningless difference.
double SecondsSince(double Start) {
    return UsedSeconds() - Start;
}

// A value bound to a statement.
struct Arg {
    // Only the field that type names is bound by Answer. Any other value of type binds NULL, so a
    // default Arg{} is a NULL argument.
    int type = SQLITE_NULL; // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL
    int64_t integer = 0;
    double real = 0;
    // Texts and blobs both keep their bytes here, zero bytes included. Binding passes the size, so
    // nothing is cut at a zero byte.
    std::string bytes;
};

// Each maker fills only the field its type reads and leaves the others at zero or empty, so
// Compare's listing of all four fields shows zeros beside the one that counts.
Arg Text(std::string s) {
    return {SQLITE_TEXT, 0, 0, std::move(s)};
}
Arg Blob(std::string s) {
    return {SQLITE_BLOB, 0, 0, std::move(s)};
}
Arg Integer(int64_t i) {
    return {SQLITE_INTEGER, i, 0, {}};
}
Arg Real(double r) {
    return {SQLITE_FLOAT, 0, r, {}};
}

// Bytes as they read: printable ASCII as it is, every other byte as \xNN.
std::string Shown(const void* Data, int Length) {
    // Used for both texts and blobs, so zero bytes and bytes that are not UTF-8 show instead of
    // ending or garbling a failure message.
    std::string out;
    const auto* b = static_cast<const unsigned char*>(Data);
    for (int i = 0; i < Length; ++i) {
        // The backslash is escaped too, so a literal text "\x41" cannot be mistaken for the byte
        // 0x41. For example, the bytes 'a', 0x00 and '\\' show as a\x00\x5C.
        if (b[i] >= 0x20 && b[i] < 0x7F && b[i] != '\\') {
            out += static_cast<char>(b[i]);
        } else {
            // Room for the four characters of \xNN and the terminating zero.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b[i]);
            out += hex;
        }
    }
    return out;
}

// The first row of a statement as type and bytes of each column, or the error it fails with.
std::string Answer(sqlite3* Db, sqlite3_stmt* St, const std::vector<Arg>& Args) {
    // Parameters are bound by position, starting at 1, in the order of Args. A statement with more
    // parameters than Args leaves the rest NULL, because the previous call cleared the bindings.
    for (std::size_t i = 0; i < Args.size(); ++i) {
        const Arg& a = Args[i];
        const int at = static_cast<int>(i) + 1;
        switch (a.type) {
        case SQLITE_INTEGER: sqlite3_bind_int64(St, at, a.integer); break;
        case SQLITE_FLOAT: sqlite3_bind_double(St, at, a.real); break;
        case SQLITE_TEXT:
            // SQLITE_TRANSIENT makes SQLite copy the bytes, so Args may go away once the call
            // returns. The explicit length keeps zero bytes inside the value.
            sqlite3_bind_text64(St, at, a.bytes.data(), a.bytes.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        case SQLITE_BLOB:
            sqlite3_bind_blob64(St, at, a.bytes.data(), a.bytes.size(), SQLITE_TRANSIENT);
            break;
        default: sqlite3_bind_null(St, at); break;
        }
    }
    std::string out;
    // Only one step is taken: the first row or the failure. Later rows are never read, and every
    // statement these tests compare yields a single row.
    const int rc = sqlite3_step(St);
    if (rc == SQLITE_ROW) {
        // The columns are joined by " | ", each prefixed with its type. This makes int 1, real 1,
        // text '1' and blob x'1' four different answers, so a function that returns the right
        // bytes with the wrong type still fails the comparison.
        for (int c = 0; c < sqlite3_column_count(St); ++c) {
            if (c) out += " | ";
            switch (sqlite3_column_type(St, c)) {
            case SQLITE_NULL: out += "NULL"; break;
            case SQLITE_INTEGER: out += "int " + std::to_string(sqlite3_column_int64(St, c)); break;
            case SQLITE_FLOAT: {
                char real[40];
                // Seventeen significant digits print any double distinctly, so two reals that
                // differ in their last bit compare as different strings.
                std::snprintf(real, sizeof real, "%.17g", sqlite3_column_double(St, c));
                out += std::string("real ") + real;
                break;
            }
            case SQLITE_TEXT:
                // Text is read through column_blob with column_bytes rather than as a C string.
                // Zero bytes inside the text and bytes that are not UTF-8 reach Shown exactly as
                // stored.
                out += "text '" + Shown(sqlite3_column_blob(St, c), sqlite3_column_bytes(St, c)) + "'";
                break;
            default:
                out += "blob x'" + Shown(sqlite3_column_blob(St, c), sqlite3_column_bytes(St, c)) + "'";
                break;
            }
        }
    } else {
        // Any code other than SQLITE_ROW is reported as the connection's message. Refusals such as
        // "string or blob too big" or "interrupted" therefore compare as text between the two
        // connections.
        out = std::string("error ") + sqlite3_errmsg(Db);
    }
    // Resetting and clearing the bindings let the cached statement serve the next Answer with
    // fresh arguments. This happens on both outcomes, so a failed step does not stay on the
    // statement.
    sqlite3_reset(St);
    sqlite3_clear_bindings(St);
    return out;
}

// A connection whose statements are kept, one per text.
class Db {
public:
    // The default ":memory:" gives each Db a private empty database. A path opens that file, as
    // the GeoPackage test does to read what its trigger wrote.
    explicit Db(const std::string& Path = ":memory:") {
        if (sqlite3_open(Path.c_str(), &FDb) != SQLITE_OK) throw std::runtime_error("sqlite3_open " + Path);
    }
    ~Db() {
        // The cached statements are finalized before the close, because sqlite3_close refuses a
        // connection that still has open statements.
        for (sqlite3_stmt* st : FStatements) sqlite3_finalize(st);
        sqlite3_close(FDb);
    }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    sqlite3* Handle() const { return FDb; }

    // Statements are cached by their exact SQL text, found by linear search. The generated tests
    // reuse a handful of texts with different bindings, so each is prepared once.
    std::string Answer(const std::string& Sql, const std::vector<Arg>& Args = {}) {
        // The whole cache is dropped once it holds more than 64 statements, so at most 65 are
        // kept. The next lookup of a dropped text simply prepares it again.
        if (FSql.size() > 64) Forget();
        for (std::size_t i = 0; i < FSql.size(); ++i)
            if (FSql[i] == Sql) return qz::Answer(FDb, FStatements[i], Args);
        sqlite3_stmt* st = nullptr;
        // A failure to prepare is returned as text rather than thrown, so a statement both
        // connections refuse compares like any other answer. The failed text is not cached and is
        // prepared anew on each call.
        if (sqlite3_prepare_v2(FDb, Sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            return std::string("cannot prepare: ") + sqlite3_errmsg(FDb);
        FSql.push_back(Sql);
        FStatements.push_back(st);
        return qz::Answer(FDb, st, Args);
    }
    void Limit(int What, int Value) {
        // The cached statements are finalized before the limit changes, so every statement run
        // after it is prepared afresh under the new limit.
        Forget();
        sqlite3_limit(FDb, What, Value);
    }

private:
    void Forget() {
        for (sqlite3_stmt* st : FStatements) sqlite3_finalize(st);
        FStatements.clear();
        FSql.clear();
    }

    sqlite3* FDb = nullptr;
    // Parallel to FStatements: the text at index i is the SQL of the statement at index i. Forget
    // and Answer always change both together.
    std::vector<std::string> FSql;
    std::vector<sqlite3_stmt*> FStatements;
};

// One named expression for ExpectSame, which puts SELECT in front of it. Its args, none by
// default, bind to ?1, ?2 and so on in order. The name only labels a failure.
struct Case {
    const char* name;
    std::string sql;
    std::vector<Arg> args = {};
};

// Ours beside SQLite's: the same statement on a guarded connection with the text functions
// and on a pristine one, under the same limits.
class GPTextFunctionsTest : public ::testing::Test {
protected:
    GPTextFunctionsTest() {
        // Only ours_ is guarded and given the registered functions; sqlite_ keeps SQLite's
        // built-ins as the oracle. With a null stop source, the stop test shows that only the
        // process-wide stop request reaches them.
        GuardConnection(ours_.Handle());
        RegisterGPTextFunctions(ours_.Handle(), nullptr);
        // Both connections get the same length limit and a LIKE pattern limit of 50000, so any
        // difference comes from the functions and not from the limits.
        Limits(cGPMaxValueBytes, 50000);
    }
    // The process-wide stop is cleared after every test, so a test that fails between RequestStop
    // and its own clear cannot leave later tests interrupted.
    void TearDown() override { rtl::ClearStopRequest(); }

    void Limits(int Length, int LikePattern) {
        // The limits are set on both connections alike. Each Limit call also empties that
        // connection's statement cache.
        for (Db* db : {&ours_, &sqlite_}) {
            db->Limit(SQLITE_LIMIT_LENGTH, Length);
            db->Limit(SQLITE_LIMIT_LIKE_PATTERN_LENGTH, LikePattern);
        }
    }

    void ExpectSame(const std::vector<Case>& Cases) {
        for (const Case& c : Cases) {
            // The same SELECT text and arguments go to both connections. EXPECT_EQ goes on after a
            // mismatch, so one run names every failing case.
            const std::string sql = "SELECT " + c.sql;
            EXPECT_EQ(ours_.Answer(sql, c.args), sqlite_.Answer(sql, c.args)) << c.name << ": " << sql;
        }
    }

    // Counts the differences of a generated set; names the first few.
    void Compare(const std::string& Sql, const std::vector<Arg>& Args) {
        // compared_ counts every call and differences_ every mismatch. Only the first ten
        // mismatches are described, and ExpectNoDifference then reports the total out of how many
        // were compared.
        ++compared_;
        const std::string ours = ours_.Answer(Sql, Args);
        const std::string theirs = sqlite_.Answer(Sql, Args);
        if (ours == theirs) return;
        if (++differences_ > 10) return;
        std::string shown;
        // Each argument is shown as [type 'bytes' integer real]. For example, Text("a") reads [3
        // 'a' 0 0.000000], since SQLITE_TEXT is 3 and std::to_string prints a double with six
        // decimals.
        for (const Arg& a : Args)
            shown += " [" + std::to_string(a.type) + " '" +
                     Shown(a.bytes.data(), static_cast<int>(a.bytes.size())) + "' " +
                     std::to_string(a.integer) + " " + std::to_string(a.real) + "]";
        ADD_FAILURE() << Sql << " with" << shown << "\n  ours:   " << ours << "\n  SQLite: " << theirs;
    }
    void ExpectNoDifference() {
        // Both counters are reset, so a test can check several phases under different limits and
        // each phase reports only its own differences.
        EXPECT_EQ(differences_, 0) << "of " << compared_;
        differences_ = compared_ = 0;
    }

    Db ours_, sqlite_;
    int differences_ = 0;
    int compared_ = 0;
};

TEST_F(GPTextFunctionsTest, InstrAnswersAsSQLite) {
    // The cases cover NULL in either place, empty needles of text and blob, text against blob in
    // both directions, numbers read as text, zero bytes inside, and malformed UTF-8 where lone
    // continuation bytes and over-long runs decide how characters are counted.
    ExpectSame({
        {"null haystack", "instr(NULL, 'a')"},
        {"null needle", "instr('a', NULL)"},
        {"empty needle", "instr('abc', '')"},
        {"both empty", "instr('', '')"},
        {"empty blob needle", "instr(x'01', x'')"},
        {"empty blob needle in text", "instr('abc', x'')"},
        {"found", "instr('hello world', 'o w')"},
        {"absent", "instr('abc', 'x')"},
        {"needle longer", "instr('abc', 'abcd')"},
        {"needle is haystack", "instr('abc', 'abc')"},
        {"characters counted", "instr('äöü€😀x', 'x')"},
        {"multi-byte needle", "instr('aé€b€', '€')"},
        {"blobs counted in bytes", "instr(x'00c3a9ff', x'ff')"},
        {"blob haystack, text needle", "instr(x'61c3a962', 'b')"},
        {"text haystack, blob needle", "instr('aéb', x'62')"},
        {"empty blob haystack", "instr(x'', x'00')"},
        {"empty blob haystack, text needle", "instr(x'', 'a')"},
        {"empty text haystack, blob needle", "instr('', x'61')"},
        {"zeroblob haystack", "instr(zeroblob(5), x'0000')"},
        {"numbers as text", "instr(12345, 34)"},
        {"real as text", "instr(1.5, '.')"},
        {"negative number", "instr(-7, '-')"},
        {"needle of a continuation byte inside a character",
         "instr(CAST(x'c3a9' AS TEXT), CAST(x'a9' AS TEXT))"},
        {"needle of a continuation byte at the start", "instr(CAST(x'a9c3a9' AS TEXT), CAST(x'a9' AS TEXT))"},
        {"continuation bytes alone counted once", "instr(CAST(x'80808062' AS TEXT), 'b')"},
        {"lead byte with a long run", "instr(CAST(x'c38080808061c3a962' AS TEXT), 'b')"},
        {"over-long and surrogate forms", "instr(CAST(x'c080eda080efbfbe62' AS TEXT), 'b')"},
        {"zero bytes inside", "instr(CAST(x'6100620063' AS TEXT), CAST(x'0063' AS TEXT))"},
        {"blob needle with continuation byte", "instr(x'c3a9a9', x'a9a9')"},
        {"mixed, continuation byte needle", "instr(x'c3a9a9', CAST(x'a9' AS TEXT))"},
        {"later of two places", "instr('abab', 'ba')"},
    });
}

TEST_F(GPTextFunctionsTest, ReplaceAnswersAsSQLite) {
    // The cases cover NULL in each argument, and an empty pattern returning the first argument
    // with its type (integer, real, blob). They also cover patterns with zero bytes, left-to-right
    // non-overlapping matching, matching by bytes inside a multi-byte character, and numbers
    // converted to text.
    ExpectSame({
        {"null text", "replace(NULL, 'a', 'b')"},
        {"null pattern", "replace('a', NULL, 'b')"},
        {"null replacement", "replace('a', 'a', NULL)"},
        {"empty pattern before null replacement", "replace('a', '', NULL)"},
        {"empty pattern keeps an integer", "replace(5, '', 'x')"},
        {"empty pattern keeps a real", "replace(1.5, '', 'x')"},
        {"empty pattern on a blob", "replace(x'41', '', 'x')"},
        {"pattern beginning with a zero byte", "replace('abc', CAST(x'0062' AS TEXT), 'x')"},
        {"pattern with a zero byte inside", "replace(CAST(x'61006200' AS TEXT), CAST(x'6200' AS TEXT), 'x')"},
        {"from the left, not overlapping", "replace('aaaa', 'aa', 'b')"},
        {"odd run", "replace('aaa', 'aa', 'b')"},
        {"bytes, not characters", "replace(CAST(x'c3a9' AS TEXT), CAST(x'a9' AS TEXT), 'x')"},
        {"blob text", "replace(x'616263', 'b', 'X')"},
        {"numbers", "replace(12321, 2, 9)"},
        {"longer replacement", "replace('a-b-c', '-', '<->')"},
        {"empty replacement", "replace('abcabc', 'b', '')"},
        {"zero bytes kept", "replace(CAST(x'610062' AS TEXT), 'b', 'c')"},
        {"no place", "replace('abc', 'x', 'y')"},
        {"pattern longer than text", "replace('ab', 'abc', 'y')"},
        {"whole text", "replace('abc', 'abc', '')"},
        {"UTF-8", "replace('größer größte', 'ö', 'oe')"},
    });
}

TEST_F(GPTextFunctionsTest, TrimAnswersAsSQLite) {
    // The set is read as characters, so the malformed inputs check which candidate of the set is
    // tried first. They also check how a lone lead byte or continuation byte in the set cuts into
    // a character of the text, from the left and from the right.
    ExpectSame({
        {"null text", "trim(NULL, 'a')"},
        {"null set", "trim('a', NULL)"},
        {"both null", "ltrim(NULL, NULL)"},
        {"empty set keeps an integer as text", "trim(5, '')"},
        {"set beginning with a zero byte", "trim('xx', CAST(x'0078' AS TEXT))"},
        {"set ending at a zero byte", "trim('xyx', CAST(x'780079' AS TEXT))"},
        {"both ends", "trim('xxaxx', 'x')"},
        {"left", "ltrim('xxaxx', 'x')"},
        {"right", "rtrim('xxaxx', 'x')"},
        {"two characters", "trim('abcba', 'ab')"},
        {"all of it", "trim('aaaa', 'a')"},
        {"repeated characters in the set", "trim('aab', 'aa')"},
        {"multi-byte", "trim('ééaé', 'é')"},
        {"multi-byte set of two", "trim('€éa€é', '€é')"},
        {"right multi-byte", "rtrim('aé€', '€é')"},
        {"blob", "trim(x'616261', 'a')"},
        {"numbers", "trim(1001, 1)"},
        {"real", "trim(1.5, '15')"},
        {"a lone lead byte in the set strips part of a character",
         "ltrim(CAST(x'c3a9a9' AS TEXT), CAST(x'c3c3a9' AS TEXT))"},
        {"the first of two candidates in the set's order",
         "ltrim(CAST(x'c3a9' AS TEXT), CAST(x'c3a9c3' AS TEXT))"},
        {"a set character shorter than the text's", "ltrim(CAST(x'c3a9a962' AS TEXT), 'é')"},
        {"right: longer run than the set's character", "rtrim(CAST(x'62c3a9a9' AS TEXT), 'é')"},
        {"right: continuation byte in the set", "rtrim(CAST(x'62c3a9a9' AS TEXT), CAST(x'a9' AS TEXT))"},
        {"right: continuation byte, then the character",
         "rtrim(CAST(x'62c3a9a9' AS TEXT), CAST(x'a9c3a9' AS TEXT))"},
        {"right: lone lead byte after", "rtrim(CAST(x'61c3a9c3' AS TEXT), CAST(x'c3a9c3' AS TEXT))"},
        {"right: continuation bytes without a lead", "rtrim(CAST(x'a9a9' AS TEXT), CAST(x'c3a9a9' AS TEXT))"},
        {"left: runs of different lengths",
         "ltrim(CAST(x'c3a9c3a9a9c3a9a9a961' AS TEXT), CAST(x'c3a9c3a9a9c3a9a9a9' AS TEXT))"},
        {"right: runs of different lengths",
         "rtrim(CAST(x'61c3a9c3a9a9c3a9a9a9' AS TEXT), CAST(x'c3a9a9a9c3a9' AS TEXT))"},
        {"zero bytes in the text", "trim(CAST(x'780078' AS TEXT), 'x')"},
    });
}

TEST_F(GPTextFunctionsTest, LikeAndGlobAnswerAsSQLite) {
    // LIKE's case folding is limited to ASCII, and the one-character wildcard takes one UTF-8
    // character. The escape cases include escapes of two characters, empty, NULL or blob escapes,
    // and the wildcards themselves used as escape. GLOB's sets cover ranges, inversion, ']' and
    // '-' in the edge positions, unterminated sets, and invalid bytes.
    ExpectSame({
        {"prefix", "'abc' LIKE 'a%'"},
        {"ASCII case folded", "'ABC' LIKE 'abc'"},
        {"no folding beyond ASCII", "'É' LIKE 'é'"},
        {"umlaut", "'ä' LIKE 'Ä'"},
        {"one character is one UTF-8 character", "'é' LIKE '_'"},
        {"one character, then more", "'éa' LIKE '_a'"},
        {"inner wildcards", "'abcabcx' LIKE '%abc%x'"},
        {"several wildcards", "'mississippi' LIKE '%iss%ipp%'"},
        {"wildcard and one", "'abc' LIKE '%_'"},
        {"wildcard and one past the end", "'a' LIKE '%__'"},
        {"wildcard before a multi-byte character", "'aaé€b' LIKE '%€_'"},
        {"NOT LIKE", "'abc' NOT LIKE 'a%'"},
        {"escape", "like('a\\%', 'a%', '\\')"},
        {"escape, no match", "like('a\\%', 'ab', '\\')"},
        {"escaped one", "like('%\\_%', 'a_b', '\\')"},
        {"escaped one, no match", "like('%\\_%', 'ab', '\\')"},
        {"escaped one, not after a wildcard", "like('a\\_', 'ab', '\\')"},
        {"escape at the end", "like('a\\', 'a', '\\')"},
        {"escape after a wildcard", "like('%\\%', 'x%', '\\')"},
        {"escape at the end after a wildcard", "like('%\\', 'x', '\\')"},
        {"multi-byte escape", "like('aé%', 'a%', 'é')"},
        {"wildcard as escape", "like('a%%', 'a%', '%')"},
        {"one as escape", "like('a__', 'a_', '_')"},
        {"one as escape, no match", "like('a__', 'ab', '_')"},
        {"one as escape after a wildcard", "like('%_%', 'abc', '_')"},
        {"wildcard as escape, doubled", "like('%%', 'abc', '%')"},
        {"escape of two characters", "like('a', 'a', 'ab')"},
        {"empty escape", "like('a', 'a', '')"},
        {"null escape", "like('a', 'a', NULL)"},
        {"escape ending at a zero byte", "like('a', 'a', CAST(x'5c0062' AS TEXT))"},
        {"blob pattern", "'a' LIKE x'61'"},
        {"blob text", "x'61' LIKE 'a'"},
        {"blob before a bad escape", "like(x'61', 'a', 'ab')"},
        {"blob glob", "x'61' GLOB 'a'"},
        {"null pattern", "'a' LIKE NULL"},
        {"null text", "NULL LIKE 'a'"},
        {"numbers", "123 LIKE '1%'"},
        {"real glob", "1.5 GLOB '1.*'"},
        {"invalid forms read alike", "CAST(x'eda080' AS TEXT) LIKE CAST(x'efbfbd' AS TEXT)"},
        {"no character U+FFFE", "CAST(x'efbfbe' AS TEXT) LIKE CAST(x'efbfbd' AS TEXT)"},
        {"text ends at a zero byte", "CAST(x'610062' AS TEXT) LIKE 'a'"},
        {"pattern ends at a zero byte", "'ab' LIKE CAST(x'610062' AS TEXT)"},
        {"glob star", "'abc' GLOB 'a*'"},
        {"glob case", "'ABC' GLOB 'a*'"},
        {"glob one", "'abc' GLOB 'a?c'"},
        {"glob range", "'aBc' GLOB 'a[A-Z]c'"},
        {"glob range, first", "'a' GLOB '[a-c]'"},
        {"glob range, last", "'c' GLOB '[a-c]'"},
        {"glob minus alone", "'a-c' GLOB 'a[-]c'"},
        {"glob bracket first", "'a]c' GLOB 'a[]]c'"},
        {"glob inverted", "'abc' GLOB 'a[^b]c'"},
        {"glob inverted caret", "'a^c' GLOB 'a[^^]c'"},
        {"glob inverted bracket", "'a]c' GLOB 'a[^]]c'"},
        {"glob unterminated set", "'abc' GLOB 'a['"},
        {"glob unterminated set after star", "'abc' GLOB '*[b'"},
        {"glob multi-byte range", "'é' GLOB '[à-ê]'"},
        {"glob minus last", "'-' GLOB '[a-]'"},
        {"glob minus first", "'B' GLOB '[-a]'"},
        {"glob range backwards", "'b' GLOB '[c-a]'"},
        {"glob set after star", "'abc' GLOB '*[c]'"},
        {"glob set after star, more", "'abcbc' GLOB '*[bc]c'"},
        {"glob set after star, none", "'abc' GLOB '*[x]'"},
        {"glob star at the end", "'abc' GLOB 'abc*'"},
        {"glob stars and ones", "'abc' GLOB '**?*?'"},
        {"glob ones past the end", "'a' GLOB '*?\?'"},
        {"glob star then literal, later match", "'xaxbxc' GLOB '*x?'"},
        {"glob set of multi-byte characters", "'€' GLOB '[é€]'"},
        {"glob set with invalid bytes", "CAST(x'80' AS TEXT) GLOB CAST(x'5b805d' AS TEXT)"},
        {"glob escapes nothing", "'a\\b' GLOB 'a\\b'"},
        {"like with brackets is literal", "'a[b]' LIKE 'a[b]'"},
    });
}

TEST_F(GPTextFunctionsTest, PrintfAnswersAsSQLite) {
    // The cases include integer and real conversions with every flag, widths and precisions taken
    // from arguments at and beyond the int range, quoting conversions and the repeated %c. They
    // also cover missing or surplus arguments, unknown conversions that end the text, and
    // arguments of each type read by each conversion.
    ExpectSame({
        {"no argument", "printf()"},
        {"null format", "printf(NULL)"},
        {"empty format", "printf('')"},
        {"lone percent", "printf('%')"},
        {"percent", "printf('%%')"},
        {"percent at the end", "printf('abc%')"},
        {"percent with width", "printf('%5%|')"},
        {"percent left", "printf('%-5%|')"},
        {"integers", "printf('%d %5d|%-5d|%05d %+d % d %,d', 1, 2, 3, 4, 5, 6, 1234567)"},
        {"radix", "printf('%x %X %#x %o %#o %u', 255, 255, 255, 8, 8, -1)"},
        {"long flags", "printf('%lld %lu %li', 1, 2, 3)"},
        {"ordinals", "printf('%r %r %r %r %r %r %r', 1, 2, 3, 11, 12, 13, 21)"},
        {"pointer", "printf('%p', 255)"},
        {"reals", "printf('%.3f %e %g %G %E %!.20g', 3.14159, 31415.9, 0.0001, 1e20, 2.5, 0.1)"},
        {"real fields", "printf('%10.4f|%-10.4f|%010.4f|%+.2f', 3.14159, 3.14159, -3.14159, 2.5)"},
        {"infinity", "printf('%f %05f %+f', 1e999, 1e999, -1e999)"},
        {"strings", "printf('%s|%10s|%-10s|%.2s|%!.2s|%!5s|', 'abc', 'abc', 'abc', 'abc', 'ééé', 'é')"},
        {"dynamic string", "printf('%z', 'abc')"},
        {"quoted", "printf('%q %Q %Q %w', 'it''s', 'it''s', NULL, 'a\"b')"},
        {"quoted with precision", "printf('%.3q|%!.2Q|%10q|', 'a''''b', 'éé''', 'x')"},
        {"character", "printf('%c|%c|%c|', 'abc', NULL, '')"},
        {"repeated character", "printf('%.3c|%5.3c|%-5.3c|', 'é', 'x', 'x')"},
        {"repeated character, width equal", "printf('%3.3c|%-3.3c|', 'x', 'x')"},
        {"repeated continuation byte, width equal", "printf('%3.3c|%-3.3c|%4.3c|', CAST(x'a9' AS TEXT), "
                                                    "CAST(x'a9' AS TEXT), CAST(x'a9' AS TEXT))"},
        {"character with width", "printf('%-3c|%3c|', 'é', 'é')"},
        {"character of a lead byte with a long run", "printf('%.2c|', CAST(x'f0808080808061' AS TEXT))"},
        {"width from an argument", "printf('%*d|%*d|%-*d|', 5, 3, -5, 3, 4, 2)"},
        {"precision from an argument",
         "printf('%.*f|%.*s|%*.*s|', 2, 3.14159, -2, 'abcdef', 8, 2, 'abcdef')"},
        {"width of the smallest int", "printf('%*d|', -2147483648, 3)"},
        {"width past int", "printf('%*d|', 2147483649, 3)"},
        {"precision past int", "printf('%.*c|', 2147483648, 'x')"},
        {"precision of the smallest int", "printf('%.*s|', -2147483648, 'abc')"},
        {"width of a big number", "printf('%*d|', 1e10, 3)"},
        {"literal width wrapping", "printf('%4294967301d|', 3)"},
        {"missing arguments", "printf('%d %s %f %c %q %Q|%*d|%.*s|', 'end')"},
        {"more arguments than conversions", "printf('%d', 1, 2, 3)"},
        {"unknown conversion ends the text", "printf('ab%yd', 5)"},
        {"unknown conversion first", "printf('%y%d', 5)"},
        {"internal conversions end it", "printf('a%Tb', 5)"},
        {"internal S", "printf('a%Sb', 5)"},
        {"l before width", "printf('%l5d|', 3)"},
        {"l between width and precision", "printf('%5l.3d|x', 7)"},
        {"ll before star", "printf('%ll*d|', 4, 5)"},
        {"star then l", "printf('%*ld|', 4, 5)"},
        {"size takes no argument", "printf('%n%d', 5)"},
        {"blob as integer", "printf('%d', x'3132')"},
        {"text as integer", "printf('%d|%f', '12abc', '2.5x')"},
        {"real as integer", "printf('%d', 2.7)"},
        {"integer as real", "printf('%.2f', 7)"},
        {"blob as string", "printf('%s', x'41420043')"},
        {"format is printf", "format('%05.1f|%s', 2.25, 'x')"},
        {"format of a format", "format('%s', printf('%d', 4))"},
        {"spec cut by the end", "printf('%5.')"},
        {"flags only", "printf('%-+ #!0,')"},
        {"thousands of a long", "printf('%,lld', 9223372036854775807)"},
        {"smallest integer", "printf('%d|%x', -9223372036854775808, -9223372036854775808)"},
    });
}

// Where SQLite answers for a value at the length limit: a result longer than it, a text that
// fills it, a table of characters larger than it, a pattern longer than LIKE's limit.
TEST_F(GPTextFunctionsTest, TheLimitsAnswerAsSQLite) {
    // A length limit of 100 bytes and a LIKE pattern limit of 10 bytes put each case just below,
    // at or just past a limit. For example, ten 'a's each replaced by the ten-byte '0123456789'
    // give exactly 100 bytes, while eleven give 110 and so fail.
    Limits(100, 10);
    ExpectSame({
        {"replace, text filling the limit", "replace(CAST(zeroblob(100) AS TEXT), 'a', 'b')"},
        {"replace, text below the limit", "replace(CAST(zeroblob(99) AS TEXT), 'a', 'b')"},
        {"replace, result at the limit", "length(replace('aaaaaaaaaa', 'a', '0123456789'))"},
        {"replace, result past the limit", "replace('aaaaaaaaaaa', 'a', '0123456789')"},
        {"replace, shorter result",
         "length(replace(CAST(zeroblob(99) AS TEXT), CAST(x'0000' AS TEXT), 'x'))"},
        {"trim, eight characters", "trim('abc', 'abcdefgh')"},
        {"trim, nine characters", "trim('abc', 'abcdefghi')"},
        {"trim, nine characters, nothing to strip", "rtrim('zzz', 'abcdefghi')"},
        {"like, pattern at the limit", "'aaaaaaaaaa' LIKE 'aaaaaaaaa%'"},
        {"like, pattern past the limit", "'aaaaaaaaaa' LIKE 'aaaaaaaaaa%'"},
        {"like, pattern past the limit, null escape", "like('aaaaaaaaaa%', 'a', NULL)"},
        {"like, long pattern, blob", "like('aaaaaaaaaa%', x'61')"},
        {"glob, pattern past the limit", "'a' GLOB '*aaaaaaaaaa'"},
        {"printf, width below the limit", "length(printf('%99s', 'a'))"},
        {"printf, width at the limit", "printf('%100s', 'a')"},
        {"printf, two fields", "length(printf('%50s%49s', 'a', 'b'))"},
        {"printf, two fields past", "printf('%50s%50s', 'a', 'b')"},
        {"printf, characters", "length(printf('%.99c', 'a'))"},
        {"printf, characters past", "printf('%.100c', 'a')"},
        {"printf, two repeats past", "printf('%.*c%.*c', 50, 'a', 50, 'b')"},
        {"printf, multi-byte repeat", "length(printf('%.49c', 'é'))"},
        {"printf, multi-byte repeat past", "printf('%.50c', 'é')"},
        {"printf, repeat in a field", "printf('%-99.98c|', 'x')"},
        {"printf, repeat in a wider field", "printf('%120.3c', 'x')"},
        {"printf, integer precision", "length(printf('%.85d', 1))"},
        {"printf, integer precision past the buffer", "printf('%.95d', 1)"},
        {"printf, zero padding", "printf('%0100d', 1)"},
        {"printf, float precision", "printf('%.90f', 1)"},
        {"printf, text and width",
         "printf('%s%60s', 'abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz', 'x')"},
        {"printf, literal text past", "printf('%s' || hex(zeroblob(50)), 'x')"},
        {"printf, quoted past", "printf('%Q', hex(zeroblob(49)))"},
        {"printf, percent past", "printf('%99%x')"},
        {"printf, after the end", "printf('%y%200s', 'a')"},
        {"printf, lone percent past", "printf(hex(zeroblob(49)) || 'a%')"},
    });
}

// The values of the generated sets, from pieces that matter to these functions: ASCII of both
// cases, the wildcards and set syntax, multi-byte characters, bytes no UTF-8 text holds, the
// zero byte.
const std::vector<std::string> kPieces = {
    "a",
    "b",
    "A",
    "B",
    "é",
    "É",
    "€",
    "😀",
    "%",
    "_",
    "*",
    "?",
    "[",
    "]",
    "^",
    "-",
    "\\",
    "x",
    "0",
    "1",
    " ",
    "\x80",
    "\xA9",
    "\xC3",
    "\xFF",
    "\xED\xA0\x80",
    "\xC3\xA9\xA9",
    "\xF0\x80\x80\x80\x80",
    std::string(1, '\0'),
};

class Generator {
public:
    explicit Generator(uint32_t Seed) : FRandom(Seed) {}
    // Uniform over 0 to N-1; N must be at least 1.
    int Below(int N) { return std::uniform_int_distribution<int>(0, N - 1)(FRandom); }
    // Joins from 0 to Most pieces, chosen with repetition, so Most bounds the count of pieces and
    // not of bytes. A kPieces piece can be up to five bytes, and a count of 0 gives the empty
    // string.
    std::string Pick(const std::vector<std::string>& From, int Most) {
        std::string s;
        for (int n = Below(Most + 1); n > 0; --n)
            s += From[static_cast<std::size_t>(Below(static_cast<int>(From.size())))];
        return s;
    }
    Arg Value(const std::vector<std::string>& From, int Most) {
        // Out of 20 draws, 1 is NULL, 1 an integer in [-1000, 1000], 1 a real in eighths over
        // [-125, 125], 2 are blobs and 15 texts. Texts dominate while every type still appears.
        switch (Below(20)) {
        case 0: return Arg{};
        case 1: return Integer(Below(2001) - 1000);
        case 2: return Real((Below(2001) - 1000) / 8.0);
        case 3:
        case 4: return Blob(Pick(From, Most));
        default: return Text(Pick(From, Most));
        }
    }

private:
    // For a given seed, the values repeat from run to run with the same standard library, so a
    // failing generated case can be reproduced.
    std::mt19937 FRandom;
};

TEST_F(GPTextFunctionsTest, GeneratedSearchesAndReplacementsAnswerAsSQLite) {
    Generator g(20240601);
    // A small alphabet makes needles of up to three pieces often occur in haystacks of up to
    // twelve. It includes é's two bytes \xC3 and \xA9 alone, so matches fall inside characters.
    const std::vector<std::string> few = {"a", "b", "é", "\xA9", "\xC3", std::string(1, '\0'), "ab"};
    for (int i = 0; i < 4000; ++i) {
        // Odd rounds draw from the small alphabet for frequent matches, and even rounds from
        // kPieces for breadth.
        const std::vector<std::string>& from = i % 2 ? few : kPieces;
        Compare("SELECT instr(?1, ?2)", {g.Value(from, 12), g.Value(from, 3)});
        Compare("SELECT replace(?1, ?2, ?3)", {g.Value(from, 12), g.Value(from, 3), g.Value(from, 3)});
    }
    ExpectNoDifference();
    // With a 40-byte limit, haystacks of up to 30 pieces of at most two bytes, and replacements of
    // up to six pieces for a pattern of up to two, texts and results fall on both sides of the
    // limit.
    Limits(40, 50000);
    for (int i = 0; i < 2000; ++i)
        Compare("SELECT replace(?1, ?2, ?3)",
                {Text(g.Pick(few, 30)), Text(g.Pick(few, 2)), Text(g.Pick(few, 6))});
    ExpectNoDifference();
}

TEST_F(GPTextFunctionsTest, GeneratedTrimsAnswerAsSQLite) {
    Generator g(20240602);
    // The bytes of é and € also appear one at a time beside the whole characters, so a set or text
    // often holds a partial character, as in the named malformed cases.
    const std::vector<std::string> bytes = {"\xC3", "\xA9", "\xE2", "\x82",        "\xAC",
                                            "a",    "é",    "€",    "\xC3\xA9\xA9"};
    for (int i = 0; i < 4000; ++i) {
        const std::vector<std::string>& from = i % 2 ? bytes : kPieces;
        for (const char* f : {"trim", "ltrim", "rtrim"})
            Compare(std::string("SELECT ") + f + "(?1, ?2)", {g.Value(from, 10), g.Value(from, 5)});
    }
    ExpectNoDifference();
    // A limit of 60 bytes, against texts and sets of up to eight pieces from this alphabet, brings
    // the set's character table near the limit that the named trim cases probe.
    Limits(60, 50000);
    for (int i = 0; i < 1000; ++i)
        Compare("SELECT trim(?1, ?2)", {Text(g.Pick(bytes, 8)), Text(g.Pick(bytes, 8))});
    ExpectNoDifference();
}

TEST_F(GPTextFunctionsTest, GeneratedPatternsAnswerAsSQLite) {
    Generator g(20240603);
    // The strings mix letters of both cases with the characters that are syntax in one operator or
    // the other, so those characters must also match literally.
    const std::vector<std::string> text = {"a", "b", "A", "é", "É", "-", "]", "^", "%", "_", "\\", "\x80"};
    // Besides single pieces, the pattern alphabet holds whole sets ('[a-c]', '[^a]', '[]a]',
    // '[-a]') and wildcard-letter pairs, so well-formed GLOB sets and leading wildcards are
    // frequent.
    const std::vector<std::string> wild = {"a", "b", "A",  "é",     "%",    "_",    "*",    "?",  "[", "]",
                                           "^", "-", "\\", "[a-c]", "[^a]", "[]a]", "[-a]", "%a", "*b"};
    for (int i = 0; i < 6000; ++i) {
        Arg pattern = Text(g.Pick(wild, 7));
        Arg string = Text(g.Pick(text, 8));
        // One pattern in ten and one string in ten come from Value instead, so NULLs, numbers and
        // blobs reach both operators.
        if (i % 10 == 0) pattern = g.Value(kPieces, 5);
        if (i % 10 == 1) string = g.Value(kPieces, 6);
        // In SQL, "?2 LIKE ?1" passes the pattern second, while like(?1, ?2, ?3) takes it first,
        // so both statements bind the pattern to ?1.
        Compare("SELECT ?2 LIKE ?1, ?2 GLOB ?1", {pattern, string});
        Compare("SELECT like(?1, ?2, ?3)",
                {pattern, string, i % 7 ? Text(g.Pick(text, 1)) : g.Value(kPieces, 2)});
    }
    ExpectNoDifference();
    // A LIKE pattern limit of 4 bytes, against patterns of up to four pieces with some as long as
    // the five-byte '[a-c]', puts patterns on both sides of that limit.
    Limits(cGPMaxValueBytes, 4);
    for (int i = 0; i < 500; ++i)
        Compare("SELECT ?2 LIKE ?1, ?2 GLOB ?1", {Text(g.Pick(wild, 4)), Text(g.Pick(text, 5))});
    ExpectNoDifference();
}

// Formats of random flags, widths, precisions (literal and from arguments) and conversions,
// known and not, with arguments of every type: under the connection's limit; under a limit
// the widths reach past; and under one far below widths of about a million, where SQLite's
// text outgrows its buffer and ours answers NULL without asking SQLite's printf.
TEST_F(GPTextFunctionsTest, GeneratedFormatsAnswerAsSQLite) {
    Generator g(20240604);
    const std::string flags = "-+ #!0,";
    // The conversion letters a spec ends with. One spec in twenty ends with a piece of kPieces
    // instead, so bytes that are no conversion letter also follow the '%'.
    const std::string conversions = "dsgzqQwcouxXfeEGinp%TSrYk";
    struct Run {
        int limit;
        // mostWidth bounds the widths and precisions a spec writes literally, and the integer
        // arguments that star widths read.
        int mostWidth; // of most widths and precisions
        bool aMillion; // one in four about a million instead
        int cases;
    };
    for (const Run run :
         {Run{cGPMaxValueBytes, 40, false, 3000}, Run{120, 130, false, 3000}, Run{1000, 40, true, 1500}}) {
        Limits(run.limit, 50000);
        const auto number = [&] {
            // Only in the third run, one number in four lies in [1000000, 1100000]; otherwise it
            // is uniform in [0, mostWidth].
            if (run.aMillion && g.Below(4) == 0) return 1000000 + g.Below(100001);
            return g.Below(run.mostWidth + 1);
        };
        const auto spec = [&] {
            std::string s = "%";
            // Zero to two flags, with repetition, so repeated flags such as "--" also occur.
            for (int n = g.Below(3); n > 0; --n)
                s += flags[static_cast<std::size_t>(g.Below(static_cast<int>(flags.size())))];
            // The width is a literal number one time in four, '*' one time in four, and absent
            // otherwise.
            switch (g.Below(4)) {
            case 0: s += std::to_string(number()); break;
            case 1: s += "*"; break;
            default: break;
            }
            // The precision is a literal one time in five, ".*" one time in five, a bare '.' one
            // time in five, and absent otherwise.
            switch (g.Below(5)) {
            case 0: s += "." + std::to_string(number()); break;
            case 1: s += ".*"; break;
            case 2: s += "."; break;
            default: break;
            }
            // One spec in eight gets "l" or "ll" between the precision and the conversion.
            if (g.Below(8) == 0) s += g.Below(2) ? "l" : "ll";
            if (g.Below(20) == 0)
                return s + kPieces[static_cast<std::size_t>(g.Below(static_cast<int>(kPieces.size())))];
            return s + conversions[static_cast<std::size_t>(g.Below(static_cast<int>(conversions.size())))];
        };
        const auto argument = [&] {
            // One argument in six is an integer of width size, of either sign, for '*' to read.
            // One in six is an integer in [-1000000, 1000000], and the rest are Values of up to
            // four pieces.
            switch (g.Below(6)) {
            case 0: return Integer(g.Below(2) ? number() : -number());
            case 1: return Integer(g.Below(2000001) - 1000000);
            default: return g.Value(kPieces, 4);
            }
        };
        for (int i = 0; i < run.cases; ++i) {
            std::string format;
            // The format joins zero to four parts, each a spec two times in three and otherwise
            // literal pieces. An empty format is therefore possible.
            for (int n = g.Below(5); n > 0; --n) format += g.Below(3) ? spec() : g.Pick(kPieces, 3);
            std::vector<Arg> args = {Text(format)};
            // Zero to five arguments follow the format, independent of how many its specs read, so
            // both missing and surplus arguments occur.
            for (int n = g.Below(6); n > 0; --n) args.push_back(argument());
            // The placeholders ?2 to ?n match the argument count. At most six distinct texts
            // arise, and each stays in the statement cache.
            std::string sql = "SELECT printf(?1";
            for (std::size_t a = 2; a <= args.size(); ++a) sql += ", ?" + std::to_string(a);
            Compare(sql + ")", args);
        }
        // The count is checked per run, so a difference is reported under the limit it appeared
        // with.
        ExpectNoDifference();
    }
}

// What SQLite's own takes days for (a 20 MB text and a 10 MB needle that differs in its last
// byte: every place compared nearly whole) answers at once; so does a printf whose text would be
// past the length limit, which SQLite makes character by character before answering NULL.
TEST_F(GPTextFunctionsTest, LongValuesAnswerAtOnce) {
    Db& db = ours_;
    // h is 20,000,000 '0' characters (the hex of ten million zero bytes). n is 9,999,999 '0's and
    // an 'x', 10,000,000 characters in all, so every place in h matches all of n but its last
    // character.
    ASSERT_EQ(sqlite3_exec(db.Handle(),
                           "CREATE TEMP TABLE v AS SELECT hex(zeroblob(10000000)) AS h, "
                           "substr(hex(zeroblob(5000000)), 2) || 'x' AS n",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // h holds no 'x', so instr answers 0 and replace finds nothing, leaving the length at
    // 20,000,000.
    for (const char* call : {"instr(h, n)", "length(replace(h, n, 'y'))"}) {
        const double start = UsedSeconds();
        EXPECT_EQ(db.Answer(std::string("SELECT ") + call + " FROM v"),
                  call[0] == 'i' ? "int 0" : "int 20000000");
        // kBuildSlowness scales every time bound of these tests.
        EXPECT_LT(SecondsSince(start), 1.0 * test::kBuildSlowness) << call;
    }
    // Once n is appended, h||n finds it at 20,000,001, just after h's 20,000,000 characters, and
    // n||h at 1. Replacing the one n in h||n||h by 'y' leaves 20,000,000 + 1 + 20,000,000 =
    // 40,000,001. The blob cases find nothing, as h has no 'x'.
    EXPECT_EQ(
        db.Answer("SELECT instr(h || n, n), instr(n || h, n), length(replace(h || n || h, n, 'y')), "
                  "instr(CAST(h AS BLOB), CAST(n AS BLOB)), instr(h, CAST(n AS BLOB)), length(h), length(n) "
                  "FROM v"),
        "int 20000001 | int 1 | int 40000001 | int 0 | int 0 | int 20000000 | int 10000000");
    const double printing = UsedSeconds();
    // Widths and precisions of 2,000,000,000, and two repeats of 200,000,000 each, all answer
    // NULL. These lengths are refused before the text is built, which the half-second bound below
    // checks.
    EXPECT_EQ(db.Answer("SELECT printf('%.*c', 2000000000, 'x'), printf('%.2000000000c|', 'é'), "
                        "format('%*s', 2000000000, 'x'), printf('%.*c%.*c', 200000000, 'a', 200000000, 'b')"),
              "NULL | NULL | NULL | NULL");
    EXPECT_LT(SecondsSince(printing), 0.5 * test::kBuildSlowness);
}

// ---- The stop.

struct StopCase {
    const char* name;
    // A million 'a's is enough for a single call to see the stop while SQLite's own statement
    // machinery barely runs.
    std::string sql; // ?1: a text of a million 'a's
};

// Each function looks at the stop itself: with the stop due, a statement that calls it once on
// a long value fails in the call, although the statement is too short for SQLite's progress
// handler ever to run.
TEST_F(GPTextFunctionsTest, EachFunctionLooksAtTheStopItself) {
    const std::vector<StopCase> cases = {
        {"instr", "instr(?1, 'b')"},
        {"replace", "replace(?1, 'a', 'b')"},
        {"trim", "trim(?1, 'a')"},
        {"ltrim", "ltrim(?1, 'a')"},
        {"rtrim", "rtrim(?1, 'a')"},
        {"like", "?1 LIKE '%b'"},
        {"like with escape", "like('%b', ?1, '\\')"},
        {"glob", "?1 GLOB '*b'"},
        {"printf", "printf('%s', ?1)"},
        {"format", "format('%s', ?1)"},
    };
    const Arg text = Text(std::string(1000000, 'a'));
    // The SQLiteConnection is used only as a stop source: its Interrupt and ClearInterrupt reach
    // the functions registered with it, although it never opens a database.
    dac::SQLiteConnection stops; // a stop, never connected
    Db db;
    GuardConnection(db.Handle());
    RegisterGPTextFunctions(db.Handle(), &stops);
    Db processWide;
    GuardConnection(processWide.Handle());
    // Registered without a stop source, so only the process-wide request can stop these functions.
    RegisterGPTextFunctions(processWide.Handle(), nullptr);
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        // "IS NOT NULL" turns every function's result into int 1, so the answer shows only whether
        // the call finished.
        const std::string sql = "SELECT " + c.sql + " IS NOT NULL";
        EXPECT_EQ(db.Answer(sql, {text}), "int 1");
        // The interrupt reaches db, whose functions were registered with stops. processWide,
        // registered without it, still answers.
        stops.Interrupt();
        EXPECT_EQ(db.Answer(sql, {text}), "error interrupted");
        EXPECT_EQ(processWide.Answer(sql, {text}), "int 1");
        // Cleared before the next case, which expects db to answer again.
        stops.ClearInterrupt();
        // The process-wide request reaches processWide. Clearing it afterwards shows that the stop
        // does not linger once it is withdrawn.
        rtl::RequestStop(rtl::StopReason::Signal, 2);
        EXPECT_EQ(processWide.Answer(sql, {text}), "error interrupted");
        rtl::ClearStopRequest();
        EXPECT_EQ(processWide.Answer(sql, {text}), "int 1");
    }
}

struct LongCall {
    const char* name;
    const char* sql; // one call that runs long with ours too, on :v
    // The value is made anew on each Prepared call, so every run binds a fresh 32,000,000-byte
    // value.
    std::string (*value)();
    // The blob flag decides whether Prepared binds with SetAsBytes or SetAsString. Only instr
    // binds a blob, so its needle is compared byte by byte.
    bool blob;    // :v bound as a blob, else as a text
    bool endless; // else linear
};

std::string Zeros() {
    // 32,000,000 '0' characters, for the calls whose argument needs no particular character.
    return std::string(32000000, '0');
}

// 16 million 'é'.
std::string Accents() {
    // The string doubles until the next doubling would pass 32,000,000 bytes, and then only the
    // remainder is added.
    std::string s = "é";
    while (s.size() < 32000000) s += s.substr(0, std::min(s.size(), 32000000 - s.size()));
    return s;
}

// The rows of a statement on Connection, :v bound to Value; the first row is where the call runs.
std::unique_ptr<dac::Cursor> Prepared(dac::SQLiteConnection& Connection, const LongCall& Call) {
    // The parameter is named v, matching :v in the calls' SQL.
    dac::ParamList params;
    if (Call.blob)
        params.CreateParam("v").SetAsBytes(Call.value());
    else
        params.CreateParam("v").SetAsString(Call.value());
    // The statement runs through the connection's Execute. As the comment above says, the long
    // call itself runs on the cursor's first Next.
    return Connection.Execute(std::string("SELECT ") + Call.sql, params);
}

// A call under way ends within a fraction of a second of the stop, failing with the stop's
// message: an interrupt from another thread, the connection's time limit. The statements are
// too short for SQLite's progress handler to run in them: without the function's own look at
// the stop each would end with its row. LIKE and GLOB of a quadratic case would run for days;
// a linear call is stopped a quarter of the way, its time measured first. (SQLite copies a text argument
// once more when a function first reads it, to end it with a zero byte, and no stop reaches
// that copy.)
TEST_F(GPTextFunctionsTest, ACallUnderWayEndsOnTheStop) {
    // For the LIKE and GLOB calls, the pattern is a wildcard, 20,000 '0's and an 'x', against
    // 32,000,000 '0's. Each place matches 20,000 characters before failing at the 'x', the
    // quadratic case marked endless. instr looks for 99 '0's and a '1' in a blob.
    const std::vector<LongCall> calls = {
        {"like", ":v LIKE '%' || hex(zeroblob(10000)) || 'x'", Zeros, false, true},
        {"like with escape", "like('%' || hex(zeroblob(10000)) || 'x', :v, '\\')", Zeros, false, true},
        {"glob", ":v GLOB '*' || hex(zeroblob(10000)) || 'x'", Zeros, false, true},
        {"instr", "instr(:v, CAST(substr(hex(zeroblob(50)), 2) || '1' AS BLOB))", Zeros, true, false},
        {"replace", "length(replace(:v, '0', '1'))", Zeros, false, false},
        {"trim", "length(trim(:v, 'é'))", Accents, false, false},
        {"ltrim", "length(ltrim(:v, 'é'))", Accents, false, false},
        {"rtrim", "length(rtrim(:v, 'é'))", Accents, false, false},
    };
    dac::SQLiteConnection connection(":memory:");
    connection.Connect();
    GuardConnection(connection.Handle());
    // Registered with the connection itself as stop source, so both its Interrupt and its time
    // limit reach the functions.
    RegisterGPTextFunctions(connection.Handle(), &connection);
    for (const LongCall& c : calls) {
        // Endless calls are stopped after 200 ms. Linear ones replace this delay with a quarter of
        // their measured time.
        auto delay = std::chrono::nanoseconds(std::chrono::milliseconds(200));
        const test::ThreadClock cpu;
        double quarter = 0; // of a linear call's processor time
        // A linear call is first run to its row once, unstopped. A quarter of the processor time
        // it took becomes both the delay and the offset of the bound below.
        if (!c.endless) {
            std::unique_ptr<dac::Cursor> cursor = Prepared(connection, c);
            const double start = cpu.Seconds();
            ASSERT_TRUE(cursor->Next()) << c.name;
            // For example, a call that took 2.0 s of processor time gives a quarter of 0.5 s, a
            // delay of 500 ms, and a bound of max(0.25 × slowness, 1.0) s.
            quarter = (cpu.Seconds() - start) / 4;
            delay =
                std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(quarter));
        }
        // Each call is stopped twice: first by the watcher thread calling Interrupt, then by the
        // connection's time limit set to the same delay.
        for (const bool fromThread : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (fromThread ? ", interrupt" : ", time limit"));
            std::string message;
            std::unique_ptr<dac::Cursor> cursor = Prepared(connection, c);
            // What the call used up to the stop, read by a watcher at the stop. A thread that
            // waited for a core before has done less of its work by then: what it does after the
            // stop is counted from the later of the stop and the quarter of its work, which
            // includes the copy of its argument that no stop reaches.
            const double began = cpu.Seconds();
            // The moment of the stop on the steady wall clock. The watcher sleeps until then,
            // whatever processor time the call has used by that point.
            const Clock::time_point stopped = Clock::now() + delay;
            double usedAtStop = 0;
            if (!fromThread)
                connection.SetTimeLimit(std::chrono::duration_cast<std::chrono::milliseconds>(delay));
            std::thread watcher([&] {
                std::this_thread::sleep_until(stopped);
                // The reading goes through cpu, the clock this test thread made, so it records the
                // time the call had used when the stop came.
                usedAtStop = cpu.Seconds();
                if (fromThread) connection.Interrupt();
            });
            try {
                // The rows are drained until the stop's Exception ends the loop. A call that
                // finished unstopped would leave message empty and fail the prefix check.
                while (cursor->Next()) {
                }
            } catch (const Exception& e) {
                message = e.what();
            }
            const double usedAtEnd = cpu.Seconds();
            // The join comes before usedAtStop is read, so the watcher's write is complete and
            // visible.
            watcher.join();
            cursor.reset();
            // The cursor is released and the interrupt cleared before the next run, so neither the
            // statement nor the interrupt carries over into it.
            connection.ClearInterrupt();
            // The prefix shows which stop ended the call: the request through Interrupt, or the
            // connection's time limit.
            EXPECT_THAT(message,
                        ::testing::StartsWith(fromThread ? "interrupted on request"
                                                         : "interrupted: the connection's time limit"));
            // A linear call: half its whole time, as one that ran on past the stop takes three
            // quarters. An endless one never ends without the stop: 2 s, what a call may run past
            // its bound.
            const double bound = c.endless ? 2.0 * test::kBuildSlowness
                                           : std::max(0.25 * test::kBuildSlowness,
                                                      2 * std::chrono::duration<double>(delay).count());
            // What the call used after the stop must stay below the bound. It is counted from the
            // later of the stop and began plus a quarter, so a thread that started late is not
            // charged for the argument copy that no stop reaches.
            EXPECT_LT(usedAtEnd - std::max(usedAtStop, began + quarter), bound);
        }
    }
    connection.Disconnect();
}

// ---- In a GeoPackage.

// A file's trigger and column default call the connection's functions: the default's instr of
// values SQLite's own would compare for days is stored at once, the trigger's functions answer
// as SQLite's, and a trigger whose LIKE never ends ends on the time limit, the file untouched.
class GPTextFunctionsFileTest : public test::GPRecordsetFixture {
protected:
    // The file test uses the process-wide deadline, so the request is cleared here even if the
    // test fails before its own clear.
    void TearDown() override { rtl::ClearStopRequest(); }
};

TEST_F(GPTextFunctionsFileTest, ATriggerAndADefaultOfTheFileCallThem) {
    // The file lives in the fixture's temporary folder, which is removed along with it.
    gpkg_ = folder_.Dir() + "text.gpkg";
    // Two points named "Chang" and "xyanax". The extra arguments make the layer's geometry type
    // POINT and name its geometry column geom.
    folder_.AddLayer(gpkg_, "points", "WKT,name\n\"POINT (1 2)\",Chang\n\"POINT (3 4)\",xyanax\n",
                     "EPSG:31256", "-nlt POINT -lco GEOMETRY_NAME=geom");
    // Each function of the connection on the name written, joined by '|'.
    std::string trigger;
    // Each of the ten calls on the updated name is joined with " || '|' || ", so the trigger
    // writes one row per update holding every result.
    for (const char* call : {"instr(NEW.name, 'n')", "replace(NEW.name, 'a', 'o')", "trim(NEW.name, 'xy')",
                             "ltrim(NEW.name, 'x')", "rtrim(NEW.name, 'x')", "(NEW.name LIKE 'ch%')",
                             "like('%\\_', NEW.name, '\\')", "(NEW.name GLOB '*[ng]*')",
                             "printf('%-7s|%3d', NEW.name, NEW.fid)", "format('%Q', NEW.name)"})
        trigger += (trigger.empty() ? "" : " || '|' || ") + std::string(call);
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(gpkg_.c_str(), &raw), SQLITE_OK);
        // The edits table receives the trigger's rows. counted gets a default whose instr compares
        // the same 20,000,000 and 10,000,000 characters as LongValuesAnswerAtOnce. The
        // gpkg_contents row lists counted as an attributes table of the package.
        const std::string schema =
            "CREATE TABLE edits (what TEXT);"
            "CREATE TRIGGER t_text AFTER UPDATE OF name ON points BEGIN INSERT INTO edits VALUES (" +
            trigger +
            "); END;"
            "CREATE TABLE counted (fid INTEGER PRIMARY KEY, name TEXT, found INTEGER DEFAULT "
            "(instr(hex(zeroblob(10000000)), substr(hex(zeroblob(5000000)), 2) || 'x')));"
            "INSERT INTO gpkg_contents (table_name, data_type, identifier) VALUES ('counted', 'attributes', "
            "'counted');";
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(raw, schema.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
        // The schema is written through a plain connection and closed before the fixture opens the
        // file, so Open sees the trigger and the default.
        sqlite3_close(raw);
    }
    {
        ole::ComPtr<TGeoPackage> db = Open();
        const double start = UsedSeconds();
        // No value is given for found, so the default's instr runs on the connection with the
        // registered functions and must finish within the bound.
        db->ExecSQL("INSERT INTO counted (name) VALUES ('one')");
        EXPECT_LT(SecondsSince(start), 2.0 * test::kBuildSlowness);
        ole::ComPtr<TGRecordSetGP> rs = OpenRs(*db, "SELECT * FROM points ORDER BY fid");
        // Both rows are renamed in fid order. Each Update fires t_text once, so edits holds two
        // rows in that order.
        for (const char* name : {"Chang_x", "xyanaxy"}) {
            rs->Edit();
            Field(*rs, "name").SetValue(ole::Variant::FromString(name));
            rs->Update();
            rs->MoveNext();
        }
        db->Close();
    }
    // The default stored 0, since the haystack holds no 'x'.
    EXPECT_EQ(Sql("SELECT name, found FROM counted"), "one|0\n");
    // What the trigger wrote, beside what SQLite's own functions make of the same names.
    std::string plain = trigger;
    // Removing each "NEW." leaves expressions on plain columns name and fid. The same text then
    // runs in SQLite's own functions over a subquery.
    for (std::size_t at = plain.find("NEW."); at != std::string::npos; at = plain.find("NEW.", at))
        plain.erase(at, 4);
    {
        // written opens the file through a plain Db only to read edits, while sqlite is a fresh
        // in-memory connection with SQLite's built-ins.
        Db written(gpkg_), sqlite;
        EXPECT_EQ(
            written.Answer("SELECT group_concat(what, '/') FROM (SELECT what FROM edits ORDER BY rowid)"),
            sqlite.Answer("SELECT group_concat(" + plain +
                          ", '/') FROM (SELECT 1 AS fid, 'Chang_x' AS name UNION ALL SELECT 2, 'xyanaxy')"));
    }

    // A trigger SQLite's own would run for days in, ended by the time limit.
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(gpkg_.c_str(), &raw), SQLITE_OK);
        // The LIKE matches 20,000,000 '0's against a wildcard, 20,000 '0's and the new name. Every
        // place compares 20,000 characters before failing, so only the stop can end the update.
        ASSERT_EQ(
            sqlite3_exec(raw,
                         "CREATE TRIGGER t_endless AFTER UPDATE OF name ON points BEGIN INSERT INTO edits "
                         "SELECT hex(zeroblob(10000000)) LIKE '%' || hex(zeroblob(10000)) || NEW.name; END;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(raw);
    }
    // The file's bytes are read before the update, to prove below that the stopped update left it
    // unchanged.
    const std::string before = test::ReadBytes(gpkg_);
    std::string message;
    {
        ole::ComPtr<TGeoPackage> db = Open();
        ole::ComPtr<TGRecordSetGP> rs = OpenRs(*db, "SELECT * FROM points ORDER BY fid");
        rs->Edit();
        Field(*rs, "name").SetValue(ole::Variant::FromString("stopped"));
        // The deadline is process-wide and lies 200 ms ahead. It is set after Edit and SetValue,
        // so only the Update that fires the endless trigger can reach it.
        rtl::SetStopDeadline(Clock::now() + std::chrono::milliseconds(200));
        const double start = UsedSeconds();
        try {
            rs->Update();
        } catch (const Exception& e) {
            message = e.what();
        }
        // The update may take the 0.2 s until the deadline plus at most one unit of build slowness
        // after it.
        EXPECT_LT(SecondsSince(start), 0.2 + 1.0 * test::kBuildSlowness);
        // The deadline is cleared before CancelUpdate and Close, so these are not stopped
        // themselves.
        rtl::ClearStopRequest();
        rs->CancelUpdate();
        db->Close();
    }
    // The message names the process-wide deadline, not a connection's own time limit.
    EXPECT_THAT(message, ::testing::HasSubstr("interrupted: the time limit was reached"));
    // Identical bytes show that the interrupted trigger's statement and the update it belonged to
    // left nothing in the file.
    EXPECT_TRUE(test::ReadBytes(gpkg_) == before) << "the file changed";
}

} // namespace
} // namespace qz
