/*
 * Builds parameterised statements from a row. Each included column gets a parameter p1, p2, ... in
 * the order of columns_, and the WHERE of an UPDATE or DELETE binds the old values as k1, k2, ...,
 * so the two series never clash. Insert caches its text in mutable members together with the
 * assigned mask, so inserts that assign the same columns rebuild only the parameters. Row and mask
 * vectors are indexed by ColumnTarget::field and must be long enough for every field in columns_
 * and keys_.
 */
#include "platform/dac/UpdateSql.h"

#include "platform/dac/sqltext/SqlText.h"
#include "platform/rtl/Exception.h"

namespace qz::dac {

namespace {
void AddParam(GeneratedStatement& st, const std::string& name, FieldKind kind, const DbValue& v) {
    Param& p = st.params.CreateParam(name, kind);
    p.SetStored(v);
}
} // namespace

GeneratedStatement UpdateSql::Insert(const std::vector<DbValue>& row,
                                     const std::vector<bool>& assigned) const {
    GeneratedStatement st;
    // The cached text is reused only when the mask equals the one it was written for; any other
    // mask rewrites it.
    const bool written = !insertSql_.empty() && insertAssigned_ == assigned;
    std::string names, values;
    int n = 0;
    for (auto& c : columns_) {
        if (!assigned[c.field]) continue;
        const std::string p = "p" + std::to_string(++n);
        AddParam(st, p, c.kind, row[c.field]);
        // With the cached text, parameters are still created so they carry this row's values.
        if (written) continue;
        if (n > 1) {
            names += ", ";
            values += ", ";
        }
        names += QuoteIdentifier(c.column);
        values += ":" + p;
    }
    if (!written) {
        insertSql_ = "INSERT INTO " + QuoteQualifiedName(table_);
        // For example, assigned columns id and name on table t give INSERT INTO "t" ("id", "name")
        // VALUES (:p1, :p2).
        insertSql_ += n ? " (" + names + ") VALUES (" + values + ")" : std::string(" DEFAULT VALUES");
        insertAssigned_ = assigned;
    }
    st.sql = insertSql_;
    return st;
}

GeneratedStatement UpdateSql::Update(const std::vector<DbValue>& oldRow, const std::vector<DbValue>& row,
                                     const std::vector<bool>& changed) const {
    GeneratedStatement st;
    std::string sets;
    int n = 0;
    for (auto& c : columns_) {
        if (!changed[c.field]) continue;
        const std::string p = "p" + std::to_string(++n);
        if (n > 1) sets += ", ";
        sets += QuoteIdentifier(c.column) + " = :" + p;
        AddParam(st, p, c.kind, row[c.field]);
    }
    // With nothing changed, AppendWhere is never reached, so even a table with no comparable
    // column does not throw here.
    if (!n) return st;
    st.sql = "UPDATE " + QuoteQualifiedName(table_) + " SET " + sets;
    AppendWhere(st, oldRow);
    return st;
}

GeneratedStatement UpdateSql::Delete(const std::vector<DbValue>& oldRow) const {
    GeneratedStatement st;
    st.sql = "DELETE FROM " + QuoteQualifiedName(table_);
    AppendWhere(st, oldRow);
    return st;
}

void UpdateSql::AppendWhere(GeneratedStatement& st, const std::vector<DbValue>& oldRow) const {
    std::vector<ColumnTarget> by = keys_;
    // Without keys, every column except Blob and Object ones names the row.
    if (by.empty())
        for (auto& c : columns_)
            if (c.kind != FieldKind::Blob && c.kind != FieldKind::Object) by.push_back(c);
    std::string where;
    int n = 0;
    for (auto& c : by) {
        if (!where.empty()) where += " AND ";
        const DbValue& v = oldRow[c.field];
        // A null old value is matched with IS NULL, because = NULL would match nothing, and it
        // takes no parameter: old values (5, null, 'x') over a, b, c give "a" = :k1 AND "b" IS
        // NULL AND "c" = :k2.
        if (v.IsNull()) {
            where += QuoteIdentifier(c.column) + " IS NULL";
            continue;
        }
        const std::string p = "k" + std::to_string(++n);
        where += QuoteIdentifier(c.column) + " = :" + p;
        AddParam(st, p, c.kind, v);
    }
    // Without a WHERE the statement would change or delete every row of the table.
    if (where.empty())
        throw Exception("Cannot name the row in table " + QuoteQualifiedName(table_) +
                        ": it has no key field and no column that can be compared");
    st.sql += " WHERE " + where;
}

} // namespace qz::dac
