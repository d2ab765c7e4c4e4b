#include "backends/geopackage/GPTextFunctions.h"

#include "platform/dac/Connection.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StopRequest.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace qz {

namespace {

using Byte = unsigned char;

// ---- The stop.

// A millisecond at most of the slowest steps below.
constexpr uint64_t kStepsBetweenStopChecks = 1 << 15;

struct Stopped {};

// Counts the steps of one call and looks at the stop every kStepsBetweenStopChecks of them.
class StopCheck {
public:
    explicit StopCheck(const dac::Connection* Stops) : FStops(Stops) {}

    void Step(uint64_t Steps = 1) {
        FSteps += Steps;
        if (FSteps < kStepsBetweenStopChecks) return;
        FSteps = 0;
        Now();
    }
    // Throws Stopped when a stop is due.
    void Now() const {
        if (FStops ? FStops->StopDue() : rtl::StopRequested() != rtl::StopReason::None) throw Stopped{};
    }

private:
    const dac::Connection* FStops;
    uint64_t FSteps = 0;
};

// ---- What SQLite makes of UTF-8, valid or not.

constexpr bool IsContinuation(Byte B) {
    return (B & 0xC0) == 0x80;
}

// The value bits a lead byte gives the character it begins.
constexpr uint32_t LeadBits(uint32_t Lead) {
    return Lead < 0xE0   ? Lead & 0x1F
           : Lead < 0xF0 ? Lead & 0x0F
           : Lead < 0xF8 ? Lead & 0x07
           : Lead < 0xFC ? Lead & 0x03
           : Lead < 0xFE ? Lead & 0x01
                         : 0;
}

// Reads one character of a text ended by a zero byte, as SQLite does: a lead byte takes every
// continuation byte after it, a continuation byte alone is itself, and what no character may
// be (a surrogate, an over-long ASCII form, U+FFFE and U+FFFF) is U+FFFD. The zero byte is
// read as 0, and Z moves past it.
uint32_t ReadChar(const Byte*& Z) {
    uint32_t c = *Z++;
    if (c >= 0xC0) {
        c = LeadBits(c);
        while (IsContinuation(*Z)) c = (c << 6) + (0x3F & *Z++);
        if (c < 0x80 || (c & 0xFFFFF800) == 0xD800 || (c & 0xFFFFFFFE) == 0xFFFE) c = 0xFFFD;
    }
    return c;
}

// Moves past one character as SQLite counts characters.
void SkipChar(const Byte*& Z) {
    if (*Z++ >= 0xC0)
        while (IsContinuation(*Z)) ++Z;
}

// ---- Per registration.

class Formatter;

struct FunctionData {
    const dac::Connection* stops;
    int variant; // trim: 1 left, 2 right, 3 both; like: 0 like, 1 glob
    std::shared_ptr<Formatter> formatter;
};

FunctionData& Data(sqlite3_context* Context) {
    return *static_cast<FunctionData*>(sqlite3_user_data(Context));
}

int64_t Limit(sqlite3_context* Context, int What) {
    return sqlite3_limit(sqlite3_context_db_handle(Context), What, -1);
}

// Runs f; a stop ends the statement as an interrupt does, a failure to allocate as SQLite's own
// functions end it.
template <class F> void Answer(sqlite3_context* Context, F f) {
    try {
        f();
    } catch (const Stopped&) {
        sqlite3_result_error_code(Context, SQLITE_INTERRUPT);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(Context);
    } catch (const std::exception& e) {
        sqlite3_result_error(Context, e.what(), -1);
    }
}

const Byte* Text(sqlite3_value* V) {
    return sqlite3_value_text(V);
}

std::size_t Bytes(sqlite3_value* V) {
    return static_cast<std::size_t>(sqlite3_value_bytes(V));
}

// ---- The substring search.

// The places of a needle in a text, from the left. A short needle is sought by its first byte
// and compared there (at most a few bytes compared per byte of text); a long one by the C
// library's linear search, in windows that overlap by the needle's length, so that the stop
// is looked at between them (each window costs its own length and the needle's).
class Finder {
public:
    Finder(const Byte* Text, std::size_t Length, const Byte* Needle, std::size_t NeedleLength,
           StopCheck& Stop)
        : FText(Text), FLength(Length), FNeedle(Needle), FNeedleLength(NeedleLength), FStop(Stop) {}

    // The first place at or after From, or null.
    const Byte* From(std::size_t From) {
        if (FNeedleLength > FLength || From > FLength - FNeedleLength) return nullptr;
        return FNeedleLength <= kShort ? Short(From) : Long(From);
    }

private:
    static constexpr std::size_t kShort = 8;

    const Byte* Short(std::size_t From) {
        const std::size_t last = FLength - FNeedleLength; // the last place a needle fits
        while (From <= last) {
            const Byte* at = FText + From;
            if (*at != FNeedle[0]) {
                at = static_cast<const Byte*>(std::memchr(at, FNeedle[0], last - From + 1));
                if (!at) {
                    FStop.Step(last - From + 1);
                    return nullptr;
                }
            }
            const auto place = static_cast<std::size_t>(at - FText);
            FStop.Step(place - From + FNeedleLength);
            if (std::equal(at + 1, at + FNeedleLength, FNeedle + 1)) return at;
            From = place + 1;
        }
        return nullptr;
    }

    const Byte* Long(std::size_t From) {
        const std::size_t stride = std::max<std::size_t>(std::size_t(1) << 20, 2 * FNeedleLength);
        for (; From + FNeedleLength <= FLength; From += stride) {
            const std::size_t length = std::min(FLength - From, stride + FNeedleLength - 1);
            if (const void* at = ::memmem(FText + From, length, FNeedle, FNeedleLength)) {
                FStop.Step(static_cast<uint64_t>(static_cast<const Byte*>(at) - (FText + From)) +
                           FNeedleLength);
                return static_cast<const Byte*>(at);
            }
            FStop.Step(length + FNeedleLength);
        }
        return nullptr;
    }

    const Byte* FText;
    std::size_t FLength;
    const Byte* FNeedle;
    std::size_t FNeedleLength;
    StopCheck& FStop;
};

// ---- instr(X, Y)

struct FreeValue {
    void operator()(sqlite3_value* V) const { sqlite3_value_free(V); }
};
using ValueCopy = std::unique_ptr<sqlite3_value, FreeValue>;

// SQLite's answer: 1 and the number of characters (bytes, when both are blobs) before the first
// place of the needle, 0 when there is none, 1 for an empty needle. Comparing text, it tries
// only the places where a character begins by its counting (the first byte and every byte
// that is no continuation byte): a needle that begins with a continuation byte is found at
// the first byte only.
void Instr(sqlite3_context* Context, int, sqlite3_value** Argv) {
    Answer(Context, [&] {
        StopCheck stop(Data(Context).stops);
        if (sqlite3_value_type(Argv[0]) == SQLITE_NULL || sqlite3_value_type(Argv[1]) == SQLITE_NULL) return;
        const bool haystackBlob = sqlite3_value_type(Argv[0]) == SQLITE_BLOB;
        const bool needleBlob = sqlite3_value_type(Argv[1]) == SQLITE_BLOB;
        std::size_t haystackLength = Bytes(Argv[0]);
        std::size_t needleLength = Bytes(Argv[1]);
        if (needleLength == 0) return sqlite3_result_int(Context, 1);
        const Byte* haystack;
        const Byte* needle;
        ValueCopy haystackText, needleText;
        const bool text = !(haystackBlob && needleBlob);
        if (!text) {
            haystack = static_cast<const Byte*>(sqlite3_value_blob(Argv[0]));
            needle = static_cast<const Byte*>(sqlite3_value_blob(Argv[1]));
        } else if (!haystackBlob && !needleBlob) {
            haystack = Text(Argv[0]);
            needle = Text(Argv[1]);
        } else {
            // A blob beside a text is read as text, in copies: the arguments stay as they are.
            haystackText.reset(sqlite3_value_dup(Argv[0]));
            haystack = Text(haystackText.get());
            if (!haystack) throw std::bad_alloc();
            haystackLength = Bytes(haystackText.get());
            needleText.reset(sqlite3_value_dup(Argv[1]));
            needle = Text(needleText.get());
            if (!needle) throw std::bad_alloc();
            needleLength = Bytes(needleText.get());
        }
        if (!needle || (haystackLength && !haystack)) throw std::bad_alloc();
        if (needleLength > haystackLength) return sqlite3_result_int(Context, 0);
        if (text && IsContinuation(needle[0]))
            return sqlite3_result_int(Context, std::memcmp(haystack, needle, needleLength) == 0 ? 1 : 0);
        const Byte* at = Finder(haystack, haystackLength, needle, needleLength, stop).From(0);
        if (!at) return sqlite3_result_int(Context, 0);
        const auto before = static_cast<std::size_t>(at - haystack);
        if (!text) return sqlite3_result_int(Context, static_cast<int>(before + 1));
        // The needle begins with no continuation byte: SQLite tried every place before this one
        // where a character begins.
        int position = 1;
        for (std::size_t i = 1; i <= before; ++i) {
            position += !IsContinuation(haystack[i]);
            stop.Step();
        }
        sqlite3_result_int(Context, position);
    });
}

// ---- replace(X, Y, Z)

// A text being made, in SQLite's memory, handed over to SQLite as it is.
class Output {
public:
    explicit Output(std::size_t Capacity, std::size_t Most) : FMost(Most) {
        Grow(std::max<std::size_t>(Capacity, 1));
    }
    ~Output() { sqlite3_free(FData); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void Append(const Byte* Bytes, std::size_t Length) {
        if (Length == 0) return;
        if (FLength + Length > FCapacity) Grow(std::max(FLength + Length, std::min(2 * FCapacity, FMost)));
        if (Length <= 16)
            std::copy(Bytes, Bytes + Length, FData + FLength);
        else
            std::memcpy(FData + FLength, Bytes, Length);
        FLength += Length;
    }
    void Result(sqlite3_context* Context) {
        sqlite3_result_text64(Context, reinterpret_cast<const char*>(FData), FLength, sqlite3_free,
                              SQLITE_UTF8);
        FData = nullptr;
    }

private:
    void Grow(std::size_t Capacity) {
        auto* data = static_cast<Byte*>(sqlite3_realloc64(FData, Capacity));
        if (!data) throw std::bad_alloc();
        FData = data;
        FCapacity = Capacity;
    }

    Byte* FData = nullptr;
    std::size_t FLength = 0;
    std::size_t FCapacity = 0;
    std::size_t FMost;
};

// SQLite's answer: X with every place of Y, from the left and not overlapping, byte for byte,
// replaced by Z; X as it is when Y is empty or begins with a zero byte; "string or blob too
// big" when X fills the length limit or the result would be longer than it.
void Replace(sqlite3_context* Context, int, sqlite3_value** Argv) {
    Answer(Context, [&] {
        StopCheck stop(Data(Context).stops);
        const Byte* text = Text(Argv[0]);
        if (!text) return;
        const std::size_t length = Bytes(Argv[0]);
        const Byte* pattern = Text(Argv[1]);
        if (!pattern) return;
        if (pattern[0] == 0) return sqlite3_result_value(Context, Argv[0]);
        const std::size_t patternLength = Bytes(Argv[1]);
        const Byte* with = Text(Argv[2]);
        if (!with) return;
        const std::size_t withLength = Bytes(Argv[2]);
        const int64_t limit = Limit(Context, SQLITE_LIMIT_LENGTH);
        if (static_cast<int64_t>(length) + 1 > limit) return sqlite3_result_error_toobig(Context);
        Output out(length + 1, static_cast<std::size_t>(limit) + 1);
        auto made = static_cast<int64_t>(length); // the result's length once every place is replaced
        Finder places(text, length, pattern, patternLength, stop);
        std::size_t i = 0;
        while (const Byte* at = places.From(i)) {
            const auto place = static_cast<std::size_t>(at - text);
            if (withLength > patternLength) {
                made += static_cast<int64_t>(withLength - patternLength);
                if (made > limit) return sqlite3_result_error_toobig(Context);
            }
            out.Append(text + i, place - i);
            out.Append(with, withLength);
            stop.Step(withLength + 1);
            i = place + patternLength;
        }
        out.Append(text + i, length - i);
        out.Result(Context);
    });
}

// ---- trim(X, Y), ltrim(X, Y), rtrim(X, Y)

// The characters of Y as SQLite splits it (a lead byte with the continuation bytes after it, any
// other byte alone, up to the first zero byte), each with the place of its first appearance.
// SQLite strips, at each step, the first character of Y (in Y's order) that the rest of X
// begins (ends) with, comparing bytes: for valid UTF-8 that is the character there, but a
// character of Y may be a part of X's (a lead byte alone, or a lead byte with fewer
// continuation bytes than X has). Looking the candidates up keeps the answer and costs a
// walk over X's continuation bytes, not a comparison with each character of Y.
class TrimSet {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    TrimSet(const Byte* Y, StopCheck& Stop) : FY(Y) {
        std::fill(std::begin(FSingle), std::end(FSingle), kNone);
        uint32_t index = 0;
        for (const Byte* z = Y; *z; ++index) {
            const Byte* start = z;
            SkipChar(z);
            const auto length = static_cast<uint32_t>(z - start);
            if (length == 1) {
                if (FSingle[*start] == kNone) FSingle[*start] = index;
            } else {
                FMulti.push_back({static_cast<uint32_t>(start - Y), length, index});
            }
            Stop.Step();
        }
        // In byte order, the first appearance of each first: a lead byte's characters lie
        // together, and those that begin with the same bytes lie together.
        std::sort(FMulti.begin(), FMulti.end(), [&](const Multi& a, const Multi& b) {
            Stop.Step();
            const int c = std::memcmp(FY + a.at, FY + b.at, std::min(a.length, b.length));
            if (c != 0) return c < 0;
            if (a.length != b.length) return a.length < b.length;
            return a.index < b.index;
        });
        FMulti.erase(std::unique(FMulti.begin(), FMulti.end(),
                                 [&](const Multi& a, const Multi& b) {
                                     return a.length == b.length &&
                                            std::memcmp(FY + a.at, FY + b.at, a.length) == 0;
                                 }),
                     FMulti.end());
        for (std::size_t i = FMulti.size(); i-- > 0;)
            FFirstOfLead[FY[FMulti[i].at] - 0xC0] = static_cast<uint32_t>(i);
        for (std::size_t i = 0; i < FMulti.size(); ++i)
            FEndOfLead[FY[FMulti[i].at] - 0xC0] = static_cast<uint32_t>(i + 1);
    }

    // The length of the character to strip where X begins, 0 when none.
    std::size_t AtStart(const Byte* X, std::size_t Length, StopCheck& Stop) {
        uint32_t best = FSingle[X[0]];
        std::size_t bestLength = 1;
        if (X[0] >= 0xC0 && FFirstOfLead[X[0] - 0xC0] < FEndOfLead[X[0] - 0xC0]) {
            Prefixes(X, Length, FFound, Stop);
            for (const auto& [length, index] : FFound)
                if (index < best) best = index, bestLength = length;
        }
        return best == kNone ? 0 : bestLength;
    }

    // The same where X ends; one call after another with Length shrinking, as the trim goes.
    std::size_t AtEnd(const Byte* X, std::size_t Length, StopCheck& Stop) {
        const Byte last = X[Length - 1];
        uint32_t best = FSingle[last];
        std::size_t bestLength = 1;
        if (IsContinuation(last) && !FMulti.empty()) {
            // The continuation bytes before the end follow one lead byte: X's characters that end
            // there are the ones from it. Found once for all the trim's steps among those bytes.
            if (FRunStart == kNoRun || Length - 1 <= FRunStart) {
                std::size_t start = Length - 1;
                while (start > 0 && IsContinuation(X[start])) {
                    --start;
                    Stop.Step();
                }
                FRunStart = start;
                Prefixes(X + start, Length - start, FRunChars, Stop);
            }
            const std::size_t length = Length - FRunStart;
            const auto found =
                std::lower_bound(FRunChars.begin(), FRunChars.end(), std::make_pair(length, uint32_t(0)));
            if (found != FRunChars.end() && found->first == length && found->second < best)
                best = found->second, bestLength = length;
        }
        return best == kNone ? 0 : bestLength;
    }

private:
    struct Multi {
        uint32_t at; // in Y
        uint32_t length;
        uint32_t index;
    };
    static constexpr std::size_t kNoRun = SIZE_MAX;

    // The characters of Y of more than one byte that X begins with, shortest first, each as its
    // length and place in Y: a walk down the sorted characters along X's bytes.
    void Prefixes(const Byte* X, std::size_t Length, std::vector<std::pair<std::size_t, uint32_t>>& Found,
                  StopCheck& Stop) {
        Found.clear();
        if (X[0] < 0xC0) return;
        uint32_t lo = FFirstOfLead[X[0] - 0xC0];
        uint32_t hi = FEndOfLead[X[0] - 0xC0];
        // Those in [lo, hi) begin with X's first `depth` bytes.
        for (std::size_t depth = 1; lo < hi; ++depth) {
            Stop.Step();
            if (FMulti[lo].length == depth) Found.emplace_back(depth, FMulti[lo++].index);
            if (lo == hi || depth >= Length || !IsContinuation(X[depth])) break;
            const Byte next = X[depth];
            const auto byteAt = [&](const Multi& m) { return FY[m.at + depth]; };
            const auto first = FMulti.begin() + lo;
            const auto end = FMulti.begin() + hi;
            const auto from =
                std::lower_bound(first, end, next, [&](const Multi& m, Byte b) { return byteAt(m) < b; });
            const auto to =
                std::upper_bound(from, end, next, [&](Byte b, const Multi& m) { return b < byteAt(m); });
            lo = static_cast<uint32_t>(from - FMulti.begin());
            hi = static_cast<uint32_t>(to - FMulti.begin());
        }
    }

    const Byte* FY;
    uint32_t FSingle[256];
    std::vector<Multi> FMulti;
    uint32_t FFirstOfLead[64] = {};
    uint32_t FEndOfLead[64] = {};
    std::vector<std::pair<std::size_t, uint32_t>> FFound;
    std::size_t FRunStart = kNoRun;
    std::vector<std::pair<std::size_t, uint32_t>> FRunChars;
};

// SQLite's answer: NULL for a NULL argument, X's text as it is for a set without characters,
// "string or blob too big" where SQLite's table of Y's characters would be larger than the
// length limit, else X's text with the characters of Y stripped as above.
void Trim(sqlite3_context* Context, int, sqlite3_value** Argv) {
    Answer(Context, [&] {
        StopCheck stop(Data(Context).stops);
        if (sqlite3_value_type(Argv[0]) == SQLITE_NULL) return;
        const Byte* in = Text(Argv[0]);
        if (!in) return;
        std::size_t length = Bytes(Argv[0]);
        const Byte* set = Text(Argv[1]);
        if (!set) return;
        int64_t count = 0;
        for (const Byte* z = set; *z; ++count) {
            SkipChar(z);
            stop.Step();
        }
        if (count > 0) {
            // SQLite's table of the characters, a pointer and a length each, is refused over
            // the length limit.
            if (count * static_cast<int64_t>(sizeof(char*) + sizeof(unsigned)) >
                Limit(Context, SQLITE_LIMIT_LENGTH))
                return sqlite3_result_error_toobig(Context);
            TrimSet chars(set, stop);
            const int flags = Data(Context).variant;
            if (flags & 1) {
                while (length > 0) {
                    const std::size_t strip = chars.AtStart(in, length, stop);
                    if (strip == 0) break;
                    in += strip;
                    length -= strip;
                    stop.Step();
                }
            }
            if (flags & 2) {
                while (length > 0) {
                    const std::size_t strip = chars.AtEnd(in, length, stop);
                    if (strip == 0) break;
                    length -= strip;
                    stop.Step();
                }
            }
        }
        sqlite3_result_text64(Context, reinterpret_cast<const char*>(in), length, SQLITE_TRANSIENT,
                              SQLITE_UTF8);
    });
}

// ---- like(P, S), like(P, S, E), glob(P, S)

struct CompareInfo {
    uint32_t matchAll; // '%' or '*'; 0 when it is the escape
    uint32_t matchOne; // '_' or '?'; 0 when it is the escape
    uint32_t matchSet; // '[' or 0
    bool noCase;
};

constexpr CompareInfo kGlob{'*', '?', '[', false};
constexpr CompareInfo kLike{'%', '_', 0, true};

constexpr uint32_t AsciiLower(uint32_t C) {
    return C >= 'A' && C <= 'Z' ? C + 32 : C;
}
constexpr uint32_t AsciiUpper(uint32_t C) {
    return C >= 'a' && C <= 'z' ? C - 32 : C;
}

// Whether String matches Pattern as SQLite's pattern compare decides it. SQLite recurses at
// each wildcard `*` (`%`) over the places the rest may begin, but a failure after a later
// wildcard ends every earlier one's search: so only the last wildcard's search goes on, and
// this loop keeps that one. Both texts end at their first zero byte; MatchOther is the escape
// (LIKE) or '[' (GLOB).
bool PatternMatches(const Byte* Pattern, const Byte* String, const CompareInfo& Info, uint32_t MatchOther,
                    StopCheck& Stop) {
    const Byte* p = Pattern;
    const Byte* s = String;
    // The last wildcard: how its places are sought, where the pattern goes on after it, and
    // where the next place is sought from.
    enum class Seek { None, Ascii, Char, EveryPlace };
    Seek seek = Seek::None;
    const Byte* resume = nullptr;
    const Byte* from = nullptr;
    uint32_t sought = 0;
    Byte upper = 0, lower = 0;

    // To the next place the last wildcard may stand for; false when there is none.
    const auto nextPlace = [&]() -> bool {
        switch (seek) {
        case Seek::None: return false;
        case Seek::Ascii:
            for (;; ++from) {
                Stop.Step();
                if (*from == 0) return false;
                if (*from == upper || *from == lower) break;
            }
            s = ++from;
            break;
        case Seek::Char:
            for (;;) {
                Stop.Step();
                const uint32_t c = ReadChar(from);
                if (c == 0) return false;
                if (c == sought) break;
            }
            s = from;
            break;
        case Seek::EveryPlace:
            Stop.Step();
            if (*from == 0) return false;
            s = from;
            SkipChar(from);
            break;
        }
        p = resume;
        return true;
    };

    // A set [...] at p (past its '['), against the next character of s.
    const auto inSet = [&]() -> bool {
        const uint32_t c = ReadChar(s);
        if (c == 0) return false;
        uint32_t c2 = ReadChar(p);
        bool invert = false, seen = false;
        uint32_t prior = 0;
        if (c2 == '^') {
            invert = true;
            c2 = ReadChar(p);
        }
        if (c2 == ']') {
            if (c == ']') seen = true;
            c2 = ReadChar(p);
        }
        while (c2 && c2 != ']') {
            Stop.Step();
            if (c2 == '-' && p[0] != ']' && p[0] != 0 && prior > 0) {
                c2 = ReadChar(p);
                if (c >= prior && c <= c2) seen = true;
                prior = 0;
            } else {
                if (c == c2) seen = true;
                prior = c2;
            }
            c2 = ReadChar(p);
        }
        return c2 != 0 && seen != invert;
    };

    for (;;) {
        Stop.Step();
        uint32_t c = ReadChar(p);
        bool ok;
        if (c == 0) {
            if (*s == 0) return true;
            ok = false;
        } else if (c == Info.matchAll) {
            while ((c = ReadChar(p)) == Info.matchAll || (c == Info.matchOne && Info.matchOne != 0)) {
                Stop.Step();
                if (c == Info.matchOne && ReadChar(s) == 0) return false;
            }
            if (c == 0) return true;
            if (c == MatchOther) {
                if (Info.matchSet == 0) {
                    c = ReadChar(p);
                    if (c == 0) return false;
                } else {
                    seek = Seek::EveryPlace;
                    resume = p - 1;
                    from = s;
                    if (!nextPlace()) return false;
                    continue;
                }
            }
            if (c < 0x80) {
                seek = Seek::Ascii;
                upper = static_cast<Byte>(Info.noCase ? AsciiUpper(c) : c);
                lower = static_cast<Byte>(Info.noCase ? AsciiLower(c) : c);
            } else {
                seek = Seek::Char;
                sought = c;
            }
            resume = p;
            from = s;
            if (!nextPlace()) return false;
            continue;
        } else {
            bool escaped = false;
            ok = true;
            if (c == MatchOther) {
                if (Info.matchSet == 0) {
                    c = ReadChar(p);
                    if (c == 0)
                        ok = false;
                    else
                        escaped = true;
                } else {
                    if (inSet()) continue;
                    ok = false;
                }
            }
            if (ok) {
                const uint32_t c2 = ReadChar(s);
                if (c == c2) continue;
                if (Info.noCase && c < 0x80 && c2 < 0x80 && AsciiLower(c) == AsciiLower(c2)) continue;
                if (c == Info.matchOne && !escaped && c2 != 0) continue;
                ok = false;
            }
        }
        if (!ok && !nextPlace()) return false;
    }
}

// SQLite's answer: 0 when either is a blob; "LIKE or GLOB pattern too complex" for a pattern
// longer than SQLITE_LIMIT_LIKE_PATTERN_LENGTH bytes; NULL for a NULL escape, pattern or
// text; an escape of other than one character an error; else 1 or 0.
void Like(sqlite3_context* Context, int Argc, sqlite3_value** Argv) {
    Answer(Context, [&] {
        const FunctionData& data = Data(Context);
        StopCheck stop(data.stops);
        CompareInfo info = data.variant == 1 ? kGlob : kLike;
        if (sqlite3_value_type(Argv[0]) == SQLITE_BLOB || sqlite3_value_type(Argv[1]) == SQLITE_BLOB)
            return sqlite3_result_int(Context, 0);
        if (static_cast<int64_t>(Bytes(Argv[0])) > Limit(Context, SQLITE_LIMIT_LIKE_PATTERN_LENGTH))
            return sqlite3_result_error(Context, "LIKE or GLOB pattern too complex", -1);
        uint32_t escape = info.matchSet;
        if (Argc == 3) {
            const Byte* text = Text(Argv[2]);
            if (!text) return;
            const Byte* z = text;
            if (*z) SkipChar(z);
            if (text[0] == 0 || *z != 0)
                return sqlite3_result_error(Context, "ESCAPE expression must be a single character", -1);
            escape = ReadChar(text);
            if (escape == info.matchAll) info.matchAll = 0;
            if (escape == info.matchOne) info.matchOne = 0;
        }
        const Byte* pattern = Text(Argv[0]);
        const Byte* string = Text(Argv[1]);
        if (pattern && string)
            sqlite3_result_int(Context, PatternMatches(pattern, string, info, escape, stop));
    });
}

// ---- printf(F, ...), format(F, ...)

// Whether SQLite's printf answers NULL for these arguments because its text grows past the
// length limit, known from the format alone: a lower bound of the text's length, read as
// SQLite reads the format (flags, width and precision, literal or taken from an argument with
// `*`, the arguments each conversion takes, an unknown conversion ending the text). Only the
// conversions' widths and precisions that pad count, and the text between them: enough to
// know every text whose making would loop past the limit. SQLite's buffer may hold a few
// bytes more than the limit (its allocator rounds a request up), and a text that fits in it
// is an error, not NULL: so only a bound past that answers here; SQLite decides the rest.
constexpr int64_t kAllocationSlack = 1 << 20;

bool SurelyTooLong(const Byte* Format, int Arguments, sqlite3_value** Argv, int64_t Past, StopCheck& Stop) {
    int used = 0;
    const auto intArgument = [&]() -> int64_t {
        return used < Arguments ? sqlite3_value_int64(Argv[used++]) : 0;
    };
    int64_t total = 0;
    const Byte* f = Format;
    while (*f) {
        Stop.Step();
        if (*f != '%') {
            const auto* end =
                reinterpret_cast<const Byte*>(::strchrnul(reinterpret_cast<const char*>(f), '%'));
            total += end - f;
            Stop.Step(static_cast<uint64_t>(end - f));
            if (total > Past) return true;
            f = end;
            if (*f == 0) break;
        }
        uint32_t c = *++f;
        if (c == 0) return total + 1 > Past; // a '%' at the end stands for itself
        int width = 0;
        int precision = -1;
        bool done = false;
        do {
            switch (c) {
            case '-':
            case '+':
            case ' ':
            case '#':
            case '!':
            case '0':
            case ',': break;
            default: done = true; break;
            case 'l':
                c = *++f;
                if (c == 'l') c = *++f;
                done = true;
                break;
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
            case '8':
            case '9': {
                unsigned wx = c - '0';
                while ((c = *++f) >= '0' && c <= '9') wx = wx * 10 + c - '0';
                width = static_cast<int>(wx & 0x7fffffff);
                if (c != '.' && c != 'l')
                    done = true;
                else
                    --f;
                break;
            }
            case '*': {
                width = static_cast<int>(intArgument());
                if (width < 0) width = width >= -2147483647 ? -width : 0;
                if ((c = f[1]) != '.' && c != 'l') {
                    c = *++f;
                    done = true;
                }
                break;
            }
            case '.': {
                c = *++f;
                if (c == '*') {
                    precision = static_cast<int>(intArgument());
                    if (precision < 0) precision = precision >= -2147483647 ? -precision : -1;
                    c = *++f;
                } else {
                    unsigned px = 0;
                    while (c >= '0' && c <= '9') {
                        px = px * 10 + c - '0';
                        c = *++f;
                    }
                    precision = static_cast<int>(px & 0x7fffffff);
                }
                if (c == 'l')
                    --f;
                else
                    done = true;
                break;
            }
            }
        } while (!done && (c = *++f) != 0);
        int64_t least = 0;
        switch (c) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o':
        case 'p':
        case 'r':
            if (used < Arguments) ++used;
            least = std::max(width, precision); // digits padded to the precision
            break;
        case 's':
        case 'z':
        case 'q':
        case 'Q':
        case 'w':
        case 'f':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
            if (used < Arguments) ++used;
            least = width;
            break;
        case '%': least = std::max(width, 1); break;
        case 'n': break; // takes no argument of SQL
        case 'c': {
            // One character of the argument's text (a zero byte for NULL or an empty text),
            // `precision` times, in a field of `width`.
            int64_t length = 1;
            const Byte* text = used < Arguments ? Text(Argv[used++]) : nullptr;
            if (text && (text[0] & 0xC0) == 0xC0)
                while (length < 4 && IsContinuation(text[length])) ++length;
            least = std::max<int64_t>(width, precision > 1 ? precision * length : length);
            break;
        }
        default: return false; // the text ends here
        }
        total += least;
        if (total > Past) return true;
        ++f;
    }
    return false;
}

// SQLite's own printf, on a connection of our own in memory that never sees a file: one
// statement per number of arguments, the arguments bound as they are.
class Formatter {
public:
    Formatter() = default;
    ~Formatter() {
        for (sqlite3_stmt* st : FStatements) sqlite3_finalize(st);
        sqlite3_close(FDb);
    }
    Formatter(const Formatter&) = delete;
    Formatter& operator=(const Formatter&) = delete;

    void Format(sqlite3_context* Context, int Argc, sqlite3_value** Argv, int Limit) {
        sqlite3_stmt* st = Statement(Argc);
        sqlite3_limit(FDb, SQLITE_LIMIT_LENGTH, Limit);
        int rc = SQLITE_OK;
        for (int i = 0; i < Argc && rc == SQLITE_OK; ++i) rc = sqlite3_bind_value(st, i + 1, Argv[i]);
        if (rc == SQLITE_OK) rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            sqlite3_result_value(Context, sqlite3_column_value(st, 0));
        } else {
            // As SQLite's own fails: a text past the limit, memory.
            rc = sqlite3_errcode(FDb);
            if (rc == SQLITE_NOMEM) {
                sqlite3_result_error_nomem(Context);
            } else if (rc == SQLITE_TOOBIG) {
                sqlite3_result_error_toobig(Context);
            } else {
                sqlite3_result_error(Context, sqlite3_errmsg(FDb), -1);
                sqlite3_result_error_code(Context, rc);
            }
        }
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }

private:
    sqlite3_stmt* Statement(int Argc) {
        if (!FDb) {
            if (sqlite3_open_v2(":memory:", &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
                SQLITE_OK) {
                sqlite3_close(FDb);
                FDb = nullptr;
                throw std::bad_alloc();
            }
        }
        if (FStatements.size() <= static_cast<std::size_t>(Argc))
            FStatements.resize(static_cast<std::size_t>(Argc) + 1);
        sqlite3_stmt*& st = FStatements[static_cast<std::size_t>(Argc)];
        if (!st) {
            std::string sql = "SELECT printf(";
            for (int i = 1; i <= Argc; ++i) sql += (i > 1 ? ",?" : "?") + std::to_string(i);
            sql += ")";
            if (sqlite3_prepare_v3(FDb, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) !=
                SQLITE_OK)
                throw Exception(sqlite3_errmsg(FDb));
        }
        return st;
    }
    sqlite3* FDb = nullptr;
    std::vector<sqlite3_stmt*> FStatements;
};

void Printf(sqlite3_context* Context, int Argc, sqlite3_value** Argv) {
    Answer(Context, [&] {
        const FunctionData& data = Data(Context);
        StopCheck stop(data.stops);
        stop.Now();
        const Byte* format = Argc >= 1 ? Text(Argv[0]) : nullptr;
        if (!format) return;
        const auto limit = static_cast<int>(Limit(Context, SQLITE_LIMIT_LENGTH));
        if (SurelyTooLong(format, Argc - 1, Argv + 1, limit + kAllocationSlack, stop))
            return sqlite3_result_null(Context);
        stop.Now();
        data.formatter->Format(Context, Argc, Argv, limit);
    });
}

// ---- Registration.

using Function = void (*)(sqlite3_context*, int, sqlite3_value**);

struct TextFunction {
    const char* name;
    int arguments;
    Function function;
    int variant;
};

const TextFunction kFunctions[] = {
    {"instr", 2, Instr, 0},    {"replace", 3, Replace, 0}, {"trim", 2, Trim, 3}, {"ltrim", 2, Trim, 1},
    {"rtrim", 2, Trim, 2},     {"like", 2, Like, 0},       {"like", 3, Like, 0}, {"glob", 2, Like, 1},
    {"printf", -1, Printf, 0}, {"format", -1, Printf, 0},
};

// Deterministic and innocuous, as SQLite's own: a file's generated columns, index expressions
// and triggers may call them.
constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;

} // namespace

void RegisterGPTextFunctions(sqlite3* Db, const dac::Connection* Stops) {
    const auto formatter = std::make_shared<Formatter>();
    for (const TextFunction& f : kFunctions) {
        auto* data = new FunctionData{Stops, f.variant, f.function == Printf ? formatter : nullptr};
        // SQLite calls the destructor also when registration fails.
        if (sqlite3_create_function_v2(Db, f.name, f.arguments, kFlags, data, f.function, nullptr, nullptr,
                                       [](void* p) { delete static_cast<FunctionData*>(p); }) != SQLITE_OK)
            throw Exception(std::string("SQL-Funktion ") + f.name +
                            " nicht registriert: " + sqlite3_errmsg(Db));
    }
}

std::vector<const char*> GPTextFunctionNames() {
    std::vector<const char*> names;
    for (const TextFunction& f : kFunctions)
        if (std::find_if(names.begin(), names.end(),
                         [&](const char* n) { return std::strcmp(n, f.name) == 0; }) == names.end())
            names.push_back(f.name);
    return names;
}

} // namespace qz
