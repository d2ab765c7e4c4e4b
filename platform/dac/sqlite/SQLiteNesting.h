#pragma once
// How deep the views and triggers of a database nest, read from the text of its schema.
//
// SQLite expands a view that names another view while it prepares a statement, and compiles the
// triggers a write fires together with the triggers their own statements fire, each on the
// stack, in time that grows faster than the depth (a chain of 5,000 views takes a minute to
// prepare, 16,000 overflow the stack) and in work that doubles with each view naming the one
// below it twice. Neither the progress handler nor an interrupt reaches a prepare. A file from
// outside may hold such chains, so a statement that would reach past the limits is refused
// before SQLite sees it, naming the object.
//
// Each view and each trigger is read with the one lexer: every name its text holds (a word, a
// quoted name, a literal, which SQLite also takes for a name in places) that is the name of a
// view or a table with triggers counts as a use of it, whether or not it is one. So an object
// may be counted deeper than it is, never less deep: the limits are far above what a real
// schema needs.
//
// A pragma that describes tables it does not spell out (table_list; table_info of a column's
// value) may describe any view: a statement, view or trigger calling one reaches as far as the
// farthest object of the schema, once that is past a limit.
//
// A view reaches as deep as the views it names, plus one; a table or view written reaches as
// deep as the triggers on it, each one deeper than the objects its statements name. A reading
// statement (one that neither writes nor changes the schema) only expands views; any other may
// compile triggers as well.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qz::dac {

class SQLiteNesting {
public:
    struct Limits {
        int depth = 200;            // levels of views and triggers one statement reaches
        int64_t expansions = 20000; // views and trigger programs one statement expands in all
    };

    // One row of the schema: its type ("view", "trigger", "table", ...), name, the table a
    // trigger is on, and its statement.
    struct SchemaObject {
        std::string type;
        std::string name;
        std::string table;
        std::string sql;
    };

    SQLiteNesting() = default;
    SQLiteNesting(const std::vector<SchemaObject>& Schema, Limits Bounds);

    // Nothing in the schema reaches past the limits: no statement need be looked at.
    bool Harmless() const { return tooFar_.empty(); }

    // Why the statement may not be prepared: the first object it names that reaches past the
    // limits, with how far it reaches. Empty when it may be.
    std::string Refusal(std::string_view Sql) const;

private:
    struct Reach {
        int depth = 0;        // as read by a reading statement (views only)
        int64_t expanded = 0; // views it expands, itself included
        int writeDepth = 0;   // written: its triggers and what they name
        int64_t writeExpanded = 0;
    };
    Limits bounds_;
    struct Far {
        std::string name; // as the schema spells it
        Reach reach;
    };
    // The objects that reach past a limit, read or written, by their upper-cased names.
    std::unordered_map<std::string, Far> tooFar_;
    // The view that reaches farthest, where anything reaches past a limit: what a statement that
    // describes tables it does not name may reach.
    Far farthest_;
};

} // namespace qz::dac
