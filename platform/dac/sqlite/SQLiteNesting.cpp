#include "platform/dac/sqlite/SQLiteNesting.h"

#include "platform/dac/sqltext/SqlLexer.h"
#include "platform/dac/sqltext/SqlText.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace qz::dac {

namespace {

// Sums stop here: a schema's fan-out may name more expansions than a 64-bit number holds.
constexpr int64_t kSaturated = int64_t{1} << 50;

int64_t Add(int64_t a, int64_t b) {
    return std::min(kSaturated, a + b);
}

// The names a text holds, upper-cased as SQLite compares names: words, quoted names without
// their quotes and the values of literals.
template <class Each> void EachName(std::string_view Sql, Each each) {
    for (std::size_t at = 0; at < Sql.size();) {
        const SqlToken t = LexSqlToken(Sql, at);
        at = t.end;
        const std::string_view text = Sql.substr(t.begin, t.end - t.begin);
        switch (t.kind) {
        case SqlTokenKind::Word: each(UpperAscii(text)); break;
        case SqlTokenKind::QuotedName: each(UpperAscii(UnquoteName(text))); break;
        case SqlTokenKind::String:
            if (const auto value = UnquoteLiteral(text)) each(UpperAscii(*value));
            break;
        default: break;
        }
    }
}

// A statement that neither writes nor changes the schema: it expands views, fires no trigger.
bool Reading(std::string_view Sql) {
    bool first = true;
    for (std::size_t at = 0; at < Sql.size();) {
        const SqlToken t = LexSqlToken(Sql, at);
        at = t.end;
        if (t.kind != SqlTokenKind::Word) continue;
        const std::string_view word = Sql.substr(t.begin, t.end - t.begin);
        if (first && !SameSqlWord(word, "SELECT") && !SameSqlWord(word, "WITH") &&
            !SameSqlWord(word, "VALUES") && !SameSqlWord(word, "PRAGMA") && !SameSqlWord(word, "EXPLAIN"))
            return false;
        first = false;
        for (const char* writing : {"INSERT", "UPDATE", "DELETE", "REPLACE", "CREATE", "DROP", "ALTER"})
            if (SameSqlWord(word, writing)) return false;
    }
    return true;
}

// The text calls a pragma that describes tables it does not spell out by name: table_list, or
// table_info and table_xinfo of a name a column or a constraint gives. SQLite expands every view
// such a call describes, whichever the name turns out to be.
bool DescribesUnnamed(std::string_view Sql) {
    const SqlTokens tokens(Sql);
    const std::size_t n = tokens.Count();
    for (std::size_t i = tokens.NextSignificant(0); i < n; i = tokens.NextSignificant(i + 1)) {
        if (tokens[i].kind != SqlTokenKind::Word) continue;
        const std::string_view word = tokens.Text(i);
        bool list = SameSqlWord(word, "pragma_table_list");
        const bool info = SameSqlWord(word, "pragma_table_info") || SameSqlWord(word, "pragma_table_xinfo");
        if (SameSqlWord(word, "PRAGMA")) {
            // PRAGMA [schema.]table_list [(name)]
            std::size_t name = tokens.NextSignificant(i + 1);
            if (name + 1 < n && tokens.IsOperator(tokens.NextSignificant(name + 1), "."))
                name = tokens.NextSignificant(tokens.NextSignificant(name + 1) + 1);
            if (name >= n || !SameSqlWord(tokens.Text(name), "table_list")) continue;
            const std::size_t open = tokens.NextSignificant(name + 1);
            if (open >= n || !tokens.IsOperator(open, "(")) return true;
            continue; // the list of one name, spelt out
        }
        if (!list && !info) continue;
        // The arguments in parentheses: literals and bound values name what is described (a
        // bound one is looked at where it is bound); a column, or none at all, does not.
        const std::size_t open = tokens.NextSignificant(i + 1);
        if (open >= n || !tokens.IsOperator(open, "(")) return true;
        int depth = 0;
        bool named = false;
        for (std::size_t j = open; j < n; ++j) {
            if (tokens.IsOperator(j, "(")) ++depth;
            if (tokens.IsOperator(j, ")") && --depth == 0) break;
            if (tokens[j].kind == SqlTokenKind::Word || tokens[j].kind == SqlTokenKind::QuotedName)
                return true;
            if (tokens[j].kind == SqlTokenKind::String || tokens[j].kind == SqlTokenKind::Parameter)
                named = true;
        }
        if (!named) return true;
    }
    return false;
}

// Visits every node once, children before parents, without recursion (a chain may be as long as
// the file is large). A child still being visited (a cycle, which a name counted as a use may
// make) is skipped.
template <class Children, class Finish>
void PostOrder(std::size_t Count, Children children, Finish finish, std::vector<char>& State) {
    State.assign(Count, 0); // 0 not seen, 1 under way, 2 finished
    std::vector<std::pair<std::size_t, std::size_t>> stack;
    for (std::size_t root = 0; root < Count; ++root) {
        if (State[root] != 0) continue;
        State[root] = 1;
        stack.emplace_back(root, 0);
        while (!stack.empty()) {
            auto& [node, next] = stack.back();
            const std::vector<std::size_t>& kids = children(node);
            if (next < kids.size()) {
                const std::size_t child = kids[next++];
                if (State[child] == 0) {
                    State[child] = 1;
                    stack.emplace_back(child, 0);
                }
                continue;
            }
            finish(node);
            State[node] = 2;
            stack.pop_back();
        }
    }
}

} // namespace

SQLiteNesting::SQLiteNesting(const std::vector<SchemaObject>& Schema, Limits Bounds) : bounds_(Bounds) {
    // The objects that can reach: views, and tables or views written with triggers on them.
    std::unordered_map<std::string, std::size_t> index;
    std::vector<std::string> names; // as the schema spells them
    std::vector<bool> isView;
    const auto node = [&](const std::string& name) {
        const auto [it, added] = index.emplace(UpperAscii(name), names.size());
        if (added) {
            names.push_back(name);
            isView.push_back(false);
        }
        return it->second;
    };
    for (const SchemaObject& o : Schema) {
        if (SameText(o.type, "view")) isView[node(o.name)] = true;
        if (SameText(o.type, "trigger")) node(o.table);
    }
    if (names.empty()) return;
    // The uses each view's text names, and each written object's triggers' texts.
    std::vector<std::vector<std::size_t>> reads(names.size()), writes(names.size());
    std::vector<bool> triggered(names.size(), false);
    for (const SchemaObject& o : Schema) {
        const bool view = SameText(o.type, "view");
        if (!view && !SameText(o.type, "trigger")) continue;
        const std::size_t at = index.at(UpperAscii(view ? o.name : o.table));
        if (!view) triggered[at] = true;
        std::vector<std::size_t>& uses = view ? reads[at] : writes[at];
        EachName(o.sql, [&](const std::string& upper) {
            if (const auto it = index.find(upper); it != index.end()) uses.push_back(it->second);
        });
    }
    const std::size_t n = names.size();
    // A view or trigger that describes tables it does not name may reach whatever reaches
    // farthest: once anything reaches past a limit, it reaches farther.
    std::vector<bool> unnamed(n, false);
    for (const SchemaObject& o : Schema) {
        const bool view = SameText(o.type, "view");
        if ((view || SameText(o.type, "trigger")) && DescribesUnnamed(o.sql))
            unnamed[index.at(UpperAscii(view ? o.name : o.table))] = true;
    }
    std::vector<Reach> reach(n);
    std::vector<char> state;
    const auto compute = [&](const Reach& floor) {
        reach.assign(n, Reach());
        // A view expands the views it names; a table expands nothing when read.
        PostOrder(
            n, [&](std::size_t v) -> const std::vector<std::size_t>& { return reads[v]; },
            [&](std::size_t v) {
                if (!isView[v]) return;
                Reach& r = reach[v];
                r.depth = 1;
                r.expanded = 1;
                for (const std::size_t c : reads[v]) {
                    if (state[c] != 2 || !isView[c]) continue;
                    r.depth = std::max(r.depth, reach[c].depth + 1);
                    r.expanded = Add(r.expanded, reach[c].expanded);
                }
                if (unnamed[v]) {
                    r.depth = std::max(r.depth, floor.depth);
                    r.expanded = std::max(r.expanded, floor.expanded);
                }
            },
            state);
        // Written, an object compiles its triggers, and they what their statements name, read
        // or written; a view written is expanded as well.
        PostOrder(
            n, [&](std::size_t v) -> const std::vector<std::size_t>& { return writes[v]; },
            [&](std::size_t v) {
                Reach& r = reach[v];
                r.writeDepth = r.depth;
                r.writeExpanded = r.expanded;
                if (!triggered[v]) return;
                // Its trigger programs, one level below the statement, and what they reach.
                int below = unnamed[v] ? floor.depth : 0;
                int64_t more = Add(1, unnamed[v] ? floor.expanded : 0);
                for (const std::size_t c : writes[v]) {
                    below = std::max({below, reach[c].depth, state[c] == 2 ? reach[c].writeDepth : 0});
                    more = Add(more, Add(reach[c].expanded, state[c] == 2 ? reach[c].writeExpanded : 0));
                }
                r.writeDepth = std::max(r.writeDepth, below + 1);
                r.writeExpanded = Add(r.writeExpanded, more);
            },
            state);
    };
    compute(Reach());
    if (std::none_of(reach.begin(), reach.end(), [&](const Reach& r) {
            return r.writeDepth > bounds_.depth || r.writeExpanded > bounds_.expansions;
        }))
        return;
    // What a description reaches: views, read.
    Reach farthest;
    for (const Reach& r : reach) {
        farthest.depth = std::max(farthest.depth, r.depth);
        farthest.expanded = std::max(farthest.expanded, r.expanded);
    }
    if (std::find(unnamed.begin(), unnamed.end(), true) != unnamed.end())
        compute({farthest.depth + 1, Add(farthest.expanded, 1), 0, 0});
    for (std::size_t v = 0; v < n; ++v) {
        const Reach& r = reach[v];
        if (r.writeDepth > bounds_.depth || r.writeExpanded > bounds_.expansions)
            tooFar_.emplace(UpperAscii(names[v]), Far{names[v], r});
    }
    const auto deepest = std::max_element(reach.begin(), reach.end(), [](const Reach& a, const Reach& b) {
        return a.depth < b.depth || (a.depth == b.depth && a.expanded < b.expanded);
    });
    farthest_ = Far{names[static_cast<std::size_t>(deepest - reach.begin())], *deepest};
}

std::string SQLiteNesting::Refusal(std::string_view Sql) const {
    if (tooFar_.empty()) return {};
    const auto refuse = [&](const Far& far, const std::string& how, bool reading) {
        const Reach& r = far.reach;
        const int depth = reading ? r.depth : r.writeDepth;
        const int64_t expanded = reading ? r.expanded : r.writeExpanded;
        if (depth > bounds_.depth)
            return "views and triggers nested too deeply: " + how + QuoteIdentifier(far.name) + " reaches " +
                   std::to_string(depth) + " levels, more than the " + std::to_string(bounds_.depth) +
                   " a statement may reach";
        if (expanded > bounds_.expansions)
            return "views and triggers nested too widely: " + how + QuoteIdentifier(far.name) + " expands " +
                   (expanded >= kSaturated ? std::string("more than 10^15") : std::to_string(expanded)) +
                   " views and triggers, more than the " + std::to_string(bounds_.expansions) +
                   " a statement may expand";
        return std::string();
    };
    const bool reading = Reading(Sql);
    std::string refusal;
    EachName(Sql, [&](const std::string& upper) {
        if (!refusal.empty()) return;
        if (const auto it = tooFar_.find(upper); it != tooFar_.end())
            refusal = refuse(it->second, "", reading);
    });
    // A description expands views, and compiles no trigger.
    if (refusal.empty() && DescribesUnnamed(Sql))
        refusal = refuse(farthest_, "the statement describes tables it does not name, and ", true);
    return refusal;
}

} // namespace qz::dac
