// SQL text comes from users, from GeoMedia and from names in files: the lexer never reads
// past its input and its tokens give the input back exactly; the clauses of any text are
// found or refused with the project's exception, never with another.
#include "platform/dac/sqltext/SqlLexer.h"
#include "platform/rtl/Exception.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckClause(const qz::dac::SqlClause& c, std::size_t size) {
    if (!c.Present()) return;
    Check(c.keyword < c.begin && c.begin <= c.end && c.end <= size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qz::dac;
    const std::string_view sql(reinterpret_cast<const char*>(data), size);
    const SqlTokens tokens(sql);
    std::string joined;
    std::size_t at = 0;
    for (std::size_t i = 0; i < tokens.Count(); ++i) {
        const SqlToken& t = tokens[i];
        Check(t.begin == at && t.begin < t.end && t.end <= size);
        Check(t.terminated || i + 1 == tokens.Count());
        Check(tokens.IndexAt(t.begin) == i && tokens.IndexAt(t.end - 1) == i);
        joined += tokens.Text(i);
        at = t.end;
        if (t.kind == SqlTokenKind::QuotedName && t.terminated) {
            const std::string name = UnquoteName(tokens.Text(i));
            Check(name.size() + 2 <= t.end - t.begin);
            Check(IsQuotedName(QuoteIdentifier(name)) || name.empty());
            Check(UnquoteName(QuoteIdentifier(name)) == name);
        }
    }
    Check(at == size && joined == sql);

    const std::string_view body = StatementBody(sql);
    Check(body.size() <= size && sql.substr(0, body.size()) == body);
    Check(TrimSql(sql).size() <= size);
    (void)IsSqlStatement(sql);
    for (const std::string& name : ScanParamNames(sql)) Check(sql.find(name) != std::string_view::npos);
    if (tokens.Count() > 0) {
        // The text's first token sought as a name: found where it stands whole, inside the text.
        const std::string_view first = tokens.Text(0);
        for (const SqlNameMatch match :
             {SqlNameMatch::Text, SqlNameMatch::Name, SqlNameMatch::NameIgnoringCase})
            for (const auto& [b, e] : FindSqlName(tokens, first, match)) Check(b < e && e <= size);
    }
    try {
        const SelectClauses c = FindSelectClauses(sql);
        Check(c.end <= size);
        for (const SqlClause* clause :
             {&c.select, &c.from, &c.where, &c.groupBy, &c.having, &c.orderBy, &c.limit})
            CheckClause(*clause, size);
        Check(c.AfterWhere() <= size);
    } catch (const qz::Exception&) {
        // Refused: an open run, parentheses that do not balance, a second statement.
    }
    return 0;
}
