#pragma once
// A fake of the data server for the editing commands: a database that journals every call the
// commands make (the "TransactionEdit" assignment, begin, commit, rollback, the "Uncommited"
// question), keeps the transaction state the real one keeps, and fails a chosen call on a
// chosen location a chosen number of times. Registered in this process under a ProgID of the
// data server, in the current (temporary) registry.
#include <map>
#include <string>
#include <vector>

namespace qz::test {

struct JournalStore {
    bool uncommited = false;     // what "Uncommited" answers
    bool failUncommited = false; // "Uncommited" fails
    // Call name ("BeginTrans", "CommitTrans", "Rollback", "TransactionEdit") -> how many of its
    // next calls fail.
    std::map<std::string, int> fail;
    bool transactionEdit = false; // set, not yet used by a transaction call
    bool inTrans = false;
    std::vector<std::string> committed; // the rows "edited" and committed, by edit name
    std::vector<std::string> pending;   // edits made inside the open transaction
};

// "location: call" lines, in the order of the calls, over every location.
std::vector<std::string>& DataServerJournal();
// The state of a location (made on first use).
JournalStore& JournalStoreAt(const std::string& location);
// Forgets every location and the journal.
void ResetJournalDataServer();
// A user's edit on a location's open transaction (or, outside one, committed at once).
void EditAt(const std::string& location, const std::string& edit);
// Registers the fake's class in this process and points ProgId at it in the registry.
void RegisterJournalDataServer(const char* progId);

} // namespace qz::test
