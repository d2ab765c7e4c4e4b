#pragma once
// The statements that keep a GeoPackage's R-tree index and feature counters in step with
// its tables, as texts with the placeholders <t> (table), <c> (geometry column) and <i>
// (the table's key column), and their expansion into SQL. A name never reaches SQL as it
// stands: every word holding a placeholder becomes one double-quoted identifier
// ("rtree_<t>_<c>_insert" with t = "a b" gives "rtree_a b_geom_insert" quoted whole), and a
// placeholder inside a string literal becomes literal text with its quotes doubled.
#include <string>
#include <string_view>
#include <vector>

namespace qz {

namespace GPTemplate {
extern const char* const RTreeTable;
extern const char* const DropRTreeTable;
extern const char* const FillRTree;
extern const char* const InsertTrigger;
extern const char* const Update1Trigger;
extern const char* const Update2Trigger;
extern const char* const Update3Trigger;
extern const char* const Update4Trigger;
extern const char* const DeleteTrigger;
extern const char* const DeleteFeatureCount;
extern const char* const InsertFeatureCount;
// The insert counter as GDAL writes it: the name compared in lower case.
extern const char* const InsertFeatureCountLower;
// The R-tree's triggers in the order they are made.
std::vector<const char*> RTreeTriggers();
// Every R-tree trigger a GeoPackage may carry, the newer generations included, each
// dropped only when it is there.
std::vector<const char*> DropRTreeTriggers();
extern const char* const DropFeatureCountTriggers[2];
} // namespace GPTemplate

// The value of gpkg_extensions.definition for the R-tree index.
inline constexpr const char* cRTreeExtensionDefinition = "http://www.geopackage.org/spec120/#extension_rtree";

// One SQL identifier: the whole text in double quotes, inner quotes doubled. A name holding
// a NUL character is refused (EConvertError): SQLite would cut the statement there.
std::string GPQuoteIdent(std::string_view Name);
// A string literal: the text in single quotes, inner quotes doubled; NUL refused.
std::string GPQuoteLiteral(std::string_view Text);

// The template with its placeholders replaced as described above.
std::string ExpandTemplate(std::string_view Template, const std::string& TableName,
                           const std::string& KeyField, const std::string& ColumnName);

// Whether two statements say the same: the same tokens, blanks, comments and a final ";"
// aside; keywords and names compared without regard to quotes and ASCII case, literals
// and numbers exactly.
bool SameStatement(std::string_view A, std::string_view B);

} // namespace qz
