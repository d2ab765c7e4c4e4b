/*
 * Holds the SQL texts that build and drop a GeoPackage's R-tree index and feature-count triggers,
 * and turns them into statements. ExpandTemplate reads a template once from the left and sorts
 * each position into one of three cases: a single-quoted literal, a run of word characters and
 * placeholders, or any other character, which is copied as it is. Quoted does all the quoting, for
 * identifiers and literals alike. SameStatement does not use the templates: it lexes two texts
 * with the platform's SQL lexer and compares their meaningful tokens pairwise.
 */
#include "backends/geopackage/GPSchemaTemplates.h"

#include "platform/dac/sqltext/SqlLexer.h"
#include "platform/rtl/Exception.h"

#include <vector>

namespace qz {

namespace GPTemplate {

// The index's id holds the row's key column value (<i>), so every trigger below finds and replaces
// index rows by that key.
const char* const RTreeTable = "CREATE VIRTUAL TABLE rtree_<t>_<c> USING rtree(id, minx, maxx, miny, maxy)";
const char* const DropRTreeTable = "DROP TABLE IF EXISTS rtree_<t>_<c>";
// A geometry column registered again keeps its values: its index is built from them.
const char* const FillRTree =
    "INSERT OR REPLACE INTO rtree_<t>_<c> SELECT <i>,ST_MinX(<c>),ST_MaxX(<c>),ST_MinY(<c>),ST_MaxY(<c>) "
    "FROM <t> WHERE <c> NOT NULL AND NOT ST_IsEmpty(<c>)";
const char* const InsertTrigger =
    "CREATE TRIGGER rtree_<t>_<c>_insert AFTER INSERT ON <t> WHEN (new.<c> NOT NULL AND NOT "
    "ST_IsEmpty(NEW.<c>)) BEGIN INSERT OR REPLACE INTO rtree_<t>_<c> VALUES(NEW.<i>,ST_MinX(NEW.<c>),"
    "ST_MaxX(NEW.<c>),ST_MinY(NEW.<c>),ST_MaxY(NEW.<c>)); END";
// Update1 and Update2 handle a changed geometry while the key stays the same. The first rewrites
// the bounds of a non-empty geometry, and the second removes the row of a NULL or empty one.
const char* const Update1Trigger =
    "CREATE TRIGGER rtree_<t>_<c>_update1 AFTER UPDATE OF <c> ON <t> WHEN OLD.<i> = NEW.<i> AND "
    "(NEW.<c> NOTNULL AND NOT ST_IsEmpty(NEW.<c>)) BEGIN INSERT OR REPLACE INTO rtree_<t>_<c> "
    "VALUES(NEW.<i>,ST_MinX(NEW.<c>),ST_MaxX(NEW.<c>),ST_MinY(NEW.<c>),ST_MaxY(NEW.<c>)); END";
const char* const Update2Trigger =
    "CREATE TRIGGER rtree_<t>_<c>_update2 AFTER UPDATE OF <c> ON <t> WHEN OLD.<i> = NEW.<i> AND "
    "(NEW.<c> ISNULL OR ST_IsEmpty(NEW.<c>)) BEGIN DELETE FROM rtree_<t>_<c> WHERE id = OLD.<i>; END";
// Update3 and Update4 handle a changed key, whatever else changed. The old id's row goes, and the
// new id gets bounds only when its geometry is neither NULL nor empty.
const char* const Update3Trigger =
    "CREATE TRIGGER rtree_<t>_<c>_update3 AFTER UPDATE ON <t> WHEN OLD.<i> != NEW.<i> AND "
    "(NEW.<c> NOTNULL AND NOT ST_IsEmpty(NEW.<c>)) BEGIN DELETE FROM rtree_<t>_<c> WHERE id = OLD.<i>; "
    "INSERT OR REPLACE INTO rtree_<t>_<c> VALUES(NEW.<i>,ST_MinX(NEW.<c>),ST_MaxX(NEW.<c>),"
    "ST_MinY(NEW.<c>),ST_MaxY(NEW.<c>)); END";
const char* const Update4Trigger =
    "CREATE TRIGGER rtree_<t>_<c>_update4 AFTER UPDATE ON <t> WHEN OLD.<i> != NEW.<i> AND "
    "(NEW.<c> ISNULL OR ST_IsEmpty(NEW.<c>)) BEGIN DELETE FROM rtree_<t>_<c> WHERE id IN (OLD.<i>, "
    "NEW.<i>); END";
// Fires only when the old geometry is not NULL, because a NULL geometry never received an index
// row.
const char* const DeleteTrigger =
    "CREATE TRIGGER rtree_<t>_<c>_delete AFTER DELETE ON <t> WHEN old.<c> NOT NULL BEGIN DELETE FROM "
    "rtree_<t>_<c> WHERE id = OLD.<i>; END";
// '<t>' lies inside a literal, so ExpandTemplate writes the table name there as literal text. The
// comparison is exact, unlike the lower() comparison of InsertFeatureCountLower.
const char* const DeleteFeatureCount =
    "CREATE TRIGGER trigger_delete_feature_count_<t> AFTER DELETE ON <t> BEGIN UPDATE gpkg_ogr_contents "
    "SET feature_count = feature_count - 1 WHERE table_name = '<t>'; END";
const char* const InsertFeatureCount =
    "CREATE TRIGGER trigger_insert_feature_count_<t> AFTER INSERT ON <t> BEGIN UPDATE gpkg_ogr_contents "
    "SET feature_count = feature_count + 1 WHERE table_name = '<t>'; END";
const char* const InsertFeatureCountLower =
    "CREATE TRIGGER trigger_insert_feature_count_<t> AFTER INSERT ON <t> BEGIN UPDATE gpkg_ogr_contents "
    "SET feature_count = feature_count + 1 WHERE lower(table_name) = lower('<t>'); END";
const char* const DropFeatureCountTriggers[2] = {"DROP TRIGGER IF EXISTS trigger_insert_feature_count_<t>",
                                                 "DROP TRIGGER IF EXISTS trigger_delete_feature_count_<t>"};

// The triggers are kept in this order. DropRTreeTriggers names each of them, plus update5 to
// update7.
std::vector<const char*> RTreeTriggers() {
    return {InsertTrigger, Update1Trigger, Update2Trigger, Update3Trigger, Update4Trigger, DeleteTrigger};
}

std::vector<const char*> DropRTreeTriggers() {
    // Files of newer writers carry update5 to update7 in place of some of the older ones;
    // a trigger left behind would name an index that is gone.
    return {"DROP TRIGGER IF EXISTS rtree_<t>_<c>_insert",  "DROP TRIGGER IF EXISTS rtree_<t>_<c>_update1",
            "DROP TRIGGER IF EXISTS rtree_<t>_<c>_update2", "DROP TRIGGER IF EXISTS rtree_<t>_<c>_update3",
            "DROP TRIGGER IF EXISTS rtree_<t>_<c>_update4", "DROP TRIGGER IF EXISTS rtree_<t>_<c>_update5",
            "DROP TRIGGER IF EXISTS rtree_<t>_<c>_update6", "DROP TRIGGER IF EXISTS rtree_<t>_<c>_update7",
            "DROP TRIGGER IF EXISTS rtree_<t>_<c>_delete"};
}

} // namespace GPTemplate

namespace {

// Example: a"b with quote '"' gives "a""b". Each quote character is doubled, and nothing else is
// changed.
std::string Quoted(std::string_view text, char quote) {
    if (text.find('\0') != std::string_view::npos)
        throw EConvertError("Ein Name enthält ein Nullzeichen und ist ungültig");
    std::string out(1, quote);
    for (char ch : text) {
        out.push_back(ch);
        if (ch == quote) out.push_back(quote);
    }
    out.push_back(quote);
    return out;
}

bool IsWordChar(char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
}

// The placeholder starting at `at`, or nullptr.
const std::string* PlaceholderAt(std::string_view text, std::size_t at, const std::string& t,
                                 const std::string& c, const std::string& i) {
    // All three characters must lie inside the text. A "<t" at the very end is no placeholder, and
    // its characters are copied as plain ones.
    if (at + 3 > text.size() || text[at] != '<' || text[at + 2] != '>') return nullptr;
    switch (text[at + 1]) {
    case 't': return &t;
    case 'c': return &c;
    case 'i': return &i;
    default: return nullptr;
    }
}

} // namespace

std::string GPQuoteIdent(std::string_view Name) {
    return Quoted(Name, '"');
}

std::string GPQuoteLiteral(std::string_view Text) {
    return Quoted(Text, '\'');
}

// KeyField fills <i> and ColumnName fills <c>. The parameter order here differs from
// PlaceholderAt's order (t, c, i).
std::string ExpandTemplate(std::string_view Template, const std::string& TableName,
                           const std::string& KeyField, const std::string& ColumnName) {
    std::string out;
    std::size_t pos = 0;
    while (pos < Template.size()) {
        const char ch = Template[pos];
        if (ch == '\'') {
            // A literal: its placeholders become text, its quotes stay doubled.
            std::string text;
            ++pos;
            // The literal ends at the next single quote, so a template's literal holds no quote of
            // its own. Any quote a name brings in is doubled by GPQuoteLiteral: '<t>' with t =
            // it's gives 'it''s'.
            while (pos < Template.size() && Template[pos] != '\'') {
                if (const std::string* value =
                        PlaceholderAt(Template, pos, TableName, ColumnName, KeyField)) {
                    text += *value;
                    pos += 3;
                } else {
                    text.push_back(Template[pos++]);
                }
            }
            ++pos;
            out += GPQuoteLiteral(text);
            continue;
        }
        // Example: NEW.<c> with c = geom gives NEW."geom". NEW holds no placeholder and stays
        // bare, the dot ends the word, and <c> alone becomes a quoted word. A word is quoted
        // whole, so trigger_insert_feature_count_<t> with t = it's gives
        // "trigger_insert_feature_count_it's".
        if (IsWordChar(ch) || PlaceholderAt(Template, pos, TableName, ColumnName, KeyField)) {
            // A word: letters, digits, "_" and placeholders, up to the next other character.
            std::string word;
            bool named = false;
            while (pos < Template.size()) {
                if (const std::string* value =
                        PlaceholderAt(Template, pos, TableName, ColumnName, KeyField)) {
                    word += *value;
                    named = true;
                    pos += 3;
                } else if (IsWordChar(Template[pos])) {
                    word.push_back(Template[pos++]);
                } else {
                    break;
                }
            }
            // Words without a placeholder, such as keywords or ST_MinX, are written unquoted, so
            // SQLite still reads them as keywords and function names.
            out += named ? GPQuoteIdent(word) : word;
            continue;
        }
        out.push_back(ch);
        ++pos;
    }
    return out;
}

namespace {

// The tokens that carry meaning: no blanks, no comments, no ";" at the end.
std::vector<std::size_t> Meaningful(const dac::SqlTokens& Tokens) {
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < Tokens.Count(); ++i)
        if (!Tokens.IsSpace(i)) at.push_back(i);
    while (!at.empty() && Tokens.IsOperator(at.back(), ";")) at.pop_back();
    return at;
}

bool IsNameToken(dac::SqlTokenKind Kind) {
    return Kind == dac::SqlTokenKind::Word || Kind == dac::SqlTokenKind::QuotedName;
}

} // namespace

bool SameStatement(std::string_view A, std::string_view B) {
    const dac::SqlTokens a(A), b(B);
    // A text with an unterminated token, such as an unclosed quote, never counts as the same as
    // another text, not even as an identical copy of itself.
    if (a.FirstUnterminated() || b.FirstUnterminated()) return false;
    const std::vector<std::size_t> x = Meaningful(a), y = Meaningful(b);
    // A different count of meaningful tokens settles the answer before any text is compared.
    if (x.size() != y.size()) return false;
    for (std::size_t k = 0; k < x.size(); ++k) {
        const dac::SqlToken& s = a[x[k]];
        const dac::SqlToken& t = b[y[k]];
        // A bare word and a quoted name both count as names, so CREATE and "create" match after
        // unquoting. Every other token needs the same kind and the exact same text, so the
        // literals 'A' and 'a' differ.
        if (IsNameToken(s.kind) && IsNameToken(t.kind)) {
            if (!dac::SameSqlWord(dac::UnquoteName(a.Text(x[k])), dac::UnquoteName(b.Text(y[k]))))
                return false;
        } else if (s.kind != t.kind || a.Text(x[k]) != b.Text(y[k])) {
            return false;
        }
    }
    return true;
}

} // namespace qz
